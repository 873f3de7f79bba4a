#pragma once
// The level's owner of game effects: the level session builds it after the task holder, updates
// it each frame of play, waits for it to be idle before the level ends and deletes it with the
// level. The rest of the level reaches it only through its factories, each of which builds its
// effects from "config/fx_params.xml" and owns them. While it lives it takes the ghosts of the
// moving images. The goal and the expert banner each have a slot of their own, so the expert
// banner waits for the goal's; each of the goal, expert and time-up banners plays once a level,
// and one whose element is missing is not made but counts as played. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/effects/flying/TFXHandOver.h"

#include <cstdint>
#include <list>

class TFXGameEffect;
struct TLevelTask;

class TEffectHolder : public TFXEffectReceiver {
public:
    static constexpr int32_t kTableCount = 5;
    // Item kinds: coins match 0x7000, stars 0x18000.
    static constexpr int32_t kCoinMask = 0x7000;
    static constexpr int32_t kStarMask = 0x18000;
    static constexpr int32_t kPiaster = 0x100000;
    static constexpr int32_t kMoneyItem = 5;
    // Most piasters one completed task sends flying, whatever the cost table says.
    static constexpr int32_t kMaxTaskPiasters = 100;

    // Reads the table points and becomes the level's receiver of effects.
    TEffectHolder();
    ~TEffectHolder() override;
    TEffectHolder(const TEffectHolder&) = delete;
    TEffectHolder& operator=(const TEffectHolder&) = delete;

    // Updates every effect in the order added and deletes the done ones.
    void Update();
    // No effect in the list and both banner slots empty.
    bool IsIdle() const { return m_effects.empty() && !m_goalEffect && !m_expertEffect; }
    // Every effect ends at once (a flight lands and hands its result over); the next update
    // deletes them.
    void EndAll();
    void AddEffect(TFXGameEffect* effect) override;

    void AddDebugText(const OC50::TString& text, float seconds);
    void AddDropItemFx(int32_t kind, OC50::TVec2 position);
    void AddMoneyCollectFx(int32_t money, int32_t table);
    void AddItemCollectFx(int32_t kind, int32_t value, OC50::TVec2 position, float startDelay);
    void AddStarProduceFx(int32_t count, OC50::TVec2 position, int32_t table);
    // A salute coin; it lands on the table's bonus coin point (its start outside the tables).
    void ProduceCoin(int32_t kind, OC50::TVec2 position, int32_t table);
    // A tip coin; it lands on the table's coin point (its start outside the tables).
    void ProduceBonusCoin(int32_t kind, OC50::TVec2 position, int32_t table);
    void AddFruitGatherFx(int32_t type, OC50::TVec2 position, int32_t layer);
    void AddMoodDownFx(OC50::TVec2 position, int32_t layer);
    void AddMoodUpFx(OC50::TVec2 position, int32_t layer);
    // The task's banner, and its piasters fly from their start point one after another.
    void AddTaskCompletedFx(OC50::TVec2 position, TLevelTask task);
    void AddComboFx(int32_t action, int32_t count, OC50::TVec2 position);
    // The rocket of description "fx_fireworks%02d" from the point.
    void AddFireworksFx(OC50::TVec2 position, int32_t number);
    // The goal banner, once a level, into its slot.
    void AddGoalCompletedFx();
    // The expert banner, once a level, once neither slot holds a banner.
    void AddExpertCompletedFx();
    // The time-up banner, once a level.
    void AddTimeIsUpFx();

    // The drop offset for that kind at that point: negated in x right of the screen's middle.
    OC50::TVec2 DropOffset(int32_t kind, OC50::TVec2 position) const;
    const std::list<TFXGameEffect*>& GetEffects() const { return m_effects; }
    TFXGameEffect* GetGoalEffect() const { return m_goalEffect; }
    TFXGameEffect* GetExpertEffect() const { return m_expertEffect; }

private:
    std::list<TFXGameEffect*> m_effects;
    TFXGameEffect* m_goalEffect = nullptr;
    TFXGameEffect* m_expertEffect = nullptr;
    bool m_goalAvailable = true;
    bool m_expertAvailable = true;
    bool m_timeIsUpAvailable = true;
    OC50::TVec2 m_coinEnd[kTableCount];
    OC50::TVec2 m_bonusCoinEnd[kTableCount];
    OC50::TVec2 m_starEnd[kTableCount];
    OC50::TVec2 m_moneyPos[kTableCount];
};
