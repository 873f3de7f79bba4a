#pragma once
// Collects the vertices of consecutive draws that share one drawing state into one buffer and
// hands them to the back end as a single triangle list. Four-vertex fans of the 2D format (the
// 2D drawers' quads) become two triangles on the way in, so all 2D drawing batches. Whoever
// changes a state the batch depends on flushes first.
//
// Main thread only, inside frames and render-target blocks (under the renderer lock).
#include "core/render/TVertexSet.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TRendererData;
class TRendererImpl;

class TDrawCache {
public:
    // Vertices a batch may hold, so that a 16-bit index reaches every one.
    static constexpr uint32_t kMaxBatchVertices = 65535;
    static constexpr uint32_t kMaxBufferBytes = 2u * 1024 * 1024;

    // No buffers yet: until InitBuffers has run every vertex set is dropped.
    TDrawCache(TRendererData* data, TRendererImpl* impl);
    virtual ~TDrawCache();
    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Makes or grows the buffers from the device's primitive limit; never shrinks them.
    void InitBuffers();
    // A change of format draws the pending batch first.
    void SetVertexFormat(int format);
    void AddVertices(int primitiveType, const TVertexSet& set);
    // Indices must lie below the set's vertex count; a set with any index past it is refused.
    void AddIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);
    // Draws the batch, if any.
    void Flush();

    uint32_t GetCapacity() const { return mCapacity; }
    uint32_t GetBatchedCount() const { return mBatched; }
    uint32_t GetIndexCount() const { return mIndexCount; }
    bool IsPending() const { return mPending; }
    bool IsIndexed() const { return mIndexed; }
    uint32_t GetBatchFormat() const { return mBatchSet.GetFormat(); }

private:
    // Maps the 0..1 texture coordinates of vertices just copied in into the part of its storage
    // that the back end's draw texture covers.
    void RemapTextureCoordinates(uint8_t* vertices, uint32_t format, uint32_t count);
    // Checks common to both adds; false when the set is not to be drawn.
    bool Accept(const char* caller, int primitiveType, const TVertexSet& set);
    // Copies a set to the start of the buffer and draws it at once.
    void DrawDirect(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);
    void AppendVertices(const TVertexSet& set, uint32_t count);

    [[maybe_unused]] TRendererData* mData;
    TRendererImpl* mImpl;
    std::unique_ptr<uint8_t[]> mVertexBuffer;
    uint32_t mBufferSize = 0;
    uint32_t mStride = 0;
    uint32_t mCapacity = 0;
    uint32_t mBytesUsed = 0;
    bool mPending = false;
    uint32_t mBatched = 0;
    std::unique_ptr<uint16_t[]> mIndexBuffer;
    uint32_t mIndexCapacity = 0;
    uint32_t mIndexCount = 0;
    bool mIndexed = false;
    TVertexSet mBatchSet;
    // The two triangles a quad fan becomes.
    TColorVertex mQuadTriangles[6] = {};
    bool mDropLogged = false;
};

}  // namespace OC50
