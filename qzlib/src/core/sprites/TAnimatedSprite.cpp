/*
 * Ties a frame number, an animated texture and a playing timeline instance together at draw time.
 * A draw updates the instance, takes over the frame it reached and any texture it switched to, and
 * selects that frame on the texture before the base class draws. Measuring and hit testing select
 * the frame again, since another sprite may have moved a shared texture to its own frame.
 * Keyframes can run Lua text that reaches back into the sprite, so drawing and pausing hold the
 * sprite and the instance in local pointers, and a draw looks at the state again after the update.
 */
#include "core/sprites/TAnimatedSprite.h"

#include "core/foundation/TClock.h"
#include "core/sprites/T2dAnimationInstance.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TAnimation.h"

namespace OC50 {

// The texture is empty while the sprite shows a plain texture or none, and the instance is empty
// once an animation has been stopped. The frame is kept whether or not the texture can show it.
struct TAnimatedSprite::TState {
    int32_t frame = 0;
    std::shared_ptr<TAnimatedTexture> texture;
    std::shared_ptr<T2dAnimationInstance> instance;
    std::shared_ptr<TClock> clock;
};

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int32_t layer) {
    return std::make_shared<TAnimatedSprite>(layer);
}

TClassId TAnimatedSprite::ClassId() { return reinterpret_cast<TClassId>(&TAnimatedSprite::ClassId); }

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Cast(TSprite* sprite) {
    if (sprite == nullptr || !sprite->IsKindOf(ClassId())) return {};
    return std::static_pointer_cast<TAnimatedSprite>(sprite->weak_from_this().lock());
}

TAnimatedSprite::TAnimatedSprite(int32_t layer) : TSprite(layer), mState(std::make_unique<TState>()) {}

// The instance is moved out before Stop, so a look at the state during that call finds no
// animation; the state itself is freed last.
TAnimatedSprite::~TAnimatedSprite() {
    if (const std::shared_ptr<T2dAnimationInstance> instance = std::move(mState->instance)) instance->Stop();
    mState.reset();
}

const char* TAnimatedSprite::GetClassName() const { return "TAnimatedSprite"; }

bool TAnimatedSprite::IsKindOf(TClassId id) const { return id == ClassId() || TSprite::IsKindOf(id); }

void TAnimatedSprite::SetTexture(std::shared_ptr<TTexture> texture) {
    TSprite::SetTexture(texture);
    if (!texture) {
        mState->texture.reset();
        return;
    }
    // Cast answers empty for a plain texture, and SetFrame then merely records 0. With an animated
    // texture it also resets a playing instance's frame to 0.
    mState->texture = TAnimatedTexture::Cast(texture.get());
    SetFrame(0);
}

void TAnimatedSprite::SetFrame(int32_t frame) {
    if (frame < -1) return;
    mState->frame = frame;
    // Asking for the frame count loads a texture that is not loaded yet. With 5 frames, 7 is
    // recorded but reaches neither texture nor instance, while -1 passes this test and is applied
    // to both.
    if (!mState->texture || frame >= mState->texture->GetFrameCount()) return;
    mState->texture->SetFrame(frame);
    if (mState->instance) mState->instance->SetFrame(frame);
}

int32_t TAnimatedSprite::GetFrame() const { return mState->frame; }

int32_t TAnimatedSprite::GetFrameCount() const { return mState->texture ? mState->texture->GetFrameCount() : 1; }

void TAnimatedSprite::Play(const TString& name) {
    const std::shared_ptr<TAnimatedTexture> texture = mState->texture;
    if (!texture) return;
    std::shared_ptr<TAnimation> animation = texture->GetAnimation(name);
    // Every name played passes here, so a description that lacks one is told here. The sprite
    // stops on the frame it shows: whatever waits for its animation to end goes on at once.
    if (!animation) texture->NameMissingTimeline(name);
    PlayAnimation(std::move(animation));
}

void TAnimatedSprite::PlayAnimation(std::shared_ptr<TAnimation> animation) {
    if (!animation) {
        StopAnimation();
        return;
    }
    mState->instance = T2dAnimationInstance::Create(std::move(animation), mState->clock);
}

void TAnimatedSprite::StopAnimation() {
    const std::shared_ptr<T2dAnimationInstance> instance = mState->instance;
    if (!instance) return;
    instance->Stop();
    // Compared again because an instance started during Stop must not be thrown away in place of
    // the one stopped.
    if (mState->instance == instance) mState->instance.reset();
}

void TAnimatedSprite::SetClock(std::shared_ptr<TClock> clock) {
    mState->clock = clock;
    if (const std::shared_ptr<T2dAnimationInstance> instance = mState->instance) instance->SetClock(std::move(clock));
}

std::shared_ptr<TClock> TAnimatedSprite::GetClock() const { return mState->clock; }

std::shared_ptr<T2dAnimationInstance> TAnimatedSprite::GetInstance() const { return mState->instance; }

std::shared_ptr<TAnimatedTexture> TAnimatedSprite::GetAnimatedTexture() const { return mState->texture; }

bool TAnimatedSprite::IsAnimating(int32_t depth) {
    if (mState->instance && mState->instance->IsRunning()) return true;
    if (depth == 0) return false;
    const TSpritePtr self = weak_from_this().lock();
    bool animating = false;
    ForEachChild([&](const TSpritePtr& child) {
        const std::shared_ptr<TAnimatedSprite> sprite = Cast(child.get());
        // A child that is no animated sprite ends its branch. The visitor returns false at the
        // first running child, so that a later child's answer does not overwrite the true.
        animating = sprite && sprite->IsAnimating(ChildDepth(depth));
        return !animating;
    });
    return animating;
}

void TAnimatedSprite::SetPaused(bool paused, int32_t depth) {
    // Held: resuming runs keyframes, whose Lua text may change the tree.
    const TSpritePtr self = weak_from_this().lock();
    if (const std::shared_ptr<T2dAnimationInstance> instance = mState->instance) instance->SetPaused(paused);
    if (depth == 0) return;
    ForEachChild([&](const TSpritePtr& child) {
        if (const std::shared_ptr<TAnimatedSprite> sprite = Cast(child.get())) sprite->SetPaused(paused, ChildDepth(depth));
        return true;
    });
}

void TAnimatedSprite::Draw(const TDrawSpec& parent, int32_t depth) {
    // Held: Lua keyframes run by the update may stop the animation or drop this sprite.
    const TSpritePtr self = weak_from_this().lock();
    if (const std::shared_ptr<T2dAnimationInstance> instance = mState->instance) {
        instance->Update();
        // Unless the update's Lua text stopped or replaced the animation meanwhile.
        if (instance == mState->instance) {
            // Read first: taking a new texture shows its frame 0 and would tell the instance so.
            const int32_t frame = instance->GetFrame();
            if (std::shared_ptr<TAnimatedTexture> texture = instance->TakePendingTexture()) SetTexture(std::move(texture));
            // Has to follow SetTexture, which sets the frame to 0 in sprite and instance alike. If
            // a switch arrives at frame 3 of the new texture, this call brings both from 0 back to
            // 3.
            SetFrame(frame);
        }
    }
    if (mState->texture) mState->texture->SetFrame(mState->frame);
    TSprite::Draw(parent, depth);
}

TRect TAnimatedSprite::GetBounds(const TDrawSpec& parent, int32_t depth) {
    const TSpritePtr self = weak_from_this().lock();
    const std::shared_ptr<TAnimatedTexture> texture = mState->texture;
    if (!texture) return TSprite::GetBounds(parent, depth);
    // Measured the way the texture draws its frame: the registration point unless the sprite
    // gives a pivot, the frame's transform before the sprite's own placement; the children as
    // they are drawn, without the frame's transform.
    texture->SetFrame(mState->frame);
    // Read back from the texture because it ignores an index outside its list; the frame measured
    // is then the one it would really draw.
    const int32_t shown = texture->GetCurrentFrame();
    const TDrawSpec local = GetDrawSpec().Combine(parent);
    TDrawSpec image = local;
    if (!(image.flags & TDrawSpec::kDrawPivotOffset)) {
        const TPoint reg = texture->GetFrameRegPoint(shown);
        image.offset = TVec2(static_cast<float>(reg.x), static_cast<float>(reg.y));
        image.flags |= TDrawSpec::kDrawPivotOffset;
    }
    if (const TAnimatedTextureFrame* frame = texture->GetFrame(shown); frame != nullptr && frame->HasTransform()) {
        const float* x = frame->xform;
        // The six floats fill the matrix in pairs, the last pair being the shift: 1, 0, 0, 1, 10,
        // 5 moves the frame by 10 and 5. TAnimatedTexture::Draw builds the same product, so the
        // two have to change together.
        image.matrix = TMat3(x[0], x[1], 0, x[2], x[3], 0, x[4], x[5], 1) * image.matrix;
    }
    TRect bounds = kEmptySpriteBounds;
    if (const std::shared_ptr<TTexture> drawn = GetTexture()) {
        TVec2 corners[4];
        drawn->GetDrawQuad(image, corners, nullptr);
        bounds = BoundsOfCorners(corners);
    }
    UniteChildBounds(bounds, local, depth);
    return bounds;
}

bool TAnimatedSprite::HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth) {
    // Tests the frame recorded by the last draw or SetFrame; the animation is not advanced here.
    if (mState->texture) mState->texture->SetFrame(mState->frame);
    return TSprite::HitTest(point, parent, alphaThreshold, depth);
}

}  // namespace OC50
