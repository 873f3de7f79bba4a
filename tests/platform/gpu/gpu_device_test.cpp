/*
 * Checks the helpers shared by the back ends, which work out primitive counts, vertex sizes and
 * error names without a device, and the factory that makes a device from a back end's name.
 */
#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

using namespace qzgpu;

namespace {

TEST(GpuPrimitives, CountsIgnoreLeftoverVertices) {
    // Lists divide and drop the rest: 7 / 2 = 3 lines, 7 / 3 = 2 triangles. Strips and fans
    // subtract, so short input must give 0 and not wrap round.
    EXPECT_EQ(PrimitiveCount(PrimitiveType::LineList, 7), 3u);
    EXPECT_EQ(PrimitiveCount(PrimitiveType::TriangleList, 7), 2u);
    EXPECT_EQ(PrimitiveCount(PrimitiveType::TriangleStrip, 2), 0u);
    EXPECT_EQ(PrimitiveCount(PrimitiveType::TriangleFan, 2), 0u);
    EXPECT_EQ(PrimitiveCount(PrimitiveType::LineStrip, 1), 0u);
    EXPECT_EQ(PrimitiveCount(PrimitiveType::PointList, 5), 5u);
}

TEST(GpuVertexFormats, SizesFollowTheFlags) {
    EXPECT_EQ(VertexSizeOf(kFormatLit.flags), 32u);
    EXPECT_EQ(VertexSizeOf(kFormatColor2d.flags), 24u);
    EXPECT_EQ(VertexSizeOf(kFormatScreen.flags), 28u);
    // Size 0 marks flags that describe no usable vertex: two positions, none, or an unknown bit.
    EXPECT_EQ(VertexSizeOf(kVertexPosition | kVertexPositionRhw), 0u);
    EXPECT_EQ(VertexSizeOf(kVertexDiffuse), 0u);
    EXPECT_EQ(VertexSizeOf(kVertexPosition | 0x100), 0u);
}

TEST(GpuErrorNames, NameEveryCodeForTheLogLine) {
    EXPECT_STREQ(ErrorName(kErrDeviceLost), "DEVICE_LOST");
    EXPECT_STREQ(ErrorName(kErrOutOfVideoMemory), "OUT_OF_VIDEO_MEMORY");
    EXPECT_STREQ(ErrorName(static_cast<Result>(0x80004005u)), "UNKNOWN_ERROR");
    for (Result r : {kErrInvalidCall, kErrOutOfMemory, kErrOutOfVideoMemory, kErrDeviceLost, kErrDeviceNotReset,
                     kErrNotAvailable, kErrWrongThread, kErrNotLocked, kErrAlreadyLocked, kErrDriverInternal}) {
        EXPECT_TRUE(Failed(r));
        EXPECT_STRNE(ErrorName(r), "UNKNOWN_ERROR") << std::hex << r;
    }
}

TEST(GpuDeviceFactory, MakesTheNullBackEndByNameAndRefusesUnknownNames) {
    std::unique_ptr<Device> dev;
    ASSERT_EQ(CreateDevice("null", nullptr, PresentParams{}, dev), kOk);
    EXPECT_STREQ(dev->BackendName(), "null");
    // dev still holds the null device here, so the null check proves that a failure clears it.
    EXPECT_EQ(CreateDevice("software", nullptr, PresentParams{}, dev), kErrInvalidCall);
    EXPECT_EQ(dev, nullptr);
}

}  // namespace
