#include "core/foundation/TAssetManager.h"
#include "core/render/TestTexture.h"
#include "core/windows/TImage.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

TEST(TImageTest, SizesItselfToTheTextureScaledAndTurned) {
    struct Case { uint32_t w, h; float scale; bool rotate; int width, height; };
    const Case cases[] = {
        {64, 32, 1.0f, false, 64, 32},
        {64, 32, 0.5f, false, 32, 16},
        {64, 32, 1.0f, true, 32, 64},
        {3, 5, 1.5f, true, 8, 5},      // 7.5 rounds to 8, 4.5 to 5
        {64, 32, -1.0f, false, 0, 0},  // a negative scale is no size, never a negative one
    };
    for (const Case& c : cases) {
        TImage image(false);
        image.SetRotated(c.rotate);
        image.SetTexture(std::make_shared<rendertest::TestTexture>(c.w, c.h), c.scale);
        EXPECT_EQ(image.GetWidth(), c.width) << c.w << "x" << c.h << " scale " << c.scale;
        EXPECT_EQ(image.GetHeight(), c.height) << c.w << "x" << c.h << " scale " << c.scale;
    }
}

TEST(TImageTest, TurningAfterTheTextureSwapsTheSidesAndAnEmptyTextureKeepsTheSize) {
    TImage image(false);
    image.SetTexture(std::make_shared<rendertest::TestTexture>(40, 10));
    image.SetRotated(true);
    EXPECT_EQ(image.GetWidth(), 10);
    EXPECT_EQ(image.GetHeight(), 40);
    image.SetTexture(nullptr);
    EXPECT_EQ(image.GetWidth(), 10);
    EXPECT_FALSE(image.GetTexture());
}

namespace {

class AlphaTexture : public rendertest::TestTexture {
public:
    using TestTexture::TestTexture;
    bool HasAlpha() override { return true; }
};

// Image windows built from descriptions by the window script, over textures registered by name.
class TImageInitTest : public ::testing::Test {
protected:
    TImageInitTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetSize(800, 600);
        world.manager.PushModal(dialog);
        // Each name the options can make, so the lookup shows which name was asked for.
        for (const char* name : {"pic", "pic?alpha", "pic?mipmap", "pic?alpha,mipmap", "pic?mipmap,slow"})
            Register(name, std::make_shared<rendertest::TestTexture>(100, 50));
        Register("badge", std::make_shared<AlphaTexture>(40, 40));
        Register("empty", std::make_shared<rendertest::TestTexture>(0, 0));
    }
    ~TImageInitTest() override { world.manager.SetScript(nullptr); }

    // The registry holds its assets weakly.
    void Register(const char* name, std::shared_ptr<TTexture> texture) {
        assets.RegisterAsset(name, texture, false);
        textures.push_back(std::move(texture));
    }

    TImage* Build(const std::string& keys) {
        lua_State* L = script.GetOwnState();
        const std::string code = "Bitmap{ name = 'b', " + keys + " }()";
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return nullptr;
        }
        TImage* image = CastToImage(dialog->FindChild("b", 1));
        if (image) image->SetName("built");  // the next one is found by name
        return image;
    }

    qztest::ScreenWorld world;
    TWindowScript script;
    TAssetManager assets;
    std::vector<std::shared_ptr<TTexture>> textures;
    TModalWindow* dialog = nullptr;
};

} // namespace

TEST_F(TImageInitTest, DescriptionKeys) {
    struct Case {
        std::string keys;
        const char* texture;  // the registered name it shows; null: none
        int width, height;
        uint32_t drawFlags;
        bool covers;
    };
    const Case cases[] = {
        {"image = 'pic'", "pic", 100, 50, 0, true},
        {"image = 'pic', hflip = true", "pic", 100, 50, 0x11, true},
        {"image = 'pic', vflip = true", "pic", 100, 50, 0x12, true},
        {"image = 'pic', hflip = true, vflip = true", "pic", 100, 50, 0x13, true},
        {"image = 'pic', rotate = true", "pic", 50, 100, 0, true},
        {"image = 'pic', scale = 0.5", "pic", 50, 25, 0, true},
        {"image = 'pic', scale = 0.333", "pic", 33, 17, 0, true},
        {"image = 'pic', scale = 0.5, rotate = true", "pic", 25, 50, 0, true},
        {"image = 'pic', alpha = true", "pic?alpha", 100, 50, 0, false},
        {"image = 'pic', mipmap = true", "pic?mipmap", 100, 50, 0, true},
        {"image = 'pic', alpha = true, mipmap = true", "pic?alpha,mipmap", 100, 50, 0, false},
        // Options the name already carries are kept and merged.
        {"image = 'pic?mipmap', alpha = true", "pic?alpha,mipmap", 100, 50, 0, false},
        {"image = 'pic?slow', mipmap = true", "pic?mipmap,slow", 100, 50, 0, true},
        // An image with alpha stops covering without the key.
        {"image = 'badge'", "badge", 40, 40, 0, false},
        // The description's size wins over the texture's, side by side.
        {"image = 'pic', w = 30, h = 20", "pic", 30, 20, 0, true},
        {"image = 'pic', w = 30", "pic", 30, 50, 0, true},
        {"image = 'pic', scale = 0.5, h = 80", "pic", 50, 80, 0, true},
        {"image = 'pic', rotate = true, w = 70", "pic", 70, 100, 0, true},
        // No display is known here: autoscale leaves the scale alone.
        {"image = 'pic', autoscale = true", "pic", 100, 50, 0, true},
        {"image = 'empty', autoscale = true", "empty", 0, 0, 0, true},
        // A mask without an image is ignored; an image that does not load leaves no texture.
        {"mask = 'pic', w = 10, h = 10", nullptr, 10, 10, 0, true},
        {"image = 'no/such/picture.png', w = 12, h = 8", nullptr, 12, 8, 0, true},
    };
    for (const Case& c : cases) {
        TImage* image = Build(c.keys);
        ASSERT_NE(image, nullptr) << c.keys;
        if (c.texture)
            EXPECT_EQ(image->GetTexture(), assets.FindAsset(c.texture)) << c.keys;
        else
            EXPECT_FALSE(image->GetTexture()) << c.keys;
        EXPECT_EQ(image->GetWidth(), c.width) << c.keys;
        EXPECT_EQ(image->GetHeight(), c.height) << c.keys;
        EXPECT_EQ(image->GetDrawFlags(), c.drawFlags) << c.keys;
        EXPECT_EQ((image->GetFlags() & TWindow::kOpaque) != 0, c.covers) << c.keys;
    }
}

TEST(TImageTest, AutoScaleFitsTheDisplay) {
    struct Case { uint32_t w, h; float scale; };
    const Case cases[] = {
        {800, 600, 1.28f},
        {2048, 1024, 0.5f},  // the height would shrink too (0.75): the width's is taken
        {1024, 384, 2.0f},
        {1024, 768, 1.0f},
        {0, 0, 1.0f},        // a side of 0 counts as fitting
        {0, 384, 2.0f},
        {800, 0, 1.28f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TImage::AutoScale(c.w, c.h, 1024, 768), c.scale) << c.w << "x" << c.h;
}

TEST(TImageTest, TurningToTheSameSideKeepsTheSize) {
    TImage image(false);
    image.SetTexture(std::make_shared<rendertest::TestTexture>(40, 10));
    image.SetSize(7, 9);
    image.SetRotated(false);
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 9);
    image.SetRotated(true);
    image.SetRotated(true);
    EXPECT_EQ(image.GetWidth(), 10);
    EXPECT_EQ(image.GetHeight(), 40);
}
