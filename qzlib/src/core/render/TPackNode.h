#pragma once
// Places image rectangles on one page with a tree of two-way splits, leaving a one-pixel gutter
// between neighbours (none at the page's edges).
#include "core/render/TImageInfo.h"

#include <memory>
#include <vector>

namespace OC50 {

class TPackNode {
public:
    explicit TPackNode(const TRect& area) : rect(area) {}
    ~TPackNode();

    TPackNode(const TPackNode&) = delete;
    TPackNode& operator=(const TPackNode&) = delete;

    // The node that now holds the image, or null when it does not fit. A failed placement keeps
    // the splits it made; later images may use the pieces.
    TPackNode* Insert(TImageInfo* image);
    // Appends the occupants, the node's own first, then its first subtree, then its second.
    void CollectPlaced(std::vector<TImageInfo*>& out) const;

    TRect rect;
    std::unique_ptr<TPackNode> first;
    std::unique_ptr<TPackNode> second;
    TImageInfo* occupant = nullptr;

private:
    TPackNode* SplitVertically(uint32_t x, TImageInfo* image);
    TPackNode* SplitHorizontally(uint32_t y, TImageInfo* image);
};

// Places as many images as fit on the page, largest first; answers how many. The list comes
// back with the placed images first (tree order), then the others in the order they failed.
// Images of equal size keep their list order, so a layout repeats from run to run. Frees
// nothing.
int PackImages(const TRect& page, std::vector<TImageInfo*>& images);

}  // namespace OC50
