// Timelines in memory: durations, keyframe lookup, jump resolution, frame times and the class
// tests of animations that stand for others.
#include "core/render/RendererTestSupport.h"
#include "core/sprites/TKeyFramedAnimation.h"

#include <gtest/gtest.h>

using namespace OC50;

namespace {

// Checks timelines built in memory, with times in milliseconds and durations in seconds. Key
// builds each key frame, which the tests push straight into an animation's list before asking for
// its duration, name lookups, jump targets or frame times. Texts reads the key texts back after
// jump resolution has rewritten them in place. Standing wraps a timeline as its target, which
// shows where a class test looks at the object itself and where it follows the target.
T2dKeyFrame Key(int32_t time, int32_t type, const char* name = "", const char* text = "", int32_t frame = 0) {
    return T2dKeyFrame{time, frame, type, TString(name), TString(text)};
}

std::vector<std::string> Texts(TKeyFramedAnimation& a) {
    std::vector<std::string> out;
    // Get() gives null past the last key, which ends the loop; an empty timeline yields an empty
    // vector.
    for (auto it = a.GetKeyFrames().Begin(); const T2dKeyFrame* k = it->Get(); it->Next()) out.push_back(k->text.CStr());
    return out;
}

// Stands for another animation and keeps TAnimation's own IsA.
class Standing : public TAnimation {
public:
    explicit Standing(std::shared_ptr<TAnimation> target) : TAnimation(TString("standing")), mTarget(std::move(target)) {}
    std::shared_ptr<TAnimation> GetTarget() const override { return mTarget; }
    float GetDuration() const override { return 0; }

private:
    std::shared_ptr<TAnimation> mTarget;
};

}  // namespace

// A time of -2 takes the default and -1 adds nothing, so 100, -2 and -1 with default 50 give 100 +
// 50 + 0 = 150 ms, or 0.15 s.
TEST(KeyFramedAnimation, Durations) {
    struct Case {
        const char* what;
        int defaultTime;
        std::vector<T2dKeyFrame> keys;
        float seconds;
    } cases[] = {
        {"empty", 50, {}, 0.0f},
        {"show 100, wait default 50, pause",
         50,
         {Key(100, T2dKeyFrame::kShowFrame), Key(-2, T2dKeyFrame::kWait), Key(-1, T2dKeyFrame::kWait)},
         0.15f},
        {"default 0", 0, {Key(-2, T2dKeyFrame::kShowFrame), Key(30, T2dKeyFrame::kWait)}, 0.03f},
        {"jumps, switches, Lua and comments take nothing",
         50,
         {Key(500, T2dKeyFrame::kLua), Key(500, T2dKeyFrame::kJump, "", "0"), Key(500, T2dKeyFrame::kSwitch),
          Key(500, T2dKeyFrame::kComment), Key(20, T2dKeyFrame::kShowFrame)},
         0.02f},
        {"times below -2 count nothing", 50, {Key(-7, T2dKeyFrame::kShowFrame), Key(10, T2dKeyFrame::kWait)}, 0.01f},
        {"a negative default counts nothing", -40, {Key(-2, T2dKeyFrame::kShowFrame), Key(10, T2dKeyFrame::kWait)},
         0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKeyFramedAnimation a(TString("main"), c.defaultTime);
        for (const T2dKeyFrame& k : c.keys) a.GetKeyFrames().PushBack(k);
        // Pushing keys goes through the list itself, so the duration is recomputed explicitly
        // before it is read.
        a.RecomputeDuration();
        EXPECT_NEAR(a.GetDuration(), c.seconds, 1e-6f);
    }
    TKeyFramedAnimation a(TString("main"), 50);
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kShowFrame));
    // No RecomputeDuration here: changing the default must refresh the duration by itself, so the
    // single -2 key now lasts 250 ms.
    a.SetDefaultFrameTime(250);
    EXPECT_NEAR(a.GetDuration(), 0.25f, 1e-6f);
}

TEST(KeyFramedAnimation, LookupAndJumpResolution) {
    qztest::RendererLog log;
    TKeyFramedAnimation a(TString("main"), 50);
    EXPECT_EQ(a.FindKeyFrame(TString("x")), -1);
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kShowFrame, "twice"));
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kJump, "", "loop"));
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kJump, "", "7"));
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kShowFrame, "loop"));
    // Repeats the name of key 0, so the lookup below proves that the first match wins.
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kJump, "twice", "nothere"));
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kJump, "", "-1"));
    a.GetKeyFrames().PushBack(Key(-2, T2dKeyFrame::kLua, "", "loop"));
    EXPECT_EQ(a.FindKeyFrame(TString("twice")), 0);
    EXPECT_EQ(a.FindKeyFrame(TString("loop")), 3);
    a.ResolveJumpTargets();
    // A jump to a name gains the index in front: "loop" is key 3 and becomes "3;loop". A plain
    // number stays as it is, even 7 with only keys 0 to 6. An unknown name falls back to index 0
    // and is logged, and "-1" is treated as a name. Texts of other key types stay untouched, as
    // the Lua key shows.
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"", "3;loop", "7", "", "0;nothere", "0;-1", "loop"}));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Frame name not found: nothere", "Frame name not found: -1"}));
}

TEST(KeyFramedAnimation, FrameTimesAndWaits) {
    TKeyFramedAnimation a(TString("main"), 50);
    struct Case {
        // Time -2 takes the instance default, and if that is -2 too, the animation's own 50. Time
        // -1 gives 0, and other values pass through unchanged, even -7.
        int time, instanceDefault, expected;
    } cases[] = {{-2, 80, 80}, {-2, -2, 50}, {-1, 80, 0}, {0, 80, 0}, {120, 80, 120}, {-7, 80, -7}};
    for (const Case& c : cases)
        EXPECT_EQ(a.ResolveFrameTime(c.time, c.instanceDefault), c.expected) << c.time << " " << c.instanceDefault;
    EXPECT_EQ(a.GetKeyFrameWait(Key(500, T2dKeyFrame::kLua), -2), 0);
    EXPECT_EQ(a.GetKeyFrameWait(Key(500, T2dKeyFrame::kJump), -2), 0);
    EXPECT_EQ(a.GetKeyFrameWait(Key(500, T2dKeyFrame::kSwitch), -2), 0);
    // Unlike in the total duration, where a comment key counts nothing, its own time comes back
    // here.
    EXPECT_EQ(a.GetKeyFrameWait(Key(500, T2dKeyFrame::kComment), -2), 500);
    EXPECT_EQ(a.GetKeyFrameWait(Key(-2, T2dKeyFrame::kWait), 30), 30);
    // The empty key is a wait of -1, which resolves to 0 ms.
    const T2dKeyFrame& empty = T2dKeyFrame::Empty();
    EXPECT_EQ(empty.time, -1);
    EXPECT_EQ(empty.type, T2dKeyFrame::kWait);
    EXPECT_EQ(empty.frame, 0);
}

TEST(KeyFramedAnimation, ClassTestsFollowTheTargetOnlyForIsKindOf) {
    auto timeline = std::make_shared<TKeyFramedAnimation>(TString("main"), 50);
    EXPECT_STREQ(timeline->GetClassName(), "TKeyFramedAnimation");
    EXPECT_TRUE(timeline->IsA(T2dAnimation::ClassId()));
    EXPECT_TRUE(timeline->IsA(TAnimation::ClassId()));
    EXPECT_TRUE(timeline->IsA(TAsset::ClassId()));
    Standing standing(timeline);
    // IsA stops at the object's own class chain, while IsKindOf also accepts the class of the
    // target.
    EXPECT_FALSE(standing.IsA(T2dAnimation::ClassId()));
    EXPECT_TRUE(standing.IsKindOf(T2dAnimation::ClassId()));
    EXPECT_TRUE(standing.IsA(TAnimation::ClassId()));
    EXPECT_EQ(standing.ResolveTarget(), timeline);
    EXPECT_FALSE(timeline->GetTexture());
}
