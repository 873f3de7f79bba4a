/*
 * Draws, measures and hit-tests a tree of sprites by recursion: each node combines its own draw
 * state with its parent's and hands the result down with the remaining depth. A parent owns its
 * children through shared pointers while the link back is a plain pointer, so adding, removing and
 * destroying have to keep both sides in step. Drawing a child may change the tree, which is why
 * the walks hold the current child and check where they stand before stepping on. The pixel hit
 * test reuses that same drawing on a small shared target and reads one alpha value back.
 */
#include "core/sprites/TSprite.h"

#include "core/foundation/TColor32.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OC50 {

namespace {

// Main thread only, like every sprite.
int32_t gLiveCount = 0;
std::shared_ptr<TTexture> gHitTestTexture;

void PublishLiveCount() {
    TPlatform::SetSetting(TString("current_sprite_count"), TString::Format(TString("%d"), gLiveCount));
}

}  // namespace

int32_t SaturateToInt32(float value) {
    // NaN fails both range checks below and would reach the cast, where the result is undefined.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    // 2^31 is the first float past the range.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

TSpritePtr TSprite::Create(int32_t layer, std::shared_ptr<TTexture> texture) {
    // Shared ownership is what lets weak_from_this work in Draw, GetBounds and HitTest; a sprite
    // not owned by a shared pointer gets an empty self there and is not kept alive.
    TSpritePtr sprite = std::make_shared<TSprite>(layer);
    if (texture) sprite->SetTexture(std::move(texture));
    return sprite;
}

TClassId TSprite::ClassId() { return reinterpret_cast<TClassId>(&TSprite::ClassId); }

TSprite::TSprite(int32_t layer)
    : mLayer(layer), mSpec(TVec2(0, 0), 1.0f, 1.0f, 0), mChildren(std::make_unique<TChildList>()) {
    ++gLiveCount;
    PublishLiveCount();
}

TSprite::~TSprite() {
    // Children can outlive this sprite through other owners, so their links back are cleared
    // before the list releases them.
    for (TChildWalk walk = mChildren->Begin(); const TSpritePtr* child = walk->Get(); walk->Next())
        (*child)->mParent = nullptr;
    mChildren->Clear();
    // Dropping the target with the last sprite keeps the static pointer from holding a texture
    // when no sprite can use it.
    if (--gLiveCount == 0) gHitTestTexture.reset();
    PublishLiveCount();
    mChildren.reset();
    mTexture.reset();
}

const char* TSprite::GetClassName() const { return "TSprite"; }

bool TSprite::IsKindOf(TClassId id) const { return id == ClassId(); }

bool TSprite::IsA(TClassId id) const { return id == ClassId(); }

int32_t TSprite::GetLiveCount() { return gLiveCount; }

std::shared_ptr<TTexture> TSprite::GetHitTestTexture() { return gHitTestTexture; }

void TSprite::SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }

void TSprite::SetLayer(int32_t layer, bool noSort) {
    if (layer == mLayer) return;
    mLayer = layer;
    // The layer matters to the parent's list, not to this sprite's own children. With noSort a
    // caller can change many layers and then sort once.
    if (mParent != nullptr && !noSort) mParent->SortChildren();
}

void TSprite::AddChild(TSpritePtr child, bool noSort) {
    if (!child) {
        WriteLog(TString("ERROR: TSprite::AddChild was given no sprite"));
        return;
    }
    if (child->mParent == this) return;
    // A sprite under itself would be drawn without end and never freed.
    for (const TSprite* up = this; up != nullptr; up = up->mParent) {
        if (up == child.get()) {
            WriteLog(TString("ERROR: TSprite::AddChild refused a sprite that is this one or one of its parents"));
            return;
        }
    }
    // The parameter is this function's own reference, so the child stays alive when its old
    // parent's list lets go of it.
    if (child->mParent != nullptr) child->mParent->RemoveChild(child);
    mChildren->PushBack(child);
    if (!noSort) SortChildren();
    child->mParent = this;
}

bool TSprite::RemoveChild(const TSpritePtr& child) {
    for (TChildWalk walk = mChildren->Begin(); const TSpritePtr* current = walk->Get(); walk->Next()) {
        if (current->get() != child.get()) continue;
        (*current)->mParent = nullptr;
        // The parent link is cleared before this, because erasing may release the last reference
        // to the child.
        mChildren->Erase(*walk);
        return true;
    }
    return false;
}

bool TSprite::SortChildren() {
    return mChildren->SortBy([](const TSpritePtr& a, const TSpritePtr& b) { return a->GetLayer() < b->GetLayer(); });
}

namespace {

// The child the walk stands on, held; empty at the end. A walk left on a child that was removed
// meanwhile steps on to the next one still in the list.
TSpritePtr Current(TSprite::TChildList::TIteratorData& walk) {
    if (const TSpritePtr* child = walk.Get()) return *child;
    walk.Next();
    const TSpritePtr* child = walk.Get();
    return child != nullptr ? *child : TSpritePtr();
}

}  // namespace

// Relies on the children being sorted, since it stops at the first layer that is not negative.
// With layers -2, -1, 0 and 5 it draws two children and returns the walk standing on the 0. A
// child of layer -3 appended behind the 5 without sorting would be left to DrawInFront.
TSprite::TChildWalk TSprite::DrawBehind(const TDrawSpec& local, int32_t depth) {
    TChildWalk walk = mChildren->Begin();
    // Depth 0 means no children. A negative depth never gets here by counting down, because
    // ChildDepth leaves it unchanged.
    if (depth == 0) return walk;
    for (TSpritePtr child = Current(*walk); child && child->GetLayer() < 0; child = Current(*walk)) {
        child->Draw(local, ChildDepth(depth));
        // A child that removed itself has already moved the walk on.
        if (walk->Get() != nullptr && walk->Get()->get() == child.get()) walk->Next();
    }
    return walk;
}

void TSprite::DrawInFront(TChildWalk& walk, const TDrawSpec& local, int32_t depth) {
    if (depth == 0) return;
    for (TSpritePtr child = Current(*walk); child; child = Current(*walk)) {
        // Depth 1 passes 0 on, so the direct children draw themselves but not their own children.
        child->Draw(local, ChildDepth(depth));
        if (walk->Get() != nullptr && walk->Get()->get() == child.get()) walk->Next();
    }
}

void TSprite::Draw(const TDrawSpec& parent, int32_t depth) {
    if (!mVisible) return;
    // Held so that a draw that drops this sprite from the tree cannot free it (and the list
    // walked below) while it is still drawing.
    const TSpritePtr self = weak_from_this().lock();
    const TDrawSpec local = mSpec.Combine(parent);
    // The combined state is computed once and used for both groups of children, so a child that
    // alters this sprite's draw state while drawing takes effect at the next draw.
    TChildWalk walk = DrawBehind(local, depth);
    DrawSelf(local);
    DrawInFront(walk, local, depth);
}

void TSprite::DrawSelf(const TDrawSpec& drawState) {
    // Without a texture the sprite is a pure group: it shows nothing itself but still places its
    // children.
    if (mTexture) mTexture->Draw(drawState);
}

void TSprite::ForEachChild(const std::function<bool(const TSpritePtr&)>& visit) {
    TChildWalk walk = mChildren->Begin();
    for (TSpritePtr child = Current(*walk); child; child = Current(*walk)) {
        if (!visit(child)) return;
        if (walk->Get() != nullptr && walk->Get()->get() == child.get()) walk->Next();
    }
}

void TSprite::UniteChildBounds(TRect& r, const TDrawSpec& local, int32_t depth) {
    if (depth == 0) return;
    ForEachChild([&](const TSpritePtr& child) {
        r.Union(child->GetBounds(local, ChildDepth(depth)));
        return true;
    });
}

TRect TSprite::BoundsOfCorners(const TVec2 corners[4]) {
    int32_t xs[4], ys[4];
    // A turned or mirrored quad has no fixed top left corner, so the box is taken from the
    // smallest and largest of all four.
    for (int i = 0; i < 4; ++i) {
        xs[i] = SaturateToInt32(corners[i].x);
        ys[i] = SaturateToInt32(corners[i].y);
    }
    return TRect(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                 *std::max_element(ys, ys + 4));
}

TRect TSprite::GetBounds(const TDrawSpec& parent, int32_t depth) {
    const TSpritePtr self = weak_from_this().lock();
    const TDrawSpec local = mSpec.Combine(parent);
    // Without a texture this stays inverted, so the children alone decide the result.
    TRect r = kEmptySpriteBounds;
    if (mTexture) {
        TVec2 corners[4];
        mTexture->GetDrawQuad(local, corners, nullptr);
        r = BoundsOfCorners(corners);
    }
    UniteChildBounds(r, local, depth);
    return r;
}

bool TSprite::HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth) {
    if (!mVisible) return false;
    const TSpritePtr self = weak_from_this().lock();
    // The cheap test comes first, so a point outside costs no drawing.
    if (!GetBounds(parent, depth).Contains(point)) return false;
    // Here the rectangles decide, and those of hidden children count; the pixel test below leaves
    // them out because Draw skips them.
    if (alphaThreshold < 0) return true;

    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer == nullptr) return false;
    if (!gHitTestTexture) gHitTestTexture = TTexture::Create(4, 4, true, 1);
    // Held: the draw below may free sprites, the last one taking the shared target with it.
    const std::shared_ptr<TTexture> target = gHitTestTexture;
    if (!target || !renderer->BeginRenderTarget(target)) return false;
    // The target is reused between tests, so the pixel read below is filled with zero colour and
    // alpha before the draw.
    renderer->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0));
    const bool in2d = renderer->Begin2d();
    // The screen pixel at the point lands on target pixel (1, 1).
    TDrawSpec shifted = parent;
    // For the point (120, 80) everything moves by (-119, -79).
    shifted.matrix[2].x -= static_cast<float>(point.x) - 1.0f;
    shifted.matrix[2].y -= static_cast<float>(point.y) - 1.0f;
    shifted.blendMode = 6;
    Draw(shifted, depth);
    // 2D mode is ended only when it was begun here, while the render target is always ended before
    // the lock below.
    if (in2d) renderer->End2d();
    renderer->EndRenderTarget();

    void* bits = nullptr;
    int pitch = 0;
    if (!target->Lock(&bits, &pitch, 1)) return false;
    // Row 1, column 1: the index steps over 32-bit values, so the pitch is used as a count of
    // pixels.
    const TColor32 pixel(static_cast<const uint32_t*>(bits)[pitch + 1]);
    int32_t threshold = alphaThreshold;
    // In this mode a threshold of 241 to 255 becomes 240, so a pixel of alpha 240 still passes
    // when 255 is asked for.
    if (renderer->GetOption(TString("16bitmode")).ToInt(0) != 0 && threshold > 240) threshold &= ~15;
    // Alpha is the top byte: 0x80FFFFFF gives 128, which passes a threshold of 128 but not 129.
    const bool hit = static_cast<int32_t>(pixel.argb >> 24) >= threshold;
    target->Unlock();
    return hit;
}

}  // namespace OC50
