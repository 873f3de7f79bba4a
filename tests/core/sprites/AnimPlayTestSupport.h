#pragma once
// Shared by the tests that play timelines: time that moves only when told, timelines built in
// memory, animated textures read from small descriptions with recording frame textures, and a
// window manager whose script runs the Lua keyframes.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/file_map.h"
#include "core/sprites/SpriteTestSupport.h"
#include "core/sprites/T2dAnimationInstance.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TKeyFramedAnimation.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "support/TempDir.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace spritetest {

using OC50::T2dKeyFrame;

inline T2dKeyFrame Show(int frame, int time = T2dKeyFrame::kTimeDefault, const char* name = "") {
    return T2dKeyFrame{time, frame, T2dKeyFrame::kShowFrame, OC50::TString(name), OC50::TString()};
}
inline T2dKeyFrame Command(int32_t type, const char* text) {
    return T2dKeyFrame{T2dKeyFrame::kTimeDefault, 0, type, OC50::TString(), OC50::TString(text)};
}
inline T2dKeyFrame Jump(const char* text) { return Command(T2dKeyFrame::kJump, text); }
inline T2dKeyFrame Switch(const char* text) { return Command(T2dKeyFrame::kSwitch, text); }
inline T2dKeyFrame Lua(const char* text) { return Command(T2dKeyFrame::kLua, text); }
inline T2dKeyFrame Pause() { return T2dKeyFrame{T2dKeyFrame::kTimePause, 0, T2dKeyFrame::kWait, {}, {}}; }

inline std::shared_ptr<OC50::TKeyFramedAnimation> Timeline(std::initializer_list<T2dKeyFrame> keyFrames,
                                                           int defaultTime = 100, const char* name = "main") {
    auto timeline = std::make_shared<OC50::TKeyFramedAnimation>(OC50::TString(name), defaultTime);
    for (const T2dKeyFrame& keyFrame : keyFrames) timeline->GetKeyFrames().PushBack(keyFrame);
    timeline->ResolveJumpTargets();
    return timeline;
}

// Occurrences of a text in the log.
inline int CountInLog(const qztest::LogCapture& log, const std::string& text) {
    const std::string all = log.Text();
    int count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
}

// A clock on manual time, started at time 0 of the test.
class PlayFixture : public testing::Test {
protected:
    PlayFixture() {
        OC50::SetUserDataFolder(OC50::TString(dir.Path().c_str()));
        clock->Resume();
    }
    ~PlayFixture() override {
        OC50::ShutdownFileSystem();
        OC50::SetUserDataFolder(OC50::TString());
    }

    // Moves the manual time to t milliseconds after the test's start.
    void At(uint64_t t) { time.now = kStart + t; }

    // Frames after updates at the times, one per time; "end" marks an update after which the
    // timeline no longer runs.
    std::vector<std::string> Play(OC50::T2dAnimationInstance& instance, std::initializer_list<uint64_t> times) {
        std::vector<std::string> out;
        for (const uint64_t t : times) {
            At(t);
            instance.Update();
            out.push_back(std::to_string(instance.GetFrame()) + (instance.IsRunning() ? "" : " end"));
        }
        return out;
    }

    // An animated texture read from the description, registered under "user:<stem>", whose
    // frames are recording textures "<stem><i>" drawing into draws.
    std::shared_ptr<OC50::TAnimatedTexture> Texture(const std::string& stem, const std::string& xml) {
        EXPECT_TRUE(qztest::WriteFile(dir.File(stem + ".xml"), xml));
        const std::string name = "user:" + stem;
        auto texture = std::make_shared<OC50::TAnimatedTexture>(OC50::TString(name.c_str()));
        EXPECT_TRUE(texture->ReadDescription(OC50::TString(), OC50::TString()));
        const size_t count = texture->GetData().frames.size();
        for (size_t i = 0; i < count; ++i) {
            auto frame = std::make_shared<RecordingTexture>(stem + std::to_string(i), draws);
            frameTextures.push_back(frame);
            assets.RegisterAsset(OC50::TString((name + "[" + std::to_string(i) + "]").c_str()), frame, false);
        }
        texture->SetLoadState(OC50::TAsset::kLoaded);
        texture->LoadFramesFromAtlas();
        assets.RegisterAsset(OC50::TString(name.c_str()), texture, false);
        textures.push_back(texture);
        return texture;
    }

    static constexpr uint64_t kStart = 5000;
    qztest::ManualTime time;
    qztest::LogCapture log;
    qztest::TempDir dir{"qzanimplay"};
    OC50::TAssetManager assets;
    std::shared_ptr<OC50::TClock> clock = [this] {
        time.now = kStart;
        return OC50::TClock::Create();
    }();
    DrawLog draws;
    std::vector<std::shared_ptr<OC50::TTexture>> frameTextures;
    std::vector<std::shared_ptr<OC50::TAnimatedTexture>> textures;
};

// A window manager with its script: Lua keyframes run there.
class LuaPlayFixture : public PlayFixture {
protected:
    LuaPlayFixture() {
        world.manager.SetScript(&script);
        L = script.GetOwnState();
    }
    ~LuaPlayFixture() override { world.manager.SetScript(nullptr); }

    void Run(const std::string& code) { qztest::RunLua(L, code); }
    // The expression's value as text ("nil" for nil).
    std::string Eval(const std::string& expression) { return qztest::EvalLua(L, expression); }
    std::string Entry(const OC50::T2dAnimationInstance& instance) {
        return Eval(std::string("gAnimData['") + instance.GetLuaKey().CStr() + "']");
    }

    qztest::ScreenWorld world;
    OC50::TWindowScript script;
    lua_State* L = nullptr;
};

}  // namespace spritetest
