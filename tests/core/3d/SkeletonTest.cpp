// Bones and skeletons: world matrices from bind and pose, the indexes, bad parent links, the
// Skeleton message, and parts drawn hung on a bone.
#include "SceneTestSupport.h"

#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/quaternion.h"
#include "core/3d/skeleton.pb.h"
#include "core/render/TRenderer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using scenetest::ExpectMatNear;
using scenetest::Translation;

namespace {

// About z by a quarter turn; in the column-vector use x goes to -y.
const TVec4 kQuarterTurnZ(0, 0, 0.70710677f, 0.70710677f);

// Column-vector layout: the scale on the diagonal, the translation in the w of the first three
// rows. For s = 2 and t = (1, 2, 3) the rows are (2, 0, 0, 1), (0, 2, 0, 2) and (0, 0, 2, 3).
TMat4 ScaleTranslate(float s, const TVec3& t) {
    TMat4 m = Translation(t.x, t.y, t.z);
    m[0].x = m[1].y = m[2].z = s;
    return m;
}

// Records the world matrix it is drawn with.
class WorldProbeMesh : public TMesh {
public:
    WorldProbeMesh() : TMesh("probe") {}
    // Copies the renderer's matrix during the call, because DrawMesh puts the old one back before
    // it returns and nothing could be seen afterwards.
    void Draw() override {
        ++draws;
        seen = TRenderer::GetInstance()->GetWorldMatrix();
    }
    // The probe has no geometry: null pointers and zero counts throughout.
    const uint16_t* GetIndices() const override { return nullptr; }
    int GetIndexCount() const override { return 0; }
    TLitVertex* GetLitVertices() override { return nullptr; }
    TColorVertex3d* GetColorVertices() override { return nullptr; }
    uint32_t GetVertexCount() const override { return 0; }

    // Counted as well, because "seen" keeps the matrix of the last draw and would hide one that
    // never happened.
    int draws = 0;
    TMat4 seen;
};

}  // namespace

// Each row builds a skeleton, poses it if it has a function for that, updates once more and
// compares one bone's world matrix. The constructor has already updated once, so the compared
// matrix comes from the second update.
TEST(SkeletonUpdate, WorldMatrices) {
    const TMat4 rootBind = QuatToMatrix(kQuarterTurnZ) * Translation(0, 0, 0);
    TMat4 turnedRoot = rootBind;
    // Sets the translation (1, 2, 0) by hand in the fourth column, after the turn.
    turnedRoot[0].w = 1;
    turnedRoot[1].w = 2;
    // Under turnedRoot the offset (3, 0, 0) turns to (0, -3, 0), and adding (1, 2, 0) puts the
    // child at (1, -1, 0). A product in the wrong order would place it elsewhere.
    const TMat4 childBind = Translation(3, 0, 0);
    struct Case {
        const char* what;
        std::vector<TBone> bones;
        // Empty for rows that test the bind alone. A pose takes the place of the bind and is not
        // added to it: the child posed at (1, 2, 3) under a root at (0, 0, 5) ends at (1, 2, 8).
        std::function<void(TSkeleton&)> pose;  // after construction, before one more update
        // Index of the bone to compare; in the row with the parent listed last it is 0, the child.
        size_t bone;
        TMat4 expected;
    } cases[] = {
        {"root = bind", {TBone("r", "r", -1, turnedRoot)}, nullptr, 0, turnedRoot},
        {"child = parent world . bind", {TBone("r", "r", -1, turnedRoot), TBone("c", "c", 0, childBind)}, nullptr, 1,
         turnedRoot * childBind},
        {"posed child scaled 2",
         {TBone("r", "r", -1, Translation(0, 0, 5)), TBone("c", "c", 0, childBind)},
         [](TSkeleton& k) { k.GetBones()[1].SetPose(TVec4(0, 0, 0, 1), TVec3(1, 2, 3), TVec3(2, 2, 2)); }, 1,
         Translation(0, 0, 5) * ScaleTranslate(2, TVec3(1, 2, 3))},
        {"posed root ignores scale", {TBone("r", "r", -1, turnedRoot)},
         [](TSkeleton& k) { k.GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(1, 2, 3), TVec3(2, 2, 2)); }, 0,
         Translation(1, 2, 3)},
        {"pose unset by translation x alone", {TBone("r", "r", -1, turnedRoot)},
         [](TSkeleton& k) { k.GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(-FLT_MAX, 2, 3), TVec3(1, 1, 1)); }, 0,
         turnedRoot},
        {"reset pose shows the bind again", {TBone("r", "r", -1, turnedRoot)},
         [](TSkeleton& k) {
             // The update in between carries the pose into the world matrix, so the row shows that
             // a reset undoes a pose that was really in effect.
             k.GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(1, 2, 3), TVec3(1, 1, 1));
             k.Update();
             k.GetBones()[0].ResetPose();
         },
         0, turnedRoot},
        // Parent listed after the child: the constructor's update gave the child the parent's
        // identity; the next update gives it the parent's bind.
        {"parent after child, one update late", {TBone("c", "c", 1, childBind), TBone("r", "r", -1, turnedRoot)},
         nullptr, 0, turnedRoot * childBind},
        // Links outside the list count as roots.
        {"parent 5 of 3 bones",
         {TBone("a", "a", -1, turnedRoot), TBone("b", "b", 0, childBind), TBone("c", "c", 5, childBind)}, nullptr, 2,
         childBind},
        {"parent -7", {TBone("a", "a", -1, turnedRoot), TBone("c", "c", -7, childBind)}, nullptr, 1, childBind},
    };
    for (const Case& c : cases) {
        TSkeleton skeleton("k", c.bones);
        if (c.pose) c.pose(skeleton);
        // Needed for a pose or a reset to reach the world matrices, and for a child listed before
        // its parent to pick up the parent's matrix.
        skeleton.Update();
        ExpectMatNear(skeleton.GetBones()[c.bone].GetWorldMatrix(), c.expected, 1e-6f, c.what);
    }

    // After the constructor alone.
    TSkeleton late("k", {TBone("c", "c", 1, childBind), TBone("r", "r", -1, turnedRoot)});
    // Bones are updated in list order. When the child's turn came its parent still had the
    // identity, so the child shows its bind alone.
    ExpectMatNear(late.GetBones()[0].GetWorldMatrix(), childBind, 0, "child before its parent's first update");
    ExpectMatNear(late.GetBones()[1].GetWorldMatrix(), turnedRoot, 0, "new root");

    // A bone that is its own parent builds on its last world matrix; nothing reads out of bounds.
    TSkeleton self("k", {TBone("s", "s", 0, Translation(1, 0, 0))});
    // The constructor's update gives identity * (1, 0, 0) and this one adds the same step again,
    // so the bone is at x = 2. Each further update would move it on by 1.
    self.Update();
    ExpectMatNear(self.GetBones()[0].GetWorldMatrix(), Translation(2, 0, 0), 0, "own parent");
}

TEST(SkeletonIndexes, LaterBoneWinsAndCopiesKeepEverything) {
    // The arguments are name, node id, parent and bind. Name "a" stands at 0 and 2 and node id "n"
    // at 0, 2 and 3, so the two lookups must end at different bones.
    TSkeleton skeleton("k", {TBone("a", "n", -1, TMat4()), TBone("b", "m", 0, TMat4()), TBone("a", "n", 0, TMat4()),
                             TBone("c", "n", 0, TMat4())});
    EXPECT_EQ(skeleton.FindBoneByName("a"), 2);
    EXPECT_EQ(skeleton.FindBoneByName("b"), 1);
    EXPECT_EQ(skeleton.FindBoneByNodeId("n"), 3);
    // -1 is the answer for an unknown name or id, and for the empty name, which no bone here has.
    EXPECT_EQ(skeleton.FindBoneByNodeId("x"), -1);
    EXPECT_EQ(skeleton.FindBoneByName(""), -1);

    TBone posed("p", "p", -1, TMat4());
    posed.SetPose(TVec4(0, 0, 0, 1), TVec3(1, 2, 3), TVec3(2, 3, 4));
    TBone copied(posed);
    // Starts with another name, parent and bind than the source, so anything the assignment left
    // behind would show in the loop below.
    TBone assigned("x", "x", 3, Translation(1, 1, 1));
    assigned = posed;
    for (const TBone* b : {&copied, &assigned}) {
        EXPECT_EQ(b->GetPoseScale(), TVec3(2, 3, 4));
        EXPECT_EQ(b->GetPoseTranslation(), TVec3(1, 2, 3));
        EXPECT_EQ(b->GetName(), TString("p"));
        EXPECT_EQ(b->GetParentIndex(), -1);
    }

    // A copy poses on its own.
    auto shared = std::make_shared<TSkeleton>(skeleton);
    // Bone 0 has an identity bind, so x = 9 after the update can only come from this pose.
    shared->GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(9, 0, 0), TVec3(1, 1, 1));
    shared->Update();
    EXPECT_EQ(shared->FindBoneByNodeId("n"), 3);
    // The w of row 0 is the x translation: still 0 in the original, 9 in the copy, because the two
    // hold separate bones.
    EXPECT_EQ(skeleton.GetBones()[0].GetWorldMatrix()[0].w, 0.0f);
    EXPECT_EQ(shared->GetBones()[0].GetWorldMatrix()[0].w, 9.0f);
}

// Writes three bones to a message, builds a skeleton, writes it again and builds a second one,
// with both messages sent through a model file.
TEST(SkeletonMessage, RoundTrip) {
    OcProtoBuf::Skeleton source;
    source.set_name("rig");
    struct BoneRow {
        const char* name;
        const char* node;
        int parent;  // 0: field left out
        TVec3 t;
        TVec4 q;
    } rows[] = {
        {"hip", "n_hip", -1, TVec3(0, 1, 0), TVec4(0, 0, 0, 1)},
        {"leg", "n_leg", 0, TVec3(0.5f, -1, 0), kQuarterTurnZ},
        {"foot", "n_foot", 1, TVec3(0, -1, 0.25f), TVec4(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const BoneRow& r : rows) {
        OcProtoBuf::Skeleton_Bone& b = *source.add_bones();
        b.set_name(r.name);
        b.set_node_id(r.node);
        // A parent of 0 is left out here and must read back as 0 and not as "no parent"; a root
        // therefore has to say -1 explicitly.
        if (r.parent != 0) b.set_parent_index(r.parent);
        ToMessage(r.t, *b.mutable_translation());
        ToMessage(r.q, *b.mutable_rotation()->mutable_value());
    }
    // The name comes from the message: "rig" is written back below, not the first argument.
    auto first = TSkeleton::CreateFromMessage("unused", scenetest::ThroughModelFile(source));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->GetBones().size(), 3u);
    // Bind = rotation with the translation in the fourth column; world after the first update.
    TMat4 legBind = QuatToMatrix(kQuarterTurnZ);
    legBind[0].w = 0.5f;
    legBind[1].w = -1;
    ExpectMatNear(first->GetBones()[1].GetBindMatrix(), legBind, 0, "leg bind");
    // The hip stands at (0, 1, 0) and the leg's bind at (0.5, -1, 0), so the leg's world
    // translation is (0.5, 0, 0).
    ExpectMatNear(first->GetBones()[1].GetWorldMatrix(), Translation(0, 1, 0) * legBind, 1e-6f, "leg world");

    OcProtoBuf::Skeleton written;
    first->WriteMessage(written);
    const OcProtoBuf::Skeleton read = scenetest::ThroughModelFile(written);
    EXPECT_EQ(read.name(), "rig");
    ASSERT_EQ(read.bones_size(), 3);
    // The writer follows the same rule as the rows above: -1 is written, 0 is left out, other
    // parents are written.
    EXPECT_TRUE(read.bones(0).has_parent_index());
    EXPECT_EQ(read.bones(0).parent_index(), -1);
    EXPECT_FALSE(read.bones(1).has_parent_index());
    EXPECT_EQ(read.bones(2).parent_index(), 1);

    auto second = TSkeleton::CreateFromMessage("unused", read);
    EXPECT_EQ(second->GetName(), first->GetName());
    for (size_t i = 0; i < 3; ++i) {
        const TBone& a = first->GetBones()[i];
        const TBone& b = second->GetBones()[i];
        EXPECT_EQ(b.GetName(), a.GetName());
        EXPECT_EQ(b.GetNodeId(), a.GetNodeId());
        EXPECT_EQ(b.GetParentIndex(), a.GetParentIndex());
        // The message has no pose, so a loaded skeleton starts in its bind.
        EXPECT_FALSE(b.IsPoseSet());
        // The message stores a quaternion and the bone a matrix, so the trip converts back and
        // forth and may round.
        ExpectMatNear(b.GetBindMatrix(), a.GetBindMatrix(), 1e-6f, "bind " + std::to_string(i));
    }
}

using SkeletonDrawing = scenetest::SceneDrawing;

TEST_F(SkeletonDrawing, PartHungOnABoneAndWorldRestored) {
    // The hand adds a turn but no offset, so its world translation is the root's (0, 5, 0).
    TSkeleton skeleton("k", {TBone("root", "n_root", -1, Translation(0, 5, 0)),
                             TBone("hand", "n_hand", 0, QuatToMatrix(kQuarterTurnZ))});
    // Row-vector world: the model stands at x = 10.
    TMat4 world;
    world[3] = TVec4(10, 0, 0, 1);
    renderer->SetWorldMatrix(world);

    auto probe = std::make_shared<WorldProbeMesh>();
    skeleton.DrawMesh(probe, "n_hand");
    // Bone matrices are for column vectors and the renderer's for row vectors, so the bone's is
    // transposed first. Standing on the left it acts before the model's world; swapping the
    // factors would turn the model's offset with the hand.
    ExpectMatNear(probe->seen, skeleton.GetBones()[1].GetWorldMatrix().Transpose() * world, 0, "attached");
    // The hand's translation (0, 5, 0) moved into the row-vector translation row, before the model's.
    EXPECT_EQ(probe->seen[3].x, 10.0f);
    EXPECT_EQ(probe->seen[3].y, 5.0f);
    // Without the restore, whatever is drawn next would be hung on the hand as well.
    ExpectMatNear(renderer->GetWorldMatrix(), world, 0, "restored");

    for (const char* attach : {"", "hand", "nowhere"}) {  // "hand" is a name, not a node id
        skeleton.DrawMesh(probe, attach);
        // An attachment that names no node id still draws the mesh, with the model's world matrix
        // alone.
        ExpectMatNear(probe->seen, world, 0, attach);
    }
    // One attached draw and three with an attachment not found.
    EXPECT_EQ(probe->draws, 4);
    // A null mesh is accepted even with a valid bone, and the world matrix stays as it was.
    skeleton.DrawMesh(nullptr, "n_hand");
    ExpectMatNear(renderer->GetWorldMatrix(), world, 0, "no mesh");
}
