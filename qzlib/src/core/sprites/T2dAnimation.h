#pragma once
// The 2D branch of the animations: a list of keyframes played against an animated texture.
#include "core/foundation/TQzList.h"
#include "core/sprites/TAnimation.h"

#include <cstdint>

namespace OC50 {

class TAnimatedTexture;

struct T2dKeyFrame {
    enum Type : int32_t { kShowFrame = 0, kJump = 1, kSwitch = 2, kLua = 3, kWait = 4, kComment = 5 };
    static constexpr int32_t kTimePause = -1;
    static constexpr int32_t kTimeDefault = -2;

    int32_t time = kTimeDefault;  // milliseconds
    int32_t frame = 0;
    int32_t type = kWait;
    TString name;
    TString text;

    // What an index outside the list reads: a pause that shows no new frame.
    static const T2dKeyFrame& Empty();
};

class T2dAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    static TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override { return IsKindOf(id); }

    virtual TQzList<T2dKeyFrame>& GetKeyFrames() = 0;
    // The keyframe at the index, or null outside the list.
    virtual const T2dKeyFrame* GetKeyFrameAt(int index);
    virtual int FindKeyFrame(const TString& name) const = 0;
    virtual int GetDefaultFrameTime() const = 0;
    virtual void SetDefaultFrameTime(int milliseconds) = 0;
    virtual std::shared_ptr<TAnimatedTexture> GetTexture() const = 0;

    // Milliseconds: a pause is 0, the default time the instance's, else the animation's.
    int ResolveFrameTime(int time, int instanceDefault) const;
    // Jumps, switches and Lua text take no time of their own.
    int GetKeyFrameWait(const T2dKeyFrame& keyFrame, int instanceDefault) const;
};

}  // namespace OC50
