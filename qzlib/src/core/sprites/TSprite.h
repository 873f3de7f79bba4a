#pragma once
// A node of the retained 2D scene: it may show one texture and owns its children, kept in layer
// order. A tree is drawn by handing its root a draw state, which every node combines with its own
// and passes down; children of negative layers draw behind the node's own image, the rest in
// front of it. Main thread only.
#include "core/foundation/TClassId.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TQzLinkList.h"
#include "core/foundation/TRect.h"
#include "core/render/TDrawSpec.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace OC50 {

class TTexture;
class TSprite;
using TSpritePtr = std::shared_ptr<TSprite>;

class TSprite : public std::enable_shared_from_this<TSprite> {
public:
    using TChildList = TQzLinkList<TSpritePtr>;

    // A sprite of that layer owned by a shared pointer, showing the texture when there is one.
    static TSpritePtr Create(int32_t layer, std::shared_ptr<TTexture> texture = nullptr);
    static TClassId ClassId();

    explicit TSprite(int32_t layer);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;

    // Draws the sprite and depth levels of its subtree (negative: all of it) under the parent's
    // combined draw state; nothing of an invisible sprite.
    virtual void Draw(const TDrawSpec& parent, int32_t depth);
    // True when the child was in the list; its parent link is cleared.
    virtual bool RemoveChild(const TSpritePtr& child);
    // The screen rectangle of the sprite's image and its subtree to the depth, hidden parts
    // included; (10000000, 10000000, -10000000, -10000000) when there is nothing.
    virtual TRect GetBounds(const TDrawSpec& parent, int32_t depth);
    // Whether the point (in the space the parent's draw state maps to) hits the sprite or its subtree:
    // inside the bounds, and with a threshold of 0 or more, over a drawn pixel whose alpha is at
    // least the threshold. Draws, so it answers false inside a frame.
    virtual bool HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth);
    // An empty pointer removes the texture.
    virtual void SetTexture(std::shared_ptr<TTexture> texture);
    // Stable sort by ascending layer; always true.
    virtual bool SortChildren();
    // The sprite's own image under an already combined draw state.
    virtual void DrawSelf(const TDrawSpec& drawState);

    // Writable: callers move, turn, scale, fade and flip the sprite through it.
    TDrawSpec& GetDrawSpec() { return mSpec; }
    const TDrawSpec& GetDrawSpec() const { return mSpec; }
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    bool IsVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }
    int32_t GetLayer() const { return mLayer; }
    // A changed layer re-sorts the parent's children unless noSort.
    void SetLayer(int32_t layer, bool noSort = false);
    // Appends the child (taking it from another parent) and sorts unless noSort; a child that
    // already has this parent changes nothing. Null, this sprite and its ancestors are refused.
    void AddChild(TSpritePtr child, bool noSort = false);
    // The sprite whose list holds this one; not owning, null for a root.
    TSprite* GetParent() const { return mParent; }
    // Visits the children in list order (the order they draw in), each held while visited, until
    // visit answers false; the walk survives the list changing.
    void ForEachChild(const std::function<bool(const TSpritePtr&)>& visit);

    // The number of sprites that exist, published as the setting "current_sprite_count".
    static int32_t GetLiveCount();
    // The 4 x 4 target the pixel hit tests draw into; empty until the first one, and again
    // once the last sprite is gone.
    static std::shared_ptr<TTexture> GetHitTestTexture();

protected:
    // Walks for subclasses that draw in their own way but in the same order: DrawBehind draws
    // the children of negative layers and answers where it stopped; DrawInFront draws the rest
    // from there. Each child is held while it draws; the walk survives the list changing.
    using TChildWalk = TChildList::TIterator;
    TChildWalk DrawBehind(const TDrawSpec& local, int32_t depth);
    void DrawInFront(TChildWalk& walk, const TDrawSpec& local, int32_t depth);
    // Unites every child's bounds into r (when depth is not 0).
    void UniteChildBounds(TRect& r, const TDrawSpec& local, int32_t depth);

    TChildList& GetChildren() { return *mChildren; }
    const TChildList& GetChildren() const { return *mChildren; }

    // The integer rectangle around four corners (truncated toward zero, saturating).
    static TRect BoundsOfCorners(const TVec2 corners[4]);

    // The depth a child is drawn with: one level less, a negative depth stays as it is.
    static int32_t ChildDepth(int32_t depth) { return depth > 0 ? depth - 1 : depth; }

private:
    TSprite* mParent = nullptr;
    bool mVisible = true;
    int32_t mLayer;
    std::shared_ptr<TTexture> mTexture;
    TDrawSpec mSpec;
    std::unique_ptr<TChildList> mChildren;
};

// The empty rectangle a union leaves unchanged.
inline constexpr TRect kEmptySpriteBounds{10000000, 10000000, -10000000, -10000000};

// A float coordinate as int32, truncated toward zero; out of range saturates and NaN is 0.
int32_t SaturateToInt32(float value);

}  // namespace OC50
