#pragma once
// The pulse of an order cloud while the waiter can serve its order: the cloud's "cloud_glow"
// element and the ordered item fade in, stay lit, fade out and stay dark in turn while the glow
// is wanted, and fade out for good once it is not. A turn in the middle of a fade continues from
// the brightness reached. Customers and monkeys each keep one for their cloud. Main thread only.

#include "game/world/items/TGlowFade.h"

#include <cstdint>

class TGraphics;
class TItem;
#include "game/core/data/data_element.h"

class TOrderGlow {
public:
    // `glowDepth` is how far down the "cloud_glow" element's scale reaches (-1 its whole tree).
    explicit TOrderGlow(int32_t glowDepth) : m_glowDepth(glowDepth) {}

    // "hl_fade_in_time", "hl_active_time", "hl_fade_out_time", "hl_hidden_time",
    // "item_blink_factor" and "order_blink_factor" of the order element.
    void Load(TDataElement order);
    // What the glow shows on: the cloud, the ordered item (null while there is none) and the
    // item's scale at rest.
    void Attach(TGraphics* cloud, TItem* item, float itemScale);

    // On while not wanted starts a fade in; off while wanted starts a fade out.
    void SetWanted(bool on);
    void SetPhase(int32_t phase);
    void Update(float seconds);

    int32_t GetPhase() const { return m_fade.GetPhase(); }
    float GetTimer() const { return m_fade.GetTimer(); }
    float GetValue() const { return m_fade.GetValue(); }

private:
    void Apply();
    void ShowOff();

    int32_t m_glowDepth;
    TGraphics* m_cloud = nullptr;
    TItem* m_item = nullptr;
    float m_itemScale = 1.0f;
    bool m_wanted = false;
    TGlowFade m_fade;
    float m_cloudPulse = 0.0f;
    float m_itemPulse = 0.0f;
};
