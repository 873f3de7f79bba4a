// The sample main menu on OpenGL through the game's own start-up: its frame drawn with the
// engine's shortcuts (fills as clears, unchanged text shown from its pixels, states sent only when
// they change) is the frame drawn the plain way, pixel for pixel, with far fewer primitives; a ship
// and a gull far apart are drawn again and shown where they are, not in one box between them.
#include "core/engine/TDisplay.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "platform/gpu/gl/gpu_device_gl.h"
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

// The menu's sea with a ship at its left and a gull far right, both moving, while nothing between
// them changes: the menu's layers over the whole window (the sea, the shore, the frame) meet both
// places, yet each present shows their places and nothing between them. The other ship and gull
// are kept out of sight.
TEST_F(MainMenuFrameTest, AShipAndAGullFarApartAreShownWhereTheyAre) {
    Probe probe;
    probe.realDisplay = true;
    constexpr float kShipY = 430, kGullY = 200;
    constexpr int kShipX = 150, kGullX = 880, kFrames = 12;
    // Between them nothing moves: the column of buttons and the sea round it.
    constexpr int kGapLeft = 420, kGapRight = 780;
    struct Present {
        std::vector<qzgpu::WindowBox> boxes;
        int frame = 0;
    };
    std::vector<Present> presents;
    int frame = 0, swaps = 0;
    probe.steps.push_back([] {
        OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
        return top && top->FindChild("mainmenu", -1) && top->FindChild("quit", -1);
    });
    // Text is kept as pixels once it stayed the same for a frame.
    AddWait(probe, 4);
    probe.steps.push_back([&] {
        auto* menu = dynamic_cast<TMainMenu*>(OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal()->FindChild(
            "mainmenu", -1));
        auto* gl = dynamic_cast<qzgpu::GlDevice*>(MenuDevice());
        if (!menu || !menu->GetShips() || !menu->GetSeagulls() || !gl) {
            ADD_FAILURE() << "no menu with ships and gulls on the gl device";
            return true;
        }
        const auto& ships = menu->GetShips()->GetObjects();
        const auto& gulls = menu->GetSeagulls()->GetObjects();
        for (size_t k = 0; k < ships.size(); ++k)
            ships[k]->SetPosition(k == 0 ? OC50::TVec2(float(kShipX + frame), kShipY) : OC50::TVec2(-600, kShipY));
        for (size_t k = 0; k < gulls.size(); ++k)
            gulls[k]->SetPosition(k == 0 ? OC50::TVec2(float(kGullX - frame), kGullY) : OC50::TVec2(-600, kGullY));
        // The window system's own ways, as a driver that shows boxes offers them; setting it shows
        // the next frame whole.
        if (frame == 0) {
            qzgpu::GlWindowSystem system;
            system.swap = [&swaps](SDL_Window*) { ++swaps; };
            system.showBoxes = [&presents, &frame](SDL_Window*, const std::vector<qzgpu::WindowBox>& boxes) {
                presents.push_back(Present{boxes, frame});
            };
            gl->SetWindowSystem(system);
        }
        if (++frame <= kFrames) return false;
        gl->SetWindowSystem({});
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_GE(swaps, 1);
    ASSERT_GE(presents.size(), size_t(kFrames - 2));
    for (const Present& p : presents) {
        SCOPED_TRACE("frame " + std::to_string(p.frame));
        // Window boxes count rows from the bottom; the x of both is the game's (1024 wide).
        const int shipX = kShipX + p.frame - 1, gullX = kGullX - p.frame + 1;
        bool ship = false, gull = false;
        for (const qzgpu::WindowBox& b : p.boxes) {
            const int top = 768 - b.y - b.height;
            const auto holds = [&](int x, float y) {
                return x >= b.x && x < b.x + b.width && int(y) >= top && int(y) < top + b.height;
            };
            ship = ship || holds(shipX, kShipY);
            gull = gull || holds(gullX, kGullY);
            EXPECT_FALSE(b.x < kGapRight && b.x + b.width > kGapLeft)
                << "a box " << b.x << "," << top << " " << b.width << "x" << b.height << " between them";
        }
        EXPECT_TRUE(ship);
        EXPECT_TRUE(gull);
    }
}

}  // namespace
