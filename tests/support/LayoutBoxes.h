#pragma once
// Rectangles of what a screen shows, each named for the messages, and the checks that a screen's
// parts neither hide one another nor are too small to click. Every check answers its problems,
// one readable line each (none: the layout passes), so a test can collect them all and show
// them at once.

#include <string>
#include <vector>

namespace qztest {

struct LayoutBox {
    // What it is, for the messages ("drink_place 2").
    std::string name;
    // Boxes of one owner belong together (a table, its guest and the guest's cloud; a place and
    // the item on it): the overlap checks never compare them with each other. Empty: its own.
    std::string owner;
    // Screen pixels; right and bottom are exclusive.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Drawing order: a higher layer draws over a lower one.
    int layer = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // "name (left,top-right,bottom)"
    std::string Describe() const;
};

// A box of that size centred on the point.
LayoutBox BoxAround(const std::string& name, const std::string& owner, float x, float y, int width, int height,
                    int layer = 0);
// The smallest box holding both (an empty one adds nothing).
LayoutBox Unite(const LayoutBox& a, const LayoutBox& b);
// The shared pixels' count.
long long SharedArea(const LayoutBox& a, const LayoutBox& b);

// Boxes narrower or lower than the least size.
std::vector<std::string> TooSmall(const std::vector<LayoutBox>& boxes, int minWidth, int minHeight);
// Every two boxes of the list, of different owners, that share pixels.
std::vector<std::string> Overlaps(const std::vector<LayoutBox>& boxes);
// Every box of `a` and box of `b`, of different owners, that share pixels.
std::vector<std::string> Overlaps(const std::vector<LayoutBox>& a, const std::vector<LayoutBox>& b);
// Boxes of `under` of which one box of `over` that draws over it (a higher layer), of another
// owner, covers more than `fraction` of the area.
std::vector<std::string> Hidden(const std::vector<LayoutBox>& under, const std::vector<LayoutBox>& over,
                                double fraction);
// Boxes of `shown` whose centre lies in no box of `targets` of the same owner: what the player
// sees there (a guest behind her table) does not take a click where it shows.
std::vector<std::string> Unpointable(const std::vector<LayoutBox>& shown, const std::vector<LayoutBox>& targets);
// Boxes not wholly inside the area.
std::vector<std::string> Outside(const std::vector<LayoutBox>& boxes, const LayoutBox& area);

} // namespace qztest
