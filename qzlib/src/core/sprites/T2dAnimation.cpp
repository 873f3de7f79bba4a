/*
 * Finds keyframes by index and turns their time codes into milliseconds. GetKeyFrameWait builds on
 * ResolveFrameTime, which falls back from the keyframe's time to the instance's default, then the
 * animation's.
 */
#include "core/sprites/T2dAnimation.h"

namespace OC50 {

const T2dKeyFrame& T2dKeyFrame::Empty() {
    static const T2dKeyFrame empty{kTimePause, 0, kWait, TString(), TString()};
    return empty;
}

TClassId T2dAnimation::ClassId() { return reinterpret_cast<TClassId>(&T2dAnimation::ClassId); }
const char* T2dAnimation::GetClassName() const { return "T2dAnimation"; }
bool T2dAnimation::IsKindOf(TClassId id) const { return id == ClassId() || TAnimation::IsKindOf(id); }

const T2dKeyFrame* T2dAnimation::GetKeyFrameAt(int index) {
    if (index < 0) return nullptr;
    auto it = GetKeyFrames().Begin();
    // Stops at the first null element, so an index past the end answers null.
    for (; index > 0 && it->Get() != nullptr; --index) it->Next();
    return it->Get();
}

int T2dAnimation::ResolveFrameTime(int time, int instanceDefault) const {
    if (time == T2dKeyFrame::kTimePause) return 0;
    if (time != T2dKeyFrame::kTimeDefault) return time;
    // Only the keyframe's own time is tested for a pause: an instance default of -1 comes back as
    // -1, not 0.
    if (instanceDefault != T2dKeyFrame::kTimeDefault) return instanceDefault;
    return GetDefaultFrameTime();
}

int T2dAnimation::GetKeyFrameWait(const T2dKeyFrame& keyFrame, int instanceDefault) const {
    if (keyFrame.type == T2dKeyFrame::kJump || keyFrame.type == T2dKeyFrame::kSwitch ||
        keyFrame.type == T2dKeyFrame::kLua)
        return 0;
    return ResolveFrameTime(keyFrame.time, instanceDefault);
}

}  // namespace OC50
