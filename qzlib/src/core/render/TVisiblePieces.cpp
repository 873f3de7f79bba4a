#include "core/render/TVisiblePieces.h"

#include <algorithm>

namespace OC50 {

namespace {

// Pieces whose area is at least this share of their bounds draw as the bounds alone: a quad
// fewer is worth more than the few transparent fragments it adds.
constexpr double kWorthSplitting = 0.75;

// The texels of `area` that a filtered read of a visible texel reaches (the visible ones grown
// by one texel), as their bounds within the area; empty when there are none.
TRect GrownBoundsWithin(const TColor32* pixels, uint32_t width, uint32_t height, const TRect& area) {
    const TRect scan(std::max(area.left - 1, 0), std::max(area.top - 1, 0),
                     std::min<int32_t>(area.right + 1, static_cast<int32_t>(width)),
                     std::min<int32_t>(area.bottom + 1, static_cast<int32_t>(height)));
    TRect found(scan.right, scan.bottom, scan.left, scan.top);
    for (int32_t y = scan.top; y < scan.bottom; ++y) {
        const TColor32* row = pixels + static_cast<size_t>(y) * width;
        int32_t first = scan.left;
        while (first < scan.right && row[first].GetAlpha() == 0) ++first;
        if (first == scan.right) continue;
        int32_t last = scan.right - 1;
        while (row[last].GetAlpha() == 0) --last;
        found.left = std::min(found.left, first);
        found.right = std::max(found.right, last + 1);
        found.top = std::min(found.top, y);
        found.bottom = std::max(found.bottom, y + 1);
    }
    if (found.right <= found.left) return TRect();
    TRect grown(found.left - 1, found.top - 1, found.right + 1, found.bottom + 1);
    grown.Intersection(grown, area);
    return grown.right > grown.left && grown.bottom > grown.top ? grown : TRect();
}

int64_t PieceArea(const TRect& r) { return int64_t{r.GetWidth()} * r.GetHeight(); }

}  // namespace

TVisiblePieces TVisiblePieces::Find(const TColor32* pixels, uint32_t width, uint32_t height) {
    TVisiblePieces result;
    result.known = true;
    if (pixels == nullptr || width == 0 || height == 0) return result;

    // Cells of at least 16 texels, at most 128 a side: fine enough for a frame's strips, cheap
    // enough to merge.
    const uint32_t cell = std::max<uint32_t>(16, (std::max(width, height) + 127) / 128);
    const uint32_t columns = (width + cell - 1) / cell, rows = (height + cell - 1) / cell;
    std::vector<uint8_t> used(static_cast<size_t>(columns) * rows, 0);
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    const auto c = static_cast<int32_t>(cell);
    for (int32_t y = 0; y < h; ++y) {
        const TColor32* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x].GetAlpha() == 0) continue;
            // A texel next to a cell's edge is read by filtering from the neighbouring cell too.
            const int32_t x0 = std::max(x - 1, 0) / c, x1 = std::min(x + 1, w - 1) / c;
            const int32_t y0 = std::max(y - 1, 0) / c, y1 = std::min(y + 1, h - 1) / c;
            for (int32_t cy = y0; cy <= y1; ++cy)
                for (int32_t cx = x0; cx <= x1; ++cx) used[static_cast<size_t>(cy) * columns + cx] = 1;
        }
    }

    // Runs of used cells along each row of cells; a run with the same span as one in the row
    // above extends it downwards.
    std::vector<TRect> cellRects;
    std::vector<size_t> open;  // cellRects still growing, by their index
    for (uint32_t cy = 0; cy < rows; ++cy) {
        std::vector<size_t> stillOpen;
        for (uint32_t cx = 0; cx < columns;) {
            if (!used[size_t{cy} * columns + cx]) {
                ++cx;
                continue;
            }
            uint32_t end = cx;
            while (end < columns && used[size_t{cy} * columns + end]) ++end;
            const auto left = static_cast<int32_t>(cx), right = static_cast<int32_t>(end);
            auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
                return cellRects[i].left == left && cellRects[i].right == right;
            });
            if (above != open.end()) {
                cellRects[*above].bottom = static_cast<int32_t>(cy) + 1;
                stillOpen.push_back(*above);
            } else {
                cellRects.emplace_back(left, static_cast<int32_t>(cy), right, static_cast<int32_t>(cy) + 1);
                stillOpen.push_back(cellRects.size() - 1);
            }
            cx = end;
        }
        open = std::move(stillOpen);
    }

    TRect bounds;
    int64_t area = 0;
    for (const TRect& r : cellRects) {
        const TRect texels(r.left * c, r.top * c, std::min(r.right * c, w), std::min(r.bottom * c, h));
        const TRect piece = GrownBoundsWithin(pixels, width, height, texels);
        if (piece.right <= piece.left) continue;
        bounds = result.rects.empty() ? piece : TRect(std::min(bounds.left, piece.left), std::min(bounds.top, piece.top),
                                                      std::max(bounds.right, piece.right),
                                                      std::max(bounds.bottom, piece.bottom));
        area += PieceArea(piece);
        result.rects.push_back(piece);
    }
    if (result.rects.size() > kMaxPieces || area >= kWorthSplitting * static_cast<double>(PieceArea(bounds)))
        result.rects.assign(1, bounds);
    if (result.rects.size() == 1 && result.rects[0].right <= result.rects[0].left) result.rects.clear();
    return result;
}

int SplitQuadToPieces(const TVisiblePieces& pieces, const TRect& source, const TVec2 corners[4],
                      const TVec2 texCoords[2], TVec2 (*outCorners)[4], TVec2 (*outTex)[2], int maxOut) {
    const float sw = static_cast<float>(source.GetWidth()), sh = static_cast<float>(source.GetHeight());
    if (!pieces.known || sw <= 0 || sh <= 0) return -1;
    const TVec2 across = corners[1] - corners[0], down = corners[3] - corners[0];
    const TVec2 texSpan = texCoords[1] - texCoords[0];
    // Ends of the source keep their exact corner, so that a piece's outer edge is the quad's.
    auto at = [&](float u, float v) {
        if (u == 0 && v == 0) return corners[0];
        if (u == 1 && v == 0) return corners[1];
        if (u == 1 && v == 1) return corners[2];
        if (u == 0 && v == 1) return corners[3];
        return corners[0] + across * u + down * v;
    };
    int count = 0;
    for (const TRect& piece : pieces.rects) {
        TRect cut;
        cut.Intersection(piece, source);
        if (cut.right <= cut.left || cut.bottom <= cut.top) continue;
        if (cut.left == source.left && cut.top == source.top && cut.right == source.right &&
            cut.bottom == source.bottom)
            return -1;
        if (count == maxOut) return -1;
        const float u0 = static_cast<float>(cut.left - source.left) / sw;
        const float u1 = static_cast<float>(cut.right - source.left) / sw;
        const float v0 = static_cast<float>(cut.top - source.top) / sh;
        const float v1 = static_cast<float>(cut.bottom - source.top) / sh;
        outCorners[count][0] = at(u0, v0);
        outCorners[count][1] = at(u1, v0);
        outCorners[count][2] = at(u1, v1);
        outCorners[count][3] = at(u0, v1);
        outTex[count][0] = TVec2(texCoords[0].x + texSpan.x * u0, texCoords[0].y + texSpan.y * v0);
        outTex[count][1] = TVec2(texCoords[0].x + texSpan.x * u1, texCoords[0].y + texSpan.y * v1);
        if (u0 == 0) outTex[count][0].x = texCoords[0].x;
        if (v0 == 0) outTex[count][0].y = texCoords[0].y;
        if (u1 == 1) outTex[count][1].x = texCoords[1].x;
        if (v1 == 1) outTex[count][1].y = texCoords[1].y;
        ++count;
    }
    return count;
}

}  // namespace OC50
