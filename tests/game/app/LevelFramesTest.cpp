// Level 1 on OpenGL through the game's own start-up, run twice on the test's clock: once as the
// game runs (each frame drawn only where it differs from the one before) and once with every frame
// drawn whole. The frames of the level are the same, pixel for pixel, in both runs.
#include "core/engine/TDisplay.h"
#include "game/GameRun.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

constexpr int kLevelFrames = 240;  // the first guests walk in, sit and think of an order
constexpr int kEvery = 12;         // frames between two read-backs

qzgpu::Device* LevelDevice() {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    return display ? display->GetDevice() : nullptr;
}

struct LevelRun {
    bool changesOnly = true;
    int frame = -1;  // frames of the level drawn; -1 before it faded in
    std::vector<qztest::Image> frames;
    std::vector<uint64_t> fragments;
    uint64_t fragmentsBefore = 0;
};

class LevelFramesTest : public GameRun {};

TEST_F(LevelFramesTest, FramesDrawnWhereTheyChangeAreTheFramesDrawnWhole) {
    LevelRun runs[2];
    runs[1].changesOnly = false;
    for (LevelRun& run : runs) {
        std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/7tides");
        Probe probe;
        probe.realDisplay = true;
        AddLevelSteps(probe, 1);
        probe.steps.push_back([&run] {
            if (run.frame < 0) run.frame = 0;
            return run.frame >= kLevelFrames;
        });
        probe.afterDraw = [&run] {
            qzgpu::Device* device = LevelDevice();
            if (!device) return;
            // From the next frame on.
            device->SetRedrawChangesOnly(run.changesOnly);
            device->SetFragmentCounting(true);
            if (run.frame < 0 || run.frame >= kLevelFrames) return;
            const uint64_t fragments = device->GetIssueCounts().fragments;
            if (run.frame > 0) run.fragments.push_back(fragments - run.fragmentsBefore);
            run.fragmentsBefore = fragments;
            if (run.frame++ % kEvery != 0) return;
            const qzgpu::PresentParams& params = device->GetPresentParams();
            qztest::Image image(params.width, params.height);
            if (device->ReadPixels(nullptr, qzgpu::Rect{0, 0, int32_t(params.width), int32_t(params.height)},
                                   image.pixels.data(), params.width * 4) == qzgpu::kOk)
                run.frames.push_back(std::move(image));
        };
        ASSERT_EQ(0, Run(probe));
    }
    ASSERT_EQ(runs[0].frames.size(), size_t(kLevelFrames / kEvery));
    ASSERT_EQ(runs[1].frames.size(), runs[0].frames.size());
    for (size_t i = 0; i < runs[0].frames.size(); ++i)
        EXPECT_TRUE(qztest::MatchesImage(runs[0].frames[i], runs[1].frames[i],
                                         "level_frame_changes_only_" + std::to_string(i * kEvery), 0, 0.0))
            << "level frame " << i * kEvery;
    // Drawn whole, every frame writes the screen at least once; drawn where it changes, a frame of
    // a few moving guests writes a small share of that.
    uint64_t changed = 0, whole = 0;
    for (uint64_t f : runs[0].fragments) changed += f;
    for (uint64_t f : runs[1].fragments) whole += f;
    EXPECT_GT(whole, uint64_t{1024} * 768 * runs[1].fragments.size());
    EXPECT_LT(changed * 10, whole);
}

}  // namespace
