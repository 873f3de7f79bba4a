// Static meshes: completed normals, building from and writing to Mesh messages, and the one
// indexed draw a mesh makes.
#include "SceneTestSupport.h"

#include "core/3d/scene/TMeshImpl.h"
#include "core/render/TVertexSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using scenetest::AddMeshVertex;
using scenetest::ThroughModelFile;

namespace {

// The vertices are copied into an array the mesh takes over, so the caller's vector keeps the
// original values. GivenNormalsKeptBitForBit relies on this when it compares the mesh with its
// input.
std::shared_ptr<TMeshImpl> LitMeshOf(const std::vector<TLitVertex>& vertices, const std::vector<uint16_t>& indices,
                                     int32_t primitive) {
    std::unique_ptr<TLitVertex[]> array(new TLitVertex[vertices.size()]);
    std::copy(vertices.begin(), vertices.end(), array.get());
    return std::make_shared<TMeshImpl>("m", std::move(array), static_cast<uint32_t>(vertices.size()), indices,
                                       primitive);
}

// A normal left at its zero default counts as missing, and the mesh computes one for it. Passing
// only a position therefore asks for a computed normal.
TLitVertex LitAt(float x, float y, float z, float nx = 0, float ny = 0, float nz = 0) {
    return TLitVertex{x, y, z, nx, ny, nz, 0, 0};
}

// Comparing bytes is stricter than comparing floats: 0.0f and -0.0f differ here although == calls
// them equal. It fits TLitVertex because its eight floats leave no padding with unspecified
// content.
bool SameLitBits(const TLitVertex& a, const TLitVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(MeshNormals, MissingNormalsFromTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The corners run in strip order, not around the edge. Triangle (0, 1, 2) has the cross
    // product (0, 0, 1) and triangle (1, 2, 3) has (0, 0, -1), while the fan order 0, 1, 3, 2
    // walks the outline and gives +z twice.
    const std::vector<TLitVertex> square = {LitAt(0, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0), LitAt(1, 1, 0)};
    struct Case {
        const char* what;
        std::vector<TLitVertex> vertices;
        std::vector<uint16_t> indices;
        int32_t primitive;
        // One expected normal per vertex. Zero means the vertex ends up without a normal, and NaN
        // in x means a NaN result is expected. In the area weighted case the cross products are
        // (0, 0, 1) and (4, 0, 0); their sum (4, 0, 1) divided by sqrt(17) gives (0.9701425, 0,
        // 0.2425356) at vertex 0.
        std::vector<TVec3> normals;
    } cases[] = {
        {"triangle list", {LitAt(0, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0)}, {0, 1, 2}, kTriangleList,
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        // No winding swap: the second triangle (1, 2, 3) faces the other way and cancels the
        // first on the shared vertices.
        {"strip", square, {0, 1, 2, 3}, kTriangleStrip, {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}}},
        {"fan", square, {0, 1, 3, 2}, kTriangleFan, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"line list", square, {0, 1, 2, 3}, kLineList, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"vertex on no triangle", square, {0, 1, 2}, kTriangleList, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
        // A larger face weighs more: two faces of areas 1/2 (+z) and 2 (+x) around vertex 0.
        {"area weighted",
         {LitAt(0, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0), LitAt(0, 2, 0), LitAt(0, 0, 2)},
         {0, 1, 2, 0, 3, 4},
         kTriangleList,
         {{0.9701425f, 0, 0.2425356f}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}}},
        // Given normals stay and take no share; the others still sum.
        {"given normal kept", {LitAt(0, 0, 0, 0, 1, 0), LitAt(1, 0, 0), LitAt(0, 1, 0)}, {0, 1, 2}, kTriangleList,
         {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}}},
        // An index at or past the vertex count drops its triangle, not the others.
        {"index past the vertices", square, {0, 1, 2, 1, 3, 9}, kTriangleList,
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
        {"fewer than three indices", square, {0, 1}, kTriangleList, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"NaN position", {LitAt(nan, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0)}, {0, 1, 2}, kTriangleList,
         {{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}}},
    };
    for (const Case& c : cases) {
        auto mesh = LitMeshOf(c.vertices, c.indices, c.primitive);
        // This has to stop the test on a mismatch, because the loop below indexes the mesh's
        // vertices by the number of expected normals.
        ASSERT_EQ(mesh->GetVertexCount(), c.normals.size()) << c.what;
        for (size_t i = 0; i < c.normals.size(); ++i) {
            const TLitVertex& v = mesh->GetLitVertices()[i];
            const TVec3 expected = c.normals[i];
            // NaN is not near anything, itself included, so these vertices need a check of their
            // own and must skip the comparison below.
            if (std::isnan(expected.x)) {
                EXPECT_TRUE(std::isnan(v.nx)) << c.what << " vertex " << i;
                continue;
            }
            scenetest::ExpectVecNear(TVec3(v.nx, v.ny, v.nz), expected, 1e-6f,
                                     std::string(c.what) + " vertex " + std::to_string(i));
        }
    }
}

TEST(MeshNormals, GivenNormalsKeptBitForBit) {
    // None of these normals has unit length, so normalizing them again would show. The second is
    // the hardest to keep: the square of 1e-30f underflows to zero in float, so a test on squared
    // length would take it for missing, and its -0.0f shows up a lost sign.
    const std::vector<TLitVertex> vertices = {LitAt(0, 0, 0, 0.1f, 0.2f, 0.3f), LitAt(1, 0, 0, -0.0f, 0, 1e-30f),
                                              LitAt(0, 1, 0, 3, 4, 5)};
    auto mesh = LitMeshOf(vertices, {0, 1, 2}, kTriangleList);
    for (size_t i = 0; i < vertices.size(); ++i)
        EXPECT_TRUE(SameLitBits(mesh->GetLitVertices()[i], vertices[i])) << i;
}

TEST(MeshMessage, BuildsRegistersAndRefusesBadInput) {
    qztest::RendererLog log;
    // The manager is not passed to CreateFromMessage, yet the mesh is looked up in it further
    // down, so it has to exist before the first mesh is made.
    TAssetManager assets;

    // Vertex types the engine has no layout for, with and without vertices. A 7 is no value of
    // the file's enum: the runtime keeps it as unknown bytes and the field reads as its default.
    struct Case {
        const char* what;
        std::string bytes;
        bool made;
        std::vector<std::string> lines;
    };
    // Builds the message bytes by hand so that the type can be a number outside the enum.
    // Appending the field after the serialized ones works because protobuf accepts fields in any
    // order.
    auto typed = [](int type, bool withVertices) {
        OcProtoBuf::Mesh m;
        m.set_name("t");
        if (withVertices) AddMeshVertex(m, TVec3(1, 2, 3));
        m.add_indices(0);
        std::string bytes = m.SerializeAsString();
        // The key is the field number shifted left by three plus the wire type: 3 * 8 + 0 = 24 =
        // 0x18.
        bytes += static_cast<char>(0x18);  // field 3, varint
        // A single byte is a complete varint only up to 127; a larger type would need continuation
        // bytes.
        bytes += static_cast<char>(type);
        return bytes;
    };
    // A mesh without vertices is refused silently whatever its type. The complaint about an
    // unknown type is expected only when there are vertices to lay out.
    const Case cases[] = {
        {"type 3", typed(3, true), false, {"TMeshImpl : Attempt to create a mesh with unknown vertex type 3"}},
        {"type 4", typed(4, true), false, {"TMeshImpl : Attempt to create a mesh with unknown vertex type 4"}},
        {"type 7 reads as lit", typed(7, true), true, {}},
        {"type 3 without vertices", typed(3, false), false, {}},
        {"type 4 without vertices", typed(4, false), false, {}},
        {"type 7 without vertices", typed(7, false), false, {}},
        {"type 2 without vertices", typed(2, false), false, {}},
    };
    for (const Case& c : cases) {
        OcProtoBuf::Mesh message;
        ASSERT_TRUE(ParseO3dMessage(c.bytes.data(), c.bytes.size(), message)) << c.what;
        EXPECT_EQ(TMeshImpl::CreateFromMessage("file", message) != nullptr, c.made) << c.what;
        // Taking the log also empties it, so each case is compared with its own lines only.
        EXPECT_EQ(log.Take(), c.lines) << c.what;
    }

    // Indices keep their low 16 bits and are not checked against the vertices.
    OcProtoBuf::Mesh message;
    message.set_name("cup");
    AddMeshVertex(message, TVec3(0, 0, 0));
    // 70000 is 65536 + 4464, so 4464 is what remains in 16 bits. With a single vertex in the mesh,
    // both 4464 and 65535 point past the end and are still kept.
    message.add_indices(70000);
    message.add_indices(0);
    message.add_indices(65535);
    auto mesh = TMeshImpl::CreateFromMessage("bar", message);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->GetIndexCount(), 3);
    EXPECT_EQ(mesh->GetIndices()[0], 4464);
    EXPECT_EQ(mesh->GetIndices()[2], 65535);
    EXPECT_EQ(mesh->GetName(), TString("cup"));
    // The registry key is the file's name followed by the mesh's name in angle brackets. The mesh
    // itself keeps the bare name, which finds nothing in the registry.
    EXPECT_EQ(assets.FindAsset("bar<cup>"), mesh);
    EXPECT_FALSE(assets.FindAsset("cup"));

    // The static mesh answers as a plain mesh; its load state is set from the start.
    EXPECT_STREQ(mesh->GetClassName(), "TMesh");
    EXPECT_TRUE(mesh->IsA(TMesh::ClassId()));
    EXPECT_TRUE(mesh->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(mesh->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(mesh->DoLoad());
}

TEST(MeshMessage, RoundTrips) {
    // Lit: one vertex without normal gets one computed, which is what is written.
    OcProtoBuf::Mesh lit;
    // The vertex type is left unset here, so this mesh also covers the default, which reads as lit
    // and must be written back as the same value.
    lit.set_name("lit");
    lit.set_primitive_type(OcProtoBuf::TRIANGLE_STRIP);
    AddMeshVertex(lit, TVec3(0, 0, 0));
    AddMeshVertex(lit, TVec3(1, 0, 0), TVec3(0.25f, -1.5f, 3));
    AddMeshVertex(lit, TVec3(0, 1, 0), TVec3(0, 0, 2));
    lit.mutable_vertices(2)->mutable_tex_coord()->set_x(0.75f);
    lit.mutable_vertices(2)->mutable_tex_coord()->set_y(-2);
    for (uint32_t i : {0u, 1u, 2u}) lit.add_indices(i);

    // Colour: the packed word goes through unchanged.
    OcProtoBuf::Mesh colour;
    colour.set_name("colour");
    colour.set_vertex_type(OcProtoBuf::POSITION_COLOR_TEXCOORD);
    colour.set_primitive_type(OcProtoBuf::LINE_LIST);
    for (int i = 0; i < 5; ++i) {
        AddMeshVertex(colour, TVec3(static_cast<float>(i), -1, 0.5f));
        // The low bits differ from vertex to vertex, so colours that change places are noticed as
        // well as colours that change value.
        colour.mutable_vertices(i)->mutable_color()->set_argb(0x80FF0000u + static_cast<uint32_t>(i));
        colour.mutable_vertices(i)->mutable_tex_coord()->set_x(static_cast<float>(i) / 4);
    }
    // Vertex 2 is not referenced by any index, yet it must survive: the vertex count is compared
    // with the source below.
    for (uint32_t i : {4u, 0u, 3u, 1u}) colour.add_indices(i);

    for (const OcProtoBuf::Mesh* source : {&lit, &colour}) {
        // The second mesh is compared with the first and not with the message, because building
        // the first fills in the missing normal that the lit message lacks.
        auto first = std::static_pointer_cast<TMeshImpl>(TMeshImpl::CreateFromMessage("f", *source));
        ASSERT_TRUE(first);
        OcProtoBuf::Mesh written;
        first->WriteMessage(written);
        auto second = std::static_pointer_cast<TMeshImpl>(TMeshImpl::CreateFromMessage("f", ThroughModelFile(written)));
        ASSERT_TRUE(second);

        const std::string what = source->name();
        EXPECT_EQ(second->GetName(), first->GetName()) << what;
        EXPECT_EQ(second->GetPrimitiveType(), first->GetPrimitiveType()) << what;
        EXPECT_EQ(written.vertex_type(), source->vertex_type()) << what;
        ASSERT_EQ(second->GetIndexCount(), first->GetIndexCount()) << what;
        EXPECT_TRUE(std::equal(first->GetIndices(), first->GetIndices() + first->GetIndexCount(), second->GetIndices()))
            << what;
        ASSERT_EQ(second->GetVertexCount(), static_cast<uint32_t>(source->vertices_size())) << what;
        // The loop chooses the vertex array by looking at the first mesh and then reads the same
        // array of the second, so both must hold the same kind before it starts.
        ASSERT_EQ(second->GetLitVertices() != nullptr, first->GetLitVertices() != nullptr) << what;
        for (uint32_t i = 0; i < first->GetVertexCount(); ++i) {
            if (first->GetLitVertices()) {
                EXPECT_TRUE(SameLitBits(first->GetLitVertices()[i], second->GetLitVertices()[i])) << what << i;
            } else {
                const TColorVertex3d& a = first->GetColorVertices()[i];
                const TColorVertex3d& b = second->GetColorVertices()[i];
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << i;
                // The byte comparison only proves that the two meshes agree; this ties the colour
                // to the value set in the source message.
                EXPECT_EQ(b.color.argb, 0x80FF0000u + i) << what << i;
            }
        }
    }
    // The computed normal of vertex 0 is in the file.
    OcProtoBuf::Mesh written;
    // The temporary mesh lives until the end of this statement, which is long enough for the
    // message to be written.
    TMeshImpl::CreateFromMessage("f", lit)->WriteMessage(written);
    EXPECT_FLOAT_EQ(written.vertices(0).normal().z(), 1.0f);
    EXPECT_FLOAT_EQ(written.vertices(2).tex_coord().y(), -2.0f);
}

TEST(MeshDefaults, ColourVertexStartsZeroed) {
    alignas(TColorVertex3d) unsigned char storage[sizeof(TColorVertex3d)];
    // Fresh memory may happen to be zero, so it is filled with another value first. A byte the
    // construction leaves alone would then still read 0xAB.
    std::memset(storage, 0xAB, sizeof storage);
    const TColorVertex3d* v = new (storage) TColorVertex3d();
    const unsigned char zero[sizeof(TColorVertex3d)] = {};
    EXPECT_EQ(std::memcmp(v, zero, sizeof zero), 0);
}

using MeshDrawing = scenetest::SceneDrawing;

TEST_F(MeshDrawing, OneIndexedDrawPerMesh) {
    // The positions do not matter here, since only the layout, primitive type and counts of the
    // draw are checked.
    std::unique_ptr<TColorVertex3d[]> colour(new TColorVertex3d[4]);
    auto colourMesh = std::make_shared<TMeshImpl>("c", std::move(colour), 4u, std::vector<uint16_t>{0, 1, 2, 3},
                                                  int32_t{kLineList});
    // Six indices over four vertices, so an index count and a vertex count that were swapped would
    // be noticed.
    auto litMesh = LitMeshOf({LitAt(0, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0), LitAt(1, 1, 0)}, {0, 1, 2, 1, 3, 2},
                             kTriangleList);
    struct Case {
        const char* what;
        std::shared_ptr<TMeshImpl> mesh;
        uint32_t stride;
        qzgpu::PrimitiveType type;
        uint32_t indexCount;
    } cases[] = {
        {"colour", colourMesh, 24, qzgpu::PrimitiveType::LineList, 4},
        {"lit", litMesh, 32, qzgpu::PrimitiveType::TriangleList, 6},
    };
    for (const Case& c : cases) {
        // The device's count runs on from one case to the next, so each case checks the increase
        // and not the total.
        const uint32_t before = Null().DrawCount();
        c.mesh->Draw();
        // The device is read only after the flush, so a draw held back until then is counted too.
        Flush();
        EXPECT_EQ(Null().DrawCount(), before + 1) << c.what;
        EXPECT_EQ(Null().LastDraw().format.stride, c.stride) << c.what;
        EXPECT_EQ(Null().LastDraw().type, c.type) << c.what;
        EXPECT_EQ(Null().LastDraw().indexCount, c.indexCount) << c.what;
        EXPECT_EQ(Null().LastDraw().vertexCount, 4u) << c.what;
    }
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(MeshDrawing, MeshWithoutIndicesDrawsNothing) {
    auto mesh = LitMeshOf({LitAt(0, 0, 0), LitAt(1, 0, 0), LitAt(0, 1, 0)}, {}, kTriangleList);
    // An empty index list is reported as a null pointer with a count of zero, not as a pointer to
    // an empty array.
    EXPECT_EQ(mesh->GetIndices(), nullptr);
    EXPECT_EQ(mesh->GetIndexCount(), 0);
    mesh->Draw();
    Flush();
    // The total can be compared with zero directly because no earlier draw is expected in this
    // test.
    EXPECT_EQ(Null().DrawCount(), 0u);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}
