#pragma once
// The parts of an image that hold pixels with alpha above 0, as a few rectangles, so that a draw
// can skip the transparent rest: on a software rasteriser every fragment costs, even one that
// changes nothing. A frame or a band comes out as its strips, a sprite as its tight bounds.
#include "core/foundation/TColor32.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TVec2.h"

#include <cstdint>
#include <vector>

namespace OC50 {

struct TVisiblePieces {
    // Each rectangle grown by a texel on every side (cut to the image), so that a filtered
    // fragment just outside it still reads only transparent texels.
    std::vector<TRect> rects;
    // False until the pixels were looked at: the whole image is then drawn.
    bool known = false;

    // More rectangles than this draw as the tight bounds of them all.
    static constexpr size_t kMaxPieces = 24;

    static TVisiblePieces Find(const TColor32* pixels, uint32_t width, uint32_t height);
};

// A quad split to the pieces: corners in the order first, across, opposite, down, holding the
// texels `source` (texCoords the first and opposite coordinates, as BuildQuad takes them). Each
// piece that meets the source gives its corners and coordinates; answers how many (at most
// maxOut), or -1 when the pieces cover the whole source and the quad is to be drawn as it is.
int SplitQuadToPieces(const TVisiblePieces& pieces, const TRect& source, const TVec2 corners[4],
                      const TVec2 texCoords[2], TVec2 (*outCorners)[4], TVec2 (*outTex)[2], int maxOut);

}  // namespace OC50
