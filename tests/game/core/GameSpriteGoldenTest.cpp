// On OpenGL: a text sprite made from a style element with the staged sample font, and a progress
// cut, drawn through the sprites' own draw path into a render target.
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTextureData.h"
#include "game/core/GameFixtures.h"
#include "game/core/data/game_utils.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace OC50;

namespace {

class GameSpriteGoldenTest : public qztest::RendererFixture {
protected:
    bool StartGl() {
        if (!Start("gl"))
            return false;
        SetGameArea(1024, 768);
        TQzMiniVecDraw::GetInstance();
        // Fonts are read by name from the staged sample tree, as the game reads them.
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(QZ_STAGE_DIR);
        InitFileSystem();
        return true;
    }

    void TearDown() override {
        TQzMiniVecDraw::Destroy();
        TTextGraphic::ClearFonts();
        if (!m_oldCwd.empty())
            std::filesystem::current_path(m_oldCwd);
        qztest::RendererFixture::TearDown();
    }

    std::filesystem::path m_oldCwd;
};

} // namespace

TEST_F(GameSpriteGoldenTest, TextSpriteFromAStyleAndAProgressCut) {
    if (!StartGl()) {
        if (skipped)
            GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    auto doc = qzgametest::LoadFixture("text_style.xml");
    // Centred both ways on its "pos" (120, 40) in its 200 by 60 box.
    TTextSpritePtr text =
        CreateTextSprite(doc->RootElement()->FirstChildElement("style"), TTextSprite::kAlignCenter,
                         TTextSprite::kAlignVCenter);
    ASSERT_TRUE(text);
    text->SetText(TString("Cheers!"));

    // A bar of 101 columns cut to half: 50 of them draw.
    auto bar = TSurfaceTexture::Create(101, 12, true, 0, true, true);
    ASSERT_TRUE(bar);
    std::vector<TColor32> pixels(101 * 12, TColor32(0xFF30C040u));
    ASSERT_TRUE(bar->GetData()->UploadPixels(101, 12, pixels.data()));
    TSpritePtr progress = TSprite::Create(0, bar);
    progress->GetDrawSpec().flags = TDrawSpec::kDrawSourceRect | TDrawSpec::kDrawPivotOffset;
    SetSpritePosition(progress, TPoint(60, 96));
    SetSpriteProgress(progress, 0.5f, true);

    constexpr uint32_t kW = 240, kH = 120;
    const qztest::Image actual = RenderToImage(kW, kH, TColor(0.1f, 0.1f, 0.1f, 1), [&] {
        const TDrawSpec root(TVec2(0, 0), 1, 1, 0);
        text->Draw(root, -1);
        progress->Draw(root, -1);
    });
    // Failure images go beside the test's own output, not into the staged tree.
    std::filesystem::current_path(m_oldCwd);
    int columns = 0;
    for (uint32_t x = 0; x < kW; ++x)
        columns += actual.At(x, 102) == 0xFF30C040u ? 1 : 0;
    EXPECT_EQ(columns, 50);
    EXPECT_EQ(actual.At(60, 102), 0xFF30C040u);
    EXPECT_EQ(actual.At(109, 102), 0xFF30C040u);
    EXPECT_NE(actual.At(110, 102), 0xFF30C040u);
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "game_text_sprite"));
}
