#pragma once
// The outline of a lit triangle mesh as the inking effect draws it: the smooth contour, where the
// facing value (how far a vertex's normal turns away from the eye) interpolated across a
// triangle passes through zero. Each contour segment becomes a quad of a fixed width in pixels,
// in viewport pixels with the contour's depth, so the line keeps its width at any distance; the
// quad reaches half the width past both ends, which closes the outline where segments meet.
//
// All silhouettes share two scratch buffers that only grow; a build's result is the line buffer
// itself and stays valid until the next build. Drawing thread only, one build at a time.
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"

#include <cstddef>
#include <cstdint>

namespace OC50 {

struct TColorVertex;
struct TLitVertex;

class TSilhouette {
public:
    // Takes world x view x projection of the renderer as it is now (the identity without one).
    TSilhouette(float width, const TColor& color);
    virtual ~TSilhouette();

    // The line quads of a mesh, six vertices each, as a triangle list; `count` gets how many.
    // The mesh is a triangle list: three indices at a time, or three vertices at a time without
    // indices; an incomplete last triangle, and a triangle with an index at or past the vertex
    // count, are skipped.
    TColorVertex* Build(const TLitVertex* vertices, uint32_t vertexCount, const uint16_t* indices, int indexCount,
                        uint32_t& count);

    // Frees both scratch buffers (the platform's teardown).
    static void ReleaseScratch();
    static size_t GetFacingCapacity();
    static size_t GetLineCapacity();

private:
    // Emits a quad for each triangle the contour crosses; answers the vertices emitted.
    uint32_t FindContours(const TLitVertex* vertices, uint32_t vertexCount, const uint16_t* indices, int indexCount);
    // The quad of the segment p0-p1 at vertex m; false (nothing written) when a corner has no
    // finite screen position, as a point at the eye's depth.
    bool EmitQuad(const TVec3& p0, const TVec3& p1, uint32_t m);

    float mWidth;
    TMat4 mTransform;
    TColor32 mColor;
};

}  // namespace OC50
