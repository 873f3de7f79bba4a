// Skinned meshes: vertices skinned against hand-worked positions and normals, influences that
// name no usable bone, the Skin message, and what a skin draws.
#include "SceneTestSupport.h"

#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/skin.pb.h"
#include "core/render/TVertexSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using scenetest::ExpectVecNear;
using scenetest::Translation;

namespace {

// Bone 0 a root at the origin, bone 1 its child at (2, 0, 0) in the bind pose.
std::shared_ptr<TSkeleton> TwoBoneRig(bool posed) {
    // The skeleton's constructor computes the world matrices, so the unposed rig is ready to use
    // without another update.
    auto rig = std::make_shared<TSkeleton>(
        "rig", std::vector<TBone>{TBone("b0", "n0", -1, TMat4()), TBone("b1", "n1", 0, Translation(2, 0, 0))});
    if (posed) {
        // A quarter turn about z (x goes to -y in the column-vector use), moved to (2, 0, 1).
        rig->GetBones()[1].SetPose(TVec4(0, 0, 0.70710677f, 0.70710677f), TVec3(2, 0, 1), TVec3(1, 1, 1));
        // The pose takes effect here; before this call bone 1 still has the world matrix of its
        // bind.
        rig->Update();
    }
    return rig;
}

// Fills the slots from 0 upwards; slots without a pair keep the defaults of TSkinVertex. A record
// has four slots, so callers pass at most four pairs.
TSkinVertex Influences(std::initializer_list<std::pair<int, float>> list) {
    TSkinVertex v;
    int k = 0;
    for (const auto& [bone, weight] : list) {
        v.boneIndices[k] = static_cast<uint16_t>(bone);
        v.weights[k] = weight;
        ++k;
    }
    return v;
}

// Inverse binds of the rig's bind pose: a rest skeleton leaves every vertex in place.
const std::vector<TMat4> kRigInverseBinds = {TMat4(), Translation(-2, 0, 0)};
// Entry i names the skeleton bone that belongs to inverse bind i. Skins and skeletons meet through
// these names, not through equal positions in their lists.
const std::vector<TString> kRigBoneNames = {"b0", "b1"};

// Builds a base mesh from a copy of the vertices and wraps it in a skin. The tests for misfits
// pass other names or inverse binds in place of the rig's.
std::shared_ptr<TSkinMesh> LitSkin(const std::vector<TLitVertex>& vertices, const std::vector<TSkinVertex>& skin,
                                   std::vector<TString> boneNames = kRigBoneNames,
                                   std::vector<TMat4> inverseBinds = kRigInverseBinds) {
    std::unique_ptr<TLitVertex[]> array(new TLitVertex[vertices.size()]);
    std::copy(vertices.begin(), vertices.end(), array.get());
    std::vector<uint16_t> indices;
    // One index per vertex, in order, to go with the point list.
    for (size_t i = 0; i < vertices.size(); ++i) indices.push_back(static_cast<uint16_t>(i));
    // The mesh takes over the array, so the vertex count is passed separately and "array" must not
    // be used after this.
    auto base = std::make_shared<TMeshImpl>("base", std::move(array), static_cast<uint32_t>(vertices.size()), indices,
                                            int32_t{kPointList});
    return std::make_shared<TSkinMesh>("skin", base, skin, inverseBinds, boneNames);
}

TVec3 PositionOf(const TLitVertex& v) { return TVec3(v.x, v.y, v.z); }
TVec3 NormalOf(const TLitVertex& v) { return TVec3(v.nx, v.ny, v.nz); }

}  // namespace

TEST(Skinning, HandWorkedVertices) {
    // Skin matrix 0 is the identity; skin matrix 1 maps p to R(p - (2, 0, 0)) + (2, 0, 1) with
    // R(x, y, z) = (y, -x, z), and turns normals by R.
    struct Case {
        const char* what;
        // False leaves the rig in its bind pose, where world matrix times inverse bind is the
        // identity for both bones and only the weights can change a vertex.
        bool posed;
        TVec3 position, normal;
        // Each usable influence adds weight * (skin matrix * position), and the sum is not divided
        // by the total weight. Weights 0.5 and 0.25 at rest therefore turn (4, 0, 0) into (3, 0,
        // 0).
        TSkinVertex skin;
        // Weight 1 on bone 1: (3, 0, 0) - (2, 0, 0) = (1, 0, 0), turned to (0, -1, 0), moved to
        // (2, -1, 1). With 2 and -1: 2 * (3, 0, 0) - (2, -1, 1) = (4, 1, -1). The normal's sum (2,
        // 1, 0) is brought back to length 1, giving (0.894, 0.447, 0).
        TVec3 expectedPosition, expectedNormal;
    } cases[] = {
        {"weight 1", true, {3, 0, 0}, {1, 0, 0}, Influences({{1, 1.0f}}), {2, -1, 1}, {0, -1, 0}},
        {"0.5 and 0.5", true, {3, 0, 0}, {1, 0, 0}, Influences({{0, 0.5f}, {1, 0.5f}}), {2.5f, -0.5f, 0.5f},
         {0.70710677f, -0.70710677f, 0}},
        {"not normalised", false, {4, 0, 0}, {0, 1, 0}, Influences({{0, 0.5f}, {1, 0.25f}}), {3, 0, 0}, {0, 1, 0}},
        {"stops at the first zero weight", true, {3, 0, 0}, {1, 0, 0},
         Influences({{0, 0.5f}, {1, 0.5f}, {0, 0.0f}, {1, 0.25f}}), {2.5f, -0.5f, 0.5f},
         {0.70710677f, -0.70710677f, 0}},
        {"a negative weight counts", true, {3, 0, 0}, {1, 0, 0}, Influences({{0, 2.0f}, {1, -1.0f}}), {4, 1, -1},
         {0.8944272f, 0.4472136f, 0}},
        {"rest pose keeps the file's vertex", false, {1, 2, 3}, {0, 0, 1}, Influences({{1, 1.0f}}), {1, 2, 3},
         {0, 0, 1}},
        // Influences that name no bone of the palette are skipped.
        {"index past the palette", true, {3, 0, 0}, {1, 0, 0}, Influences({{7, 0.5f}, {1, 0.5f}}), {1, -0.5f, 0.5f},
         {0, -1, 0}},
        {"no influence left keeps the bind pose", true, {3, 0, 0}, {1, 0, 0}, Influences({{7, 1.0f}}), {3, 0, 0},
         {1, 0, 0}},
        {"record made without data", true, {3, 0, 0}, {1, 0, 0}, TSkinVertex(), {3, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TLitVertex v{c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z, 0.5f, 0.25f};
        // A new skin for each row, so no bone binding or deformed vertex carries over from the row
        // before.
        auto skin = LitSkin({v}, {c.skin});
        skin->Skin(TwoBoneRig(c.posed));
        // After Skin this returns the deformed copy and not the base mesh's vertices.
        const TLitVertex& out = skin->GetLitVertices()[0];
        ExpectVecNear(PositionOf(out), c.expectedPosition, 1e-5f, std::string(c.what) + " position");
        ExpectVecNear(NormalOf(out), c.expectedNormal, 1e-5f, std::string(c.what) + " normal");
        // Texture coordinates pass through skinning unchanged.
        EXPECT_EQ(out.u, 0.5f) << c.what;
        EXPECT_EQ(out.v, 0.25f) << c.what;
        // The bind pose stays with the base mesh.
        EXPECT_EQ(PositionOf(skin->GetBaseMesh()->GetLitVertices()[0]), c.position) << c.what;
    }
}

// The colour format has no normals, so skinning changes positions only; colours and texture
// coordinates must come through as given.
TEST(Skinning, ColourSkinKeepsItsColours) {
    std::unique_ptr<TColorVertex3d[]> array(new TColorVertex3d[2]);
    array[0] = TColorVertex3d{3, 0, 0, TColor32(0xFF102030u), 0.5f, 1};
    array[1] = TColorVertex3d{0, 1, 0, TColor32(0x80405060u), 0, 0};
    auto base = std::make_shared<TMeshImpl>("base", std::move(array), 2u, std::vector<uint16_t>{0, 1}, int32_t{kLineList});
    // Vertex 0 follows the posed bone 1 and vertex 1 the resting root, so one call shows a vertex
    // that moves and one that stays.
    TSkinMesh skin("skin", base, {Influences({{1, 1.0f}}), Influences({{0, 1.0f}})}, kRigInverseBinds, kRigBoneNames);
    // The format follows the base mesh: a colour base gives no lit vertices, even before the first
    // skinning.
    EXPECT_EQ(skin.GetLitVertices(), nullptr);
    skin.Skin(TwoBoneRig(true));
    const TColorVertex3d* out = skin.GetColorVertices();
    ASSERT_NE(out, nullptr);
    ExpectVecNear(TVec3(out[0].x, out[0].y, out[0].z), TVec3(2, -1, 1), 1e-5f, "colour vertex 0");
    // Bone 0's skin matrix is the identity and the weight is 1, so the position must come back
    // exactly.
    ExpectVecNear(TVec3(out[1].x, out[1].y, out[1].z), TVec3(0, 1, 0), 0, "colour vertex 1");
    EXPECT_EQ(out[0].color.argb, 0xFF102030u);
    EXPECT_EQ(out[1].color.argb, 0x80405060u);
    EXPECT_EQ(out[0].u, 0.5f);
    EXPECT_EQ(out[0].v, 1.0f);
}

// Each block breaks one link between the skin's palette and the skeleton's bones and expects the
// remaining influences to work as before.
TEST(Skinning, SkeletonsThatDoNotFitTheSkin) {
    const TLitVertex v{3, 0, 0, 1, 0, 0, 0, 0};
    // Half the weight on each palette entry: losing entry 1 leaves half of the vertex, which shows
    // in the numbers.
    const std::vector<TSkinVertex> both = {Influences({{0, 0.5f}, {1, 0.5f}})};

    // A bone name the skeleton lacks: that palette entry is skipped.
    auto ghost = LitSkin({v}, both, {"b0", "ghost"});
    ghost->Skin(TwoBoneRig(true));
    // Only bone 0 contributes: 0.5 * (3, 0, 0) = (1.5, 0, 0). The lost half is not shared out
    // among the others.
    ExpectVecNear(PositionOf(ghost->GetLitVertices()[0]), TVec3(1.5f, 0, 0), 1e-6f, "missing bone name");
    // Bindings are kept per skeleton name. Each holds one bone index per palette entry, with -1
    // for a name the skeleton lacks.
    EXPECT_EQ(ghost->GetBoneBindings().at("rig"), (std::vector<int32_t>{0, -1}));

    // More palette entries than bone names.
    auto unnamed = LitSkin({v}, both, {"b0"});
    unnamed->Skin(TwoBoneRig(true));
    // Entry 1 has an inverse bind but no name to look up, so it is skipped like a missing bone.
    ExpectVecNear(PositionOf(unnamed->GetLitVertices()[0]), TVec3(1.5f, 0, 0), 1e-6f, "palette entry without name");

    // A binding made for "rig" is reused by a smaller skeleton of the same name.
    auto reused = LitSkin({v}, both);
    // Creates the binding {0, 1} under the name "rig", which the next call finds again.
    reused->Skin(TwoBoneRig(true));
    const TSkeleton small("rig", {TBone("b0", "n0", -1, Translation(0, 1, 0))});
    reused->Skin(small);
    // Bone 0 now stands at (0, 1, 0), so its half is 0.5 * (3, 1, 0) = (1.5, 0.5, 0). The stored
    // index 1 lies past the single bone and must be skipped, not read.
    ExpectVecNear(PositionOf(reused->GetLitVertices()[0]), TVec3(1.5f, 0.5f, 0), 1e-6f, "binding past the bones");
    // Still one entry: the smaller skeleton did not get a binding of its own.
    EXPECT_EQ(reused->GetBoneBindings().size(), 1u);

    // Vertices without skin record keep their bind pose.
    auto short_ = LitSkin({v, TLitVertex{0, 5, 0, 0, 1, 0, 0, 0}}, {Influences({{1, 1.0f}})});
    // Two vertices but one skin record, so vertex 1 has no influences to read.
    short_->Skin(TwoBoneRig(true));
    ExpectVecNear(PositionOf(short_->GetLitVertices()[1]), TVec3(0, 5, 0), 0, "no skin record");
    ExpectVecNear(NormalOf(short_->GetLitVertices()[1]), TVec3(0, 1, 0), 0, "no skin record normal");

    // A singular inverse bind: the skin matrix is zero, its "inverse" the identity.
    TMat4 zero;
    // A new TMat4 is the identity, so all four rows have to be cleared.
    for (int r = 0; r < 4; ++r) zero[r] = TVec4(0, 0, 0, 0);
    auto singular = LitSkin({v}, {Influences({{0, 1.0f}})}, kRigBoneNames, {zero, zero});
    singular->Skin(TwoBoneRig(true));
    // The zero matrix sends the position to the origin with nothing to round, while the normal,
    // which goes through the identity, stays (1, 0, 0).
    ExpectVecNear(PositionOf(singular->GetLitVertices()[0]), TVec3(0, 0, 0), 0, "singular position");
    ExpectVecNear(NormalOf(singular->GetLitVertices()[0]), TVec3(1, 0, 0), 0, "singular normal");

    // No base mesh: nothing to skin, hand out or draw.
    TSkinMesh empty("empty", nullptr, both, kRigInverseBinds, kRigBoneNames);
    empty.Skin(TwoBoneRig(true));
    // A null skeleton is accepted too.
    empty.Skin(std::shared_ptr<TSkeleton>());
    EXPECT_EQ(empty.GetLitVertices(), nullptr);
    EXPECT_EQ(empty.GetColorVertices(), nullptr);
    EXPECT_EQ(empty.GetIndices(), nullptr);
    EXPECT_EQ(empty.GetVertexCount(), 0u);
    empty.Draw();
}

// Builds a skin from records that are too long, too short or empty, then writes it and builds it
// again to see which influences survive.
TEST(SkinMessage, BuildsCutsAndRoundTrips) {
    TAssetManager assets;
    OcProtoBuf::Skin source;
    source.set_name("arm");
    OcProtoBuf::Mesh& mesh = *source.mutable_mesh();
    // The mesh has its own name inside the skin message, and both are registered under the file,
    // as "f<arm>" and "f<armmesh>".
    mesh.set_name("armmesh");
    for (int i = 0; i < 4; ++i) scenetest::AddMeshVertex(mesh, TVec3(static_cast<float>(i), 0, 0), TVec3(0, 1, 0));
    for (uint32_t i : {0u, 1u, 2u, 3u}) mesh.add_indices(i);
    // Nine influences; two influences with one weight; none; the writer's stop at a zero weight.
    OcProtoBuf::Skin_VertexSkinData& nine = *source.add_vertex_skin_data();
    // More influences than the four slots of a record: the first four are kept, the other five
    // dropped.
    for (int k = 0; k < 9; ++k) {
        // The first index is 0x10000. Only its low 16 bits fit the record, so it must come out as
        // bone 0.
        nine.add_bone_indices(static_cast<uint32_t>(k % 2) + (k == 0 ? 0x10000u : 0u));
        // Multiples of 1/8 are exact in binary, so the weights can be compared with EXPECT_EQ.
        nine.add_weights(0.125f * static_cast<float>(k + 1));
    }
    OcProtoBuf::Skin_VertexSkinData& fewWeights = *source.add_vertex_skin_data();
    // Two indices but one weight: both indices are kept and the missing weight becomes 0.
    fewWeights.add_bone_indices(1);
    fewWeights.add_bone_indices(0);
    fewWeights.add_weights(-0.5f);
    // An empty record becomes weight 1 on index 0xFFFF. No palette entry has that index, so the
    // vertex keeps its bind pose.
    source.add_vertex_skin_data();
    OcProtoBuf::Skin_VertexSkinData& stops = *source.add_vertex_skin_data();
    // The zero in the middle is kept when the skin is built, along with the influence behind it;
    // only writing cuts there.
    for (float w : {0.5f, 0.0f, 0.5f}) {
        stops.add_bone_indices(1);
        stops.add_weights(w);
    }
    source.add_bone_names("b0");
    source.add_bone_names("b1");
    ToMessage(TMat4(), *source.add_bone_matrices());
    ToMessage(Translation(-2, 0, 0), *source.add_bone_matrices());

    auto built = std::dynamic_pointer_cast<TSkinMesh>(TSkinMesh::CreateFromMessage("f", source));
    ASSERT_TRUE(built);
    EXPECT_EQ(assets.FindAsset("f<arm>"), built);
    EXPECT_EQ(assets.FindAsset("f<armmesh>"), built->GetBaseMesh());
    EXPECT_STREQ(built->GetClassName(), "TSkinMesh");
    EXPECT_TRUE(built->IsA(TSkinMesh::ClassId()));
    EXPECT_TRUE(built->IsKindOf(TMesh::ClassId()));
    EXPECT_FALSE(built->GetBaseMesh()->IsKindOf(TSkinMesh::ClassId()));

    struct Record {
        uint16_t bones[4];
        float weights[4];
    } expected[] = {
        {{0, 1, 0, 1}, {0.125f, 0.25f, 0.375f, 0.5f}},
        {{1, 0, 0xFFFF, 0xFFFF}, {-0.5f, 0, 0, 0}},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}},
        {{1, 1, 1, 0xFFFF}, {0.5f, 0, 0.5f, 0}},
    };
    ASSERT_EQ(built->GetSkinData().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const TSkinVertex& got = built->GetSkinData()[i];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got.boneIndices[k], expected[i].bones[k]) << i << "," << k;
            EXPECT_EQ(got.weights[k], expected[i].weights[k]) << i << "," << k;
        }
    }

    OcProtoBuf::Skin written;
    built->WriteMessage(written);
    const OcProtoBuf::Skin read = scenetest::ThroughModelFile(written);
    // Record 0 has four weights before any zero. Records 1 and 2 have one each, the second being
    // the placeholder on 0xFFFF. Record 3 stops at the zero in slot 1, which drops the 0.5 in slot
    // 2.
    const std::vector<int> influencesWritten = {4, 1, 1, 1};
    ASSERT_EQ(read.vertex_skin_data_size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.vertex_skin_data(i).bone_indices_size(), influencesWritten[i]) << i;
        EXPECT_EQ(read.vertex_skin_data(i).weights_size(), influencesWritten[i]) << i;
    }
    // Another file name, so the first skin and its mesh stay registered under "f".
    auto again = std::dynamic_pointer_cast<TSkinMesh>(TSkinMesh::CreateFromMessage("g", read));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetName(), TString("arm"));
    EXPECT_EQ(again->GetBoneNames(), built->GetBoneNames());
    ASSERT_EQ(again->GetPalette().size(), 2u);
    for (size_t b = 0; b < 2; ++b)
        scenetest::ExpectMatNear(again->GetPalette()[b].inverseBindMatrix, built->GetPalette()[b].inverseBindMatrix, 0,
                                 "inverse bind " + std::to_string(b));
    EXPECT_EQ(again->GetBaseMesh()->GetName(), TString("armmesh"));
    EXPECT_EQ(again->GetBaseMesh()->GetVertexCount(), 4u);
    EXPECT_EQ(again->GetBaseMesh()->GetIndexCount(), 4);
    // Influences up to the first zero weight survive; what follows it does not.
    for (size_t i = 0; i < 4; ++i) {
        const TSkinVertex& a = built->GetSkinData()[i];
        const TSkinVertex& b = again->GetSkinData()[i];
        // Compares only what was written: slot 2 of record 3 is 0.5 in the first skin and did not
        // make the trip.
        for (int k = 0; k < influencesWritten[i]; ++k) {
            EXPECT_EQ(b.boneIndices[k], a.boneIndices[k]) << i << "," << k;
            EXPECT_EQ(b.weights[k], a.weights[k]) << i << "," << k;
        }
    }

    // A skin whose mesh cannot be built is still made, without base.
    OcProtoBuf::Skin noMesh = source;
    // Without vertices there is no mesh to build, while the skin's other data is still complete.
    noMesh.mutable_mesh()->clear_vertices();
    auto baseless = std::dynamic_pointer_cast<TSkinMesh>(TSkinMesh::CreateFromMessage("h", noMesh));
    ASSERT_TRUE(baseless);
    EXPECT_FALSE(baseless->GetBaseMesh());
    // Skinning without a base is accepted and leaves no vertices to hand out.
    baseless->Skin(TwoBoneRig(true));
    EXPECT_EQ(baseless->GetLitVertices(), nullptr);
}

using SkinDrawing = scenetest::SceneDrawing;

// Follows one skin through three draws: never skinned, drawn by a posed skeleton, and drawn by a
// copy of that skeleton at rest.
TEST_F(SkinDrawing, DrawsBaseUntilSkinnedThenTheDeformedCopy) {
    const TLitVertex v{3, 0, 0, 1, 0, 0, 0, 0};
    // Vertices 0 and 2 hang on bone 1 and vertex 1 on the root, so the posed draw must move one
    // and leave its neighbour.
    auto skin = LitSkin({v, v, v}, {Influences({{1, 1.0f}}), Influences({{0, 1.0f}}), Influences({{1, 1.0f}})});

    // Never skinned: the base mesh's own draw.
    skin->Draw();
    // The draw is counted and its vertices read only after the flush.
    Flush();
    ASSERT_EQ(Null().DrawCount(), 1u);
    // Eight floats of four bytes: position, normal and texture coordinates.
    EXPECT_EQ(Null().LastDraw().format.stride, 32u);
    EXPECT_EQ(Null().LastDraw().type, qzgpu::PrimitiveType::PointList);
    EXPECT_EQ(Null().LastDraw().indexCount, 3u);
    TLitVertex drawn[3];
    // The size must match before the copy, which always takes three whole vertices.
    ASSERT_EQ(Null().LastVertices().size(), sizeof drawn);
    std::memcpy(drawn, Null().LastVertices().data(), sizeof drawn);
    EXPECT_EQ(PositionOf(drawn[0]), TVec3(3, 0, 0));

    // A skeleton drawing the skin skins it first; the copy of the skeleton reuses the binding
    // and shows its own pose.
    auto rig = TwoBoneRig(true);
    // The empty attachment means no bone matrix on top; the deformation alone moves the vertices.
    rig->DrawMesh(skin, "");
    Flush();
    // The count runs on over the whole test, so it rises by one with each draw.
    ASSERT_EQ(Null().DrawCount(), 2u);
    std::memcpy(drawn, Null().LastVertices().data(), sizeof drawn);
    ExpectVecNear(PositionOf(drawn[0]), TVec3(2, -1, 1), 1e-5f, "skinned vertex 0");
    ExpectVecNear(PositionOf(drawn[1]), TVec3(3, 0, 0), 0, "skinned vertex 1");

    auto copy = std::make_shared<TSkeleton>(*rig);
    // The copy took over the posed world matrices as well, so it needs the reset and then an
    // update before it stands at rest.
    copy->GetBones()[1].ResetPose();
    copy->Update();
    // "n0" is the root at the origin, so hanging the skin there does not move it.
    copy->DrawMesh(skin, "n0");
    Flush();
    ASSERT_EQ(Null().DrawCount(), 3u);
    std::memcpy(drawn, Null().LastVertices().data(), sizeof drawn);
    ExpectVecNear(PositionOf(drawn[0]), TVec3(3, 0, 0), 1e-6f, "copy at rest");
    // The copy has the same name, "rig", so it finds the binding made for the original and no
    // second one appears.
    EXPECT_EQ(skin->GetBoneBindings().size(), 1u);
    // None of the three draws may have left a line in the log.
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}
