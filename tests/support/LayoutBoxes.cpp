/*
 * Works on whole-pixel rectangles and turns each broken layout rule into a line of text. The
 * checks keep nothing between calls: they walk the boxes in the order given and begin each line
 * with Describe of the box at fault. Related decides which pairs belong together, and SharedArea
 * measures how far two boxes cover each other. The overlap and cover checks skip related pairs,
 * while the click check accepts related targets only.
 */
#include "support/LayoutBoxes.h"

#include <algorithm>
#include <cmath>

namespace qztest {

namespace {

// An empty owner matches nothing, not even another empty one. Unpointable therefore reports a
// non-empty box without an owner whatever the targets are.
bool Related(const LayoutBox& a, const LayoutBox& b) { return !a.owner.empty() && a.owner == b.owner; }

} // namespace

std::string LayoutBox::Describe() const {
    return name + " (" + std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(right) + "," +
           std::to_string(bottom) + ")";
}

LayoutBox BoxAround(const std::string& name, const std::string& owner, float x, float y, int width, int height,
                    int layer) {
    LayoutBox box;
    box.name = name;
    box.owner = owner;
    // Only the left and top edges are rounded; the far edges are added from them, so the size
    // stays exact. Centre 2 with width 5 gives -0.5, rounded to -1, and right 4; rounding 4.5
    // separately would give 5, a width of 6.
    box.left = int(std::lround(x - float(width) / 2.0f));
    box.top = int(std::lround(y - float(height) / 2.0f));
    box.right = box.left + width;
    box.bottom = box.top + height;
    box.layer = layer;
    return box;
}

LayoutBox Unite(const LayoutBox& a, const LayoutBox& b) {
    if (b.IsEmpty())
        return a;
    // The extent comes from b, but name, owner and layer stay those of a, so a union can start
    // from a named empty box.
    if (a.IsEmpty())
        return LayoutBox{a.name, a.owner, b.left, b.top, b.right, b.bottom, a.layer};
    LayoutBox box = a;
    box.left = std::min(a.left, b.left);
    box.top = std::min(a.top, b.top);
    box.right = std::max(a.right, b.right);
    box.bottom = std::max(a.bottom, b.bottom);
    return box;
}

long long SharedArea(const LayoutBox& a, const LayoutBox& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because two negative gaps would multiply to a positive area. Boxes
    // that only touch, 0-10 and 10-20, give w = 0 and share nothing.
    return w > 0 && h > 0 ? w * h : 0;
}

std::vector<std::string> TooSmall(const std::vector<LayoutBox>& boxes, int minWidth, int minHeight) {
    std::vector<std::string> problems;
    for (const LayoutBox& box : boxes)
        if (box.Width() < minWidth || box.Height() < minHeight)
            problems.push_back(box.Describe() + " is smaller than " + std::to_string(minWidth) + "x" +
                               std::to_string(minHeight));
    return problems;
}

std::vector<std::string> Overlaps(const std::vector<LayoutBox>& boxes) {
    std::vector<std::string> problems;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (!Related(boxes[i], boxes[j]) && SharedArea(boxes[i], boxes[j]) > 0)
                problems.push_back(boxes[i].Describe() + " overlaps " + boxes[j].Describe());
    return problems;
}

// A box without an owner that stands in both lists is reported as overlapping itself, unless it is
// empty.
std::vector<std::string> Overlaps(const std::vector<LayoutBox>& a, const std::vector<LayoutBox>& b) {
    std::vector<std::string> problems;
    for (const LayoutBox& first : a)
        for (const LayoutBox& second : b)
            if (!Related(first, second) && SharedArea(first, second) > 0)
                problems.push_back(first.Describe() + " overlaps " + second.Describe());
    return problems;
}

std::vector<std::string> Hidden(const std::vector<LayoutBox>& under, const std::vector<LayoutBox>& over,
                                double fraction) {
    std::vector<std::string> problems;
    for (const LayoutBox& covered : under) {
        // Negative sizes count as 0, so an inverted box gets no area and is skipped before the
        // division below.
        const double area = double(std::max(covered.Width(), 0)) * double(std::max(covered.Height(), 0));
        for (const LayoutBox& covering : over) {
            if (Related(covered, covering) || covering.layer <= covered.layer || area <= 0.0)
                continue;
            const double part = double(SharedArea(covered, covering)) / area;
            // Each covering box is judged alone: two that hide 40% each pass a fraction of 0.5.
            if (part > fraction)
                problems.push_back(covered.Describe() + " is " + std::to_string(int(std::lround(part * 100.0))) +
                                   "% under " + covering.Describe());
        }
    }
    return problems;
}

std::vector<std::string> Unpointable(const std::vector<LayoutBox>& shown, const std::vector<LayoutBox>& targets) {
    std::vector<std::string> problems;
    for (const LayoutBox& box : shown) {
        if (box.IsEmpty())
            continue;
        // Twice the centre, so odd sizes need no rounding.
        const int x2 = box.left + box.right;
        const int y2 = box.top + box.bottom;
        // Edges are doubled to match: a box 0-5 has x2 = 5, inside a target 0-3 (5 < 6) but
        // outside 3-6. Layers play no part.
        const bool pointable = std::any_of(targets.begin(), targets.end(), [&](const LayoutBox& target) {
            return Related(box, target) && x2 >= 2 * target.left && x2 < 2 * target.right && y2 >= 2 * target.top &&
                   y2 < 2 * target.bottom;
        });
        if (!pointable)
            problems.push_back(box.Describe() + " takes no click at its centre");
    }
    return problems;
}

std::vector<std::string> Outside(const std::vector<LayoutBox>& boxes, const LayoutBox& area) {
    std::vector<std::string> problems;
    // Edges may coincide with the area's, so a box equal to it passes.
    for (const LayoutBox& box : boxes)
        if (box.left < area.left || box.top < area.top || box.right > area.right || box.bottom > area.bottom)
            problems.push_back(box.Describe() + " is not inside " + area.Describe());
    return problems;
}

} // namespace qztest
