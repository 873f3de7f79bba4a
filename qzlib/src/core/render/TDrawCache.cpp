/*
 * Gathers triangle lists of one vertex format in a single buffer, so that many small draws reach
 * the renderer as one call. Accept checks a set and switches the format, AppendVertices copies it
 * behind the batch, and Flush draws what has gathered. Other primitive types go through
 * DrawDirect, which flushes first to keep the drawing order. Texture coordinates are remapped when
 * vertices are copied, but the texture is bound by the renderer at the flush, so a batch has to be
 * flushed before the renderer's texture changes.
 */
#include "core/render/TDrawCache.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

namespace {

// Bytes of buffer per primitive the device can draw at once: the widest 2D vertex.
constexpr uint64_t kBytesPerPrimitive = 28;

}  // namespace

TDrawCache::TDrawCache(TRendererData* data, TRendererImpl* impl)
    : mData(data), mImpl(impl), mBatchSet(TVertexSet::kNone) {}

TDrawCache::~TDrawCache() = default;

void TDrawCache::InitBuffers() {
    // Multiplied in 64 bits so that a large primitive count cannot wrap before the limit applies:
    // 1000 primitives ask for 28000 bytes. Without a renderer the size is 0 and no vertex buffer
    // is made here.
    const uint64_t wanted = std::min<uint64_t>(uint64_t{mImpl ? mImpl->GetMaxPrimitiveCount() : 0} * kBytesPerPrimitive,
                                               kMaxBufferBytes);
    const uint32_t size = static_cast<uint32_t>(wanted);
    if (mBufferSize < size) {
        // A pending batch lives in the old buffer.
        Flush();
        mVertexBuffer = std::make_unique<uint8_t[]>(size);
        mBufferSize = size;
        mBatchSet.SetVertices(mVertexBuffer.get());
        // The format may already be set (a set dropped before the buffers existed sets it), and
        // then no format change would follow to size the batch.
        if (mStride != 0) mCapacity = std::min(mBufferSize / mStride, kMaxBatchVertices);
    }
    if (mIndexCapacity == 0) {
        mIndexCapacity = kMaxBatchVertices;
        mIndexCount = 0;
        mIndexBuffer = std::make_unique<uint16_t[]>(kMaxBatchVertices);
    }
}

void TDrawCache::SetVertexFormat(int format) {
    const uint32_t f = static_cast<uint32_t>(format);
    if (f == mBatchSet.GetFormat()) return;
    // The pending vertices are laid out in the old format, so they must be drawn before the stride
    // changes.
    Flush();
    mBatchSet.SetFormat(f);
    if (f <= TVertexSet::kScreen) {
        mStride = TVertexSet::StrideOf(f);
        // Whole vertices that fit: 28000 bytes at a stride of 28 hold 1000, unless the batch limit
        // is lower.
        mCapacity = std::min(mBufferSize / mStride, kMaxBatchVertices);
    }
}

void TDrawCache::Flush() {
    if (!mPending) return;
    mPending = false;
    mBatchSet.SetCount(static_cast<int>(mBatched));
    if (mImpl) {
        TTextureTracker::GetInstance()->UseTexture(mImpl->GetTexture());
        if (mIndexed) mImpl->DrawIndexedVertices(kTriangleList, mBatchSet, mIndexBuffer.get(), static_cast<int>(mIndexCount));
        else mImpl->DrawVertices(kTriangleList, mBatchSet);
    }
    // The indexed mode itself stays set, so the next indexed list continues without another flush.
    if (mIndexed) mIndexCount = 0;
    mBytesUsed = 0;
    mBatched = 0;
}

bool TDrawCache::Accept(const char* caller, int primitiveType, const TVertexSet& set) {
    if (!IsValidPrimitiveType(primitiveType)) {
        WriteLog(TString::Format(TString("Warning: %s: unknown primitive type %d"), caller, primitiveType));
        return false;
    }
    if (set.GetFormat() > TVertexSet::kScreen) {
        WriteLog(TString::Format(TString("Warning: %s: unknown vertex format %d"),
                                 caller, static_cast<int>(set.GetFormat())));
        return false;
    }
    if (set.GetCount() == 0 || set.GetVertices() == nullptr) return false;
    // Comes before the size check because the capacity depends on the format's stride. It may
    // flush the pending batch.
    SetVertexFormat(static_cast<int>(set.GetFormat()));
    if (set.GetCount() > mCapacity) {
        // Said once: a caller that overflows does so every frame.
        if (!mDropLogged) {
            mDropLogged = true;
            WriteLog(TString::Format(TString("Warning: %s: %d vertices dropped, the draw cache holds %d"), caller,
                                     static_cast<int>(set.GetCount()), static_cast<int>(mCapacity)));
        }
        return false;
    }
    return true;
}

void TDrawCache::AppendVertices(const TVertexSet& set, uint32_t count) {
    // The caller has made sure that the batch and the new vertices together stay within mCapacity;
    // nothing is checked here.
    uint8_t* dst = mVertexBuffer.get() + mBytesUsed;
    const uint32_t bytes = count * mStride;
    std::memcpy(dst, set.GetVertices(), bytes);
    // Works on the copy, so the caller's vertices keep their own coordinates.
    RemapTextureCoordinates(dst, set.GetFormat(), count);
    mBytesUsed += bytes;
    mBatched += count;
    mPending = true;
}

void TDrawCache::DrawDirect(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount) {
    // The vertices are about to be copied to the start of the buffer, over anything still pending
    // there.
    Flush();
    std::memcpy(mVertexBuffer.get(), set.GetVertices(), size_t{set.GetCount()} * mStride);
    RemapTextureCoordinates(mVertexBuffer.get(), set.GetFormat(), set.GetCount());
    TVertexSet direct(set, mVertexBuffer.get());
    if (!mImpl) return;
    TTextureTracker::GetInstance()->UseTexture(mImpl->GetTexture());
    if (indices) mImpl->DrawIndexedVertices(primitiveType, direct, indices, indexCount);
    else mImpl->DrawVertices(primitiveType, direct);
}

void TDrawCache::AddVertices(int primitiveType, const TVertexSet& set) {
    if (!Accept("AddVertices", primitiveType, set)) return;

    if (primitiveType == kTriangleList) {
        // A partial triangle would shift every triangle batched after it.
        const uint32_t count = set.GetCount() - set.GetCount() % 3;
        if (count == 0) return;
        if (mIndexed) {
            Flush();
            mIndexed = false;
        }
        // Accept has already limited the set to mCapacity, so it fits once the batch is empty.
        if (mBatched + count > mCapacity) Flush();
        AppendVertices(set, count);
        return;
    }

    if (primitiveType == kTriangleFan && set.GetCount() == 4 && set.GetFormat() == TVertexSet::kColor2d) {
        const auto* quad = static_cast<const TColorVertex*>(set.GetVertices());
        // Splits the fan 0 1 2 3 into triangles 0 1 2 and 0 2 3, which lets quads join the batch
        // instead of each costing a draw call.
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) mQuadTriangles[i] = quad[kOrder[i]];
        TVertexSet triangles(mQuadTriangles, 6);
        AddVertices(kTriangleList, triangles);
        return;
    }

    DrawDirect(primitiveType, set, nullptr, 0);
}

void TDrawCache::AddIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices,
                                    int indexCount) {
    if (!Accept("AddIndexedVertices", primitiveType, set)) return;
    if (indexCount <= 0 || indices == nullptr) return;
    const uint32_t vertexCount = set.GetCount();
    // Checked before anything is copied: once shifted into the batch, an index past its own set
    // would pick up another set's vertices.
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            WriteLog(TString::Format(TString("Warning: AddIndexedVertices: index %d past the %d vertices, not drawn"),
                                     static_cast<int>(indices[i]), static_cast<int>(vertexCount)));
            return;
        }
    }

    uint32_t n = static_cast<uint32_t>(indexCount);
    // A list longer than the index buffer is drawn directly from the caller's indices.
    if (primitiveType == kTriangleList && n <= mIndexCapacity) {
        n -= n % 3;
        if (n == 0) return;
        if (!mIndexed) {
            Flush();
            mIndexed = true;
        }
        // Either buffer running full ends the batch. The flush resets both counts, so the
        // positions below must be taken after it.
        if (mBatched + vertexCount > mCapacity || mIndexCount + n > mIndexCapacity) Flush();
        uint16_t* dst = mIndexBuffer.get() + mIndexCount;
        // Indices count from the set's first vertex, so they move up by the vertices already
        // batched: with 8 in the batch, index 2 becomes 10. Read before AppendVertices raises
        // mBatched.
        const uint16_t base = static_cast<uint16_t>(mBatched);
        for (uint32_t i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(indices[i] + base);
        mIndexCount += n;
        AppendVertices(set, vertexCount);
        return;
    }

    DrawDirect(primitiveType, set, indices, indexCount);
}

void TDrawCache::RemapTextureCoordinates(uint8_t* vertices, uint32_t format, uint32_t count) {
    if (!mImpl) return;
    const std::shared_ptr<TTexture> texture = mImpl->GetTexture();
    if (!texture) return;
    TTextureSourceRect rect;
    bool rotated = false;
    if (!texture->GetSourceRect(&rect, &rotated)) return;
    const uint32_t stride = TVertexSet::StrideOf(format);
    const uint32_t offset = TVertexSet::TexCoordOffsetOf(format);
    for (uint32_t i = 0; i < count; ++i) {
        float uv[2];
        uint8_t* at = vertices + size_t{i} * stride + offset;
        std::memcpy(uv, at, sizeof(uv));
        // Maps coordinates over the whole texture into its source rectangle: with an offset of 0.5
        // and an extent of 0.25, 0 becomes 0.5 and 1 becomes 0.75.
        uv[0] = uv[0] * rect.uExtent + rect.uOffset;
        uv[1] = uv[1] * rect.vExtent + rect.vOffset;
        std::memcpy(at, uv, sizeof(uv));
    }
}

}  // namespace OC50
