// The rectangle packer: placements with exact rectangles, turned images, the gutter, the order
// of the list it hands back, and seeded random sets checked for overlap and bounds.
#include "core/render/TPackNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace OC50;

namespace {

// Builds image infos from plain sizes, packs them through PackImages and turns the result back
// into input indices. In the outcome, the first entries of the order, as many as the placed count,
// are the images that got a spot and the rest are those that did not; both index into the
// placements. Fixed tables pin exact rectangles and sort keys, while the seeded sets check only
// rules that must hold for whatever layout comes out.
struct Item {
    int w, h;
    bool noRotate;
};

struct Placement {
    TRect rect;
    bool rotated;
};

// Packs the items into (0, 0, pageW, pageH); answers the placed count, the placements in input
// order (an unplaced item keeps its size rectangle) and the list order as input indices.
struct Packed {
    int placed = 0;
    std::vector<Placement> placements;
    std::vector<int> order;
};

Packed Pack(int pageW, int pageH, const std::vector<Item>& items) {
    // Owns the infos in input order while PackImages reorders the list of bare pointers. Those
    // pointers stay valid as this vector grows, since only the unique_ptrs move.
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> list;
    for (const Item& item : items) {
        owned.push_back(std::make_unique<TImageInfo>());
        owned.back()->rect = TRect(0, 0, item.w, item.h);
        owned.back()->noRotate = item.noRotate;
        list.push_back(owned.back().get());
    }
    Packed out;
    out.placed = PackImages(TRect(0, 0, pageW, pageH), list);
    for (auto& info : owned) out.placements.push_back({info->rect, info->rotated});
    // Matches by address, because images of equal size could not be told apart by content. An info
    // lost from the list would leave the order too short, and one listed twice would make it too
    // long.
    for (TImageInfo* info : list)
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i].get() == info) out.order.push_back(static_cast<int>(i));
    return out;
}

std::string Show(const TRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(Packer, PlacesWithExactRectangles) {
    struct Case {
        const char* what;
        int pageW, pageH;
        std::vector<Item> items;
        int placed;
        std::vector<Placement> expected;  // input order
        std::vector<int> order;
    };
    // Rectangles end before right and bottom, and neighbours keep one pixel free: two rows take 32
    // + 1 + 31 = 64 and just fit. In the 60 x 45 page a 50 x 40 image stays as it is, because
    // turned it would be 50 high, while the 40 x 50 one must turn. In the last case 65 x 1 fits
    // neither way, and the 10 x 10 image starts at 50 + 1 = 51.
    const Case cases[] = {
        {"two rows with a gutter", 64, 64, {{64, 32, false}, {64, 31, false}}, 2,
         {{{0, 0, 64, 32}, false}, {{0, 33, 64, 64}, false}}, {0, 1}},
        // Two quarters side by side need 65 pixels with the gutter.
        {"the gutter leaves room for one quarter only", 64, 64,
         {{32, 32, false}, {32, 32, false}, {32, 32, false}, {32, 32, false}}, 1,
         {{{0, 0, 32, 32}, false}, {{0, 0, 32, 32}, false}, {{0, 0, 32, 32}, false}, {{0, 0, 32, 32}, false}},
         {0, 1, 2, 3}},
        {"quarters one pixel smaller fit four", 64, 64,
         {{31, 31, false}, {31, 31, false}, {31, 31, false}, {31, 31, false}}, 4,
         {{{0, 0, 31, 31}, false}, {{0, 32, 31, 63}, false}, {{32, 0, 63, 31}, false}, {{32, 32, 63, 63}, false}},
         {0, 1, 2, 3}},
        {"turned along the page's long side", 100, 50, {{50, 40, false}}, 1, {{{0, 0, 40, 50}, true}}, {0}},
        {"already upright", 100, 50, {{40, 50, false}}, 1, {{{0, 0, 40, 50}, false}}, {0}},
        {"wide image in a wide page", 60, 45, {{50, 40, false}}, 1, {{{0, 0, 50, 40}, false}}, {0}},
        {"tall image turned into a wide page", 60, 45, {{40, 50, false}}, 1, {{{0, 0, 50, 40}, true}}, {0}},
        {"turned to fit a low page", 64, 16, {{10, 40, false}}, 1, {{{0, 0, 40, 10}, true}}, {0}},
        {"no-rotate never turned", 64, 16, {{10, 40, true}}, 0, {{{0, 0, 10, 40}, false}}, {0}},
        {"too wide for any side", 64, 64, {{65, 10, false}}, 0, {{{0, 0, 65, 10}, false}}, {0}},
        {"nothing to place", 64, 64, {}, 0, {}, {}},
        {"placed in tree order, unplaced after them", 64, 64, {{65, 1, false}, {10, 10, false}, {64, 50, false}}, 2,
         {{{0, 0, 65, 1}, false}, {{0, 51, 10, 61}, false}, {{0, 0, 64, 50}, false}}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Packed packed = Pack(c.pageW, c.pageH, c.items);
        EXPECT_EQ(packed.placed, c.placed);
        ASSERT_EQ(packed.placements.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(Show(packed.placements[i].rect), Show(c.expected[i].rect)) << "item " << i;
            EXPECT_EQ(packed.placements[i].rotated, c.expected[i].rotated) << "item " << i;
        }
        EXPECT_EQ(packed.order, c.order);
    }
}

TEST(Packer, SortKeys) {
    auto info = [](int w, int h, bool noRotate) {
        auto i = std::make_unique<TImageInfo>();
        i->rect = TRect(0, 0, w, h);
        i->noRotate = noRotate;
        return i;
    };
    // Turnable: long side, then short side. No-rotate: height, then width.
    EXPECT_TRUE(ImageSizeLess(*info(10, 40, false), *info(41, 5, false)));
    // Both long sides are 40, so the short sides decide, 9 against 10. With 40 x 10 the keys are
    // equal and neither image is less, as a sort needs.
    EXPECT_TRUE(ImageSizeLess(*info(40, 9, false), *info(10, 40, false)));
    EXPECT_FALSE(ImageSizeLess(*info(40, 10, false), *info(10, 40, false)));
    // Height decides first, 10 against 11, however wide the image; the next line ties at 11 and
    // falls back to width.
    EXPECT_TRUE(ImageSizeLess(*info(100, 10, true), *info(5, 11, true)));
    EXPECT_TRUE(ImageSizeLess(*info(5, 11, true), *info(6, 11, true)));
}

TEST(Packer, EqualSizesKeepTheirListOrder) {
    // Same-sized images land in list order, so layouts repeat from run to run.
    const std::vector<Item> items(6, Item{10, 10, false});
    // Three images and two gutters fill a side exactly, 3 x 10 + 2 = 32, so the page has room for
    // nine and all six fit.
    const Packed packed = Pack(32, 32, items);
    ASSERT_EQ(packed.placed, 6);
    EXPECT_EQ(packed.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Show(packed.placements[0].rect), "(0,0,10,10)");
}

// Strict comparisons demand the gutter: a right edge of 31 beside a left edge of 32 leaves column
// 31 free, while 32 beside 32 only touches and fails.
bool Separated(const TRect& a, const TRect& b) {
    // At least one free pixel between them in one axis.
    return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

TEST(Packer, RandomSetsStayInsideTheirPageApartAndAccountedFor) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The generator's numbers are fixed by the standard but the distributions' mapping is not,
        // so a failing seed is sure to repeat only with the same standard library.
        std::mt19937 random(seed);
        const int pageW = std::uniform_int_distribution<int>(16, 512)(random);
        const int pageH = std::uniform_int_distribution<int>(16, 512)(random);
        const int count = std::uniform_int_distribution<int>(0, 80)(random);
        // About one set in three draws sides up to 600, beyond the largest page side of 512, so
        // that images with no possible place turn up too.
        const int maxSide = std::uniform_int_distribution<int>(1, 3)(random) == 1 ? 600 : 120;
        std::vector<Item> items;
        for (int i = 0; i < count; ++i)
            items.push_back({std::uniform_int_distribution<int>(1, maxSide)(random),
                             std::uniform_int_distribution<int>(1, maxSide)(random),
                             std::uniform_int_distribution<int>(0, 4)(random) == 0});
        const Packed packed = Pack(pageW, pageH, items);

        ASSERT_EQ(packed.order.size(), items.size());
        // With the length check above, this proves that each input index appears exactly once, so
        // nothing was dropped or doubled.
        EXPECT_EQ(std::set<int>(packed.order.begin(), packed.order.end()).size(), items.size());
        std::vector<int> placed(packed.order.begin(), packed.order.begin() + packed.placed);
        for (int i : placed) {
            const TRect& r = packed.placements[i].rect;
            const bool turned = packed.placements[i].rotated;
            EXPECT_TRUE(TRect(0, 0, pageW, pageH).Contains(r)) << Show(r);
            EXPECT_FALSE(turned && items[i].noRotate);
            EXPECT_EQ(r.GetWidth(), turned ? items[i].h : items[i].w) << i;
            EXPECT_EQ(r.GetHeight(), turned ? items[i].w : items[i].h) << i;
        }
        for (size_t a = 0; a < placed.size(); ++a)
            for (size_t b = a + 1; b < placed.size(); ++b)
                EXPECT_TRUE(Separated(packed.placements[placed[a]].rect, packed.placements[placed[b]].rect))
                    << Show(packed.placements[placed[a]].rect) << " " << Show(packed.placements[placed[b]].rect);
        // The unplaced ones come back untouched.
        for (size_t k = packed.placed; k < packed.order.size(); ++k) {
            const int i = packed.order[k];
            EXPECT_EQ(Show(packed.placements[i].rect), Show(TRect(0, 0, items[i].w, items[i].h)));
            EXPECT_FALSE(packed.placements[i].rotated);
        }
    }
}

TEST(Packer, ALongRowOfTinyImages) {
    // Thousands of one-pixel-high images chain second children deep down the tree.
    const std::vector<Item> items(4000, Item{1, 1, false});
    // A pixel and its gutter take two, so the page holds 1,024 columns by 4 rows, 4,096 places for
    // 4,000 images.
    const Packed packed = Pack(2048, 8, items);
    EXPECT_EQ(packed.placed, 4000);
}

}  // namespace
