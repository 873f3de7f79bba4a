#pragma once
// Shared by the mesh, skeleton and skin tests: message builders, a trip through the model-file
// bytes, and a renderer on the null device that records what reaches it.
#include "core/3d/mesh.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"
#include "core/render/TVertexSet.h"
#include "core/render/RendererTestSupport.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>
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

inline void ExpectQuatNear(const OC50::TVec4& actual, const OC50::TVec4& expected, float tolerance,
                           const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what << " w";
}

// A turn about z by the angle in degrees; in the column-vector use a positive angle takes x
// towards -y.
inline OC50::TVec4 TurnZ(float degrees) {
    const float half = degrees * 3.14159265f / 360.0f;
    return OC50::TVec4(0, 0, std::sin(half), std::cos(half));
}

// A left-handed perspective projection (row vectors, depth 0 to 1), the eye at the origin
// looking along +z.
inline OC50::TMat4 Perspective(float fovY, float aspect, float zNear, float zFar) {
    const float ys = 1.0f / std::tan(fovY * 0.5f);
    const float q = zFar / (zFar - zNear);
    return OC50::TMat4(ys / aspect, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
}

// A sphere of lit vertices with outward normals: `rings` bands from pole to pole (the poles on
// the z axis, away from the outline the eye at the origin sees), `segments` around; front faces wind clockwise as the eye sees them, indexed as a
// triangle list.
struct LitSphere {
    std::vector<OC50::TLitVertex> vertices;
    std::vector<uint16_t> indices;
};

inline LitSphere MakeLitSphere(const OC50::TVec3& centre, float radius, int rings, int segments) {
    LitSphere s;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r) {
        const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
        for (int k = 0; k <= segments; ++k) {
            const float phi = 2 * pi * static_cast<float>(k) / static_cast<float>(segments);
            const OC50::TVec3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            s.vertices.push_back(OC50::TLitVertex{centre.x + radius * n.x, centre.y + radius * n.y,
                                                  centre.z + radius * n.z, n.x, n.y, n.z,
                                                  static_cast<float>(k) / static_cast<float>(segments),
                                                  static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            const uint16_t a = static_cast<uint16_t>(r * row + k), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    }
    return s;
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
