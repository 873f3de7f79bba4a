#pragma once
// One image to place on an atlas page: its size in, its page rectangle out.
#include "core/foundation/TRect.h"

namespace OC50 {

class TImageInfo {
public:
    TImageInfo() = default;
    virtual ~TImageInfo() = default;

    TImageInfo(const TImageInfo&) = delete;
    TImageInfo& operator=(const TImageInfo&) = delete;

    // In: only the size counts. Out: the page rectangle; a turned image's width is its height.
    TRect rect;
    // Set by the packer when it stores the image turned; the caller turns it back before
    // packing the same images again.
    bool rotated = false;
    bool noRotate = false;
};

// Largest first: a turnable image by its long side then its short side, a no-rotate image by
// its height then its width.
bool ImageSizeLess(const TImageInfo& a, const TImageInfo& b);

}  // namespace OC50
