/*
 * Packs rectangles by cutting a page into a binary tree of nodes. PackImages sorts the images and
 * feeds them to the root; Insert descends to a free leaf and cuts it, and each split passes the
 * image on to its first child until a node matches it exactly. Positions are written into the
 * images themselves, so the tree can be dropped afterwards. A node is either split or occupied,
 * never both.
 */
#include "core/render/TPackNode.h"

#include <algorithm>
#include <cstdint>

namespace OC50 {

namespace {

uint32_t Width(const TRect& r) { return static_cast<uint32_t>(r.GetWidth()); }
uint32_t Height(const TRect& r) { return static_cast<uint32_t>(r.GetHeight()); }

struct SortKey {
    int32_t major;
    int32_t minor;
};

// A turnable 30 x 80 image and a turnable 80 x 30 image both get (80, 30); with noRotate the
// second gets (30, 80).
SortKey KeyOf(const TImageInfo& image) {
    const int32_t w = image.rect.GetWidth(), h = image.rect.GetHeight();
    if (image.noRotate) return {h, w};
    return {std::max(w, h), std::min(w, h)};
}

}  // namespace

bool ImageSizeLess(const TImageInfo& a, const TImageInfo& b) {
    const SortKey ka = KeyOf(a), kb = KeyOf(b);
    if (ka.major != kb.major) return ka.major < kb.major;
    return ka.minor < kb.minor;
}

TPackNode::~TPackNode() {
    // Long chains of second children come from rows of small images: unlink them one by one so
    // that a deep tree does not recurse once per level.
    std::vector<std::unique_ptr<TPackNode>> pending;
    if (first) pending.push_back(std::move(first));
    if (second) pending.push_back(std::move(second));
    while (!pending.empty()) {
        std::unique_ptr<TPackNode> node = std::move(pending.back());
        pending.pop_back();
        // The children are moved out before the node dies, so its own destructor finds nothing
        // left to descend into.
        if (node->first) pending.push_back(std::move(node->first));
        if (node->second) pending.push_back(std::move(node->second));
    }
}

TPackNode* TPackNode::Insert(TImageInfo* image) {
    const uint32_t nw = Width(rect), nh = Height(rect);
    const uint32_t iw = Width(image->rect), ih = Height(image->rect);
    const uint32_t longSide = std::max(iw, ih), shortSide = std::min(iw, ih);

    if (image->noRotate) {
        if (iw > nw || ih > nh) return nullptr;
    } else if (longSide > nw && longSide > nh) {
        return nullptr;
    }

    // The splits make both children together, so second exists whenever first does.
    if (first) {
        if (TPackNode* placed = first->Insert(image)) return placed;
        return second->Insert(image);
    }
    if (occupant != nullptr) return nullptr;

    if (iw == nw && ih == nh) {
        occupant = image;
        image->rect = rect;
        return this;
    }
    if (image->noRotate) {
        // Cuts across the direction with more room to spare. For 30 x 40 in 100 x 50 the spare is
        // 70 against 10, so the cut at 30 comes first, then one at 40 gives the exact fit.
        if (nw - iw > nh - ih) return SplitVertically(iw, image);
        return SplitHorizontally(ih, image);
    }
    if (iw == nh && ih == nw) {
        occupant = image;
        // Taking over the node's rectangle swaps the image's width and height, which the flag
        // records.
        image->rect = rect;
        image->rotated = true;
        return this;
    }
    // Lay the image along whichever side its long side matches or nearly fills.
    if (nw == longSide) return SplitHorizontally(shortSide, image);
    if (nh == longSide) return SplitVertically(shortSide, image);
    // In a node 100 wide the limit is 60, so a long side of 70 is laid along the width. The first
    // child is then exactly 70 wide, and the next cut is at the short side.
    if (nw > longSide && nw * 6 / 10 < longSide) return SplitVertically(longSide, image);
    if (nh > longSide && nh * 6 / 10 < longSide) return SplitHorizontally(longSide, image);
    // The longer side of the node always has room for this cut, since the test at the top refused
    // a long side exceeding both.
    if (nw >= nh) return SplitVertically(longSide, image);
    return SplitHorizontally(longSide, image);
}

TPackNode* TPackNode::SplitVertically(uint32_t x, TImageInfo* image) {
    if (x > Width(rect)) return nullptr;
    // For a node from 0 to 100, x = 30 gives children 0 to 30 and 31 to 100. With x = 99 the
    // second child starts at 100 and is empty.
    const int32_t cut = rect.left + static_cast<int32_t>(x);
    first = std::make_unique<TPackNode>(TRect(rect.left, rect.top, cut, rect.bottom));
    // The column after the first child is the gutter; the second child may be empty.
    second = std::make_unique<TPackNode>(TRect(std::min(cut + 1, rect.right), rect.top, rect.right, rect.bottom));
    return first->Insert(image);
}

TPackNode* TPackNode::SplitHorizontally(uint32_t y, TImageInfo* image) {
    if (y > Height(rect)) return nullptr;
    const int32_t cut = rect.top + static_cast<int32_t>(y);
    first = std::make_unique<TPackNode>(TRect(rect.left, rect.top, rect.right, cut));
    second = std::make_unique<TPackNode>(TRect(rect.left, std::min(cut + 1, rect.bottom), rect.right, rect.bottom));
    return first->Insert(image);
}

void TPackNode::CollectPlaced(std::vector<TImageInfo*>& out) const {
    // Pre-order without recursion, for the same deep chains as the destructor.
    std::vector<const TPackNode*> pending{this};
    while (!pending.empty()) {
        const TPackNode* node = pending.back();
        pending.pop_back();
        if (node->occupant != nullptr) out.push_back(node->occupant);
        // The stack returns the last entry first, so second is pushed before first.
        if (node->second) pending.push_back(node->second.get());
        if (node->first) pending.push_back(node->first.get());
    }
}

int PackImages(const TRect& page, std::vector<TImageInfo*>& images) {
    TPackNode root(page);
    std::vector<TImageInfo*> sorted = images;
    // The swapped arguments turn the ascending order into largest first. Sorting has to finish
    // before any Insert, because placing an image overwrites the rectangle that the comparison
    // reads.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TImageInfo* a, const TImageInfo* b) { return ImageSizeLess(*b, *a); });
    std::vector<TImageInfo*> unplaced;
    for (TImageInfo* image : sorted)
        if (root.Insert(image) == nullptr) unplaced.push_back(image);

    images.clear();
    root.CollectPlaced(images);
    // Marks the boundary in the list: with 3 of 5 images placed, entries 0 to 2 have page
    // positions, while 3 and 4 keep the rectangles they came with.
    const int placed = static_cast<int>(images.size());
    images.insert(images.end(), unplaced.begin(), unplaced.end());
    return placed;
}

}  // namespace OC50
