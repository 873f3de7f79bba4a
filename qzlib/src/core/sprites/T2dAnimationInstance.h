#pragma once
// Plays the keyframes of a 2D timeline on the instance's time base: shows their frames for their
// times, follows jumps and switches (to timelines of other animated textures too), pauses on
// pause keyframes and runs the Lua text of Lua keyframes in the window manager's script, where
// the instance keeps a table of its own in gAnimData. Main thread only.
#include "core/foundation/TString.h"
#include "core/sprites/TAnimationInstance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace OC50 {

class T2dAnimation;
struct T2dKeyFrame;
class TAnimatedTexture;

class T2dAnimationInstance : public TAnimationInstance {
public:
    // Keyframes one update may run; a timeline cycling through keyframes that take no time
    // stops there for that update, with one log line.
    static constexpr int kKeyFramesPerUpdate = 4096;

    static std::shared_ptr<T2dAnimationInstance> Create(std::shared_ptr<TAnimation> animation,
                                                        std::shared_ptr<TClock> clock);
    T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
    ~T2dAnimationInstance() override;

    // The animation itself when it is 2D, else the 2D animation it stands for, else empty.
    static std::shared_ptr<T2dAnimation> As2dAnimation(const std::shared_ptr<TAnimation>& animation);

    // Runs the timeline up to the instance's time.
    void Update() override;
    void SetAnimation(std::shared_ptr<TAnimation> animation) override;
    // The time carries over to the new clock; the timeline restarts.
    void SetClock(std::shared_ptr<TClock> clock) override;
    // A resume off a pause keyframe goes on with the keyframes after it at once.
    void SetPaused(bool paused) override;
    // Restarts the timeline at keyframe 0 whatever the time (logged unless 0).
    void SetTime(float seconds) override;

    // -1 until the timeline has started, else the frame to show.
    int32_t GetFrame() const { return mKeyFrameIndex == -1 ? -1 : mFrame; }
    // The frame its owner showed by hand; the timeline's next frame replaces it.
    void SetFrame(int32_t frame) { mFrame = frame; }
    // The texture a switch brought in, once; then empty.
    std::shared_ptr<TAnimatedTexture> TakePendingTexture();
    // From creation (or a rewind) until the timeline runs off its end.
    bool IsRunning() const { return mRunning; }

    // Runs the current keyframe; answers the milliseconds to wait before the next one, 0 to
    // run the next at once.
    int ExecuteKeyFrame();
    // By timeline name, or "texture<timeline>" for a timeline of another animated texture.
    // False (nothing changed) when there is no such timeline.
    bool SwitchToTimeline(const TString& name);

    int32_t GetKeyFrameIndex() const { return mKeyFrameIndex; }
    int32_t GetDefaultTime() const { return mDefaultTime; }
    std::shared_ptr<T2dAnimation> GetKeyFramedAnimation() const { return mKeyFramedAnimation; }
    // "texture<timeline>", or the timeline's name alone when it has no texture.
    TString GetFullName() const;
    // The key of this instance's table in gAnimData.
    const TString& GetLuaKey() const { return mLuaKey; }

private:
    // The current keyframe and again while it answers 0, within the update's allowance.
    int RunKeyFrames();
    // Past the last keyframe: stays on it and stops running.
    bool EndTest();
    // The next keyframe index.
    void Advance();
    int KeyFrameCount() const;
    // The keyframe at the index, or the empty record outside the list.
    const T2dKeyFrame& KeyFrameAt(int32_t index) const;
    int RunLuaKeyFrame(const T2dKeyFrame& keyFrame);
    // Makes this instance's table when needed and leaves it on top of L's stack; false without one.
    bool PushLuaTable(lua_State* L);
    // Starts the allowance of keyframes for one update or resume.
    void BeginPass();
    // Whether the allowance ran out in this pass.
    bool Overrun() const { return mOverrun; }
    // A switch (of the keyframe at index) whose timeline does not exist: each target named once
    // an instance; answers whether the first such switch of the pass came round again, and the
    // update then ends there, as at a broken jump.
    bool SwitchFailed(const TString& line, int32_t index);
    // Whether the Lua keyframe at the current index raised before: it is passed over since.
    bool HasLuaKeyFrameFailed() const;

    std::shared_ptr<T2dAnimation> mKeyFramedAnimation;
    int32_t mLastTime = 0;
    int32_t mWaitAccumulator = 0;
    int32_t mKeyFrameIndex = -1;
    int32_t mFrame = -1;
    int32_t mDefaultTime = -2;
    bool mPendingDelay = false;
    int32_t mResumeIndex = 0;
    bool mRunning = true;
    bool mLuaStateCreated = false;
    bool mSwitched = false;
    std::shared_ptr<TAnimatedTexture> mPendingTexture;

    // Not started (created, switched or rewound): kept apart from the frame shown, which may be
    // -1 itself.
    bool mFresh = true;
    int mAllowance = kKeyFramesPerUpdate;
    bool mOverrun = false;
    bool mOverrunLogged = false;
    bool mIllegalJumpLogged = false;
    int mIllegalJumpsInPass = 0;
    std::vector<std::string> mBadSwitchesNamed;
    const T2dAnimation* mFirstBadSwitchTimeline = nullptr;
    int32_t mFirstBadSwitchIndex = -1;
    // The Lua keyframes (timeline, index) that raised.
    std::vector<std::pair<std::weak_ptr<T2dAnimation>, int32_t>> mFailedLuaKeyFrames;
    // An update reached again from Lua text it runs returns at once.
    bool mInUpdate = false;
    TString mLuaKey;
};

}  // namespace OC50
