#pragma once
// A monkey guest at one of the two monkey tables: it comes in from an entry point, waits at its
// place with its order in a cloud over its head, a patience bar in the cloud and a pulse while
// the waiter can serve it, pays a gold coin when fed and leaves, or leaves angry when its
// patience runs out. The character holder builds every monkey of a level's two monkey lines,
// decides when each comes and deletes it once gone; the monkey table feeds it. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/world/characters/TCharacter.h"
#include "game/world/items/TOrderGlow.h"
#include "game/world/characters/TTimeUpWait.h"

#include <cstdint>
#include <memory>

class TAnimSpriteHL;
class TGraphics;
class TItem;

class TMonkey : public TCharacter {
public:
    enum EState : int32_t { kOrderWait = 0, kAppear = 1, kDisappear = 2, kNotCome = 3 };
    static constexpr int32_t kType = 9;
    static constexpr int32_t kEntryPoints = 4;

    // The state of a hint script's name; any other name is 3.
    static int32_t ParseState(const OC50::TString& name);

    // Reads "config/c_monkey.xml" and stands hidden at a random entry point.
    explicit TMonkey(int32_t index);
    ~TMonkey() override;

    int32_t GetType() override { return kType; }
    void Update(float seconds) override;
    // The player clicks its table instead.
    void OnClick() override {}
    // The configuration's root: the object, shadow, speed, patience and cloud offset.
    void LoadFromXml(TDataElement element) override;
    // "order" (an item name) and "time" (the wait after its place frees when it was delayed).
    void InitFromLevel(TDataElement element) override;
    // Only while it waits for its order; the figure and the cloud light with the answer.
    bool HitTest(OC50::TVec2 point) override;
    void SetLayer(int32_t layer) override;
    // The layer follows y; the cloud and its item follow the monkey.
    void SetPosition(OC50::TVec2 position) override;
    void UpdateAnimation() override;

    void SetState(int32_t state);
    void Appear() { SetState(kAppear); }
    // The waiter brought the order: a coin, the counts, and it leaves.
    void Feed();
    // The ordered kind while it waits; 0 otherwise.
    int32_t GetWantedItem() const;
    // Counts the delay down while delayed; true once it is 0.
    bool UpdateDelay(float seconds);
    bool IsDelayed() const { return m_delayed; }
    void SetDelayed() { m_delayed = true; }
    void SetGlow(bool on) { m_glow.SetWanted(on); }
    void SetGlowPhase(int32_t phase) { m_glow.SetPhase(phase); }

    int32_t GetIndex() override { return m_index; }
    int32_t GetState() const { return m_state; }
    int32_t GetOrderKind() const { return m_orderKind; }
    float GetTimer() const { return m_timer; }
    float GetPatience() const { return m_patience; }
    float GetDelay() const { return m_delay; }
    const TOrderGlow& GetGlow() const { return m_glow; }
    TGraphics* GetCloud() const { return m_cloud.get(); }
    TItem* GetOrderItem() const { return m_orderItem.get(); }
    const std::shared_ptr<TAnimSpriteHL>& GetBody() const { return m_body; }

private:
    void EnterState(int32_t state);
    void UpdateWaiting(float seconds);
    // The walk point of that name and number.
    static OC50::TVec2 WalkPoint(const char* pattern, int32_t number);
    void SendHintEvent();

    std::shared_ptr<TAnimSpriteHL> m_body;
    std::unique_ptr<TGraphics> m_cloud;
    OC50::TVec2 m_orderOffset;
    std::unique_ptr<TItem> m_orderItem;
    OC50::TVec2 m_itemOffset;
    float m_itemScale = 1.0f;
    int32_t m_index;
    int32_t m_state = kNotCome;
    float m_timer = 0.0f;
    TTimeUpWait m_timeUpWait;
    float m_patience = 0.0f;
    int32_t m_orderKind = 0;
    float m_delay = 0.0f;
    bool m_delayed = false;
    // The whole "cloud_glow" tree swells.
    TOrderGlow m_glow{-1};
};
