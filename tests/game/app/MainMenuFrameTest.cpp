// The sample main menu on OpenGL through the game's own start-up: its frame drawn with the
// engine's shortcuts (fills as clears, unchanged text shown from its pixels, states sent only when
// they change) is the frame drawn the plain way, pixel for pixel, with far fewer primitives.
#include "core/engine/TDisplay.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

namespace {

using namespace qzgametest;

qzgpu::Device* MenuDevice() {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    return display ? display->GetDevice() : nullptr;
}

bool MenuReadBack(qztest::Image& image) {
    qzgpu::Device* device = MenuDevice();
    if (!device) return false;
    const qzgpu::PresentParams& params = device->GetPresentParams();
    image = qztest::Image(params.width, params.height);
    return device->ReadPixels(nullptr,
                              qzgpu::Rect{0, 0, static_cast<int32_t>(params.width), static_cast<int32_t>(params.height)},
                              image.pixels.data(), params.width * 4) == qzgpu::kOk;
}

class MainMenuFrameTest : public GameRun {
protected:
    void TearDown() override {
        OC50::TRendererImpl::SetDrawShortcuts(true);
        GameRun::TearDown();
    }
};

TEST_F(MainMenuFrameTest, ShortcutsDrawTheSameMenuWithFewerPrimitives) {
    Probe probe;
    struct Frame {
        qztest::Image image;
        qzgpu::IssueCounts issued;
        bool grabbed = false;
    } plain, shortcuts;
    Frame* grab = nullptr;
    qzgpu::IssueCounts frameStart;
    probe.steps.push_back([] {
        OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
        return top && top->FindChild("mainmenu", -1) && top->FindChild("quit", -1);
    });
    // Each setting runs a few frames first: text is kept as pixels once it stayed the same for a
    // frame.
    auto settle = [&](bool on, Frame& into) {
        for (int i = 0; i < 4; ++i)
            probe.steps.push_back([on] {
                OC50::TRendererImpl::SetDrawShortcuts(on);
                return true;
            });
        probe.steps.push_back([&into, &grab, &frameStart] {
            grab = &into;
            if (qzgpu::Device* device = MenuDevice()) frameStart = device->GetIssueCounts();
            return true;
        });
        probe.steps.push_back([&into] { return into.grabbed; });
    };
    settle(false, plain);
    settle(true, shortcuts);
    probe.afterDraw = [&] {
        if (!grab) return;
        grab->grabbed = MenuReadBack(grab->image);
        if (qzgpu::Device* device = MenuDevice()) {
            const qzgpu::IssueCounts now = device->GetIssueCounts();
            grab->issued.draws = now.draws - frameStart.draws;
            grab->issued.primitives = now.primitives - frameStart.primitives;
        }
        grab = nullptr;
    };
    EXPECT_EQ(0, Run(probe));
    ASSERT_TRUE(plain.grabbed && shortcuts.grabbed);
    EXPECT_TRUE(qztest::MatchesImage(shortcuts.image, plain.image, "main_menu_shortcuts", 0, 0.0));
    // The text's thousands of one-pixel segments become a few quads.
    EXPECT_GT(plain.issued.primitives, 1000u);
    EXPECT_LT(shortcuts.issued.primitives * 10, plain.issued.primitives);
    EXPECT_LE(shortcuts.issued.draws, plain.issued.draws);
}

}  // namespace
