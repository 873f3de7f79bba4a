// The sprite registry in the running game on OpenGL: made at start-up, drawn by the level window
// over its fill (the level's decor among it), and gone at shutdown with what it held. A frame of
// a running level is captured with sprites of the three sets laid over each other, a highlighted
// sprite beside a plain one and an animated one at a fixed frame beside its highlighted twin.
#include "core/foundation/TColor32.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/GameRun.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TSpritePtr;

// A square of one colour.
std::shared_ptr<OC50::TSurfaceTexture> Square(uint32_t size, uint32_t argb) {
    auto texture = OC50::TSurfaceTexture::Create(size, size, true, 0, true, false);
    std::vector<OC50::TColor32> pixels(size_t{size} * size, OC50::TColor32(argb));
    EXPECT_TRUE(texture && texture->GetData()->UploadPixels(size, size, pixels.data()));
    return texture;
}

TSpritePtr Placed(TSpritePtr sprite, float x, float y) {
    SetSpritePosition(sprite, OC50::TVec2(x, y));
    return sprite;
}

class SpriteLayersTest : public GameRun {};

TEST_F(SpriteLayersTest, ARunningLevelDrawsTheThreeSetsOverItsFill) {
    Probe probe;
    probe.realDisplay = true;
    std::vector<std::weak_ptr<OC50::TSprite>> registered;
    FrameCapture capture;
    qztest::Image frame;
    std::string atStartUp, atShutdown;
    probe.afterInit = [&] { atStartUp = TSpriteHolder::PeekInstance() ? "made" : "none"; };
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        TSpriteHolder* holder = TSpriteHolder::Instance();
        auto add = [&](TSpritePtr sprite, int32_t set) {
            holder->AddSprite(sprite, set);
            registered.push_back(sprite);
        };
        // Set 0: green under red by their layers; set 1: blue over both whatever its layer.
        add(Placed(OC50::TSprite::Create(5, Square(64, 0xFFE03020u)), 90, 80), 0);
        add(Placed(OC50::TSprite::Create(-3, Square(64, 0xFF30C040u)), 60, 60), 0);
        add(Placed(OC50::TSprite::Create(-100, Square(48, 0xFF3050E0u)), 120, 110), 1);
        // Set 2: a grey sprite highlighted orange at half strength beside one that is not.
        auto lit = TSpriteHL::Create(0, Square(64, 0xFF606060u));
        lit->SetHighlight(true, 0.5f, OC50::TColor(1.0f, 0.5f, 0.0f, 1.0f));
        add(Placed(lit, 220, 60), 2);
        add(Placed(TSpriteHL::Create(0, Square(64, 0xFF606060u)), 300, 60), 2);
        // The sample swimmer at its fourth frame, highlighted in white beside a plain one.
        auto swimmer = OC50::TAnimatedTexture::Get(OC50::TString("testgame/anim/swimmer"), true);
        EXPECT_TRUE(swimmer && swimmer->GetFrameCount() == 8);
        for (const bool on : {true, false}) {
            auto animated = TAnimSpriteHL::Create(0);
            animated->SetTexture(swimmer);
            animated->SetFrame(3);
            animated->SetHighlight(on, 1.0f, OC50::TColor(1, 1, 1, 1));
            animated->SetAlpha(0.6f);
            add(Placed(animated, on ? 220.0f : 300.0f, 160), 2);
        }
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    probe.afterShutdown = [&] {
        atShutdown = TSpriteHolder::PeekInstance() ? "still there" : "gone";
        for (const auto& sprite : registered)
            atShutdown += sprite.expired() ? ", released" : ", held";
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(atStartUp, "made");
    EXPECT_EQ(atShutdown, "gone, released, released, released, released, released, released, released");
    ASSERT_EQ(frame.width, 1024u);

    // Where no sprite of the test lies, the level's own decor (the customers' floor) shows, not
    // the window's black: the registry drew after the window's fill.
    EXPECT_NE(frame.At(600, 500), 0xFF000000u);
    EXPECT_EQ(frame.At(40, 40), 0xFF30C040u);   // green alone
    EXPECT_EQ(frame.At(70, 70), 0xFFE03020u);   // red over green
    EXPECT_EQ(frame.At(110, 100), 0xFF3050E0u); // set 1's blue over set 0's red
    // Additive orange at 0.5 over grey 0x60: red 0x60 + 0x30, green 0x60 + 0x18, blue as it was.
    const uint32_t lit = frame.At(220, 60);
    EXPECT_NEAR(int((lit >> 16) & 0xFF), 0x90, 2);
    EXPECT_NEAR(int((lit >> 8) & 0xFF), 0x78, 2);
    EXPECT_NEAR(int(lit & 0xFF), 0x60, 2);
    EXPECT_EQ(frame.At(300, 60), 0xFF606060u);
    // The swimmer's fourth frame (teal), and under its white overlay at 0.6 the same teal added
    // again at 0.6, green and blue clipped.
    const uint32_t plainFrame = frame.At(300, 142), litFrame = frame.At(220, 142);
    EXPECT_NEAR(int((plainFrame >> 16) & 0xFF), 0x39, 2);
    EXPECT_NEAR(int((plainFrame >> 8) & 0xFF), 0xC6, 2);
    EXPECT_NEAR(int((litFrame >> 16) & 0xFF), 0x39 * 16 / 10, 2);
    EXPECT_EQ(litFrame & 0xFFFFu, 0xFFFFu);

    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 360, 220), QZ_GOLDEN_DIR, "game_sprite_layers"));
}

} // namespace
