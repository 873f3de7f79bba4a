// Animation instances on a clock that moves only when told: exact frame sequences of timelines
// updated at given times (waits, surpluses, the 200 ms cap, pauses, jumps and switches), the time
// base (pauses, rewinds, clock resets and replacements), Lua keyframes in the window manager's
// script, and the bad input each must survive.
#include "core/sprites/AnimPlayTestSupport.h"
#include "support/HostileScripts.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using namespace OC50;
using namespace spritetest;

namespace {

using Frames = std::vector<std::string>;

std::shared_ptr<T2dAnimationInstance> Start(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock) {
    return T2dAnimationInstance::Create(std::move(animation), std::move(clock));
}

class InstanceTest : public PlayFixture {};
class LuaKeyFrameTest : public LuaPlayFixture {};

// A sheet of eight frames with the timelines the switch and Lua cases play.
const char* const kSwimXml = R"X(<sequence><img name="swim.png"/><framelist>
  <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/>
  <frame x="12" y="0" w="4" h="4"/><frame x="16" y="0" w="4" h="4"/><frame x="20" y="0" w="4" h="4"/>
  <frame x="24" y="0" w="4" h="4"/><frame x="28" y="0" w="4" h="4"/></framelist>
  <timeline name="main" frametime="100"><keyframe frame="1"/><keyframe switchtotimeline="wave"/></timeline>
  <timeline name="wave" frametime="50"><keyframe frame="3"/><keyframe frame="4"/></timeline>
  <timeline name="hop" frametime="50"><keyframe frame="5"/><keyframe switchtotimeline="user:other&lt;walk&gt;"/></timeline>
  <timeline name="bad" frametime="50"><keyframe switchtotimeline="a&lt;b"/><keyframe switchtotimeline="a&gt;b&lt;"/>
    <keyframe switchtotimeline="&lt;main&gt;"/><keyframe switchtotimeline="x&lt;y&gt;"/><keyframe switchtotimeline="nothere"/>
    <keyframe frame="8"/></timeline>
  <timeline name="ping"><keyframe switchtotimeline="pong"/></timeline>
  <timeline name="pong"><keyframe switchtotimeline="ping"/></timeline>
  <timeline name="it's"><keyframe lua="seen = thisAnim.current.a; seenkf = thisAnim.current.kf"/><keyframe frame="2" time="100"/></timeline>
</sequence>)X";
const char* const kOtherSheetXml = R"X(<sequence><img name="other.png"/><framelist>
  <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/></framelist>
  <timeline name="walk" frametime="100"><keyframe frame="3"/><keyframe frame="2"/></timeline>
</sequence>)X";

}  // namespace

TEST_F(InstanceTest, FrameSequencesOnAnInjectedClock) {
    struct Case {
        const char* what;
        std::shared_ptr<TKeyFramedAnimation> timeline;
        std::vector<uint64_t> times;
        Frames frames;
    } cases[] = {
        {"two 100 ms frames at 16 ms updates: frame 1 at the first update from 100 ms, the end from 200 ms",
         Timeline({Show(0, 100), Show(1, 100)}),
         {0, 16, 96, 112, 192, 208, 300},
         {"0", "0", "0", "1", "1", "1 end", "1 end"}},
        {"with a jump back the timeline repeats every 200 ms",
         Timeline({Show(0, 100), Show(1, 100), Jump("0")}),
         {0, 96, 112, 192, 208, 288, 304, 400},
         {"0", "0", "1", "1", "0", "0", "1", "0"}},
        {"30 ms keyframes at 40 ms updates: the surplus carries, the third ends at 90 ms",
         Timeline({Show(0, 30), Show(1, 30), Show(2, 30)}),
         {0, 40, 80, 89, 90},
         {"0", "1", "2", "2", "2 end"}},
        {"a stall of one second moves the timeline by 200 ms only",
         Timeline({Show(0, 100), Show(1, 100), Show(2, 100), Jump("0")}),
         {0, 1000, 1016, 1100},
         {"0", "2", "2", "0"}},
        {"a keyframe of time 0 waits one millisecond and is never passed",
         Timeline({Show(4, 0), Show(5, 100)}),
         {0, 16, 500, 5000},
         {"4", "4", "4", "4"}},
        {"the default time of a timeline without one is 0: the first frame stays",
         Timeline({Show(1), Show(2)}, 0),
         {0, 100},
         {"1", "1"}},
        {"a frame of -1 is shown for its time: its wait does not restart at every update",
         Timeline({Show(-1, 100), Show(1, 100)}),
         {0, 50, 99, 100},
         {"-1", "-1", "-1", "1"}},
        {"comments take no time",
         Timeline({Command(T2dKeyFrame::kComment, "x"), Show(2, 50), Command(T2dKeyFrame::kComment, "y")}),
         {0, 50},
         {"2", "2 end"}},
        {"a jump by label, and a jump outside the timeline restarting at 0",
         Timeline({Show(0, 50), Jump("far"), Show(6, 50, "far"), Jump("99")}),
         {0, 50, 100},
         {"0", "6", "0"}},
        {"negative times pass after one millisecond",
         Timeline({Show(1, -7), Show(2, std::numeric_limits<int>::min()), Show(3, 10)}),
         {0, 1, 2, 12},
         {"1", "2", "3", "3 end"}},
        {"no keyframes: the empty record pauses",
         Timeline({}),
         {0, 100},
         {"0", "0"}},
        {"only pauses",
         Timeline({Pause(), Pause()}),
         {0, 100},
         {"0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->SetTime(0);
        At(0);
        const auto instance = Start(c.timeline, clock);
        EXPECT_EQ(instance->GetFrame(), -1);
        Frames frames;
        for (const uint64_t t : c.times) {
            const Frames one = Play(*instance, {t});
            frames.push_back(one[0]);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(InstanceTest, PauseKeyframesAndPausesByTheOwner) {
    const auto instance = Start(Timeline({Show(0, 100), Pause(), Show(1, 50), Show(2, 50)}), clock);
    EXPECT_EQ(Play(*instance, {0, 112}), (Frames{"0", "0"}));
    EXPECT_TRUE(instance->IsPaused());
    At(2000);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.112f);  // stands still while paused
    instance->SetPaused(false);  // the keyframes after the pause run at once
    EXPECT_EQ(instance->GetFrame(), 1);
    // The next keyframe's 50 ms count from the resume.
    EXPECT_EQ(Play(*instance, {2016, 2048, 2050, 2100}), (Frames{"1", "1", "2", "2 end"}));

    // Paused by its owner: the time stands still for 5 s, then goes on from where it stood.
    At(2000);
    const auto second = Start(Timeline({Show(0, 100), Show(1, 100)}), clock);
    At(3000);
    second->SetPaused(true);
    second->SetPaused(true);
    At(8000);
    EXPECT_FLOAT_EQ(second->GetTime(), 1.0f);
    second->SetPaused(false);
    second->SetPaused(false);
    At(8250);
    EXPECT_FLOAT_EQ(second->GetTime(), 1.25f);

    // A pause at the very start of the clock holds, though the clock reads 0.
    auto fresh = TClock::Create();
    fresh->Resume();
    const auto atZero = Start(Timeline({Show(0, 100)}), fresh);
    atZero->SetPaused(true);
    At(9000);
    EXPECT_TRUE(atZero->IsPaused());
    EXPECT_EQ(atZero->GetTime(), 0.0f);
    atZero->SetPaused(false);
    At(9100);
    EXPECT_FLOAT_EQ(atZero->GetTime(), 0.1f);

    // Paused and resumed before its first update, the timeline starts at its first update.
    At(9116);
    auto early = Start(Timeline({Show(3, 100), Show(4, 100)}), clock);
    early->SetPaused(true);
    early->SetPaused(false);
    EXPECT_EQ(early->GetFrame(), -1);
    EXPECT_EQ(Play(*early, {9116, 9215, 9216}), (Frames{"3", "3", "4"}));
}

TEST_F(InstanceTest, TimeBaseRewindsClockResetsAndReplacements) {
    const auto instance = Start(Timeline({Show(0, 100), Show(1, 100), Show(2, 100)}, 100), clock);
    instance->SetPaused(true);
    instance->SetTime(2.5f);
    At(4000);
    EXPECT_FLOAT_EQ(instance->GetTime(), 2.5f);
    instance->SetPaused(false);
    At(4100);
    EXPECT_FLOAT_EQ(instance->GetTime(), 2.6f);
    EXPECT_EQ(CountInLog(log, "Orchard doesn't support arbitrary time offsets within a keyframed animation; rewinding."), 1);

    // -1 and NaN start where 0 does (and, not being 0, log); huge times saturate.
    instance->SetTime(-1.0f);
    EXPECT_EQ(instance->GetTime(), 0.0f);
    instance->SetTime(std::nanf(""));
    EXPECT_EQ(instance->GetTime(), 0.0f);
    instance->SetTime(1e30f);
    EXPECT_EQ(instance->GetTimeMs(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(CountInLog(log, "rewinding."), 4);
    instance->SetTime(0.0f);
    EXPECT_EQ(CountInLog(log, "rewinding."), 4);

    // A rewind restarts at keyframe 0, which shows its frame.
    EXPECT_EQ(Play(*instance, {4116, 4199, 4200, 4316}), (Frames{"0", "0", "1", "2"}));
    instance->SetTime(0.0f);
    EXPECT_EQ(Play(*instance, {4320}), (Frames{"0"}));

    // The clock reset to 0: read as 0 (not 49 days) until the update re-bases, then from 0.
    clock->Reset();
    clock->Resume();
    EXPECT_EQ(instance->GetTime(), 0.0f);
    EXPECT_EQ(instance->GetProgress(), 0.0f);
    EXPECT_EQ(Play(*instance, {4330, 4420, 4430}), (Frames{"0", "0", "1"}));
    At(4500);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.17f);
}

TEST_F(InstanceTest, SetClockCarriesTheTimeOverAndRestartsTheTimeline) {
    const auto instance = Start(Timeline({Show(0, 1000), Show(1, 1000), Show(2, 1000)}), clock);
    EXPECT_EQ(Play(*instance, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1500}),
              (Frames{"0", "0", "0", "0", "0", "1", "1", "1", "1"}));
    auto other = TClock::Create();
    other->Resume();
    instance->SetClock(other);
    EXPECT_EQ(instance->GetClock(), other);
    EXPECT_FLOAT_EQ(instance->GetTime(), 1.5f);
    EXPECT_EQ(CountInLog(log, "rewinding."), 1);
    EXPECT_EQ(Play(*instance, {1516, 1716, 1916, 2116, 2316, 2499, 2516}), (Frames{"0", "0", "0", "0", "0", "0", "1"}));
    At(2600);
    EXPECT_FLOAT_EQ(instance->GetTime(), 2.6f);

    // No clock: the instance gets one of its own and keeps its time.
    instance->SetClock(nullptr);
    ASSERT_TRUE(instance->GetClock());
    EXPECT_NE(instance->GetClock(), other);
    EXPECT_FLOAT_EQ(instance->GetTime(), 2.6f);
    At(2700);
    EXPECT_FLOAT_EQ(instance->GetTime(), 2.7f);
    instance->Update();

    // Made without a clock: one of its own, started at once.
    const auto own = Start(Timeline({Show(0, 100)}), nullptr);
    ASSERT_TRUE(own->GetClock());
    At(2750);
    EXPECT_FLOAT_EQ(own->GetTime(), 0.05f);
}

TEST_F(InstanceTest, ProgressAndStop) {
    auto timeline = Timeline({Show(0, 100), Show(1, 50)});
    ASSERT_FLOAT_EQ(timeline->GetDuration(), 0.15f);
    const auto instance = Start(timeline, clock);
    At(100);
    EXPECT_FLOAT_EQ(instance->GetProgress(), 0.1f);
    At(150);
    EXPECT_FLOAT_EQ(instance->GetProgress(), 0.15f);
    At(400);
    EXPECT_FLOAT_EQ(instance->GetProgress(), 0.15f);
    instance->SetPaused(true);
    const auto later = Start(timeline, clock);
    later->SetPaused(true);
    At(450);
    EXPECT_FLOAT_EQ(later->GetProgress(), 0.05f);  // grows with the clock while paused

    instance->Stop();
    EXPECT_FALSE(instance->IsPaused());
    EXPECT_FALSE(instance->GetAnimation());
    EXPECT_EQ(instance->GetProgress(), 0.0f);
    instance->Update();

    // An animation with no 2D animation behind it shows frame 0 and pauses at its first update.
    class Standing : public TAnimation {
    public:
        Standing() : TAnimation(TString("standing")) {}
        float GetDuration() const override { return 1.0f; }
    };
    const auto plain = Start(std::make_shared<Standing>(), clock);
    EXPECT_FALSE(plain->GetKeyFramedAnimation());
    plain->Update();
    EXPECT_EQ(plain->GetFrame(), 0);
    EXPECT_TRUE(plain->IsPaused());
}

TEST_F(InstanceTest, SwitchesWithinAndAcrossTexturesAndTheirBadTargets) {
    auto swim = Texture("swim", kSwimXml);
    Texture("other", kOtherSheetXml);
    const auto instance = Start(swim->GetAnimation(TString("main")), clock);
    EXPECT_EQ(instance->GetFullName(), TString("user:swim<main>"));
    // The switch starts "wave" at its keyframe 0 within the same update.
    EXPECT_EQ(Play(*instance, {0, 99, 100, 150}), (Frames{"0", "0", "2", "3"}));
    EXPECT_EQ(instance->GetFullName(), TString("user:swim<wave>"));
    EXPECT_FALSE(instance->TakePendingTexture());

    At(200);
    const auto hop = Start(swim->GetAnimation(TString("hop")), clock);
    EXPECT_EQ(Play(*hop, {200, 250}), (Frames{"4", "2"}));
    const auto pending = hop->TakePendingTexture();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->GetName(), TString("user:other"));
    EXPECT_FALSE(hop->TakePendingTexture());

    // Targets that name no timeline are logged and passed, the timeline goes on.
    At(300);
    const auto bad = Start(swim->GetAnimation(TString("bad")), clock);
    EXPECT_EQ(Play(*bad, {300}), (Frames{"7"}));
    for (const char* target : {"a<b", "a>b<", "<main>", "x<y>", "nothere"})
        EXPECT_EQ(CountInLog(log, std::string("Animation switch-to command has invalid target animation ") + target + "\n"), 1)
            << target;
    EXPECT_FALSE(bad->TakePendingTexture());
}

// A switch to a timeline that does not exist, inside a jump cycle, is named once an instance and
// ends the update where it comes round again: the cycle runs once an update, not up to the
// keyframe allowance with a line each time.
TEST_F(InstanceTest, ASwitchToAMissingTimelineInACycleIsNamedOnceAndEndsTheUpdate) {
    const auto cycle = Start(Timeline({Switch("nothere"), Jump("0")}), clock);
    for (int update = 1; update <= 200; ++update) {
        At(static_cast<uint64_t>(update) * 16);
        cycle->Update();
        EXPECT_EQ(cycle->GetKeyFrameIndex(), 1) << "the update ends at the jump after the switch";
    }
    EXPECT_TRUE(cycle->IsRunning());
    EXPECT_EQ(CountInLog(log, "invalid target animation nothere"), 1);
    EXPECT_EQ(CountInLog(log, " ran 4096 keyframes in one update"), 0);
    // Another instance names it again.
    const auto again = Start(Timeline({Switch("nothere"), Jump("0")}), clock);
    again->Update();
    EXPECT_EQ(CountInLog(log, "invalid target animation nothere"), 2);
}

// Each update ends after its allowance of keyframes; the cycle is logged once per instance,
// not in every frame for ever.
TEST_F(InstanceTest, CyclesWithoutTimeEndEachUpdateAndAreLoggedOnce) {
    const auto jumps = Start(Timeline({Jump("1"), Jump("0")}), clock);
    auto swim = Texture("swim", kSwimXml);
    const auto switches = Start(swim->GetAnimation(TString("ping")), clock);
    for (int update = 1; update <= 3; ++update) {
        At(static_cast<uint64_t>(update) * 16);
        jumps->Update();
        switches->Update();
        EXPECT_EQ(jumps->GetKeyFrameIndex(), 0) << "4096 keyframes, an even number of jumps";
        EXPECT_EQ(CountInLog(log, " ran 4096 keyframes in one update"), 2);
    }
    EXPECT_TRUE(jumps->IsRunning());
    EXPECT_EQ(CountInLog(log, "Timeline main ran"), 1);
    EXPECT_EQ(CountInLog(log, "Timeline user:swim<p"), 1);
    // Another instance of the same timeline has its own line.
    const auto again = Start(Timeline({Jump("1"), Jump("0")}), clock);
    again->Update();
    EXPECT_EQ(CountInLog(log, "Timeline main ran"), 2);
}

// A jump to a keyframe the timeline does not have is logged once an instance; the timeline
// starts again at keyframe 0, and when the jump comes round again in the same update the update
// ends there: a cycle through it runs once an update, not up to the keyframe allowance.
TEST_F(InstanceTest, JumpsToAMissingKeyframeAreLoggedOnceAndEndTheUpdate) {
    const auto broken = Start(Timeline({Show(1, 5), Jump("7")}), clock);
    const auto alone = Start(Timeline({Jump("99"), Show(2, 50)}), clock);
    for (int update = 1; update <= 200; ++update) {
        At(static_cast<uint64_t>(update) * 16);
        broken->Update();
        alone->Update();
        EXPECT_EQ(broken->GetKeyFrameIndex(), 0);
        EXPECT_EQ(alone->GetKeyFrameIndex(), 0);
    }
    EXPECT_TRUE(broken->IsRunning());
    EXPECT_EQ(CountInLog(log, "references an illegal keyframe 7"), 1);
    EXPECT_EQ(CountInLog(log, "references an illegal keyframe 99"), 1);
    EXPECT_EQ(CountInLog(log, " ran 4096 keyframes in one update"), 0);
    // Another instance has its own line.
    const auto again = Start(Timeline({Show(1, 5), Jump("7")}), clock);
    again->Update();
    At(201 * 16);
    again->Update();
    EXPECT_EQ(CountInLog(log, "references an illegal keyframe 7"), 2);
}

// Lua keyframe texts that would crash the game, freeze it or reach native code: each is one
// line, and the timeline goes on to its next keyframe.
TEST_F(LuaKeyFrameTest, TextsThatWouldCrashOrFreezeTheGameAreOneLineEach) {
    uint64_t t = 1000;
    std::vector<qztest::HostileScript> rows(std::begin(qztest::kHostileScripts), std::end(qztest::kHostileScripts));
    rows.insert(rows.end(), std::begin(qztest::kWindowNativeLoops), std::end(qztest::kWindowNativeLoops));
    for (const qztest::HostileScript& c : rows) {
        SCOPED_TRACE(c.script);
        const qztest::ScopedScriptTimeLimit timeLimit(c);
        const int before = CountInLog(log, c.line);
        At(t);
        const auto instance = Start(Timeline({Show(1, 50), Lua(c.script), Show(2, 50)}), clock);
        EXPECT_EQ(Play(*instance, {t, t + 50, t + 100}), (Frames{"1", "2", "2 end"}));
        t += 1000;
        EXPECT_EQ(CountInLog(log, c.line) - before, 1);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // Two keyframes of one pass on a state the first fills and keeps full: the engine's pushes
    // around the second fit, and it lets the state go.
    const qztest::HostileScript& full = qztest::kFullStateScript;
    const int before = CountInLog(log, full.line);
    At(t);
    const auto instance = Start(Timeline({Show(1, 50), Lua(full.script), Lua(full.script), Show(2, 50)}), clock);
    EXPECT_EQ(Play(*instance, {t, t + 50, t + 100}), (Frames{"1", "2", "2 end"}));
    EXPECT_EQ(CountInLog(log, full.line) - before, 1);
    EXPECT_EQ(Eval("gFull"), "nil");
}

// A keyframe that writes past its run's lines does not raise, but would stall and flood at
// every pass: it is named once an instance and passed over after, as a raising one is.
TEST_F(LuaKeyFrameTest, AKeyframeThatFloodsTheLogIsNamedOnceAndPassedOver) {
    Run("runs = 0");
    const auto flooding = Start(Timeline({Show(1, 10), Lua("runs = runs + 1 for i = 1, 1e4 do _ALERT('a line') end"),
                                          Show(2, 10), Jump("0")}),
                                clock);
    for (uint64_t t = 0; t <= 400; t += 10) {
        At(t);
        flooding->Update();
    }
    EXPECT_EQ(CountInLog(log, qztest::kLoggingScript.line), 1);
    EXPECT_EQ(Eval("runs"), "1");
    EXPECT_TRUE(flooding->IsRunning());
    EXPECT_EQ(Play(*flooding, {410, 420}), (Frames{"2", "1"}));
}

// A keyframe whose text raised is named once an instance and passed over after: its timeline
// comes round at every cycle, and the text would fail (or stall at a limit) each time again. A
// text's switch to a missing timeline in a cycle is named once and ends each update.
TEST_F(LuaKeyFrameTest, AFailedKeyframeAndAMissingSwitchInACycleAreNamedOnce) {
    Run("runs = 0");
    const auto raising = Start(Timeline({Show(1, 10), Lua("runs = runs + 1 error('the key' .. 'frame raised', 0)"),
                                         Show(2, 10), Jump("0")}),
                               clock);
    for (uint64_t t = 0; t <= 400; t += 10) {
        At(t);
        raising->Update();
    }
    EXPECT_EQ(CountInLog(log, "the keyframe raised"), 1);
    EXPECT_EQ(Eval("runs"), "1");
    EXPECT_TRUE(raising->IsRunning());
    EXPECT_EQ(Play(*raising, {410, 420}), (Frames{"2", "1"}));
    // Another instance runs it once more.
    const auto again = Start(Timeline({Lua("runs = runs + 1 error('the key' .. 'frame raised', 0)"), Show(2, 10)}), clock);
    again->Update();
    EXPECT_EQ(CountInLog(log, "the keyframe raised"), 2);

    const auto switching = Start(Timeline({Lua("thisAnim.switchtotimeline = 'x<y>'"), Jump("0")}), clock);
    for (uint64_t t = 500; t <= 3700; t += 16) {
        At(t);
        switching->Update();
    }
    EXPECT_EQ(CountInLog(log, "switchtotimeline target timeline [x<y>] not found."), 1);
    EXPECT_EQ(CountInLog(log, " ran 4096 keyframes in one update"), 0);
    EXPECT_TRUE(switching->IsRunning());
}

TEST_F(LuaKeyFrameTest, CommandsDelayTextureFrameDefaultTimeAndPause) {
    // "delay" 500 holds the keyframe 500 ms, then goes on after it without running it again.
    Run("runs = 0");
    const auto delayed = Start(Timeline({Show(0, 100), Lua("runs = runs + 1; thisAnim.delay = 500"), Show(2, 100)}), clock);
    EXPECT_EQ(Play(*delayed, {0, 100, 200, 300, 400, 500, 599, 600, 700}),
              (Frames{"0", "0", "0", "0", "0", "0", "0", "2", "2 end"}));
    EXPECT_EQ(Eval("runs"), "1");

    // "textureframe" 3 shows frame 3 for one default time.
    At(1000);
    const auto textured = Start(Timeline({Lua("thisAnim.textureframe = 3"), Show(5, 100)}, 40), clock);
    EXPECT_EQ(Play(*textured, {1000, 1039, 1040}), (Frames{"3", "3", "5"}));

    // "defaulttime" 80: every keyframe of default time lasts 80 ms; the field is cleared.
    At(2000);
    const auto retimed = Start(Timeline({Lua("thisAnim.defaulttime = 80"), Show(1), Show(2)}, 100), clock);
    EXPECT_EQ(Play(*retimed, {2000, 2079, 2080, 2160}), (Frames{"1", "1", "2", "2 end"}));
    EXPECT_EQ(retimed->GetDefaultTime(), 80);
    EXPECT_EQ(Eval(std::string("gAnimData['") + retimed->GetLuaKey().CStr() + "'].defaulttime"), "nil");
    EXPECT_EQ(Eval(std::string("gAnimData['") + retimed->GetLuaKey().CStr() + "'].defaultframetime"), "-2");

    // "delay" kTimePause pauses; after the resume the next update goes on after the keyframe.
    At(3000);
    const auto held = Start(Timeline({Show(0, 50), Lua("thisAnim.delay = -1"), Show(6, 50)}), clock);
    EXPECT_EQ(Play(*held, {3000, 3050, 3500}), (Frames{"0", "0", "0"}));
    EXPECT_TRUE(held->IsPaused());
    held->SetPaused(false);
    EXPECT_EQ(Play(*held, {3516}), (Frames{"6"}));

    // A jump by name and "GotoTimeline", whose "timeline" field acts as "switchtotimeline".
    auto swim = Texture("swim", kSwimXml);
    auto named = Timeline({Lua("GotoFrame('there')"), Show(1, 50), Show(4, 50, "there")});
    At(4000);
    const auto jumped = Start(named, clock);
    EXPECT_EQ(Play(*jumped, {4000}), (Frames{"4"}));
    const auto gone = Start(swim->GetAnimation(TString("main")), clock);
    gone->SwitchToTimeline(TString("wave"));
    gone->Update();
    EXPECT_EQ(gone->GetFrame(), 2);
}

TEST_F(LuaKeyFrameTest, GosubAndReturnsubComeBackAfterTheCallingKeyframe) {
    const auto swim = Texture("swim", R"X(<sequence><img name="s.png"/><framelist>
      <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/>
      <frame x="0" y="0" w="4" h="4"/><frame x="0" y="0" w="4" h="4"/><frame x="0" y="0" w="4" h="4"/>
      <frame x="0" y="0" w="4" h="4"/><frame x="0" y="0" w="4" h="4"/></framelist>
      <timeline name="main" frametime="50"><keyframe frame="1"/><keyframe comment="a"/><keyframe comment="b"/>
        <keyframe comment="c"/><keyframe lua="Gosub( 'sub' )"/><keyframe frame="8"/></timeline>
      <timeline name="sub" frametime="50"><keyframe frame="7"/><keyframe lua="Returnsub()"/></timeline>
    </sequence>)X");
    const auto instance = Start(swim->GetAnimation(TString("main")), clock);
    EXPECT_EQ(Play(*instance, {0, 50, 100}), (Frames{"0", "6", "7"}));
    EXPECT_EQ(instance->GetKeyFrameIndex(), 5);
    EXPECT_EQ(instance->GetFullName(), TString("user:swim<main>"));
    EXPECT_EQ(Eval(std::string("#gAnimData['") + instance->GetLuaKey().CStr() + "'].stack"), "0");
    EXPECT_EQ(Play(*instance, {150}), (Frames{"7 end"}));
    // The texture came back through its full name, so the owner is offered it again.
    EXPECT_EQ(instance->TakePendingTexture(), swim);
}

TEST_F(LuaKeyFrameTest, BadLuaTextIsLoggedAndTheTimelineGoesOn) {
    auto swim = Texture("swim", kSwimXml);
    // The timeline's name reaches Lua as a value: a quote in it stays inert.
    const auto quoted = Start(swim->GetAnimation(TString("it's")), clock);
    quoted->Update();
    EXPECT_EQ(Eval("seen"), "user:swim<it's>");
    EXPECT_EQ(Eval("seenkf"), "0");
    EXPECT_EQ(quoted->GetFrame(), 1);

    struct Case {
        const char* text;
        const char* logged;
    } cases[] = {
        {"error( 'raised here' )", "raised here"},
        {"coroutine.yield()", "attempt to yield"},
        {"WaitForCloseMessage( 'x' )", "HandleGetMessage waits only inside the dialog coroutine"},
        {"Returnsub()", "Error! Animation stack empty, but Returnsub() was called!"},
        {"thisAnim.jumpto = ", "when parsing"},
        {"thisAnim.delay = 0/0; thisAnim.textureframe = 1e300; thisAnim.defaulttime = -1e300", nullptr},
        {"thisAnim.switchtotimeline = 'x<y>'",
         "Animation Lua command failed: switchtotimeline target timeline [x<y>] not found."},
        {"thisAnim.jumpto = 'nowhere'", nullptr},
    };
    uint64_t t = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto instance = Start(Timeline({Show(1, 50), Lua(c.text), Show(2, 50)}), clock);
        Play(*instance, {t, t + 50, t + 100, t + 150});
        t += 1000;
        if (c.logged != nullptr) {
            EXPECT_GE(CountInLog(log, c.logged), 1);
        }
        EXPECT_FALSE(L == nullptr);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // A jump to a name no keyframe has leaves the index at -1: paused, frame -1; a resume
    // starts again at keyframe 0.
    const auto lost = Start(Timeline({Lua("thisAnim.jumpto = 'nowhere'"), Show(3, 50)}), clock);
    lost->Update();
    EXPECT_TRUE(lost->IsPaused());
    EXPECT_EQ(lost->GetFrame(), -1);
    lost->SetPaused(false);
    EXPECT_TRUE(lost->IsPaused());  // keyframe 0 jumps nowhere again

    // A jump to the largest index pauses; resuming there stays in range. A jump to exactly the
    // keyframe count ends the timeline.
    const auto far = Start(Timeline({Lua("thisAnim.jumpto = '2147483647'"), Show(3, 50)}), clock);
    far->Update();
    EXPECT_TRUE(far->IsPaused());
    far->SetPaused(false);
    EXPECT_TRUE(far->IsPaused());
    EXPECT_EQ(far->GetKeyFrameIndex(), std::numeric_limits<int32_t>::max());
    const auto ended = Start(Timeline({Show(3, 50), Lua("GotoFrame( 3 )"), Show(4, 50)}), clock);
    At(t);
    ended->Update();
    At(t + 50);
    ended->Update();
    EXPECT_FALSE(ended->IsRunning());
    EXPECT_EQ(ended->GetKeyFrameIndex(), 2);
    EXPECT_EQ(ended->GetFrame(), 3);

    // Text that fails to compile leaves another instance's commands alone.
    const auto first = Start(Timeline({Lua("thisAnim.mark = 1"), Show(1, 50)}), clock);
    first->Update();
    Run(std::string("gAnimData['") + first->GetLuaKey().CStr() + "'].delay = 500");
    const auto broken = Start(Timeline({Lua("thisAnim.jumpto = "), Show(4, 50)}), clock);
    broken->Update();
    EXPECT_EQ(broken->GetFrame(), 4);
    EXPECT_FALSE(broken->IsPaused());
    EXPECT_EQ(Eval(std::string("gAnimData['") + first->GetLuaKey().CStr() + "'].delay"), "500");

    // A Lua keyframe jumping to itself is a cycle: each update ends, one log line in all.
    const auto self = Start(Timeline({Lua("GotoFrame( thisAnim.current.kf )")}), clock);
    At(t);
    self->Update();
    At(t + 16);
    self->Update();
    EXPECT_EQ(CountInLog(log, " ran 4096 keyframes in one update"), 1);
}

TEST_F(LuaKeyFrameTest, TheTableLivesFromTheFirstLuaKeyframeToTheInstancesEnd) {
    auto instance = Start(Timeline({Show(0, 50), Lua("thisAnim.seen = true"), Show(1, 50)}), clock);
    const std::string key = instance->GetLuaKey().CStr();
    EXPECT_EQ(key.rfind("0x", 0), 0u);
    EXPECT_GE(key.size(), 10u);
    instance->Update();
    EXPECT_EQ(Entry(*instance), "nil");  // timelines without Lua keyframes never touch Lua
    Play(*instance, {50});
    EXPECT_NE(Entry(*instance), "nil");
    EXPECT_EQ(Eval("gAnimData['" + key + "'].seen"), "true");
    const auto other = Start(Timeline({Lua("")}), clock);
    other->Update();
    EXPECT_NE(other->GetLuaKey(), instance->GetLuaKey());
    instance.reset();
    EXPECT_EQ(Eval("gAnimData['" + key + "']"), "nil");
    EXPECT_NE(Entry(*other), "nil");
}

TEST_F(InstanceTest, WithoutAWindowManagerScriptLuaKeyframesArePassed) {
    const auto instance = Start(Timeline({Lua("thisAnim.delay = 500"), Show(2, 50)}), clock);
    instance->Update();
    EXPECT_EQ(instance->GetFrame(), 2);
    instance.get();
}
