#pragma once
// Vertex records of the engine's four vertex formats, the handle that hands a list of them to the
// renderer, and the quad builders of the 2D drawers.
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TMat3.h"
#include "core/foundation/TVec2.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TRect;
class TRenderer;
class TRendererData;
class TTexture;

// Format 0: lit 3D meshes.
struct TLitVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};

// Format 1: unlit 3D geometry.
struct TColorVertex3d {
    float x = 0, y = 0, z = 0;
    TColor32 color;
    float u = 0, v = 0;
};

// Format 2: 2D drawing. Same layout as format 1; only the draw cache tells them apart.
struct TColorVertex {
    float x, y, z;
    TColor32 color;
    float u, v;
};

// Format 3: already in render-target pixels.
struct TScreenVertex {
    float x, y, z, rhw;
    TColor32 color;
    float u, v;
};

static_assert(sizeof(TLitVertex) == 32);
static_assert(sizeof(TColorVertex3d) == 24);
static_assert(sizeof(TColorVertex) == 24);
static_assert(sizeof(TScreenVertex) == 28);

// Primitive types as the device numbers them.
enum TPrimitiveType : int {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

inline bool IsValidPrimitiveType(int type) { return type >= kPointList && type <= kTriangleFan; }

// A vertex list in one format. The set does not own the vertices; it is not copied but passed by
// reference and lives on its user's stack or in its user's object.
class TVertexSet {
public:
    enum Format : uint32_t {
        kLit = 0,
        kColor3d = 1,
        kColor2d = 2,
        kScreen = 3,
        kNone = 4,  // the draw cache before its first vertices
    };

    TVertexSet(TLitVertex* vertices, int count);
    TVertexSet(TColorVertex3d* vertices, int count);
    TVertexSet(TColorVertex* vertices, int count);
    TVertexSet(TScreenVertex* vertices, int count);
    // The format and count of `other` over another vertex pointer.
    TVertexSet(const TVertexSet& other, void* vertices);
    // An empty set of the given format (kNone included).
    explicit TVertexSet(uint32_t format);
    ~TVertexSet();

    TVertexSet(const TVertexSet&) = delete;
    TVertexSet& operator=(const TVertexSet&) = delete;

    uint32_t GetFormat() const { return mRecord->format; }
    void SetFormat(uint32_t format) { mRecord->format = format; }
    void* GetVertices() const { return mRecord->vertices; }
    void SetVertices(void* vertices) { mRecord->vertices = vertices; }
    uint32_t GetCount() const { return mRecord->count; }
    // A negative count reads as 0.
    void SetCount(int count);

    // Bytes per vertex of a format; 0 for a format outside 0..3.
    static uint32_t StrideOf(uint32_t format);
    // Bytes from the start of a vertex to its texture coordinates; 0 outside 0..3.
    static uint32_t TexCoordOffsetOf(uint32_t format);

private:
    struct Record {
        uint32_t format;
        void* vertices;
        uint32_t count;
    };
    Record* mRecord;
};

// Four format-2 vertices of a textured, coloured quad, corners in the order first, across,
// opposite, down (drawn as a fan). texRect holds the first and the opposite texture corner. The
// vertex alpha is `alpha`, clamped to 0..1; the colour's own alpha is not used, and its colour
// channels are not clamped (each keeps the low 8 bits of channel x 255), as the drawers expect.
void BuildQuad(TColorVertex vertices[4], const TVec2 corners[4], const TVec2 texRect[2], float alpha,
               const TColor& color);
// The vertex colour BuildQuad gives the corners of a quad of that colour and alpha.
TColor32 QuadColor(const TColor& color, float alpha);
// The same with each corner first replaced, in the caller's array, by corner x matrix (row
// vector); the offset is added only to the written positions.
void BuildQuad(const TVec2& offset, TColorVertex vertices[4], TVec2 corners[4], const TVec2 texRect[2],
               const TMat3& matrix, float alpha, const TColor& color);

// ---------------------------------------------------------------------------------------------
// The renderer's drawing calls (the bodies of the front end's DrawVertices, DrawIndexedVertices,
// FillRect and its data's SetTexture).

// Adds a set to the batch with the current drawing state. Only inside a 2D or 3D block; outside
// one, and for an unknown primitive type, it logs and draws nothing.
void DrawVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set);
// The same with 16-bit indices into the set; a set with an index past its vertices is refused.
void DrawIndexedVertices(TRenderer& renderer, int primitiveType, const TVertexSet& set, const uint16_t* indices,
                         int indexCount);
// Fills a rectangle with a colour, replacing the pixels: with no target on the current target
// (cut to the viewport and the screen size), in a render-target texture through a render-target
// block of its own (so only outside a frame), or in the pixels of any other texture.
void FillRect(TRenderer& renderer, const TRect& rect, const TColor& color, std::shared_ptr<TTexture> target);
// Makes a texture current and answers what the back end is to draw with (a region stays a
// region; a slow texture becomes none). The batch is drawn first when the storage changes.
std::shared_ptr<TTexture> SetTexture(TRendererData& data, std::shared_ptr<TTexture> texture);

}  // namespace OC50
