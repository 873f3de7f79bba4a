#include "core/render/TestTexture.h"
#include "core/windows/TImage.h"

#include <gtest/gtest.h>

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
