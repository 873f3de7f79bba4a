#pragma once
// A sprite showing one frame of an animated texture that can play the texture's timelines: each
// draw advances the playing instance and shows the frame (and any texture) its timeline reached.
// Sprites may share one animated texture; each selects its own frame right before it is used.
#include "core/foundation/TString.h"
#include "core/sprites/TSprite.h"

#include <memory>

namespace OC50 {

class TAnimatedTexture;
class TAnimation;
class T2dAnimationInstance;
class TClock;

class TAnimatedSprite : public TSprite {
public:
    // A sprite of that layer without texture, owned by a shared pointer.
    static std::shared_ptr<TAnimatedSprite> Create(int32_t layer);
    static TClassId ClassId();
    // The sprite as an animated sprite (subclasses too); empty for others and for sprites no
    // shared pointer owns.
    static std::shared_ptr<TAnimatedSprite> Cast(TSprite* sprite);

    explicit TAnimatedSprite(int32_t layer);
    ~TAnimatedSprite() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }

    // Advances the animation (also while hidden), then draws as a sprite does.
    void Draw(const TDrawSpec& parent, int32_t depth) override;
    // Measured with the registration point and transform of the sprite's own frame.
    TRect GetBounds(const TDrawSpec& parent, int32_t depth) override;
    bool HitTest(const TPoint& point, const TDrawSpec& parent, int32_t alphaThreshold, int32_t depth) override;
    // An animated texture shows its frame 0 from then on; a plain one is drawn as it is.
    void SetTexture(std::shared_ptr<TTexture> texture) override;

    // Below -1 ignored; -1 shows nothing; past the frame count kept but not applied.
    virtual void SetFrame(int32_t frame);
    virtual int32_t GetFrame() const;
    // 1 without an animated texture.
    virtual int32_t GetFrameCount() const;

    // The texture's timeline of that name; a name it does not have stops the animation and is
    // named (TAnimatedTexture::NameMissingTimeline). Nothing without an animated texture.
    void Play(const TString& name);
    // Starts a new instance on the sprite's clock (empty: one of its own); empty stops.
    void PlayAnimation(std::shared_ptr<TAnimation> animation);
    // The shown frame stays.
    void StopAnimation();
    // For later instances and the running one (which keeps its time).
    void SetClock(std::shared_ptr<TClock> clock);
    std::shared_ptr<TClock> GetClock() const;

    // Whether this sprite's animation, or one of an animated sprite below it through animated
    // sprites to the depth (negative: all), is running.
    bool IsAnimating(int32_t depth);
    void SetPaused(bool paused, int32_t depth);

    std::shared_ptr<T2dAnimationInstance> GetInstance() const;
    std::shared_ptr<TAnimatedTexture> GetAnimatedTexture() const;

private:
    struct TState;
    std::unique_ptr<TState> mState;
};

using TAnimatedSpritePtr = std::shared_ptr<TAnimatedSprite>;

}  // namespace OC50
