#pragma once
// One node of a sprite tree built from a graphics XML element: each XML element becomes a node
// with one engine sprite of the element's kind, and the sprites are joined in the XML's shape, so
// a child's transform, alpha and flips are relative to its parent's. Objects drive their look
// through the operations here: find a node by name, show or hide it, fade, colour, scale, flip,
// texture, text, animation and highlight. Main thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/data/data_element.h"

namespace OC50 {
class TTexture;
}

class TSpriteSystemElement {
public:
    // The value of "type"; an element whose "type" names none of these has kKindNone.
    enum EKind : int32_t {
        kKindNone = -1,
        kKindSprite = 0,
        kKindSpriteHL = 1,
        kKindAnimatedSprite = 2,
        kKindAnimSpriteHL = 3,
        kKindFxSprite = 4,
        kKindTextSprite = 5,
        kKindCustomSprite = 6,
    };
    // Elements nested deeper are left out (logged): building, drawing and every walk recurse.
    static constexpr int32_t kMaxLevels = 64;
    // "textures_number" above this keeps this many entries (logged).
    static constexpr int32_t kMaxTextures = 100;

    // The node, its texture list and its subtree from the element; a null element gives a node
    // of no kind without children.
    explicit TSpriteSystemElement(TDataElement element);
    virtual ~TSpriteSystemElement();
    TSpriteSystemElement(const TSpriteSystemElement&) = delete;
    TSpriteSystemElement& operator=(const TSpriteSystemElement&) = delete;

    // The sprite of the element's kind with its common attributes applied; empty for a null
    // element or a "type" that names no kind.
    static OC50::TSpritePtr CreateSprite(TDataElement element);
    static int32_t GetKindByName(const OC50::TString& type);

    // "textures_number" entries (0 to 100), each "texture%02d" for kinds 0 to 3.
    void LoadTextures(TDataElement element);
    // Appends the node and hangs its sprite under this one's, sorted by layer. Null is ignored.
    void AddChild(std::unique_ptr<TSpriteSystemElement> child);

    // Operations on this element only. A node of no kind has no sprite of its own to act on:
    // they leave it alone.
    void SetVisible(bool visible);
    void SetAlpha(float alpha);
    // Kinds 0 to 3: the draw colour; text sprites: the text colour.
    void SetColor(float r, float g, float b, float a);
    void SetText(const OC50::TString& text);
    // Kinds 0 to 3, an index inside the texture list; others are ignored.
    void SetTextureIndex(int32_t index);
    int32_t GetFrameCount();
    int32_t GetFrame();
    // Stops the animation, then shows the frame.
    void SetFrame(int32_t frame);
    bool IsAnimating(int32_t depth);

    // Operations that reach `depth` levels down: -1 the whole subtree, 0 this element, N this
    // element and N levels below (any other negative: this element only).
    // On: ORs the horizontal flip in. Off: clears both flips.
    void SetFlipHorizontal(bool on, int32_t depth);
    void SetScale(float scale, int32_t depth);
    // Custom sprites: added to the scroll speed.
    void AddCustomVector(const OC50::TVec2& vector, int32_t depth);
    // Animated kinds play the named timeline; effect sprites set "gActive" true.
    void Play(const OC50::TString& name = OC50::TString("main"), int32_t depth = -1);
    // Animated kinds stop; effect sprites set "gActive" false.
    void Stop(int32_t depth);
    void StopAndHide();
    void ShowAndPlay();
    // The highlight kinds' overlays: this element's in the colour, every one below in white.
    void SetHighlight(bool on, float alpha, const OC50::TColor& color);
    // The first element of that name in pre-order; null when none.
    TSpriteSystemElement* Find(const OC50::TString& name);

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    int32_t GetKind() const { return m_kind; }
    const OC50::TString& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<TSpriteSystemElement>>& GetChildren() const { return m_children; }
    const std::vector<std::shared_ptr<OC50::TTexture>>& GetTextures() const { return m_textures; }

private:
    struct TChildTag {};
    explicit TSpriteSystemElement(TChildTag) {}

    // The node from the element at that level (1 for a root); deeper elements than the limit are
    // reported once per tree.
    void Build(TDataElement element, int32_t level, bool& depthReported);
    // Runs "gActive = <value>;" in the effect's script.
    void SetEffectActive(bool active);
    bool HasKind() const { return m_kind != kKindNone; }
    bool IsAnimated() const { return m_kind == kKindAnimatedSprite || m_kind == kKindAnimSpriteHL; }
    static int32_t ChildDepth(int32_t depth) { return depth == -1 ? -1 : depth - 1; }
    static bool ReachesChildren(int32_t depth) { return depth == -1 || depth >= 1; }

    OC50::TSpritePtr m_sprite;
    int32_t m_kind = kKindNone;
    OC50::TString m_name;
    std::vector<std::unique_ptr<TSpriteSystemElement>> m_children;
    std::vector<std::shared_ptr<OC50::TTexture>> m_textures;
};
