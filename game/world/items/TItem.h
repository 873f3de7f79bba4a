#pragma once
// One item of the bar: what a hero, a monkey or a customer carries or a tray holds (its carrier
// moves, scales, fades and deletes it) and what lies in the level for the player to collect (the
// item holder ages it and deletes it). Its picture is a highlightable sprite in layer 0 of the
// sprite registry. Items in the holder tell the tutorial hints when they are produced,
// collected or expire. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/core/level/TObject.h"

#include <cstdint>
#include <memory>

class TSpriteHL;

class TItem : public TObject {
public:
    // The kind's bit fields.
    static constexpr int32_t kSimpleMask = 0x7;
    static constexpr int32_t kFruit1 = 0x10;
    static constexpr int32_t kFruit2 = 0x20;
    static constexpr int32_t kCoconut = 0x40;
    static constexpr int32_t kJuice1 = 0x80;
    static constexpr int32_t kJuice2 = 0x100;
    static constexpr int32_t kJuiceMask = 0x180;
    static constexpr int32_t kDrinkMask = 0xE00;
    static constexpr int32_t kCoinExtra = 0x1000;
    static constexpr int32_t kCoinGold = 0x2000;
    static constexpr int32_t kCoinSilver = 0x3000;
    static constexpr int32_t kCoinCopper = 0x4000;
    static constexpr int32_t kCoinMask = 0x7000;
    static constexpr int32_t kStarSmall = 0x8000;
    static constexpr int32_t kStarBig = 0x18000;
    static constexpr int32_t kStarMask = 0x18000;
    static constexpr int32_t kPipe1 = 0x20000;
    static constexpr int32_t kPipe2 = 0x40000;
    static constexpr int32_t kPipe3 = 0x60000;
    static constexpr int32_t kPipeMask = 0x60000;
    static constexpr int32_t kIce = 0x80000;
    static constexpr int32_t kPiaster = 0x100000;

    // The states the hints hear of.
    enum EState : int32_t {
        kProduced = 0,
        kCollected = 1,
        kExpired = 2,
        kAnyState = 3,
    };
    // "produced", "collected", "expired"; any other text kAnyState.
    static int32_t ParseState(const OC50::TString& name);

    static bool IsFruit(int32_t kind) { return kind == kFruit1 || kind == kFruit2; }
    static bool CanTakePipe(int32_t kind);
    static bool CanTakeIce(int32_t kind) { return !(kind & kIce) && (kind & kDrinkMask); }

    // Reads "lvl1" of the world's o_item.xml, then takes the kind and the position (a carried
    // item's layer: y + 200).
    TItem(OC50::TVec2 position, int32_t kind);
    // Out of the registry, when there still is one.
    ~TItem() override;

    int32_t GetType() override { return m_kind; }
    // The holder's ageing: a held level clock stops it; at the end of its life the item is
    // done and expires (a coin above copper leaves the next lower one); in its last seconds it
    // pulses.
    void Update(float seconds) override;
    // Collected, unless locked or already gone.
    void OnClick() override;
    // The object's part, the sprite (registered), "live_time" and "time_to_blink"; game mode 2
    // lives 1.5 times as long. A time that is not a finite number counts as 0.
    void LoadFromXml(TDataElement element) override;
    // Never a locked, passive or done item; the highlight follows the answer.
    bool HitTest(OC50::TVec2 point) override;
    // Registered again at the new layer.
    void SetLayer(int32_t layer) override;
    // The sprite moves along; the layer becomes y + 200 (saturated).
    void SetPosition(OC50::TVec2 position) override;

    // The kind and its picture (none for a kind without one).
    void SetKind(int32_t kind);
    // Tells the level's hint holder, if any.
    void SetState(int32_t state);

    bool IsFruit() const { return IsFruit(m_kind); }
    bool CanTakePipe() const { return CanTakePipe(m_kind); }
    bool CanTakeIce() const { return CanTakeIce(m_kind); }

    // For carriers.
    void SetVisible(bool visible);
    void SetHighlight(bool on, float factor);
    void SetAlpha(float alpha);
    void SetScale(float scale);
    void SetScale(OC50::TVec2 scale);
    void SetPassive(bool passive) { m_passive = passive; }
    bool IsPassive() const { return m_passive; }

    float GetLiveTime() const { return m_liveTime; }
    float GetBlinkTime() const { return m_blinkTime; }
    const std::shared_ptr<TSpriteHL>& GetSprite() const { return m_sprite; }
    // Unique for the run: an item's address may be reused by a later one, its serial never.
    uint64_t GetSerial() const { return m_serial; }

protected:
    // The level's collect flight of this item, worth that value when it reaches its counter.
    void StartCollectFlight(int32_t value);

private:
    void PulseStep();

    std::shared_ptr<TSpriteHL> m_sprite;
    int32_t m_kind = 0;
    float m_liveTime = 0.0f;
    float m_blinkTime = 0.0f;
    float m_pulseScale = 1.0f;
    float m_pulseDirection = 1.0f;
    bool m_passive = false;
    uint64_t m_serial;
};
