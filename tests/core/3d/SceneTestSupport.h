#pragma once
// Shared by the mesh, skeleton and skin tests: message builders, a trip through the model-file
// bytes, and a renderer on the null device that records what reaches it.
#include "core/3d/mesh.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"
#include "core/render/RendererTestSupport.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scenetest {

inline void AddMeshVertex(OcProtoBuf::Mesh& mesh, const OC50::TVec3& p) {
    OC50::ToMessage(p, *mesh.add_vertices()->mutable_position());
}

inline void AddMeshVertex(OcProtoBuf::Mesh& mesh, const OC50::TVec3& p, const OC50::TVec3& n) {
    OcProtoBuf::Vertex& v = *mesh.add_vertices();
    OC50::ToMessage(p, *v.mutable_position());
    OC50::ToMessage(n, *v.mutable_normal());
}

// Written, through the wire and read again: what a file keeps of the message.
template <typename Message>
Message ThroughModelFile(const Message& written) {
    const std::string bytes = written.SerializeAsString();
    Message read;
    EXPECT_TRUE(OC50::ParseO3dMessage(bytes.data(), bytes.size(), read));
    return read;
}

// Column-vector translation.
inline OC50::TMat4 Translation(float x, float y, float z) {
    OC50::TMat4 m;
    m[0].w = x;
    m[1].w = y;
    m[2].w = z;
    return m;
}

inline void ExpectMatNear(const OC50::TMat4& actual, const OC50::TMat4& expected, float tolerance,
                          const std::string& what) {
    for (int r = 0; r < 4; ++r) {
        const float a[4] = {actual[r].x, actual[r].y, actual[r].z, actual[r].w};
        const float e[4] = {expected[r].x, expected[r].y, expected[r].z, expected[r].w};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], e[c], tolerance) << what << " element " << r << "," << c;
    }
}

inline void ExpectVecNear(const OC50::TVec3& actual, const OC50::TVec3& expected, float tolerance,
                          const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

// A renderer over the null device inside a frame and a 3D block, the engine log and an asset
// registry, as the engine has them when a model draws.
class SceneDrawing : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        SetGameArea(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin3d());
        log.Take();
    }
    void TearDown() override {
        if (renderer != nullptr) {
            renderer->End3d();
            renderer->EndDraw(1);
        }
        qztest::RendererFixture::TearDown();
    }

    qzgpu::NullDevice& Null() { return static_cast<qzgpu::NullDevice&>(*device); }
    // Flushes what the renderer batched so the device has seen every draw.
    void Flush() {
        renderer->End3d();
        ASSERT_TRUE(renderer->Begin3d());
    }

    OC50::TAssetManager assets;
};

}  // namespace scenetest
