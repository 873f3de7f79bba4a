#pragma once
// A sprite tree of a graphics group: the element tree of one child of the graphics element,
// whose root sprite the sprite registry draws in the group's holder layer. The group moves, layers
// and shows it as a whole; the root's own "position", "layer" and "visible" stay its offsets and
// its wish. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/effects/sprites/TSpriteSystemElement.h"

#include <cstdint>

class TSpriteSystem : public TSpriteSystemElement {
public:
    // The tree, then registered in the holder layer (0 to 2; any other is logged and the system
    // is never drawn).
    TSpriteSystem(TDataElement element, int32_t holderLayer);
    // Taken out of the registry before the tree goes.
    ~TSpriteSystem() override;

    using TSpriteSystemElement::SetVisible;
    // With remember the wish becomes `on`; the root shows only while both the wish and `on` hold.
    void SetVisible(bool on, bool remember);
    // The root at p plus its own position.
    void SetPosition(const OC50::TVec2& p);
    // The root's sprite layer becomes n plus its own layer, registered again at it.
    void SetLayer(int32_t n);

    int32_t GetHolderLayer() const { return m_holderLayer; }

private:
    int32_t m_baseLayer = 0;
    OC50::TVec2 m_basePosition{0, 0};
    int32_t m_holderLayer = 0;
    bool m_visibleWish = true;
    bool m_registered = false;
};
