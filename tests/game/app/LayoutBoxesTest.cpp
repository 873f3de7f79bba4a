// The layout checks every screen's content test shares: boxes of one owner are never compared,
// touching edges share no pixel, a box counts as hidden only under something drawn over it that
// covers more than the fraction, a figure is pointable only through its own owner's target, and
// each problem names the boxes.
#include "support/LayoutBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::BoxAround;
using qztest::LayoutBox;

// The owner decides which boxes are checked against each other, while the name only labels the
// problem text. Checks that take no account of drawing order can leave the layer at 0.
LayoutBox Box(const char* name, const char* owner, int left, int top, int right, int bottom, int layer = 0) {
    return LayoutBox{name, owner, left, top, right, bottom, layer};
}

TEST(LayoutBoxes, OverlapsSkipOneOwnersBoxesAndEdgesThatOnlyTouch) {
    // Guest 1 shares 60x40 pixels with table 1, so only the common owner keeps that pair out of
    // the result. The empty box sits on table 1's corner but has no area to share.
    const std::vector<LayoutBox> boxes = {
        Box("table 1", "table 1", 0, 0, 100, 60),
        Box("guest 1", "table 1", 20, -40, 80, 40),  // her own table: not compared
        Box("table 2", "table 2", 100, 0, 200, 60),  // touches table 1's right edge
        Box("cloud 3", "table 3", 190, 50, 260, 120),
        Box("empty", "", 0, 0, 0, 0),
    };
    // The shared patch is x 190-200 by y 50-60. The box earlier in the list is named first.
    EXPECT_EQ((std::vector<std::string>{"table 2 (100,0-200,60) overlaps cloud 3 (190,50-260,120)"}),
              qztest::Overlaps(boxes));
    // With a second list, boxes are compared across the two lists only, so table 2 against cloud 3
    // is not reported again. Cloud 3 reaches x 260, 10 pixels into the HUD; table 2 stops at 200.
    const std::vector<LayoutBox> hud = {Box("HUD", "hud", 250, 0, 300, 300)};
    EXPECT_EQ((std::vector<std::string>{"cloud 3 (190,50-260,120) overlaps HUD (250,0-300,300)"}),
              qztest::Overlaps(boxes, hud));
    EXPECT_EQ(0, qztest::SharedArea(boxes[0], boxes[2]));
    EXPECT_EQ(100, qztest::SharedArea(boxes[2], boxes[3]));
}

TEST(LayoutBoxes, HiddenCountsOnlyWhatDrawsOverAndCoversMoreThanTheFraction) {
    const LayoutBox waiter = Box("waiter", "waiter", 0, 0, 100, 100, 500);
    struct Case {
        const char* what;
        LayoutBox over;
        bool hidden;
    };
    // The waiter has 10000 pixels. The stand covers 100x20 of them, 20%, and the corner 20x20, 4%,
    // which stays below the 0.05 limit. An equal layer does not count as over. Later checks pick
    // rows by index, so keep the first row first.
    const Case cases[] = {
        {"a station drawn over a fifth of her", Box("stand", "stand", 0, 80, 100, 120, 600), true},
        {"the same station drawn under her", Box("stand", "stand", 0, 80, 100, 120, 400), false},
        {"a station at her layer", Box("stand", "stand", 0, 80, 100, 120, 500), false},
        {"a corner of 4 in 100", Box("stand", "stand", 80, 80, 100, 100, 600), false},
        {"her own tray", Box("tray", "waiter", 0, 0, 100, 100, 900), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hidden, !qztest::Hidden({waiter}, {c.over}, 0.05).empty()) << c.what;
    // The percentage is of the hidden box: the same 2000 pixels would be 50% of the stand.
    EXPECT_EQ((std::vector<std::string>{"waiter (0,0-100,100) is 20% under stand (0,80-100,120)"}),
              qztest::Hidden({waiter}, {cases[0].over}, 0.05));
}

TEST(LayoutBoxes, AFigureIsPointableWhereItShowsOnlyThroughItsOwnTarget) {
    const std::vector<LayoutBox> targets = {Box("table 1", "table 1", 210, 352, 310, 414),
                                            Box("table 2", "table 2", 390, 276, 490, 414)};
    struct Case {
        const char* what;
        LayoutBox figure;
        bool pointable;
    };
    // The figure's centre decides. The first guest's is (440,321), inside table 2; the second's is
    // (260,321), above table 1's top at 352. The fourth's x is 490, equal to table 2's right edge,
    // which is already outside. An empty box gives no problem.
    const Case cases[] = {
        {"a guest behind a table that reaches over her", Box("guest", "table 2", 408, 272, 472, 370), true},
        {"a guest whose table covers only her feet", Box("guest", "table 1", 228, 272, 292, 370), false},
        {"a guest standing in another table's target", Box("guest", "table 1", 408, 272, 472, 370), false},
        {"a centre on the target's exclusive edge", Box("guest", "table 2", 470, 300, 510, 340), false},
        {"nothing shown", Box("guest", "table 1", 0, 0, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pointable, qztest::Unpointable({c.figure}, targets).empty()) << c.what;
    EXPECT_EQ((std::vector<std::string>{"guest (228,272-292,370) takes no click at its centre"}),
              qztest::Unpointable({cases[1].figure}, targets));
}

TEST(LayoutBoxes, SizesPlacesAndBoxesAroundAPoint) {
    // Half the size goes to each side of the centre: 890 - 16 = 874 and 890 + 16 = 906.
    const LayoutBox plate = BoxAround("plate", "plate", 890.0f, 640.0f, 32, 32);
    EXPECT_EQ((std::vector<int>{874, 624, 906, 656}), (std::vector<int>{plate.left, plate.top, plate.right, plate.bottom}));
    const std::vector<LayoutBox> targets = {plate, BoxAround("old plate", "old", 824.0f, 702.0f, 18, 16),
                                            BoxAround("wide", "wide", 100.0f, 100.0f, 64, 30)};
    // One short side is enough: the wide box is 64 across but only 30 high. The plate, at exactly
    // 32x32, passes.
    EXPECT_EQ((std::vector<std::string>{"old plate (815,694-833,710) is smaller than 32x32",
                                        "wide (68,85-132,115) is smaller than 32x32"}),
              qztest::TooSmall(targets, 32, 32));
    const LayoutBox screen = Box("the screen", "", 0, 0, 1024, 768);
    EXPECT_TRUE(qztest::Outside(targets, screen).empty());
    // Partly outside counts: the right edge, 1020 + 20 = 1040, passes 1024 though the height fits.
    EXPECT_EQ((std::vector<std::string>{"off (1000,700-1040,740) is not inside the screen (0,0-1024,768)"}),
              qztest::Outside({BoxAround("off", "", 1020.0f, 720.0f, 40, 40)}, screen));
    // The union takes the outermost edges, so it also spans the gap from x 20 to 30 that neither
    // box covers.
    const LayoutBox both = qztest::Unite(Box("bar", "bar", 10, 10, 20, 20), Box("place", "bar", 30, 5, 40, 15));
    EXPECT_EQ((std::vector<int>{10, 5, 40, 20}), (std::vector<int>{both.left, both.top, both.right, both.bottom}));
}

} // namespace
