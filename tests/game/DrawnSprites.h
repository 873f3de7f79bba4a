#pragma once
// What a sprite tree draws, read from the tree itself: tests check what a panel or a figure shows
// through the sprites the renderer walks, not through its owner's members. Main thread only.
#include "core/render/TTextGraphic.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"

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

}  // namespace qzgametest
