// Custom and effect sprites in the running game: hung in the click layer's sprite tree (the one
// sprite tree the game draws on every screen), drawn by the game's own frame and stepped by the
// shared effect task, all on the test's clock.
#include "core/foundation/TClock.h"
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/windows/LuaTestSupport.h"
#include "core/windows/TScript.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TClickSparkles.h"
#include "game/core/runtime/TGlobals.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace qzgametest;
using OC50::TString;
using OC50::TVec2;

std::atomic<uint64_t> gFxNow{0};

struct FixtureScript {
    const char* name;
    const char* text;
};

// Effects the tests load, served from memory below the asset folder.
const FixtureScript kFixtureScripts[] = {
    {"fx/test/count.lua", "gSteps = 0\nfunction Update(seconds) gSteps = gSteps + 1 end\n"},
    {"fx/test/done.lua", "gSteps = 0\nfunction Update(seconds) gSteps = gSteps + 1; if gSteps == 3 then Done() end end\n"},
    {"fx/up.lua", "CreateFx({ spec = 'star', x = 5, y = -3, layer = 2 })\n"},
    {"fx/up/star.lua", "gStar = true\nCreateFx({ spec = 'dust' })\n"},
    {"fx/up/dust.lua", "gDust = true\n"},
    {"fx/a/b.lua", "gB = true\nCreateFx({ spec = 'c' })\n"},
    {"fx/a/c.lua", "gC = true\n"},
    {"fx/test/part.lua", "gPart = true\n"},
    {"fx/test/badcalls.lua",
     "CreateFx()\n"
     "CreateFx(5)\n"
     "CreateFx({ x = 'a', y = {}, layer = 'b', spec = 'part' })\n"
     "CreateFx({ x = 0/0, y = 1e30, layer = 0/0, spec = 'part' })\n"
     "CreateFx({ x = 1e300, y = -1/0, layer = 1e30, spec = 'part' })\n"
     "gParent = 0\n"
     "CreateFx({ spec = 'part', x = 7 })\n"
     "CreateFx(setmetatable({}, { __index = function() error('no field') end }))\n"
     "gAfterAll = true\n"},
    {"fx/test/late.lua", "n = 0\nfunction Update(seconds) n = n + 1; if n == 1 then CreateFx({ spec = 'count' }) end end\n"},
    {"fx/test/raise_load.lua", "gSteps = 0\nfunction Update(seconds) gSteps = gSteps + 1 end\nerror('raised at load')\n"},
    {"fx/test/raise_update.lua", "function Update(seconds) error('raised in an update') end\n"},
    {"fx/test/spawner.lua", "function Update(seconds) CreateFx({ spec = 'spawner' }) end\n"},
    {"fx/rec.lua", "CreateFx({ spec = 'again' })\n"},
    {"fx/rec/again.lua", "CreateFx({ spec = 'again' })\n"},
};

std::string FxEval(const TFxSpritePtr& effect, const std::string& expression) {
    return qztest::EvalLua(effect->GetParticleSystem().GetScript()->GetOwnState(), expression);
}

int FxSteps(const TFxSpritePtr& effect) { return std::stoi(FxEval(effect, "gSteps")); }

const OC50::TSpritePtr& ClickRoot() { return TClickSparkles::Get()->GetRoot(); }

// An effect sprite hung in the drawn tree at (x, y).
TFxSpritePtr Hang(const char* effect, float x = 100, float y = 100, bool visible = true) {
    TFxSpritePtr sprite = TFxSprite::Create(0, effect);
    sprite->GetDrawSpec().matrix[2].x = x;
    sprite->GetDrawSpec().matrix[2].y = y;
    sprite->SetVisible(visible);
    ClickRoot()->AddChild(sprite);
    return sprite;
}

// The effects of the shared task whose parent is the sprite.
std::vector<TFxSpritePtr> PartsOf(const OC50::TSprite* parent) {
    std::vector<TFxSpritePtr> parts;
    if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek())
        for (const TFxSpritePtr& effect : task->GetEffects())
            if (effect->GetParent() == parent)
                parts.push_back(effect);
    return parts;
}

class EffectSpritesTest : public GameRun {
protected:
    // The game on the test's clock, the fixture effects in its file map.
    void StartOnTestClock(Probe& probe) {
        probe.afterInit = [this] {
            gFxNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gFxNow.load(); });
            for (const FixtureScript& script : kFixtureScripts) {
                const std::string& kept = m_scripts.emplace_back(script.text);
                OC50::RegisterMemoryFile(script.name, kept.data(), static_cast<unsigned>(kept.size()));
            }
        };
    }

    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }

    // One frame: the body runs after the frame's update; then the clock moves on by gapMs, which
    // this frame's draw and the next frame's update see.
    static void Frame(Probe& probe, int gapMs, std::function<bool()> body) {
        probe.steps.push_back([gapMs, body] {
            const bool done = body();
            gFxNow += static_cast<uint64_t>(gapMs);
            return done;
        });
    }
    static void Frames(Probe& probe, int count, int gapMs) {
        for (int i = 0; i < count; ++i)
            Frame(probe, gapMs, [] { return true; });
    }

    std::deque<std::string> m_scripts;
};

// ---- the custom sprite

struct ScrollCase {
    const char* name;
    uint32_t width, height;  // 0 by 0: no texture
    TVec2 speed;
    bool setBack;  // the clock is set back to 0 halfway
    bool exact;    // else the offset is only checked to stay in range
    TVec2 after3s;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A custom sprite that keeps the scroll it last drew: the top-left texture coordinate of the quad
// the device received (the window's corner, in texture widths and heights). The quad waits in the
// renderer's batch; an empty fill before and after the draw sends what waits to the device.
class DrawnScrollSprite : public TCustomSprite {
public:
    static std::shared_ptr<DrawnScrollSprite> Create(std::shared_ptr<OC50::TTexture> texture) {
        auto sprite = std::make_shared<DrawnScrollSprite>();
        if (texture)
            sprite->SetTexture(std::move(texture));
        return sprite;
    }
    DrawnScrollSprite() : TCustomSprite(0) {}

    void DrawSelf(const OC50::TDrawSpec& drawState) override {
        qzgpu::NullDevice* device = qzgametest::HeadlessDevice();
        OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
        const auto flush = [renderer] { renderer->FillRect(OC50::TRect(0, 0, 0, 0), OC50::TColor(0, 0, 0, 0)); };
        flush();
        const uint32_t before = device ? device->DrawCount() : 0;
        TCustomSprite::DrawSelf(drawState);
        flush();
        if (!device || device->DrawCount() == before)
            return;
        const std::vector<OC50::TColorVertex> quad = qzgametest::LastDrawnVertices();
        if (quad.empty())
            return;
        TVec2 corner(quad[0].u, quad[0].v);
        for (const OC50::TColorVertex& v : quad)
            corner = TVec2(std::min(corner.x, v.u), std::min(corner.y, v.v));
        drawn = corner;
        ++draws;
    }

    TVec2 drawn;
    int draws = 0;
};

const ScrollCase kScrollCases[] = {
    {"256 px wide at 128 px/s: half a width a second", 256, 128, TVec2(128, 0), false, true, TVec2(0.5f, 0)},
    {"backwards", 256, 128, TVec2(-128, 0), false, true, TVec2(-0.5f, 0)},
    {"downward on a texture 128 high", 256, 128, TVec2(0, 64), false, true, TVec2(0, 0.5f)},
    {"both ways at once", 256, 128, TVec2(192, -96), false, true, TVec2(0.25f, -0.25f)},
    {"a huge speed wraps by remainder", 256, 128, TVec2(1e30f, -1e30f), false, false, TVec2()},
    {"a speed that is no number is 0", 256, 128, TVec2(kNaN, kInf), false, true, TVec2(0, 0)},
    {"a texture 0 wide does not scroll", 0, 128, TVec2(128, 0), false, true, TVec2(0, 0)},
    {"no texture does not scroll", 0, 0, TVec2(128, 0), false, true, TVec2(0, 0)},
    {"a clock set back goes back as far", 256, 128, TVec2(128, 0), true, true, TVec2(0.75f, 0)},
};

TEST_F(EffectSpritesTest, CustomSpritesScrollOnTheirClocksThroughTheGameFrames) {
    Probe probe;
    StartOnTestClock(probe);
    struct Live {
        const ScrollCase* row;
        std::shared_ptr<DrawnScrollSprite> sprite;
        std::shared_ptr<OC50::TClock> clock;
    };
    std::vector<Live> live;
    std::vector<std::string> outOfRange;
    auto checkRange = [&] {
        for (const Live& entry : live) {
            const TVec2& offset = entry.sprite->drawn;
            if (!(std::fabs(offset.x) <= 1.0f && std::fabs(offset.y) <= 1.0f))
                outOfRange.push_back(entry.row->name);
        }
    };
    Frame(probe, 60, [&] {
        for (const ScrollCase& row : kScrollCases) {
            std::shared_ptr<OC50::TTexture> texture;
            if (row.width == 256)
                texture = OC50::TTexture::Create(row.width, row.height, true, 0);
            else if (row.height != 0)
                texture = std::make_shared<qztest::DeviceTexture>(nullptr, row.width, row.height);
            EXPECT_TRUE(row.height == 0 || texture) << row.name;
            std::shared_ptr<DrawnScrollSprite> sprite = DrawnScrollSprite::Create(texture);
            sprite->SetCustomVector(row.speed);
            sprite->GetDrawSpec().sourceRect = OC50::TRect(0, 0, 512, 128);
            sprite->GetDrawSpec().matrix[2] = OC50::TVec3(300, 200, 1);
            auto clock = OC50::TClock::Create();
            clock->Resume();
            sprite->SetClock(clock);
            ClickRoot()->AddChild(sprite);
            live.push_back({&row, sprite, clock});
        }
        // Empty and reversed windows only have to be drawn without harm.
        for (const OC50::TRect& window : {OC50::TRect(0, 0, 0, 0), OC50::TRect(512, 128, 0, 0)}) {
            TCustomSpritePtr sprite = TCustomSprite::Create(0, OC50::TTexture::Create(256, 128, true, 0));
            sprite->SetCustomVector(TVec2(50, 50));
            sprite->GetDrawSpec().sourceRect = window;
            ClickRoot()->AddChild(sprite);
        }
        return true;
    });
    for (int frame = 1; frame < 50; ++frame)
        Frame(probe, 60, [&, frame] {
            checkRange();
            if (frame == 25)
                for (const Live& entry : live)
                    if (entry.row->setBack)
                        entry.clock->SetTime(0);
            return true;
        });
    Frame(probe, 60, [&] {
        checkRange();
        for (const Live& entry : live) {
            const TVec2& offset = entry.sprite->drawn;
            // Without a picture to scroll over the sprite draws nothing.
            EXPECT_EQ(entry.row->width != 0, entry.sprite->draws > 0) << entry.row->name;
            if (!entry.row->exact)
                continue;
            EXPECT_NEAR(offset.x, entry.row->after3s.x, 1e-4) << entry.row->name;
            EXPECT_NEAR(offset.y, entry.row->after3s.y, 1e-4) << entry.row->name;
        }
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(outOfRange.empty()) << testing::PrintToString(outOfRange);
    EXPECT_EQ(std::string::npos, Log().find("DrawVertices")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("ERROR")) << Log();
}

TEST_F(EffectSpritesTest, TheGamePauseStopsTheScrollAndItGoesOnWithoutAJump) {
    Probe probe;
    StartOnTestClock(probe);
    std::shared_ptr<DrawnScrollSprite> sprite;
    std::vector<float> seen;
    Frame(probe, 20, [&] {
        sprite = DrawnScrollSprite::Create(OC50::TTexture::Create(256, 128, true, 0));
        sprite->SetCustomVector(TVec2(128, 0));
        sprite->GetDrawSpec().sourceRect = OC50::TRect(0, 0, 256, 128);
        sprite->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
        ClickRoot()->AddChild(sprite);
        return true;
    });
    // The draws of frames 4-28 are paused; each 20 ms frame is 0.01 of a width.
    for (int frame = 1; frame < 35; ++frame)
        Frame(probe, 20, [&, frame] {
            seen.push_back(sprite->drawn.x);
            if (frame == 4)
                TGlobals::GetInstance()->SetGamePause(true);
            if (frame == 29)
                TGlobals::GetInstance()->SetGamePause(false);
            return true;
        });
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(seen.size(), 34u);
    auto step = [&](int frame) {
        const float d = seen[static_cast<size_t>(frame)] - seen[static_cast<size_t>(frame - 1)];
        return d < -0.5f ? d + 1.0f : d;  // across a wrap
    };
    // seen[k] is the offset after frame k's draw.
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_NEAR(step(frame), 0.01f, 1e-4) << "running, frame " << frame;
    for (int frame = 4; frame <= 28; ++frame)
        EXPECT_EQ(step(frame), 0.0f) << "paused, frame " << frame;
    for (int frame = 29; frame <= 33; ++frame)
        EXPECT_NEAR(step(frame), 0.01f, 1e-4) << "resumed, frame " << frame;
}

// ---- effect sprites and the shared task

TEST_F(EffectSpritesTest, TheSharedTaskStepsEffectsTwelveMillisecondsAtATimeAtMostFourARun) {
    struct StepCase {
        const char* name;
        std::vector<int> gaps;      // milliseconds between the game's updates
        std::vector<int> expected;  // steps the update after each gap runs
    };
    const std::vector<StepCase> cases = {
        {"frames 15 ms apart: one step each", {15, 15, 15, 15, 15, 15}, {1, 1, 1, 1, 1, 1}},
        {"frames 16.7 ms apart: one step each (72 percent of real time)",
         {17, 17, 16, 17, 17, 16, 17, 17, 16},
         {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a 30 ms frame: two steps", {30, 15}, {2, 1}},
        {"100 ms between two runs: 4 steps, not 8", {15, 100, 15}, {1, 4, 1}},
        {"a frame before the task is due: none", {15, 10, 15}, {1, 0, 2}},
    };
    Probe probe;
    StartOnTestClock(probe);
    TFxSpritePtr effect;
    std::vector<std::vector<int>> seen(cases.size());
    Frame(probe, 15, [&] {
        effect = Hang("test/count");
        return true;
    });
    for (size_t c = 0; c < cases.size(); ++c) {
        // A few 15 ms frames first, so the task ran in the update before the row begins.
        Frames(probe, 3, 15);
        for (size_t i = 0; i <= cases[c].gaps.size(); ++i) {
            const int gap = i < cases[c].gaps.size() ? cases[c].gaps[i] : 15;
            Frame(probe, gap, [&, c] {
                seen[c].push_back(FxSteps(effect));
                return true;
            });
        }
    }
    EXPECT_EQ(0, Run(probe));
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<int> steps;
        for (size_t i = 1; i < seen[c].size(); ++i)
            steps.push_back(seen[c][i] - seen[c][i - 1]);
        EXPECT_EQ(steps, cases[c].expected) << cases[c].name;
    }
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

TEST_F(EffectSpritesTest, ReadinessFamiliesDoneEffectsAndTheTaskMadeAnew) {
    Probe probe;
    StartOnTestClock(probe);
    TFxSpritePtr hidden, up, ab, done, late;
    std::shared_ptr<OC50::TClock> oldClock;
    std::vector<std::string> upParts;
    std::vector<int> lateChildSteps;
    bool doneAttachedAtItsThirdStep = false;
    // Frame 0: the effects are made; the task's first run is in frame 1's update.
    Frame(probe, 16, [&] {
        hidden = Hang("test/count", 100, 100, false);
        up = Hang("up", 200, 150);
        ab = TFxSprite::Create(0, "a/b");
        done = Hang("test/done");
        late = Hang("test/late");
        // A part's own parts are of the family of the effect's first name: "up/dust", not "up/star/dust".
        const auto names = [](const TFxSpritePtr& effect) {
            std::string out;
            for (const TFxSpritePtr& part : PartsOf(effect.get()))
                out += std::string(out.empty() ? "" : " ") + part->GetLoadedEffect().CStr();
            return out;
        };
        for (const TFxSpritePtr& part : PartsOf(up.get()))
            upParts.push_back(std::string(part->GetLoadedEffect().CStr()) + " makes " + names(part) + " at " + std::to_string(int(part->GetDrawSpec().matrix[2].x)) + "," +
                              std::to_string(int(part->GetDrawSpec().matrix[2].y)) + " layer " +
                              std::to_string(part->GetLayer()) + " star " + FxEval(part, "gStar"));
        EXPECT_EQ(names(ab), "a/c");
        EXPECT_EQ(std::string(ab->GetLoadedEffect().CStr()), "a/b");
        EXPECT_EQ(FxEval(ab, "gB"), "true");
        return true;
    });
    // "test/late" makes its part inside frame 1's step; the part is first drawn that frame and
    // first stepped in frame 2's.
    for (int frame = 1; frame <= 2; ++frame)
        Frame(probe, 16, [&] {
            const std::vector<TFxSpritePtr> parts = PartsOf(late.get());
            lateChildSteps.push_back(parts.size() == 1 ? FxSteps(parts[0]) : -1);
            return true;
        });
    // "test/done" declared itself done in frame 3's step; it leaves the tree at the next one.
    Frame(probe, 16, [&] {
        doneAttachedAtItsThirdStep = FxSteps(done) == 3 && done->GetParent() == ClickRoot().get();
        return true;
    });
    Frame(probe, 16, [&] {
        EXPECT_EQ(done->GetParent(), nullptr) << "detached at the step after it was done";
        return true;
    });
    Frames(probe, 10, 16);
    Frame(probe, 16, [&] {
        EXPECT_EQ(FxSteps(hidden), 0) << "never drawn, never advanced";
        EXPECT_FALSE(hidden->IsReady());
        EXPECT_TRUE(up->IsReady());
        EXPECT_EQ(FxSteps(done), 3);
        hidden->SetVisible(true);
        return true;
    });
    Frames(probe, 2, 16);
    Frame(probe, 16, [&] {
        EXPECT_GT(FxSteps(hidden), 0) << "advanced once drawn";
        // Every effect goes: the task ends with the last.
        oldClock = OC50::TClock::Create();
        oldClock->Resume();
        TFxSpriteAnimTask::Instance()->SetClock(oldClock);
        for (const TFxSpritePtr& effect : {hidden, up, done, late})
            ClickRoot()->RemoveChild(effect);
        hidden.reset(), up.reset(), done.reset(), late.reset(), ab.reset();
        return true;
    });
    // The next effect makes a new task on the platform's time, not on the old task's clock.
    Frame(probe, 16, [&] {
        EXPECT_EQ(TFxSpriteAnimTask::Peek(), nullptr);
        oldClock->Pause();
        hidden = Hang("test/count");
        EXPECT_NE(TFxSpriteAnimTask::Peek(), nullptr);
        return true;
    });
    Frames(probe, 3, 16);
    Frame(probe, 16, [&] {
        EXPECT_EQ(FxSteps(hidden), 4);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(upParts, std::vector<std::string>{"up/star makes up/dust at 5,-3 layer 2 star true"});
    EXPECT_EQ(lateChildSteps, (std::vector<int>{0, 1})) << "a part made inside a step joins at the next one";
    EXPECT_TRUE(doneAttachedAtItsThirdStep);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// ---- bad input

// A name inside the tree whose script file does not exist shows nothing, named in one line.
TEST_F(EffectSpritesTest, NamesOutsideTheAssetTreeAreRefusedAndNamesOfNoScriptAreNamed) {
    qztest::TempDir outside("qzfxoutside");
    ASSERT_TRUE(qztest::WriteFile(outside.File("x.lua"), "gReached = true\n"));
    const std::string raw = "::" + outside.File("x");
    const std::string longName(10000, 'a');
    struct NameCase {
        std::string name;
        bool loads;
        bool refused;
        bool missing;  // no script file by that name
    };
    const std::vector<NameCase> cases = {
        {"", true, false, false},
        {"test/count", true, false, false},
        {"fx/test/count.lua", true, false, false},
        {"a.lua", false, false, true},
        {longName, false, false, true},
        {"../x", false, true, false},
        {"test/../../x", false, true, false},
        {"fx\\..\\..\\x", false, true, false},
        {"/x/y", false, true, false},
        {"::/x/y", false, true, false},
        {raw, false, true, false},
        {"user:x", false, true, false},
    };
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> wrong;
    bool userFileResolves = false;
    bool rawFileResolves = false;
    Frame(probe, 16, [&] {
        EXPECT_TRUE(qztest::WriteFile(DataFolder() + "/x.lua", "gReached = true\n"));
        // Both would be read if the names went on to the file layer.
        userFileResolves = OC50::FileExists(TString("user:x.lua"));
        rawFileResolves = OC50::FileExists(TString((raw + ".lua").c_str()));
        for (const NameCase& row : cases) {
            TFxSpritePtr sprite = TFxSprite::Create(0, "");
            const TString name(row.name.data(), static_cast<int>(row.name.size()));
            const bool loaded = sprite->LoadEffect(name, nullptr, false);
            if (loaded != row.loads || FxEval(sprite, "gReached") != "nil")
                wrong.push_back(row.name.substr(0, 40));
        }
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(userFileResolves);
    EXPECT_TRUE(rawFileResolves);
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
    const std::string log = Log();
    // One line a bad name, which says whether the name was refused or has no script file. Found by
    // the line's start: the log cuts a line as long as the long name's.
    const std::string prefix = "Warning: TFxSprite: effect \"";
    size_t named = 0;
    for (const NameCase& row : cases) {
        if (row.name.empty())
            continue;
        const size_t at = log.find(prefix + row.name.substr(0, 10));
        const std::string line = at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
        const bool refused = line.find("\" is refused (only names below the asset folder); it shows nothing") !=
                             std::string::npos;
        EXPECT_EQ(refused, row.refused) << row.name.substr(0, 40);
        EXPECT_EQ(!line.empty() && !refused, row.missing) << row.name.substr(0, 40);
        named += row.refused || row.missing ? 1 : 0;
    }
    size_t lines = 0;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        ++lines;
    EXPECT_EQ(named, lines);
}

TEST_F(EffectSpritesTest, ScriptsThatMisuseCreateFxRaiseRecurseOrSpawnEveryStepAreSurvived) {
    Probe probe;
    StartOnTestClock(probe);
    TFxSpritePtr bad, raiseLoad, raiseUpdate, recursive, spawner;
    std::vector<std::string> badParts;
    int chain = 0;
    Frame(probe, 16, [&] {
        bad = Hang("test/badcalls");
        raiseLoad = Hang("test/raise_load");
        raiseUpdate = Hang("test/raise_update");
        recursive = Hang("rec");
        EXPECT_EQ(FxEval(bad, "gAfterAll"), "true") << "no misuse of CreateFx raised";
        for (const TFxSpritePtr& part : PartsOf(bad.get())) {
            const OC50::TMat3& m = part->GetDrawSpec().matrix;
            badParts.push_back(testing::PrintToString(std::vector<float>{m[2].x, m[2].y}) + " layer " +
                               std::to_string(part->GetLayer()));
        }
        // Effects nested in one another's scripts stop at 16.
        for (std::vector<TFxSpritePtr> level = PartsOf(recursive.get()); !level.empty(); level = PartsOf(level[0].get()))
            ++chain;
        return true;
    });
    Frames(probe, 5, 16);
    int liveBefore = 0;
    Frame(probe, 16, [&] {
        // The part of the script before its error ran; a script that raised is never stepped again,
        // and its effect is over.
        EXPECT_EQ(FxSteps(raiseLoad), 0);
        EXPECT_TRUE(raiseLoad->GetParticleSystem().IsDone());
        EXPECT_TRUE(raiseUpdate->GetParticleSystem().IsDone());
        liveBefore = TFxSprite::GetLiveCount();
        spawner = Hang("test/spawner");
        return true;
    });
    // The spawner makes a part every step, and each part again: the effect's cap stops them.
    Frames(probe, 20, 16);
    Frame(probe, 16, [&] {
        EXPECT_EQ(TFxSprite::GetLiveCount(), liveBefore + 1 + TFxSprite::kMaxParts);
        for (TFxSpritePtr* effect : {&bad, &raiseLoad, &raiseUpdate, &recursive, &spawner}) {
            ClickRoot()->RemoveChild(*effect);
            effect->reset();
        }
        return true;
    });
    Frame(probe, 16, [&] {
        EXPECT_EQ(TFxSprite::GetLiveCount(), 0);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    const float kMaxFloat = std::numeric_limits<float>::max();
    const std::vector<std::string> expected = {
        "{ 0, 0 } layer 0",
        "{ 0, 1e+30 } layer 0",
        testing::PrintToString(std::vector<float>{kMaxFloat, 0}) + " layer 2147483647",
        "{ 7, 0 } layer 0",
    };
    EXPECT_EQ(badParts, expected) << "a gParent of 0 changes nothing: the part goes to the sprite that ran CreateFx";
    EXPECT_EQ(chain, TFxSprite::kMaxNesting - 1) << "16 effects: the top one and 15 nested";
    const std::string log = Log();
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("CreateFx takes a table"), 2u);
    EXPECT_EQ(count("CreateFx refused: effects nested 16 deep"), 1u);
    EXPECT_EQ(count("CreateFx refused: an effect holds 64 parts"), 1u);
    EXPECT_NE(log.find("raised at load"), std::string::npos);
    EXPECT_NE(log.find("raised in an update"), std::string::npos);
    EXPECT_EQ(log.find("no field"), std::string::npos) << "fields are read raw";
}

}  // namespace
