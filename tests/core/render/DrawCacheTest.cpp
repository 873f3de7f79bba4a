/*
 * Checks how vertex sets are gathered into batches and when a batch becomes a device call, by
 * reading back what the null device recorded. A set goes in through AddVertices or
 * AddIndexedVertices and is drawn at once, kept or refused; a kept batch goes out on Flush or when
 * a set arrives that cannot join it. The buffers must be made first, since a cache without them
 * drops its sets. The last tests go through the renderer itself, for whole 2D frames and for the
 * options that size the cache.
 */
#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"

#include "core/render/RendererTestSupport.h"
#include "core/render/TestTexture.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace OC50;
using qzgpu::PrimitiveType;
using rendertest::TestTexture;

namespace {

// Each vertex carries firstX plus its index in x, so a test can tell from the drawn data which
// input vertex ended up where.
std::vector<TColorVertex> Vertices(size_t count, float firstX = 0) {
    std::vector<TColorVertex> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = TColorVertex{firstX + static_cast<float>(i), 0, 0.1f, 0xFFFFFFFFu, 0, 1};
    return v;
}

// A renderer over the null device inside an open frame, with the cache's buffers made.
class DrawCacheTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        null = static_cast<qzgpu::NullDevice*>(device.get());
        cache = renderer->GetData()->drawCache.get();
        cache->InitBuffers();
        ASSERT_TRUE(renderer->BeginDraw());
        null->ClearRecord();
    }
    void TearDown() override {
        // A test may have closed the frame itself, and a failed SetUp may leave no renderer, so
        // both are asked before ending the frame.
        if (renderer && renderer->IsDrawing()) renderer->EndDraw(1);
        qztest::RendererFixture::TearDown();
    }

    void Add(int type, std::vector<TColorVertex>& v) { cache->AddVertices(type, TVertexSet(v.data(), static_cast<int>(v.size()))); }

    // Reads the recorded bytes as TColorVertex, so it must be used only after a draw of that
    // format, not after one of TColorVertex3d.
    std::vector<TColorVertex> LastDrawn() const {
        std::vector<TColorVertex> out(null->LastDraw().vertexCount);
        std::memcpy(out.data(), null->LastVertices().data(), out.size() * sizeof(TColorVertex));
        return out;
    }

    qzgpu::NullDevice* null = nullptr;
    TDrawCache* cache = nullptr;
};

}  // namespace

// A 16 bit index ends at 65535, so a batch of 65,535 vertices uses indexes 0 to 65534 and stays
// addressable.
TEST_F(DrawCacheTest, CapacityIsCutTo16BitIndexesForEveryFormat) {
    for (int format = 0; format <= 3; ++format) {
        cache->SetVertexFormat(format);
        EXPECT_EQ(cache->GetCapacity(), 65535u) << format;
    }
}

TEST_F(DrawCacheTest, NothingIsKeptBeforeTheBuffersExist) {
    TDrawCache fresh(renderer->GetData(), impl);
    auto v = Vertices(3);
    fresh.AddVertices(kTriangleList, TVertexSet(v.data(), 3));
    fresh.AddVertices(kTriangleList, TVertexSet(v.data(), 3));
    EXPECT_FALSE(fresh.IsPending());
    // Dropping is said once, not every frame.
    EXPECT_EQ(log.Take().size(), 1u);
}

// A fan of four vertices is stored as six, 0 1 2 and 0 2 3, because triangle lists can be joined
// end to end in one draw and fans cannot. Two quads therefore make 12 vertices in a single draw.
// With x equal to the index, the drawn x values spell out that order.
TEST_F(DrawCacheTest, QuadFansOfThe2dFormatBatchAsTwoTriangles) {
    auto quad = Vertices(4);
    Add(kTriangleFan, quad);
    Add(kTriangleFan, quad);
    EXPECT_EQ(null->DrawCount(), 0u);
    EXPECT_EQ(cache->GetBatchedCount(), 12u);
    cache->Flush();
    ASSERT_EQ(null->DrawCount(), 1u);
    EXPECT_EQ(null->LastDraw().type, PrimitiveType::TriangleList);
    const auto drawn = LastDrawn();
    ASSERT_EQ(drawn.size(), 12u);
    const float order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(drawn[i].x, order[i]) << i;
}

TEST_F(DrawCacheTest, OtherFansAndPrimitivesDrawAtOnce) {
    TColorVertex3d fan3d[4] = {};
    cache->AddVertices(kTriangleFan, TVertexSet(fan3d, 4));
    EXPECT_EQ(null->DrawCount(PrimitiveType::TriangleFan), 1u);
    auto five = Vertices(5);
    Add(kTriangleFan, five);
    EXPECT_EQ(null->DrawCount(PrimitiveType::TriangleFan), 2u);
    EXPECT_EQ(null->LastDraw().vertexCount, 5u);
    Add(kLineStrip, five);
    EXPECT_EQ(null->DrawCount(PrimitiveType::LineStrip), 1u);
    EXPECT_FALSE(cache->IsPending());

    // A batch pending before a direct draw is drawn first, in order.
    auto tri = Vertices(3);
    Add(kTriangleList, tri);
    Add(kPointList, five);
    EXPECT_EQ(null->DrawCount(PrimitiveType::TriangleList), 1u);
    EXPECT_EQ(null->DrawCount(PrimitiveType::PointList), 1u);
}

// A batch is either plain or indexed and has one vertex format, so a set that differs in either
// closes it. The draw count runs one step behind: each draw seen here is the previous batch, while
// the set just added is still waiting.
TEST_F(DrawCacheTest, FormatKindAndFullnessEndTheBatch) {
    auto tri = Vertices(3);
    Add(kTriangleList, tri);
    const uint16_t idx[3] = {0, 1, 2};
    cache->AddIndexedVertices(kTriangleList, TVertexSet(tri.data(), 3), idx, 3);
    EXPECT_EQ(null->DrawCount(), 1u);  // the plain batch, before the indexed one starts
    EXPECT_TRUE(null->LastIndices().empty());
    Add(kTriangleList, tri);
    EXPECT_EQ(null->DrawCount(), 2u);  // the indexed batch
    EXPECT_EQ(null->LastIndices().size(), 3u);

    TColorVertex3d other[3] = {};
    cache->AddVertices(kTriangleList, TVertexSet(other, 3));
    EXPECT_EQ(null->DrawCount(), 3u);
    EXPECT_EQ(cache->GetBatchFormat(), 1u);
    cache->Flush();
    null->ClearRecord();

    // 30,000 is a whole number of triangles, so nothing is trimmed. Two sets make 60,000, within
    // the 65,535 limit; the third closes that batch and starts the next with its own 30,000.
    auto big = Vertices(30000);
    Add(kTriangleList, big);
    Add(kTriangleList, big);
    EXPECT_EQ(null->DrawCount(), 0u);
    Add(kTriangleList, big);  // 90,000 would not fit
    EXPECT_EQ(null->DrawCount(), 1u);
    EXPECT_EQ(null->LastDraw().vertexCount, 60000u);
    EXPECT_EQ(cache->GetBatchedCount(), 30000u);
}

TEST_F(DrawCacheTest, IndicesAreRebasedOntoTheBatch) {
    auto first = Vertices(30);
    std::vector<uint16_t> firstIdx(30);
    for (uint16_t i = 0; i < 30; ++i) firstIdx[i] = i;
    cache->AddIndexedVertices(kTriangleList, TVertexSet(first.data(), 30), firstIdx.data(), 30);
    auto second = Vertices(3, 100);
    const uint16_t idx[3] = {0, 1, 2};
    cache->AddIndexedVertices(kTriangleList, TVertexSet(second.data(), 3), idx, 3);
    cache->Flush();
    ASSERT_EQ(null->DrawCount(), 1u);
    const auto& drawnIdx = null->LastIndices();
    ASSERT_EQ(drawnIdx.size(), 33u);
    // The second set's 0, 1 and 2 are moved up by the 30 vertices ahead of it. Left as they were,
    // they would draw the first set's triangle again.
    EXPECT_EQ(drawnIdx[30], 30);
    EXPECT_EQ(drawnIdx[31], 31);
    EXPECT_EQ(drawnIdx[32], 32);
    EXPECT_FLOAT_EQ(LastDrawn()[30].x, 100);
}

TEST_F(DrawCacheTest, BadSetsAreRefused) {
    auto tri = Vertices(3);
    const uint16_t past[3] = {0, 1, 3};
    cache->AddIndexedVertices(kTriangleList, TVertexSet(tri.data(), 3), past, 3);
    cache->AddIndexedVertices(kLineList, TVertexSet(tri.data(), 3), past, 3);  // the direct path checks too
    cache->AddVertices(0, TVertexSet(tri.data(), 3));
    cache->AddVertices(7, TVertexSet(tri.data(), 3));
    cache->AddVertices(kTriangleList, TVertexSet(tri.data(), 0));
    TVertexSet none(TVertexSet::kNone);
    cache->AddVertices(kTriangleList, none);
    cache->Flush();
    EXPECT_EQ(null->DrawCount(), 0u);
    EXPECT_EQ(log.Take().size(), 5u);

    // 70,000 vertices never fit, whatever the primitive.
    auto huge = Vertices(70000);
    // 70,000 exceeds the 65,535 capacity even in an empty cache, so flushing first would not help.
    // The three refusals share one log line.
    for (int type : {kTriangleList, kTriangleFan, kPointList}) Add(type, huge);
    cache->Flush();
    EXPECT_EQ(null->DrawCount(), 0u);
    EXPECT_EQ(log.Take().size(), 1u);
}

TEST_F(DrawCacheTest, PartialTrianglesDoNotShiftLaterOnes) {
    auto four = Vertices(4);
    auto tri = Vertices(3, 10);
    // Four vertices hold one triangle and one left over. The spare is cut off, giving 3 + 3 = 6
    // drawn vertices; if it stayed, it would join the next set's first two and shift the triangles
    // after it.
    Add(kTriangleList, four);
    Add(kTriangleList, tri);
    cache->Flush();
    const auto drawn = LastDrawn();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_FLOAT_EQ(drawn[3].x, 10);
}

TEST_F(DrawCacheTest, TextureCoordinatesMapIntoTheRegion) {
    auto page = std::make_shared<TestTexture>(8, 8);
    ASSERT_TRUE(page->CreateOn(*device, 0xFFFFFFFFu));
    auto region = std::make_shared<TestTexture>(4, 4);
    // The region starts at (0.5, 0.25) and spans half the page each way, so a coordinate maps to
    // start plus coordinate times 0.5: u 1 becomes 1.0 and v 1 becomes 0.25 + 0.5 = 0.75.
    region->MakeRegionOf(page, {0.5f, 0.25f, 0.5f, 0.5f});

    TColorVertex quad[4];
    const TVec2 corners[4] = {TVec2(0, 0), TVec2(1, 0), TVec2(1, 1), TVec2(0, 1)};
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    BuildQuad(quad, corners, tex, 1, TColor(1, 1, 1, 1));

    impl->SetTexture(region);
    cache->AddVertices(kTriangleFan, TVertexSet(quad, 4));
    cache->Flush();
    auto drawn = LastDrawn();
    EXPECT_FLOAT_EQ(drawn[0].u, 0.5f);
    EXPECT_FLOAT_EQ(drawn[0].v, 0.25f);
    EXPECT_FLOAT_EQ(drawn[2].u, 1.0f);
    EXPECT_FLOAT_EQ(drawn[2].v, 0.75f);
    EXPECT_FLOAT_EQ(quad[2].u, 1.0f);  // the caller's vertices stay as they were

    // A texture that fills its storage leaves the coordinates alone.
    impl->SetTexture(page);
    cache->AddVertices(kTriangleFan, TVertexSet(quad, 4));
    cache->Flush();
    drawn = LastDrawn();
    EXPECT_FLOAT_EQ(drawn[2].u, 1.0f);
    EXPECT_FLOAT_EQ(drawn[2].v, 1.0f);
}

// What a 2D frame of sprites costs the device: one draw for a run of quads of one texture and
// one drawing state, and no state at all for a frame that repeats the last.
TEST_F(DrawCacheTest, ThousandQuadsOfOneTextureAreOneDraw) {
    // SetUp left a frame open, and the lambda below opens its own.
    renderer->EndDraw(1);
    auto texture = std::make_shared<TestTexture>(16, 16);
    ASSERT_TRUE(texture->CreateOn(*device, 0xFF808080u));
    TColorVertex quad[4];
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};

    auto frame = [&] {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        // Drawers set their texture on the default 2D effect that Begin2d made current.
        std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect())->SetTexture(texture);
        for (int i = 0; i < 1000; ++i) {
            const float x = static_cast<float>(i % 40), y = static_cast<float>(i / 40);
            const TVec2 corners[4] = {TVec2(x, y), TVec2(x + 1, y), TVec2(x + 1, y + 1), TVec2(x, y + 1)};
            BuildQuad(quad, corners, tex, 1, TColor(1, 1, 1, 1));
            DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
        }
        renderer->End2d();
        renderer->EndDraw(1);
    };

    null->ClearRecord();
    frame();
    EXPECT_EQ(null->DrawCount(), 1u);
    // 1000 quads times six vertices, which fits the 65,535 capacity; from 10,923 quads on, one
    // batch could not hold the frame.
    EXPECT_EQ(null->LastDraw().vertexCount, 6000u);
    EXPECT_EQ(null->LastDraw().type, PrimitiveType::TriangleList);

    // The first frame may set state, so its state calls go unchecked; clearing the record makes
    // the zeros below count the repeat alone.
    null->ClearRecord();
    frame();
    EXPECT_EQ(null->DrawCount(), 1u);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetRenderState), 0u);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetSamplerState), 0u);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetStageState), 0u);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetTexture), 0u);
}

// The renderer's own start-up path: its options size a fresh cache, even after a set was dropped
// because nothing had sized it yet.
class DrawCacheOptions : public qztest::RendererFixture {};

TEST_F(DrawCacheOptions, InitcacheSizesTheCacheEvenAfterADroppedSet) {
    ASSERT_TRUE(Start("null"));
    TDrawCache* cache = renderer->GetData()->drawCache.get();
    ASSERT_TRUE(renderer->BeginDraw());
    std::vector<TColorVertex> v = Vertices(6);
    cache->AddVertices(kTriangleList, TVertexSet(v.data(), 6));
    // This fixture does not call InitBuffers, so the capacity is still 0 and the set above was
    // dropped.
    EXPECT_EQ(cache->GetCapacity(), 0u);
    EXPECT_FALSE(cache->IsPending());

    renderer->SetOption(TString("initcache"), TString("0"));
    // A value of 0 gives the full capacity, not an empty cache.
    EXPECT_EQ(cache->GetCapacity(), 65535u);
    cache->AddVertices(kTriangleList, TVertexSet(v.data(), 6));
    EXPECT_TRUE(cache->IsPending());
    renderer->EndDraw(1);

    renderer->SetOption(TString("width"), TString("640"));
    renderer->SetOption(TString("height"), TString("not a number"));
    EXPECT_EQ(renderer->GetData()->width, 640);
    // Text that is no number becomes 0 instead of being rejected.
    EXPECT_EQ(renderer->GetData()->height, 0);
}
