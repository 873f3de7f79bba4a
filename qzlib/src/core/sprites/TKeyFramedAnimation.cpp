/*
 * Sums keyframe times into a duration and rewrites jumps by label into jumps by list index. The
 * duration is a stored sum, so keyframes changed through the list that GetKeyFrames hands out need
 * a RecomputeDuration afterwards; SetDefaultFrameTime and ResolveJumpTargets do that themselves.
 * Labels are looked up among the keyframes present at that moment, so the list must be complete
 * before jumps are resolved.
 */
#include "core/sprites/TKeyFramedAnimation.h"

#include "core/foundation/log.h"

#include <map>

namespace OC50 {

TClassId TKeyFramedAnimation::ClassId() { return reinterpret_cast<TClassId>(&TKeyFramedAnimation::ClassId); }
const char* TKeyFramedAnimation::GetClassName() const { return "TKeyFramedAnimation"; }
bool TKeyFramedAnimation::IsKindOf(TClassId id) const { return id == ClassId() || T2dAnimation::IsKindOf(id); }

int TKeyFramedAnimation::FindKeyFrame(const TString& name) const {
    int index = 0;
    // Get answers null past the last keyframe, which ends the loop.
    for (auto it = mKeyFrames.Begin(); const T2dKeyFrame* keyFrame = it->Get(); it->Next(), ++index)
        if (keyFrame->name == name) return index;
    return -1;
}

void TKeyFramedAnimation::SetDefaultFrameTime(int milliseconds) {
    mDefaultFrameTime = milliseconds;
    RecomputeDuration();
}

void TKeyFramedAnimation::ResolveJumpTargets(const std::function<void(int index, const TString& label)>& notFound) {
    // Every name's first keyframe, looked up once: a timeline of thousands of named jumps would
    // otherwise walk the list once per jump.
    std::map<TString, int> firstNamed;
    int at = 0;
    // emplace does not overwrite, so a label used twice keeps its first index, matching
    // FindKeyFrame.
    for (auto it = mKeyFrames.Begin(); const T2dKeyFrame* keyFrame = it->Get(); it->Next(), ++at)
        firstNamed.emplace(keyFrame->name, at);
    at = 0;
    for (auto it = mKeyFrames.Begin(); T2dKeyFrame* found = it->Get(); it->Next(), ++at) {
        T2dKeyFrame& keyFrame = *found;
        if (keyFrame.type != T2dKeyFrame::kJump) continue;
        const uint32_t first = keyFrame.text.CharAt(0);
        // A leading digit marks a jump that already has an index. A jump to "walk" at index 3
        // becomes "3;walk", and a second call leaves it alone.
        if (first >= '0' && first <= '9') continue;
        const auto named = firstNamed.find(keyFrame.text);
        int index = named != firstNamed.end() ? named->second : -1;
        if (index < 0) {
            if (notFound)
                notFound(at, keyFrame.text);
            else
                WriteLog(TString::Format(TString("Frame name not found: %s"), keyFrame.text));
            index = 0;
        }
        keyFrame.text = TString::Format(TString("%d;%s"), index, keyFrame.text);
    }
    RecomputeDuration();
}

void TKeyFramedAnimation::RecomputeDuration() {
    mDuration = 0.0f;
    for (auto it = mKeyFrames.Begin(); const T2dKeyFrame* found = it->Get(); it->Next()) {
        const T2dKeyFrame& keyFrame = *found;
        // Jumps and other kinds add no time, so a loop in the timeline counts as a single pass.
        if (keyFrame.type != T2dKeyFrame::kShowFrame && keyFrame.type != T2dKeyFrame::kWait) continue;
        // Below -2, or a negative default, is no time at all (not 49 days as an unsigned count).
        const int ms = ResolveFrameTime(keyFrame.time, T2dKeyFrame::kTimeDefault);
        // Shown frames of 100 and 250 ms add up to 0.35 s.
        if (ms > 0) mDuration += static_cast<float>(static_cast<uint32_t>(ms)) / 1000.0f;
    }
}

}  // namespace OC50
