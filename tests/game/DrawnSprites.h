#pragma once
// What a sprite tree draws, read from the tree itself: tests check what a panel or a figure shows
// through the sprites the renderer walks, not through its owner's members. Main thread only.
#include "core/engine/TDisplay.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TVertexSet.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace qzgametest {

// The children of a sprite, in the order they are drawn (layer order).
inline std::vector<OC50::TSpritePtr> DrawnChildren(const OC50::TSpritePtr& root) {
    std::vector<OC50::TSpritePtr> children;
    if (root)
        root->ForEachChild([&children](const OC50::TSpritePtr& child) {
            children.push_back(child);
            return true;
        });
    return children;
}

// The first child of that sprite class (TAnimatedSprite, TTextSprite...), or null.
template <class T>
std::shared_ptr<T> DrawnChildOf(const OC50::TSpritePtr& root) {
    for (const OC50::TSpritePtr& child : DrawnChildren(root))
        if (auto found = std::dynamic_pointer_cast<T>(child))
            return found;
    return nullptr;
}

// A highlight sprite's overlay, as the tree draws it: the owner's child at layer 1 added in the
// highlight colour (blend mode 2), of the owner's sprite class. Without one the test fails and
// gets a hidden stand-in.
template <class T>
std::shared_ptr<T> HighlightOverlay(OC50::TSprite& owner) {
    std::shared_ptr<T> overlay;
    owner.ForEachChild([&overlay](const OC50::TSpritePtr& child) {
        if (child->GetLayer() == 1 && child->GetDrawSpec().blendMode == 2)
            overlay = std::dynamic_pointer_cast<T>(child);
        return !overlay;
    });
    if (!overlay) {
        ADD_FAILURE() << "no highlight overlay is drawn under the " << owner.GetClassName();
        overlay = T::Create(-1);
        overlay->SetVisible(false);
    }
    return overlay;
}

inline OC50::TSpritePtr OverlayOf(TSpriteHL& owner) { return HighlightOverlay<OC50::TSprite>(owner); }
inline std::shared_ptr<OC50::TAnimatedSprite> OverlayOf(TAnimSpriteHL& owner) {
    return HighlightOverlay<OC50::TAnimatedSprite>(owner);
}

// The text sprites under root (root itself included), in the order the tree is drawn: a node's
// children in layer order, depth first. Hidden ones are listed too; the caller reads IsVisible.
inline void CollectDrawnTexts(const OC50::TSpritePtr& root, std::vector<OC50::TTextSpritePtr>& texts) {
    if (!root)
        return;
    if (auto text = std::dynamic_pointer_cast<OC50::TTextSprite>(root))
        texts.push_back(text);
    root->ForEachChild([&texts](const OC50::TSpritePtr& child) {
        CollectDrawnTexts(child, texts);
        return true;
    });
}

inline std::vector<OC50::TTextSpritePtr> DrawnTexts(const OC50::TSpritePtr& root) {
    std::vector<OC50::TTextSpritePtr> texts;
    CollectDrawnTexts(root, texts);
    return texts;
}

inline std::string TextShown(const OC50::TTextSpritePtr& text) {
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "<none>";
}

// The first text under root whose shown text starts with prefix, or null.
inline OC50::TTextSpritePtr DrawnTextStarting(const OC50::TSpritePtr& root, const std::string& prefix) {
    for (const OC50::TTextSpritePtr& text : DrawnTexts(root))
        if (TextShown(text).rfind(prefix, 0) == 0)
            return text;
    return nullptr;
}

// The null device of a headless game run, or null when the game draws pixels.
inline qzgpu::NullDevice* HeadlessDevice() {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    return display ? dynamic_cast<qzgpu::NullDevice*>(display->GetDevice()) : nullptr;
}

// The 2D vertices of the last draw that reached the headless device (what a sprite drawing on
// its own, outside the renderer's batch, handed it), or none.
inline std::vector<OC50::TColorVertex> LastDrawnVertices() {
    std::vector<OC50::TColorVertex> vertices;
    if (qzgpu::NullDevice* device = HeadlessDevice()) {
        const std::vector<uint8_t>& bytes = device->LastVertices();
        vertices.resize(bytes.size() / sizeof(OC50::TColorVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(OC50::TColorVertex));
    }
    return vertices;
}

}  // namespace qzgametest
