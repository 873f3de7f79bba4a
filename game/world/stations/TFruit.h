#pragma once
// One fruit on a tree: it grows through the frames of its "fruit" element while it ages, then
// shows "aged_fruit" and stays ripe until the waiter picks it. Its tree owns it; it is never
// hovered or clicked.

#include "game/core/level/TObject.h"

#include <memory>

class TGraphics;
class TSpriteSystemElement;

class TFruit : public TObject {
public:
    // Kind 7 or 8; `slot` picks its element "fruit_<slot + 1>" of the tree's file, and the
    // tree's number of slots (1 to 3) picks its place on the tree, "position<slots>".
    TFruit(int32_t kind, int32_t slot, int32_t slots);
    ~TFruit() override;

    int32_t GetType() override { return m_kind; }
    // Ages while growing; the growth frame follows the time aged.
    void Update(float seconds) override;
    // The object part, the graphics, the place for the tree's slot count, the layer and
    // "time_ageing". An ageing time that is not above 0 (absent, negative, not a number) makes
    // the fruit ripe at once.
    void LoadFromXml(TDataElement element) override;
    bool HitTest(OC50::TVec2) override { return false; }
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    // Only for an element that exists.
    virtual void CreateGraphics(TDataElement element);

    bool IsRipe() const { return m_remaining == 0.0f; }
    float GetRemaining() const { return m_remaining; }
    // Null without a "graphics" element.
    TGraphics* GetGraphics() const { return m_graphics.get(); }

private:
    std::unique_ptr<TGraphics> m_graphics;
    int32_t m_kind;
    float m_ageing = 0.0f;
    float m_remaining = 0.0f;
    int32_t m_slots;
    TSpriteSystemElement* m_growth = nullptr;
    TSpriteSystemElement* m_aged = nullptr;
};
