#pragma once
// The player's dog: it sits at its start point and, whenever coins, stars or dropped items lie in
// the bar, runs to the first of them and collects it for the player, then to the next, and back
// to its start point to sit once none is left. Between its sit animations it pauses a random
// time. The character holder builds it when the level asks for one and steps it after everyone
// else; the item holder steps after it, so an item it collected goes before it could be counted
// twice. Main thread only.

#include "game/world/characters/TCharacter.h"
#include "game/world/characters/TIdlePauses.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TAnimatedSprite;
} // namespace OC50
class TItem;

class TDog : public TCharacter {
public:
    enum EAction : int32_t { kSit = 0, kRun = 1, kNoAction = 2 };
    static constexpr int32_t kType = 10;

    // Reads "config/c_dog.xml" and sits at "dog_start".
    TDog();
    ~TDog() override;

    int32_t GetType() override { return kType; }
    void Update(float seconds) override;
    // The configuration's root: the object, shadow, speed, sit pauses.
    void LoadFromXml(TDataElement element) override;
    // The layer follows y.
    void SetPosition(OC50::TVec2 position) override;
    void UpdateAnimation() override;

    // Sitting always starts the next pause.
    void SetState(int32_t action);
    // Runs to the item (from the walk point nearest to it), or to the start point for null.
    void ChaseItem(TItem* item);

    int32_t GetAction() const { return m_action; }
    float GetSitTimer() const { return m_sitTimer; }
    int32_t GetSitIndex() const { return m_sit.GetIndex(); }
    const TIdlePauses& GetSitPauses() const { return m_sit; }
    // 0 while it runs to its start point or sits.
    uint64_t GetTargetSerial() const { return m_targetSerial; }
    const std::shared_ptr<OC50::TAnimatedSprite>& GetBody() const { return m_body; }

private:
    // The target, while the item holder still lists that very item.
    TItem* LiveTarget() const;

    std::shared_ptr<OC50::TAnimatedSprite> m_body;
    int32_t m_action = kNoAction;
    float m_sitTimer = 0.0f;
    TIdlePauses m_sit;
    // Held by serial as well: a new item made where a collected one lay is another item.
    TItem* m_target = nullptr;
    uint64_t m_targetSerial = 0;
};
