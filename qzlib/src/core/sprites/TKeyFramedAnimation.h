#pragma once
// One timeline of an animated texture: keyframes read from its description file. It refers to
// its texture weakly, so the two do not keep each other alive.
#include "core/foundation/TQzVectorList.h"
#include "core/sprites/T2dAnimation.h"

#include <functional>

namespace OC50 {

class TKeyFramedAnimation : public T2dAnimation {
public:
    TKeyFramedAnimation(const TString& name, int defaultFrameTime)
        : T2dAnimation(name), mDefaultFrameTime(defaultFrameTime) {}

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }

    float GetDuration() const override { return mDuration; }
    TQzList<T2dKeyFrame>& GetKeyFrames() override { return mKeyFrames; }
    const T2dKeyFrame* GetKeyFrameAt(int index) override {
        return index < 0 ? nullptr : mKeyFrames.GetAt(static_cast<size_t>(index));
    }
    // The first keyframe of that label, or -1.
    int FindKeyFrame(const TString& name) const override;
    int GetDefaultFrameTime() const override { return mDefaultFrameTime; }
    void SetDefaultFrameTime(int milliseconds) override;
    std::shared_ptr<TAnimatedTexture> GetTexture() const override { return mTexture.lock(); }
    void SetTexture(const std::shared_ptr<TAnimatedTexture>& texture) { mTexture = texture; }

    // Jumps to a label become "<index>;<label>"; a label no keyframe carries means index 0, and
    // each such jump is told to `notFound` (its place in the list and its label), or without one
    // logged ("Frame name not found: <label>").
    void ResolveJumpTargets(const std::function<void(int index, const TString& label)>& notFound = {});
    // One straight pass through the shown and waited keyframes.
    void RecomputeDuration();

private:
    TQzVectorList<T2dKeyFrame> mKeyFrames;
    float mDuration = 0.0f;
    int32_t mDefaultFrameTime = 0;
    std::weak_ptr<TAnimatedTexture> mTexture;
};

}  // namespace OC50
