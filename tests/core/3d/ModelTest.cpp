// Models on the null device: parts built from the registered meshes with their effects, what a
// draw makes current and puts back, animation instances blended into the model's own skeleton,
// a skinned vertex posed half-way through an animation, and the Model message.
#include "SceneTestSupport.h"

#include "core/3d/model.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TModelImpl.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/3d/skin.pb.h"
#include "core/foundation/TClock.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererData.h"
#include "core/sprites/TAnimationInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using scenetest::ExpectMatNear;
using scenetest::ExpectQuatNear;
using scenetest::ExpectVecNear;
using scenetest::Translation;
using scenetest::TurnZ;

namespace {

using Channel = TSkeletalAnimation::TAnimationChannel;

// Records, per draw, the world matrix and the effect current at that moment.
class PartProbeMesh : public TMesh {
public:
    explicit PartProbeMesh(const char* name) : TMesh(name) {}
    void Draw() override {
        TRenderer* renderer = TRenderer::GetInstance();
        worlds.push_back(renderer->GetWorldMatrix());
        effects.push_back(renderer->GetData()->GetEffect());
    }
    const uint16_t* GetIndices() const override { return nullptr; }
    int GetIndexCount() const override { return 0; }
    TLitVertex* GetLitVertices() override { return nullptr; }
    TColorVertex3d* GetColorVertices() override { return nullptr; }
    uint32_t GetVertexCount() const override { return 0; }

    std::vector<TMat4> worlds;
    std::vector<std::shared_ptr<TEffect>> effects;
};

// Not a 3D animation, and standing for none.
class FlatAnimation : public TAnimation {
public:
    FlatAnimation() : TAnimation("flat") {}
    float GetDuration() const override { return 1.0f; }
};

void AddBone(OcProtoBuf::Skeleton& skeleton, const char* name, const char* node, int parent, const TVec3& t) {
    OcProtoBuf::Skeleton_Bone& b = *skeleton.add_bones();
    b.set_name(name);
    b.set_node_id(node);
    b.set_parent_index(parent);
    ToMessage(t, *b.mutable_translation());
    ToMessage(TVec4(0, 0, 0, 1), *b.mutable_rotation()->mutable_value());
}

// b0 a root at the origin, b1 its child at (2, 0, 0).
void AddRig(OcProtoBuf::Model& model) {
    OcProtoBuf::Skeleton& rig = *model.mutable_skeleton();
    rig.set_name("rig");
    AddBone(rig, "b0", "n0", -1, TVec3(0, 0, 0));
    AddBone(rig, "b1", "n1", 0, TVec3(2, 0, 0));
}

OcProtoBuf::Model_MeshData& AddPart(OcProtoBuf::Model& model, const char* mesh) {
    OcProtoBuf::Model_MeshData& part = *model.add_mesh_data();
    part.set_mesh_name(mesh);
    return part;
}

// One lit vertex at (3, 0, 0) facing +x, fully on b1 of the rig.
OcProtoBuf::Skin OneVertexSkin() {
    OcProtoBuf::Skin skin;
    skin.set_name("arm");
    OcProtoBuf::Mesh& mesh = *skin.mutable_mesh();
    mesh.set_name("armmesh");
    mesh.set_primitive_type(PrimitiveToMessage(kPointList));
    scenetest::AddMeshVertex(mesh, TVec3(3, 0, 0), TVec3(1, 0, 0));
    mesh.add_indices(0);
    OcProtoBuf::Skin_VertexSkinData& v = *skin.add_vertex_skin_data();
    v.add_bone_indices(1);
    v.add_weights(1.0f);
    skin.add_bone_names("b0");
    skin.add_bone_names("b1");
    ToMessage(TMat4(), *skin.add_bone_matrices());
    ToMessage(Translation(-2, 0, 0), *skin.add_bone_matrices());
    return skin;
}

Channel OneKey(const char* bone, const TVec4& q, const TVec3& t, const TVec3& s) {
    Channel c;
    c.boneName = bone;
    c.rotations = {q};
    c.translations = {t};
    c.scales = {s};
    return c;
}

std::shared_ptr<TSkeletalAnimation> MakeAnimation(const char* name, std::vector<Channel> channels, float duration = 1) {
    return std::make_shared<TSkeletalAnimation>(name, channels, duration);
}

// A row-vector world matrix that puts the model at x = 10.
TMat4 ModelAtTen() {
    TMat4 world;
    world[3] = TVec4(10, 0, 0, 1);
    return world;
}

class ModelDrawing : public scenetest::SceneDrawing {
protected:
    void SetUp() override {
        scenetest::SceneDrawing::SetUp();
        // As the engine's start-up does.
        TEffect::RegisterCreator(TEffect::TMessagePart::Effect3d, [] { return T3dEffect::Create(); });
        TEffect::RegisterCreator(TEffect::TMessagePart::ToonShading, [] { return TToonShadingEffect::Create(); });
        TEffect::RegisterCreator(TEffect::TMessagePart::Inking, [] { return TInkingEffect::Create(); });
        clock->SetTime(0);
    }
    void TearDown() override {
        for (auto part : {TEffect::TMessagePart::Effect3d, TEffect::TMessagePart::ToonShading,
                          TEffect::TMessagePart::Inking})
            TEffect::RegisterCreator(part, nullptr);
        scenetest::SceneDrawing::TearDown();
    }

    std::shared_ptr<TAnimationInstance> Play(std::shared_ptr<TAnimation> animation, float weight) {
        auto instance = std::make_shared<TAnimationInstance>(std::move(animation), clock);
        instance->SetBlendWeight(weight);
        return instance;
    }

    // Paused: it reads what it is set to.
    std::shared_ptr<TClock> clock = TClock::Create();
};

std::vector<TLitVertex> DrawnLitVertices(qzgpu::NullDevice& device) {
    std::vector<TLitVertex> out(device.LastVertices().size() / sizeof(TLitVertex));
    std::memcpy(out.data(), device.LastVertices().data(), out.size() * sizeof(TLitVertex));
    return out;
}

}  // namespace

TEST_F(ModelDrawing, PartsFromRegisteredMeshesWithTheirEffects) {
    auto first = std::make_shared<PartProbeMesh>("a");
    auto later = std::make_shared<PartProbeMesh>("a");
    auto b = std::make_shared<PartProbeMesh>("b");
    auto elsewhere = std::make_shared<PartProbeMesh>("c");
    assets.RegisterAsset("f<a>", first, false);
    assets.RegisterAsset("f<a>", later, false);  // a second mesh of the same name in the file
    assets.RegisterAsset("f<b>", b, false);
    assets.RegisterAsset("g<c>", elsewhere, false);
    // Other kinds of the same file are no parts either.
    auto animation = MakeAnimation("walk", {});
    auto otherModel = std::make_shared<TModelImpl>("other", TModel::TMeshList(), TMat4());
    assets.RegisterAsset("f<walk>", animation, false);
    assets.RegisterAsset("f<other>", otherModel, false);
    auto camera = TCameraImpl::Create("cam");
    assets.RegisterAsset("f<cam>", camera, false);

    OcProtoBuf::Model source;
    source.set_name("bar");
    AddRig(source);
    ToMessage(Translation(1, 2, 3), *source.mutable_matrix());
    struct Row {
        const char* mesh;
        int flag;  // -1: left out
        const char* text;
        const char* effect;  // the part of the Effect message set; "" none
    } rows[] = {
        {"a", 1, "n1", "effect3d"}, {"zzz", 1, "", "abstract"}, {"b", 0, "", "toon"},   {"walk", 1, "", ""},
        {"c", 1, "", ""},           {"a", -1, "", "inking"},    {"b", 1, "", "2d"},     {"a", 0, "", "abstract"},
        {"b", 1, "", "basic"},      {"other", 1, "", ""},       {"cam", 1, "", ""},   {"a", 1, "n0", ""},
    };
    for (const Row& r : rows) {
        OcProtoBuf::Model_MeshData& part = AddPart(source, r.mesh);
        if (r.flag >= 0) part.set_flag(r.flag != 0);
        part.set_text(r.text);
        const std::string effect = r.effect;
        if (effect == "effect3d") part.mutable_effect()->mutable_effect3d();
        if (effect == "toon") part.mutable_effect()->mutable_toon_shading();
        if (effect == "inking") part.mutable_effect()->mutable_inking();
        if (effect == "2d") part.mutable_effect()->mutable_effect2d();
        if (effect == "abstract") part.mutable_effect()->mutable_abstract_effect();
        if (effect == "basic") part.mutable_effect()->mutable_basic_effect();
    }

    const std::shared_ptr<TModel> model = TSkinnedModel::CreateFromMessage("f", scenetest::ThroughModelFile(source));
    ASSERT_TRUE(model);
    EXPECT_EQ(assets.FindAsset("f<bar>"), model);
    EXPECT_FALSE(assets.FindAsset("bar"));
    EXPECT_EQ(log.Take(), std::vector<std::string>{
                              "An un-subclassed TBasicEffect was found in the o3d file.  TBasicEffects cannot be "
                              "instantiated."});

    // Missing meshes, an animation, a model, a camera and another file's mesh are dropped; the
    // later "a" wins.
    struct Expected {
        std::shared_ptr<TMesh> mesh;
        bool flag;
        const char* effectClass;  // null: no effect
    } expected[] = {
        {later, true, "T3dEffect"}, {b, false, "TToonShadingEffect"}, {later, false, "TInkingEffect"},
        {b, true, "T2dEffect"},     {later, false, "TEffect"},         {b, true, nullptr},
        {later, true, nullptr},
    };
    TModel::TMeshList& parts = model->GetMeshes();
    ASSERT_EQ(parts.Size(), std::size(expected));
    std::vector<std::shared_ptr<TEffect>> partEffects;
    {
        size_t i = 0;
        const auto end = parts.End();
        for (auto it = parts.Begin(); !it->Equals(*end); it->Next(), ++i) {
            const TModel::TModelMeshData& part = *it->Get();
            EXPECT_EQ(part.mesh, expected[i].mesh) << i;
            EXPECT_EQ(part.flag, expected[i].flag) << i;
            EXPECT_TRUE(part.attachName.IsEmpty()) << i;  // the text of the file is not an attach name
            if (expected[i].effectClass == nullptr) {
                EXPECT_FALSE(part.effect) << i;
            } else {
                ASSERT_TRUE(part.effect) << i;
                EXPECT_STREQ(part.effect->GetClassName(), expected[i].effectClass) << i;
            }
            partEffects.push_back(part.effect);
        }
    }

    // By the mesh's own name only.
    EXPECT_EQ(model->FindMeshData("a"), &parts.Front());
    ASSERT_NE(model->FindMeshData("b"), nullptr);
    EXPECT_EQ(model->FindMeshData("b")->mesh, b);
    EXPECT_EQ(model->FindMeshData("f<a>"), nullptr);
    EXPECT_EQ(model->FindMeshData("A"), nullptr);
    EXPECT_EQ(model->FindMeshData("c"), nullptr);

    ExpectMatNear(model->GetTransform(), Translation(1, 2, 3), 0, "transform");
    ExpectMatNear(model->GetMatrix(7, -3), TMat4(), 0, "GetMatrix");

    // Each part draws under the given world matrix with its own effect current, an empty one too;
    // the world matrix and nothing else is put back.
    const TMat4 before = Translation(0, 0, 5).Transpose();
    renderer->SetWorldMatrix(before);
    model->Draw(parts, {}, ModelAtTen());
    std::vector<std::shared_ptr<TEffect>> seen;
    for (size_t i = 0, fromA = 0, fromB = 0; i < std::size(expected); ++i) {
        PartProbeMesh& probe = static_cast<PartProbeMesh&>(*expected[i].mesh);
        const size_t k = expected[i].mesh == b ? fromB++ : fromA++;
        ASSERT_LT(k, probe.effects.size()) << i;
        EXPECT_EQ(probe.effects[k], partEffects[i]) << i;
        ExpectMatNear(probe.worlds[k], ModelAtTen(), 0, "world of part " + std::to_string(i));
    }
    EXPECT_EQ(later->effects.size() + b->effects.size(), std::size(expected));
    EXPECT_TRUE(first->effects.empty());
    EXPECT_TRUE(elsewhere->effects.empty());
    ExpectMatNear(renderer->GetWorldMatrix(), before, 0, "restored");
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(ModelDrawing, ModelsTheMessageDoesNotMake) {
    auto mesh = std::make_shared<PartProbeMesh>("a");
    assets.RegisterAsset("f<a>", mesh, false);

    // Without a skeleton: no model, nothing registered, no log line.
    OcProtoBuf::Model noSkeleton;
    noSkeleton.set_name("bare");
    AddPart(noSkeleton, "a");
    EXPECT_FALSE(TSkinnedModel::CreateFromMessage("f", noSkeleton));
    EXPECT_FALSE(assets.FindAsset("f<bare>"));

    // Without a matrix the transform is sixteen zeros; without parts the model draws nothing.
    OcProtoBuf::Model noMatrix;
    noMatrix.set_name("empty");
    AddRig(noMatrix);
    AddPart(noMatrix, "nothing");
    auto model = TSkinnedModel::CreateFromMessage("f", noMatrix);
    ASSERT_TRUE(model);
    TMat4 zeros;
    for (int r = 0; r < 4; ++r) zeros[r] = TVec4(0, 0, 0, 0);
    ExpectMatNear(model->GetTransform(), zeros, 0, "no matrix");
    EXPECT_EQ(model->GetMeshes().Size(), 0u);
    model->Draw(model->GetMeshes(), {}, ModelAtTen());
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(ModelDrawing, StaticModelsAndSkinnedModelsWithoutSkeleton) {
    auto a = std::make_shared<PartProbeMesh>("a");
    auto b = std::make_shared<PartProbeMesh>("b");
    auto effect = std::make_shared<TEffect>();
    TModel::TMeshList parts;
    TModel::TModelMeshData withEffect(a);
    withEffect.effect = effect;
    withEffect.attachName = "n1";  // no skeleton to hang it on
    parts.PushBack(withEffect);
    parts.PushBack(TModel::TModelMeshData(b));
    EXPECT_TRUE(parts.Back().flag);
    EXPECT_FALSE(parts.Back().effect);

    auto plain = std::make_shared<TModelImpl>("plain", parts, Translation(4, 5, 6));
    EXPECT_STREQ(plain->GetClassName(), "TModelImpl");
    EXPECT_TRUE(plain->IsKindOf(TModel::ClassId()));
    EXPECT_FALSE(plain->IsKindOf(TSkinnedModel::ClassId()));
    plain->SetLoadState(TAsset::kLoaded);  // the system only makes skinned models
    auto unrigged = std::make_shared<TSkinnedModel>("unrigged", nullptr, parts, TMat4());
    EXPECT_EQ(unrigged->GetLoadState(), TAsset::kLoaded);
    EXPECT_FALSE(unrigged->GetSkeleton());

    const TMat4 before = Translation(0, 0, 5).Transpose();
    renderer->SetWorldMatrix(before);
    renderer->SetEffect(T3dEffect::Create());
    for (TModel* model : {static_cast<TModel*>(plain.get()), static_cast<TModel*>(unrigged.get())}) {
        model->Draw(parts, {}, ModelAtTen());
        // The empty effect of the second part is made current too.
        EXPECT_EQ(a->effects.back(), effect) << model->GetClassName();
        EXPECT_EQ(b->effects.back(), nullptr) << model->GetClassName();
        ExpectMatNear(a->worlds.back(), ModelAtTen(), 0, model->GetClassName());
        ExpectMatNear(renderer->GetWorldMatrix(), before, 0, model->GetClassName());
    }
    // A caller may draw another list than the model's own.
    TModel::TMeshList justB;
    justB.PushBack(TModel::TModelMeshData(b));
    plain->Draw(justB, {}, TMat4());
    EXPECT_EQ(a->worlds.size(), 2u);
    EXPECT_EQ(b->worlds.size(), 3u);
    EXPECT_EQ(plain->GetMeshes().Size(), 2u);
    ExpectMatNear(plain->GetTransform(), Translation(4, 5, 6), 0, "static transform");
}

TEST_F(ModelDrawing, InstancesBlendIntoTheModelsOwnSkeleton) {
    // Bone "a" is driven by two animations, "b" by one, "c" by none; channels name their bones'
    // node ids.
    const std::vector<TBone> bones = {TBone("a", "na", -1, TMat4()), TBone("b", "nb", 0, Translation(1, 0, 0)),
                                      TBone("c", "nc", 1, Translation(0, 1, 0))};
    auto source = std::make_shared<TSkeleton>("k", bones);
    auto model = std::make_shared<TSkinnedModel>("m", source, TModel::TMeshList(), TMat4());
    ASSERT_TRUE(model->GetSkeleton());
    ASSERT_NE(model->GetSkeleton(), source);
    std::vector<TBone>& posed = model->GetSkeleton()->GetBones();

    const TVec3 one(1, 1, 1);
    auto first = MakeAnimation("first", {OneKey("na", TurnZ(20), TVec3(1, 0, 0), one),
                                     OneKey("nb", TurnZ(90), TVec3(0, 1, 0), TVec3(2, 2, 2))});
    auto second = MakeAnimation("second", {OneKey("na", TurnZ(60), TVec3(5, 0, 0), TVec3(3, 3, 3))});
    // Would pull every pose far away if it counted.
    auto stray = MakeAnimation("stray", {OneKey("na", TurnZ(170), TVec3(100, 100, 100), TVec3(9, 9, 9)),
                                     OneKey("nc", TurnZ(170), TVec3(100, 100, 100), TVec3(9, 9, 9))});
    auto weightOne = Play(first, 1);
    auto weightThree = Play(second, 3);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const TModel::TInstanceList playing = {
        weightOne,         weightThree,         Play(stray, 0),     Play(nullptr, 1), Play(std::make_shared<FlatAnimation>(), 1),
        Play(stray, kNaN), Play(stray, kInf),   nullptr,
    };

    // An earlier pose of "c" does not survive a frame in which nothing drives it.
    posed[2].SetPose(TurnZ(10), TVec3(1, 1, 1), one);
    clock->SetTime(250);
    model->Draw(model->GetMeshes(), playing, TMat4());

    TVec4 sum = TurnZ(20) + 3.0f * TurnZ(60);
    sum.Normalize();
    ExpectQuatNear(posed[0].GetPoseRotation(), sum, 1e-6f, "a rotation");
    ExpectVecNear(posed[0].GetPoseTranslation(), TVec3(4, 0, 0), 1e-6f, "a translation (1 + 3 * 5) / 4");
    ExpectVecNear(posed[0].GetPoseScale(), TVec3(2.5f, 2.5f, 2.5f), 1e-6f, "a scale (1 + 3 * 3) / 4");
    ExpectQuatNear(posed[1].GetPoseRotation(), TurnZ(90), 1e-6f, "b rotation");
    ExpectVecNear(posed[1].GetPoseTranslation(), TVec3(0, 1, 0), 0, "b translation");
    ExpectVecNear(posed[1].GetPoseScale(), TVec3(2, 2, 2), 0, "b scale");
    EXPECT_FALSE(posed[2].IsPoseSet());
    // The bones were updated after posing: the root's world matrix carries its pose.
    EXPECT_EQ(posed[0].GetWorldMatrix()[0].w, 4.0f);
    // The skeleton the model was made from is untouched.
    EXPECT_FALSE(source->GetBones()[0].IsPoseSet());

    // Weights that sum to 0 unset the bone; a later frame poses again.
    weightThree->SetBlendWeight(-1);
    clock->SetTime(500);
    model->Draw(model->GetMeshes(), playing, TMat4());
    EXPECT_FALSE(posed[0].IsPoseSet());
    EXPECT_TRUE(posed[1].IsPoseSet());
    ExpectMatNear(posed[0].GetWorldMatrix(), TMat4(), 0, "a back in its bind pose");

    // No instances at all: every bone unset, every frame.
    model->Draw(model->GetMeshes(), {}, TMat4());
    for (const TBone& bone : posed) EXPECT_FALSE(bone.IsPoseSet()) << bone.GetName().CStr();
}

TEST_F(ModelDrawing, SkinnedVertexPosedHalfWayThroughItsOwnDraw) {
    OcProtoBuf::Model source;
    source.set_name("arm_model");
    AddRig(source);
    AddPart(source, "arm").set_flag(true);
    ToMessage(TMat4(), *source.mutable_matrix());
    // The registry holds assets weakly; the file's container keeps them.
    const std::shared_ptr<TMesh> skin = TSkinMesh::CreateFromMessage("f", OneVertexSkin());
    ASSERT_TRUE(skin);
    const OcProtoBuf::Model read = scenetest::ThroughModelFile(source);
    const std::shared_ptr<TModel> posedModel = TSkinnedModel::CreateFromMessage("f", read);
    const std::shared_ptr<TModel> restingModel = TSkinnedModel::CreateFromMessage("f", read);
    ASSERT_TRUE(posedModel && restingModel);
    ASSERT_EQ(posedModel->GetMeshes().Size(), 1u);
    auto& posedSkeleton = static_cast<TSkinnedModel&>(*posedModel).GetSkeleton();
    auto& restingSkeleton = static_cast<TSkinnedModel&>(*restingModel).GetSkeleton();
    ASSERT_NE(posedSkeleton, restingSkeleton);

    // b1 turns from rest to a quarter turn about z and moves from (2, 0, 0) to (2, 0, 2); two keys
    // over 2 s put key 1 at 1 s, so 0.5 s is half-way.
    Channel turn;
    turn.boneName = "n1";
    turn.rotations = {TVec4(0, 0, 0, 1), TurnZ(90)};
    turn.translations = {TVec3(2, 0, 0), TVec3(2, 0, 2)};
    turn.scales = {TVec3(1, 1, 1), TVec3(1, 1, 1)};
    auto instance = Play(MakeAnimation("turn", {turn}, 2.0f), 1);
    clock->SetTime(500);
    posedModel->Draw(posedModel->GetMeshes(), {instance}, TMat4());
    Flush();

    // Pose: the turn by 45 degrees, (2, 0, 1). The vertex is 1 along x from its bone's bind
    // position: (cos 45, -sin 45, 0) turned, then moved: (2.7071068, -0.7071068, 1); its normal
    // turns alike.
    const float h = 0.70710677f;
    std::vector<TLitVertex> drawn = DrawnLitVertices(Null());
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVecNear(TVec3(drawn[0].x, drawn[0].y, drawn[0].z), TVec3(2 + h, -h, 1), 2e-6f, "posed vertex");
    ExpectVecNear(TVec3(drawn[0].nx, drawn[0].ny, drawn[0].nz), TVec3(h, -h, 0), 2e-6f, "posed normal");

    // The other model of the same message keeps its bind pose; drawing it re-skins the shared skin.
    for (const TBone& bone : restingSkeleton->GetBones()) EXPECT_FALSE(bone.IsPoseSet());
    ExpectMatNear(restingSkeleton->GetBones()[1].GetWorldMatrix(), Translation(2, 0, 0), 0, "resting b1");
    restingModel->Draw(restingModel->GetMeshes(), {}, TMat4());
    Flush();
    drawn = DrawnLitVertices(Null());
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVecNear(TVec3(drawn[0].x, drawn[0].y, drawn[0].z), TVec3(3, 0, 0), 1e-6f, "resting vertex");
    EXPECT_TRUE(posedSkeleton->GetBones()[1].IsPoseSet());
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST_F(ModelDrawing, MessageRoundTrip) {
    const std::shared_ptr<TMesh> skin = TSkinMesh::CreateFromMessage("f", OneVertexSkin());
    ASSERT_TRUE(skin);
    auto plainMesh = std::make_shared<PartProbeMesh>("plain");
    assets.RegisterAsset("f<plain>", plainMesh, false);
    OcProtoBuf::Model source;
    source.set_name("m");
    AddRig(source);
    ToMessage(Translation(1, 2, 3), *source.mutable_matrix());
    OcProtoBuf::Model_MeshData& arm = AddPart(source, "arm");
    arm.set_text("n1");
    arm.mutable_effect()->mutable_toon_shading();
    AddPart(source, "plain").set_flag(true);
    const auto built = std::static_pointer_cast<TSkinnedModel>(TSkinnedModel::CreateFromMessage("f", source));
    ASSERT_TRUE(built);
    EXPECT_STREQ(built->GetClassName(), "TSkinnedModel");
    for (TClassId id : {TSkinnedModel::ClassId(), TModelImpl::ClassId(), TModel::ClassId(), TAsset::ClassId()})
        EXPECT_TRUE(built->IsA(id));
    EXPECT_TRUE(built->DoLoad());

    OcProtoBuf::Model written;
    built->WriteMessage(written);
    const OcProtoBuf::Model read = scenetest::ThroughModelFile(written);
    EXPECT_EQ(read.name(), "m");
    ASSERT_EQ(read.mesh_data_size(), 2);
    EXPECT_EQ(read.mesh_data(0).mesh_name(), "arm");
    EXPECT_EQ(read.mesh_data(0).text(), "");  // read from the file as no attach name
    EXPECT_FALSE(read.mesh_data(0).flag());
    EXPECT_TRUE(read.mesh_data(0).effect().has_toon_shading());
    EXPECT_EQ(read.mesh_data(1).mesh_name(), "plain");
    EXPECT_TRUE(read.mesh_data(1).flag());
    EXPECT_FALSE(read.mesh_data(1).has_effect());
    ASSERT_TRUE(read.has_skeleton());
    EXPECT_EQ(read.skeleton().bones_size(), 2);

    // Rebuilt in another file holding the same meshes.
    assets.RegisterAsset("g<arm>", assets.FindAsset("f<arm>"), false);
    assets.RegisterAsset("g<plain>", plainMesh, false);
    const auto again = std::static_pointer_cast<TSkinnedModel>(TSkinnedModel::CreateFromMessage("g", read));
    ASSERT_TRUE(again);
    EXPECT_EQ(assets.FindAsset("g<m>"), again);
    EXPECT_EQ(again->GetName(), TString("m"));
    ExpectMatNear(again->GetTransform(), built->GetTransform(), 0, "transform");
    ASSERT_EQ(again->GetMeshes().Size(), 2u);
    EXPECT_EQ(again->GetMeshes().Front().mesh, built->GetMeshes().Front().mesh);
    ASSERT_TRUE(again->GetMeshes().Front().effect);
    EXPECT_STREQ(again->GetMeshes().Front().effect->GetClassName(), "TToonShadingEffect");
    EXPECT_EQ(again->GetMeshes().Back().flag, true);
    const auto& a = built->GetSkeleton()->GetBones();
    const auto& b = again->GetSkeleton()->GetBones();
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].GetName(), a[i].GetName());
        EXPECT_EQ(b[i].GetParentIndex(), a[i].GetParentIndex());
        ExpectMatNear(b[i].GetBindMatrix(), a[i].GetBindMatrix(), 1e-6f, "bind " + std::to_string(i));
    }
}
