#include "platform/window/window_display.h"

#include <gtest/gtest.h>

namespace {

struct LetterboxCase {
    uint32_t desktopW, desktopH, gameW, gameH;
    uint32_t backW, backH;
    int32_t offsetX, offsetY;
};

TEST(WindowDisplay, LetterboxWidensOrHeightensToTheDesktopShape) {
    const LetterboxCase cases[] = {
        {1280, 1024, 1024, 768, 1024, 819, 0, 25},   // narrower desktop: taller back buffer
        {1920, 1080, 1024, 768, 1365, 768, 170, 0},  // wider desktop: wider back buffer
        {1024, 768, 1024, 768, 1024, 768, 0, 0},     // same shape
        {1050, 768, 1024, 768, 1024, 768, 0, 0},     // within 0.05 of the game's shape
        {0, 0, 1024, 768, 1024, 768, 0, 0},          // no desktop
        {1920, 1080, 0, 0, 0, 0, 0, 0},              // no game area
    };
    for (const LetterboxCase& c : cases) {
        const qzwin::Size back = qzwin::LetterboxBackBuffer(c.desktopW, c.desktopH, c.gameW, c.gameH);
        EXPECT_EQ(back.width, c.backW) << c.desktopW << "x" << c.desktopH;
        EXPECT_EQ(back.height, c.backH) << c.desktopW << "x" << c.desktopH;
        const qzwin::Offset offset = qzwin::LetterboxOffset(back.width, back.height, c.gameW, c.gameH);
        EXPECT_EQ(offset.x, c.offsetX);
        EXPECT_EQ(offset.y, c.offsetY);
    }
}

TEST(WindowDisplay, OffsetIsZeroWhenTheGameDoesNotFitTheBackBuffer) {
    EXPECT_EQ(qzwin::LetterboxOffset(1000, 900, 1024, 768).x, 0);
    EXPECT_EQ(qzwin::LetterboxOffset(1000, 900, 1024, 768).y, 0);
}

TEST(WindowDisplay, WindowMustFitStrictlyInsideTheDesktopWithItsFrame) {
    const qzwin::FrameMetrics frame{12, 35};
    EXPECT_TRUE(qzwin::WindowFits(1280, 1024, frame, 1024, 768));
    EXPECT_FALSE(qzwin::WindowFits(1024, 768, frame, 1024, 768));
    EXPECT_FALSE(qzwin::WindowFits(1036, 1024, frame, 1024, 768));  // exactly the frame wider: not strictly
    EXPECT_TRUE(qzwin::WindowFits(1037, 804, frame, 1024, 768));
    // A desktop smaller than the frame must not wrap round into room for anything.
    EXPECT_FALSE(qzwin::WindowFits(8, 8, frame, 640, 480));
}

TEST(WindowDisplay, WindowPixelsMapOntoTheStretchedBackBuffer) {
    int32_t x = 0, y = 0;
    qzwin::MapWindowToBackBuffer(10, 20, 640, 480, 640, 480, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    qzwin::MapWindowToBackBuffer(512, 384, 1024, 768, 640, 480, x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    qzwin::MapWindowToBackBuffer(1023, 767, 1024, 768, 640, 480, x, y);  // last pixel stays inside
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    qzwin::MapWindowToBackBuffer(100, 50, 640, 480, 1280, 960, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    qzwin::MapWindowToBackBuffer(-4, -1, 1024, 768, 640, 480, x, y);  // a captured drag left of the window
    EXPECT_LT(x, 0);
    EXPECT_LT(y, 0);
}

}  // namespace
