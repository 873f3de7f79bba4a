/*
 * Tests how an image is reduced to rectangles around its visible texels, and how a quad is then
 * split along those rectangles. The first test builds images from a predicate and checks the
 * rectangles against a brute-force scan, then bounds their number and area. The second feeds
 * hand-written rectangles to the splitter, so it does not depend on what the finder returns.
 */
#include "core/render/TVisiblePieces.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace OC50;

namespace {

struct Image {
    uint32_t width, height;
    std::vector<TColor32> pixels;
};

// Pixels are stored row by row. Those the predicate selects get half alpha rather than full, so a
// partly transparent texel has to count as visible too.
Image Make(uint32_t w, uint32_t h, const std::function<bool(int32_t, int32_t)>& shows) {
    Image image{w, h, std::vector<TColor32>(size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (shows(int32_t(x), int32_t(y))) image.pixels[size_t{y} * w + x] = TColor32(0x80FFFFFFu);
    return image;
}

// Positions outside the image count as not visible, so callers may probe neighbours of edge texels
// without a bounds check.
bool Shows(const Image& image, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < int32_t(image.width) && y < int32_t(image.height) &&
           image.pixels[size_t(y) * image.width + size_t(x)].GetAlpha() != 0;
}

// Overlapping rectangles would be counted twice; the sum equals the covered area only because
// coverage is checked separately.
int64_t Area(const std::vector<TRect>& rects) {
    int64_t area = 0;
    for (const TRect& r : rects) area += int64_t{r.GetWidth()} * r.GetHeight();
    return area;
}

// What a draw of the pieces needs: every texel that a filtered read of a visible texel reaches
// is inside exactly one piece (none twice: a blended texel would show twice).
void ExpectCoversOnce(const Image& image, const TVisiblePieces& pieces) {
    // A fatal assertion leaves only this helper; the calling test still goes on to its size
    // checks.
    ASSERT_TRUE(pieces.known);
    for (int32_t y = 0; y < int32_t(image.height); ++y)
        for (int32_t x = 0; x < int32_t(image.width); ++x) {
            int inside = 0;
            for (const TRect& r : pieces.rects) inside += r.Contains(TPoint(x, y)) ? 1 : 0;
            ASSERT_LE(inside, 1) << x << "," << y;
            bool reached = false;
            // The 3 by 3 neighbourhood widens the visible area by one texel: a sprite in columns
            // 20 to 39 also needs columns 19 and 40.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) reached = reached || Shows(image, x + dx, y + dy);
            if (reached) ASSERT_EQ(inside, 1) << x << "," << y;
        }
}

}  // namespace

TEST(VisiblePiecesTest, KeepsWhatShowsAndLittleElse) {
    // The share limits leave room for that one-texel rim: the 20 by 20 sprite grows to 22 by 22,
    // 484 of 4096 texels or about 0.118, just under 0.12.
    struct Case {
        const char* what;
        Image image;
        size_t maxPieces;
        double maxShare;  // of the image's area
    } const cases[] = {
        {"transparent", Make(64, 64, [](int32_t, int32_t) { return false; }), 0, 0.0},
        {"a sprite in its margin", Make(64, 64, [](int32_t x, int32_t y) { return x >= 20 && x < 40 && y >= 10 && y < 30; }),
         1, 0.12},
        {"a frame's border", Make(1024, 768, [](int32_t x, int32_t y) { return x < 24 || y < 24 || x >= 1000 || y >= 744; }),
         4, 0.15},
        {"a band with a wavy top", Make(1024, 768, [](int32_t x, int32_t y) { return y >= 600 + (x / 64) % 3 * 20; }),
         TVisiblePieces::kMaxPieces, 0.26},
        {"opaque", Make(32, 16, [](int32_t, int32_t) { return true; }), 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVisiblePieces pieces = TVisiblePieces::Find(c.image.pixels.data(), c.image.width, c.image.height);
        ExpectCoversOnce(c.image, pieces);
        EXPECT_LE(pieces.rects.size(), c.maxPieces);
        EXPECT_LE(double(Area(pieces.rects)), c.maxShare * c.image.width * c.image.height);
    }
}

// A quad split to the pieces: each piece's corners and coordinates are the quad's at the piece's
// texels, whatever the quad's transform.
TEST(VisiblePiecesTest, SplitsAQuadToThePiecesItShows) {
    TVisiblePieces pieces;
    pieces.known = true;
    pieces.rects = {TRect(0, 0, 100, 10), TRect(0, 90, 100, 100)};
    // The source drawn turned a quarter and doubled: texel x runs down the screen, y leftwards.
    const TVec2 corners[4] = {TVec2(300, 0), TVec2(300, 200), TVec2(100, 200), TVec2(100, 0)};
    // Two opposite corners of the texture range; pieces interpolate between them, so row 10 of 100
    // gives v 0.1.
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(0.5f, 1)};
    TVec2 outCorners[4][4];
    TVec2 outTex[4][2];
    const TRect source(0, 0, 100, 100);
    ASSERT_EQ(SplitQuadToPieces(pieces, source, corners, tex, outCorners, outTex, 4), 2);
    // Corners run top-left, top-right, bottom-right, bottom-left in source terms. Ten source rows
    // span 20 screen pixels leftwards, hence x 300 to 280.
    EXPECT_EQ(outCorners[0][0], TVec2(300, 0));
    EXPECT_EQ(outCorners[0][1], TVec2(300, 200));
    EXPECT_EQ(outCorners[0][2], TVec2(280, 200));
    EXPECT_EQ(outCorners[0][3], TVec2(280, 0));
    EXPECT_EQ(outTex[0][0], TVec2(0, 0));
    EXPECT_EQ(outTex[0][1], TVec2(0.5f, 0.1f));
    EXPECT_EQ(outCorners[1][0], TVec2(120, 0));
    EXPECT_EQ(outCorners[1][2], TVec2(100, 200));
    EXPECT_EQ(outTex[1][1], TVec2(0.5f, 1));

    // An answer of -1 means the caller draws the whole quad, while 0 means nothing is drawn.
    struct Case {
        const char* what;
        TRect source;
        int answer;
    } const cases[] = {
        {"inside one piece: drawn as it is", TRect(10, 0, 20, 10), -1},
        {"only transparent texels: nothing", TRect(0, 20, 100, 80), 0},
        {"one piece's part", TRect(0, 5, 100, 50), 1},
        {"more pieces than room: drawn as it is", TRect(0, 0, 100, 100), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases expecting -1 get room for one piece only, which makes the two-piece source
        // overflow.
        EXPECT_EQ(SplitQuadToPieces(pieces, c.source, corners, tex, outCorners, outTex, c.answer == -1 ? 1 : 4), c.answer);
    }
    // Unknown pieces must give -1 even though the same rectangles split into two above.
    pieces.known = false;
    EXPECT_EQ(SplitQuadToPieces(pieces, source, corners, tex, outCorners, outTex, 4), -1);
}
