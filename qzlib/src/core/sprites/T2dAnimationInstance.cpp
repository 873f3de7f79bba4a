#include "core/sprites/T2dAnimationInstance.h"

#include "core/foundation/log.h"
#include "core/sprites/T2dAnimation.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/lua_binding.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <string>

namespace OC50 {

namespace {

std::atomic<uint64_t> gSerial{0};

// The leading decimal number of a text (blanks and a sign allowed), saturated; 0 without one.
int32_t LeadingNumber(const TString& text) {
    const char* s = text.CStr();
    while (*s == ' ' || *s == '\t') ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// The Lua state keyframes run in: the window manager's script's own state, or null.
lua_State* KeyFrameState(TScript** script) {
    TWindowManager* manager = TWindowManager::Instance();
    *script = manager != nullptr ? manager->GetScript() : nullptr;
    return *script != nullptr ? (*script)->GetOwnState() : nullptr;
}

// gAnimData on top of the stack, made when the dialog library has not made it.
void PushAnimData(lua_State* L) {
    lua_pushstring(L, "gAnimData");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "gAnimData");
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Every field a keyframe's text may leave for the instance; each acts once.
constexpr const char* kCommandFields[] = {"jumpto", "switchtotimeline", "timeline", "delay", "textureframe",
                                          "defaulttime"};
constexpr double kAbsent = -100.0;

// The field of the table at index as text (a number reads as its text); empty otherwise.
TString FieldText(lua_State* L, int table, const char* field) {
    lua_pushstring(L, field);
    lua_rawget(L, table);
    const TString text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? LuaArgToString(L, -1)
                                                                                          : TString();
    lua_pop(L, 1);
    return text;
}

// The field as a number; kAbsent when it is none.
double FieldNumber(lua_State* L, int table, const char* field) {
    lua_pushstring(L, field);
    lua_rawget(L, table);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : kAbsent;
    lua_pop(L, 1);
    return value;
}

// A surplus of one update pass: waits are never positive, answers never negative.
int32_t Less(int32_t accumulator, int answer) {
    return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(accumulator) - answer,
                                                  std::numeric_limits<int32_t>::min()));
}

}  // namespace

std::shared_ptr<T2dAnimationInstance> T2dAnimationInstance::Create(std::shared_ptr<TAnimation> animation,
                                                                   std::shared_ptr<TClock> clock) {
    return std::make_shared<T2dAnimationInstance>(std::move(animation), std::move(clock));
}

T2dAnimationInstance::T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : TAnimationInstance(std::move(animation), std::move(clock)) {
    mKeyFramedAnimation = As2dAnimation(GetAnimation());
    mLastTime = GetTimeMs();
    // A serial number, not the address: unique among live instances on 64-bit addresses too.
    char key[32];
    std::snprintf(key, sizeof key, "0x%08llx", static_cast<unsigned long long>(++gSerial));
    mLuaKey = TString(key);
}

T2dAnimationInstance::~T2dAnimationInstance() {
    if (!mLuaStateCreated) return;
    TScript* script = nullptr;
    lua_State* L = KeyFrameState(&script);
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    lua_pushstring(L, "gAnimData");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        LuaPushString(L, mLuaKey);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

std::shared_ptr<T2dAnimation> T2dAnimationInstance::As2dAnimation(const std::shared_ptr<TAnimation>& animation) {
    std::shared_ptr<TAnimation> current = animation;
    // Bounded: animations standing for each other in a ring end here.
    for (int depth = 0; current && depth < 64; ++depth) {
        if (current->IsA(T2dAnimation::ClassId()))
            if (auto found = std::dynamic_pointer_cast<T2dAnimation>(current)) return found;
        std::shared_ptr<TAnimation> target = current->GetTarget();
        if (target == current) break;
        current = std::move(target);
    }
    return {};
}

std::shared_ptr<TAnimatedTexture> T2dAnimationInstance::TakePendingTexture() {
    std::shared_ptr<TAnimatedTexture> texture = std::move(mPendingTexture);
    mPendingTexture.reset();
    return texture;
}

TString T2dAnimationInstance::GetFullName() const {
    if (!mKeyFramedAnimation) return TString();
    const std::shared_ptr<TAnimatedTexture> texture = mKeyFramedAnimation->GetTexture();
    if (!texture) return mKeyFramedAnimation->GetName();
    return TString::Format(TString("%s<%s>"), texture->GetName(), mKeyFramedAnimation->GetName());
}

int T2dAnimationInstance::KeyFrameCount() const {
    if (!mKeyFramedAnimation) return 0;
    const size_t count = mKeyFramedAnimation->GetKeyFrames().Size();
    return static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::numeric_limits<int>::max() - 1)));
}

const T2dKeyFrame& T2dAnimationInstance::KeyFrameAt(int32_t index) const {
    const T2dKeyFrame* keyFrame = mKeyFramedAnimation ? mKeyFramedAnimation->GetKeyFrameAt(index) : nullptr;
    return keyFrame != nullptr ? *keyFrame : T2dKeyFrame::Empty();
}

void T2dAnimationInstance::Advance() {
    // A Lua jump may have left the index anywhere, the largest value included.
    if (mKeyFrameIndex < std::numeric_limits<int32_t>::max()) ++mKeyFrameIndex;
}

bool T2dAnimationInstance::EndTest() {
    const int count = KeyFrameCount();
    if (mKeyFrameIndex != count) return false;
    mKeyFrameIndex = count - 1;
    mRunning = false;
    return true;
}

void T2dAnimationInstance::BeginPass() {
    mAllowance = kKeyFramesPerUpdate;
    mOverrun = false;
    mIllegalJumpsInPass = 0;
    mFirstBadSwitchTimeline = nullptr;
    mFirstBadSwitchIndex = -1;
}

bool T2dAnimationInstance::SwitchFailed(const TString& line, int32_t index) {
    // A switch in a jump cycle comes round at every pass, thousands of times an update. The
    // targets a text names are as many as it likes: a few are named, then none.
    constexpr size_t kNamedTargets = 32;
    const std::string text = line.CStr();
    if (mBadSwitchesNamed.size() < kNamedTargets &&
        std::find(mBadSwitchesNamed.begin(), mBadSwitchesNamed.end(), text) == mBadSwitchesNamed.end()) {
        mBadSwitchesNamed.push_back(text);
        WriteLog(line);
    }
    const T2dAnimation* timeline = mKeyFramedAnimation.get();
    if (mFirstBadSwitchIndex == -1) {
        mFirstBadSwitchTimeline = timeline;
        mFirstBadSwitchIndex = index;
        return false;
    }
    if (mFirstBadSwitchIndex != index || mFirstBadSwitchTimeline != timeline) return false;
    mOverrun = true;
    return true;
}

bool T2dAnimationInstance::HasLuaKeyFrameFailed() const {
    for (const auto& [timeline, index] : mFailedLuaKeyFrames)
        if (index == mKeyFrameIndex && timeline.lock() == mKeyFramedAnimation) return true;
    return false;
}

int T2dAnimationInstance::RunKeyFrames() {
    int answer = 0;
    do {
        if (mAllowance <= 0) {
            mOverrun = true;
            // A cycle repeats every update: once is enough to find it.
            if (!mOverrunLogged)
                WriteLog(TString::Format(TString("Animation failure: Timeline %s ran %d keyframes in one update "
                                                 "without one that takes time; it goes on at the next update"),
                                         GetFullName(), kKeyFramesPerUpdate));
            mOverrunLogged = true;
            return 1;
        }
        --mAllowance;
        answer = ExecuteKeyFrame();
    } while (answer == 0);
    return answer;
}

int T2dAnimationInstance::ExecuteKeyFrame() {
    // Held: a switch or the Lua text may drop the timeline the keyframe belongs to.
    const std::shared_ptr<T2dAnimation> animation = mKeyFramedAnimation;
    const T2dKeyFrame& keyFrame = KeyFrameAt(mKeyFrameIndex);
    switch (keyFrame.type) {
    case T2dKeyFrame::kShowFrame:
        mFrame = keyFrame.frame;
        [[fallthrough]];
    case T2dKeyFrame::kWait: {
        if (keyFrame.time == T2dKeyFrame::kTimePause) {
            SetPaused(true);
            return 1;
        }
        const int wait = animation ? animation->GetKeyFrameWait(keyFrame, mDefaultTime) : 0;
        // Times below 0 are no time at all: waited for one millisecond, then passed.
        return wait > 0 ? wait : 1;
    }
    case T2dKeyFrame::kJump: {
        const int count = KeyFrameCount();
        mKeyFrameIndex = LeadingNumber(keyFrame.text);
        if (mKeyFrameIndex < 0 || mKeyFrameIndex >= count) {
            // Once an instance: the jump comes round again at every update.
            if (!mIllegalJumpLogged)
                WriteLog(TString::Format(
                    TString("Animation failure: Timeline %s has a jumpto command that references an illegal keyframe %d"),
                    animation ? animation->GetName() : TString(), mKeyFrameIndex));
            mIllegalJumpLogged = true;
            mKeyFrameIndex = 0;
            // The timeline starts again at keyframe 0; when the broken jump comes round again
            // in the same update, the update ends there, as at the keyframe allowance, and goes
            // on at the next: the cycle runs once an update, not thousands of times.
            if (++mIllegalJumpsInPass > 1) {
                mOverrun = true;
                return 1;
            }
        }
        return 0;
    }
    case T2dKeyFrame::kSwitch: {
        const TString target = keyFrame.text;
        if (SwitchToTimeline(target)) return 1;
        const bool again =
            SwitchFailed(TString::Format(TString("Animation switch-to command has invalid target animation %s"), target),
                         mKeyFrameIndex);
        Advance();
        return EndTest() || again ? 1 : 0;
    }
    case T2dKeyFrame::kLua:
        return RunLuaKeyFrame(keyFrame);
    default:
        // Comments, and kinds no reader makes: passed.
        Advance();
        return EndTest() ? 1 : 0;
    }
}

bool T2dAnimationInstance::PushLuaTable(lua_State* L) {
    PushAnimData(L);
    LuaPushString(L, mLuaKey);
    lua_rawget(L, -2);
    if (mLuaStateCreated && lua_istable(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    lua_createtable(L, 0, 2);
    lua_pushstring(L, "defaultframetime");
    lua_pushinteger(L, mDefaultTime);
    lua_rawset(L, -3);
    lua_pushstring(L, "stack");
    lua_newtable(L);
    lua_rawset(L, -3);
    LuaPushString(L, mLuaKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
    mLuaStateCreated = true;
    return true;
}

int T2dAnimationInstance::RunLuaKeyFrame(const T2dKeyFrame& keyFrame) {
    if (mPendingDelay) {
        // This keyframe's delay or texture frame has been waited out.
        mPendingDelay = false;
        mKeyFrameIndex = mResumeIndex;
        return ExecuteKeyFrame();
    }
    const int32_t index = mKeyFrameIndex;
    int32_t next = index + 1;
    int result = 0;
    TScript* script = nullptr;
    lua_State* L = KeyFrameState(&script);
    // No script to run the text in yet, or a text that raised (its line was written, and would
    // be again at every pass): the keyframe is passed.
    if (L == nullptr || HasLuaKeyFrameFailed()) {
        mKeyFrameIndex = next;
        return EndTest() ? 1 : 0;
    }
    // The text may stop or replace the animation, or drop the sprite that owns this instance.
    const std::shared_ptr<TAnimationInstance> self = weak_from_this().lock();
    const std::shared_ptr<T2dAnimation> animation = mKeyFramedAnimation;
    const TString text = keyFrame.text;
    const int top = lua_gettop(L);
    PushLuaTable(L);
    const int table = lua_gettop(L);
    // thisAnim and its "current" are set as values, so no name can change what the text does.
    lua_pushstring(L, "thisAnim");
    lua_pushvalue(L, table);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "current");
    lua_createtable(L, 0, 2);
    lua_pushstring(L, "a");
    LuaPushString(L, GetFullName());
    lua_rawset(L, -3);
    lua_pushstring(L, "kf");
    lua_pushinteger(L, mKeyFrameIndex);
    lua_rawset(L, -3);
    lua_rawset(L, table);

    // A text whose run (or an asset list's it loaded) wrote past its lines or ran past its
    // budget, named once at the run's end, is passed over as one that raised: at every pass it
    // would stall and flood again.
    const long faultyRuns = TLuaBudget::FaultyRunsEnded();
    const bool ran = script->RunChunk(text);
    if ((!ran || TLuaBudget::FaultyRunsEnded() != faultyRuns) && animation)
        mFailedLuaKeyFrames.emplace_back(animation, index);

    // Read from this instance's own table, whatever the text did to the global.
    const TString jumpTo = FieldText(L, table, "jumpto");
    TString switchTo = FieldText(L, table, "switchtotimeline");
    // GotoTimeline of the dialog library writes "timeline".
    if (switchTo.IsEmpty()) switchTo = FieldText(L, table, "timeline");
    const double delay = FieldNumber(L, table, "delay");
    const double textureFrame = FieldNumber(L, table, "textureframe");
    const double defaultTime = FieldNumber(L, table, "defaulttime");
    for (const char* field : kCommandFields) {
        lua_pushstring(L, field);
        lua_pushnil(L);
        lua_rawset(L, table);
    }
    lua_settop(L, top);

    if (defaultTime != kAbsent) mDefaultTime = LuaNumberToInt(defaultTime);
    bool switchCameRoundAgain = false;
    if (switchTo.IsNotEmpty()) {
        if (SwitchToTimeline(switchTo)) {
            result = 1;
            next = -1;
        } else {
            switchCameRoundAgain = SwitchFailed(TString::Format(
                TString("Animation Lua command failed: switchtotimeline target timeline [%s] not found."), switchTo),
                index);
        }
    }
    if (jumpTo.IsNotEmpty()) {
        next = LeadingNumber(jumpTo);
        if (next == 0 && jumpTo.CharAt(0) != '0')
            next = mKeyFramedAnimation ? mKeyFramedAnimation->FindKeyFrame(jumpTo) : -1;
    }
    const std::shared_ptr<T2dAnimation> timing = mKeyFramedAnimation ? mKeyFramedAnimation : animation;
    const auto resolve = [&](int time) {
        const int ms = timing ? timing->ResolveFrameTime(time, mDefaultTime) : 0;
        return ms > 0 ? ms : 0;
    };
    if (delay != kAbsent) {
        mResumeIndex = next;
        next = mKeyFrameIndex;
        mPendingDelay = true;
        const int ms = LuaNumberToInt(delay);
        if (ms == T2dKeyFrame::kTimePause) {
            SetPaused(true);
            result = 1;
        } else {
            result = resolve(ms);
        }
    }
    if (textureFrame != kAbsent) {
        if (!mPendingDelay) mResumeIndex = next;
        next = mKeyFrameIndex;
        mPendingDelay = true;
        mFrame = LuaNumberToInt(textureFrame);
        if (delay == kAbsent) result = resolve(T2dKeyFrame::kTimeDefault);
    }
    mKeyFrameIndex = next;
    return EndTest() || switchCameRoundAgain ? 1 : result;
}

bool T2dAnimationInstance::SwitchToTimeline(const TString& name) {
    const std::string text = name.CStr();
    const size_t open = text.rfind('<');
    std::shared_ptr<TAnimatedTexture> texture;
    TString timeline = name;
    if (open == std::string::npos) {
        texture = mKeyFramedAnimation ? mKeyFramedAnimation->GetTexture() : nullptr;
    } else {
        const size_t close = text.rfind('>');
        const size_t end = close != std::string::npos && close > open ? close : text.size();
        timeline = TString(text.substr(open + 1, end - open - 1).c_str());
        const std::string textureName = text.substr(0, open);
        if (!textureName.empty()) texture = TAnimatedTexture::Get(TString(textureName.c_str()), true);
    }
    if (!texture) return false;
    const std::shared_ptr<TAnimation> animation = texture->GetAnimation(timeline);
    if (!animation) return false;
    if (open != std::string::npos) mPendingTexture = texture;
    SetAnimation(animation);
    mKeyFrameIndex = -1;
    mFrame = -1;
    mSwitched = true;
    mFresh = true;
    return true;
}

void T2dAnimationInstance::SetAnimation(std::shared_ptr<TAnimation> animation) {
    mKeyFramedAnimation = As2dAnimation(animation);
    TAnimationInstance::SetAnimation(std::move(animation));
}

void T2dAnimationInstance::SetClock(std::shared_ptr<TClock> clock) {
    const float seconds = GetTime();
    TAnimationInstance::SetClock(std::move(clock));
    SetTime(seconds);
}

void T2dAnimationInstance::SetTime(float seconds) {
    TAnimationInstance::SetTime(seconds);
    mRunning = true;
    mKeyFrameIndex = 0;
    mLastTime = GetTimeMs();
    mWaitAccumulator = 0;
    // Keyframe 0 runs at the next update, whatever frame is shown now.
    mFresh = true;
    if (seconds != 0.0f)
        WriteLog(TString("Orchard doesn't support arbitrary time offsets within a keyframed animation; rewinding."));
}

void T2dAnimationInstance::SetPaused(bool paused) {
    const std::shared_ptr<TAnimationInstance> self = weak_from_this().lock();
    const bool wasPaused = IsPaused();
    TAnimationInstance::SetPaused(paused);
    // A timeline not started yet starts at its next update; a resume inside an update leaves the
    // rest to that update.
    if (!wasPaused || paused || mFresh || mInUpdate) return;
    if (KeyFrameAt(mKeyFrameIndex).time != T2dKeyFrame::kTimePause) return;
    Advance();
    if (EndTest()) return;
    BeginPass();
    mInUpdate = true;
    mWaitAccumulator = Less(0, RunKeyFrames());
    mInUpdate = false;
    // The waits of the keyframes reached now count from this moment.
    mLastTime = GetTimeMs();
}

void T2dAnimationInstance::Update() {
    if (mInUpdate) return;
    // Held: Lua text run below may drop the last owner.
    const std::shared_ptr<TAnimationInstance> self = weak_from_this().lock();
    struct TBusy {
        bool& flag;
        ~TBusy() { flag = false; }
    } busy{mInUpdate};
    mInUpdate = true;

    TAnimationInstance::Update();
    const int32_t now = GetTimeMs();
    if (now == mLastTime && !mFresh && mKeyFrameIndex != -1) return;
    if (!mRunning) return;
    BeginPass();
    for (;;) {
        if (IsPaused()) return;
        if (mKeyFrameIndex == -1 || mFresh) {
            if (mKeyFrameIndex == -1) mKeyFrameIndex = 0;
            mFresh = false;
            mFrame = 0;
            mWaitAccumulator = Less(0, RunKeyFrames());
            if (Overrun()) {
                mLastTime = now;
                return;
            }
        }
        if (!mSwitched) {
            // Time never runs backward (a clock reset or replaced), and a stall moves the timeline
            // by 200 ms at most: keyframes are delayed, not skipped.
            int32_t elapsed = static_cast<int32_t>(
                std::clamp<int64_t>(static_cast<int64_t>(now) - static_cast<int64_t>(mLastTime), 0, 200));
            for (;;) {
                if (!mRunning || static_cast<int64_t>(mWaitAccumulator) + elapsed < 0) {
                    mWaitAccumulator += elapsed;
                    mLastTime = now;
                    return;
                }
                if (mKeyFramedAnimation && mKeyFramedAnimation->GetKeyFrameWait(KeyFrameAt(mKeyFrameIndex), mDefaultTime) != 0) {
                    Advance();
                    if (EndTest()) return;
                }
                elapsed += mWaitAccumulator;
                mWaitAccumulator = Less(0, RunKeyFrames());
                if (Overrun()) {
                    mLastTime = now;
                    return;
                }
                if (IsPaused()) {
                    // The instance's time stands at now until the resume; what ran before
                    // must not count again after it.
                    mSwitched = false;
                    mLastTime = now;
                    return;
                }
                if (mSwitched) {
                    // The new timeline starts where the switch happened: it gets the surplus,
                    // not the whole time since the last update over again.
                    mLastTime = static_cast<int32_t>(static_cast<int64_t>(now) - elapsed);
                    break;
                }
            }
        }
        mSwitched = false;
        if (!mRunning) return;
    }
}

}  // namespace OC50
