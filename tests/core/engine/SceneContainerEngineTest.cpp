// Model files and Collada documents through start-up's own wiring: the asset manager makes their
// containers and answers "file<object>" names from them, first by loading, then from its registry;
// a skinned Collada arm drawn on the null device at its bind pose and with its elbow turned; a
// textured, animated Collada arm posed by its own animation, on the null device and lit on OpenGL.
#include "core/3d/SceneTestSupport.h"
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/engine/engine_main.h"
#include "core/foundation/FakeAsset.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/file_map.h"
#include "core/render/TRenderState.h"
#include "core/render/TRendererData.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TVertexSet.h"
#include "platform/gpu/golden_image.h"
#include "core/sprites/TAnimationInstance.h"
#include "support/EngineText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

class SceneContainerEngine : public qztest::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        RegisterAssetFactories(*manager);
        OcProtoBuf::O3dFile file;
        OcProtoBuf::Mesh& mesh = *file.add_meshes();
        mesh.set_name("Cup");
        for (const TVec3& p : {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0)}) {
            ToMessage(p, *mesh.add_vertices()->mutable_position());
        }
        cupBytes = file.SerializeAsString();
        RegisterMemoryFile("props/cup.o3d", cupBytes.data(), static_cast<unsigned>(cupBytes.size()));
        cubeText = qztest::ReadFile(std::string(QZ_DAE_FIXTURES) + "/cube.dae");
        RegisterMemoryFile("models/cube.dae", cubeText.data(), static_cast<unsigned>(cubeText.size()));
    }
    void TearDown() override {
        ShutdownFileSystem();
        AssetFixture::TearDown();
    }
    std::string cupBytes;
    std::string cubeText;
};

TEST_F(SceneContainerEngine, ObjectNamesLoadTheirContainerThenComeFromTheRegistry) {
    const std::shared_ptr<TAsset> mesh = manager->LoadAsset("props/cup<Cup>", true, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->IsKindOf(TMesh::ClassId()));
    const std::shared_ptr<TAsset> container = manager->FindAsset("props/cup.o3d");
    ASSERT_NE(nullptr, container);
    EXPECT_STREQ("TO3dFile", container->GetClassName());
    EXPECT_EQ(mesh, manager->FindAsset("props/cup<Cup>"));
    EXPECT_EQ(mesh, manager->LoadAsset("props/cup<Cup>", true, false));
    EXPECT_EQ(nullptr, manager->LoadAsset("props/cup<Nope>", true, false));
    // The name without extension finds the same container.
    EXPECT_EQ(container, manager->LoadAsset("props/cup", true, false));
}

TEST_F(SceneContainerEngine, AColladaDocumentAnswersItsGeometry) {
    const std::shared_ptr<TAsset> mesh = manager->LoadAsset("models/cube<Cube>", true, false);
    ASSERT_NE(nullptr, mesh);
    ASSERT_TRUE(mesh->IsKindOf(TMesh::ClassId()));
    EXPECT_EQ(24u, std::static_pointer_cast<TMesh>(mesh)->GetVertexCount());
    const std::shared_ptr<TAsset> container = manager->FindAsset("models/cube.dae");
    ASSERT_NE(nullptr, container);
    EXPECT_STREQ("TDaeFile", container->GetClassName());
    EXPECT_EQ(TAsset::kLoaded, container->GetLoadState());
    EXPECT_EQ(mesh, manager->FindAsset("models/cube<Cube>"));
    EXPECT_EQ(mesh, manager->FindAsset("Cube")) << "also under the geometry's id";
    // Its scene makes a model of the cube alone.
    const std::shared_ptr<TAsset> model = manager->LoadAsset("models/cube<Scene>", true, false);
    ASSERT_NE(nullptr, model);
    EXPECT_STREQ("TSkinnedModel", model->GetClassName());
}

// The renderer on the null device inside a frame, and an asset manager wired as start-up wires it.
class SkinnedColladaEngine : public scenetest::SceneDrawing {
protected:
    void SetUp() override {
        scenetest::SceneDrawing::SetUp();
        RegisterAssetFactories(assets);
        assets.Update();
        armText = qztest::ReadFile(std::string(QZ_DAE_FIXTURES) + "/arm.dae");
        RegisterMemoryFile("models/arm.dae", armText.data(), static_cast<unsigned>(armText.size()));
    }
    void TearDown() override {
        ShutdownFileSystem();
        scenetest::SceneDrawing::TearDown();
    }

    std::vector<TVec3> DrawnPositions() {
        std::vector<TLitVertex> drawn(Null().LastVertices().size() / sizeof(TLitVertex));
        std::memcpy(drawn.data(), Null().LastVertices().data(), drawn.size() * sizeof(TLitVertex));
        std::vector<TVec3> out;
        for (const TLitVertex& v : drawn) out.emplace_back(v.x, v.y, v.z);
        return out;
    }

    std::string armText;
};

TEST_F(SkinnedColladaEngine, TheArmAtBindPoseAndWithTheElbowTurned) {
    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset("models/arm<Arm>", true, false));
    ASSERT_NE(nullptr, model);
    ASSERT_NE(nullptr, model->GetSkeleton());
    ASSERT_EQ(2u, model->GetSkeleton()->GetBones().size());
    EXPECT_NE(nullptr, assets.FindAsset("models/arm<ArmSkin>"));
    ASSERT_EQ(1u, model->GetMeshes().Size());

    // At bind pose every skin matrix is the bind shape: x doubled, y lifted by 1.
    const std::vector<TVec3> bind = {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(2, 0, 0), TVec3(3, 0, 0), TVec3(4, 0, 0)};
    model->Draw(model->GetMeshes(), {}, TMat4());
    Flush();
    ASSERT_EQ(1u, Null().DrawCount());
    EXPECT_EQ(qzgpu::PrimitiveType::LineList, Null().LastDraw().type);
    std::vector<TVec3> drawn = DrawnPositions();
    ASSERT_EQ(bind.size(), drawn.size());
    for (std::size_t i = 0; i < bind.size(); ++i) scenetest::ExpectVecNear(drawn[i], bind[i], 1e-6f, "bind " + std::to_string(i));

    // The elbow (the second bone) turned a quarter about z at its bind position (2, 0, 0): a
    // point 1 past it goes to (2, -1, 0). Position 3 is 0.25 (3, 0, 0) + 0.75 (2, -1, 0); position
    // 4 goes from 2 past the elbow to (2, -2, 0); the shoulder's keep their place.
    TSkeletalAnimation::TAnimationChannel bend;
    bend.boneName = "Elbow";
    bend.rotations = {scenetest::TurnZ(90)};
    bend.translations = {TVec3(2, 0, 0)};
    bend.scales = {TVec3(1, 1, 1)};
    const std::shared_ptr<TClock> clock = TClock::Create();
    clock->SetTime(0);
    const auto instance =
        std::make_shared<TAnimationInstance>(std::make_shared<TSkeletalAnimation>("Bend", std::vector{bend}, 1.0f), clock);
    model->Draw(model->GetMeshes(), {instance}, TMat4());
    Flush();
    EXPECT_TRUE(model->GetSkeleton()->GetBones()[1].IsPoseSet());
    EXPECT_FALSE(model->GetSkeleton()->GetBones()[0].IsPoseSet());
    const std::vector<TVec3> bent = {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(2, 0, 0), TVec3(2.25f, -0.75f, 0),
                                     TVec3(2, -2, 0)};
    drawn = DrawnPositions();
    ASSERT_EQ(bent.size(), drawn.size());
    for (std::size_t i = 0; i < bent.size(); ++i) scenetest::ExpectVecNear(drawn[i], bent[i], 1e-5f, "bent " + std::to_string(i));
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

// Two arms whose nodes share the sids "arm" and "hand", each hand lifted or lowered by a channel
// of its own: a channel finds its bone by the node id of its target.
TEST_F(SkinnedColladaEngine, HandsOfOneSidEachTakeTheirOwnKeys) {
    const std::string text = qztest::ReadFile(std::string(QZ_DAE_FIXTURES) + "/twohands.dae");
    RegisterMemoryFile("models/twohands.dae", text.data(), static_cast<unsigned>(text.size()));
    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset("models/twohands<Rig>", true, false));
    ASSERT_NE(nullptr, model);
    const auto animation =
        std::dynamic_pointer_cast<TSkeletalAnimation>(assets.FindAsset("models/twohands<animation>"));
    ASSERT_NE(nullptr, animation);
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    ASSERT_EQ(5u, bones.size());
    const TString hands[] = {"L_hand", "R_hand"};
    for (const TString& id : hands) EXPECT_EQ("hand", qztest::Str(bones[model->GetSkeleton()->FindBoneByNodeId(id)].GetName()));

    const std::shared_ptr<TClock> clock = TClock::Create();
    clock->SetTime(0);
    const auto instance = std::make_shared<TAnimationInstance>(animation, clock);
    clock->SetTime(500);
    model->Draw(model->GetMeshes(), {instance}, TMat4());
    Flush();
    struct Expected {
        const char* node;
        bool posed;
        TVec3 at;
    };
    const Expected expected[] = {{"Body", false, TVec3(0, 0, 0)},
                                 {"L_arm", false, TVec3(-1, 0, 0)},
                                 {"L_hand", true, TVec3(-2, 1, 0)},
                                 {"R_arm", false, TVec3(1, 0, 0)},
                                 {"R_hand", true, TVec3(2, -1, 0)}};
    for (const Expected& e : expected) {
        const int index = model->GetSkeleton()->FindBoneByNodeId(e.node);
        ASSERT_GE(index, 0) << e.node;
        const TBone& bone = bones[static_cast<std::size_t>(index)];
        EXPECT_EQ(e.posed, bone.IsPoseSet()) << e.node;
        const TMat4& world = bone.GetWorldMatrix();
        scenetest::ExpectVecNear(TVec3(world[0].w, world[1].w, world[2].w), e.at, 1e-6f, e.node);
    }
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

// A model file written to the schema whose bone "arm" stands for the node "NodeArm": the
// animation's channel for "NodeArm" turns the arm; a channel named after the bone drives nothing.
TEST_F(SkinnedColladaEngine, ModelFileChannelsNameTheirBonesNodeId) {
    OcProtoBuf::O3dFile file;
    OcProtoBuf::Skin& skin = *file.add_skins();
    skin.set_name("ArmSkin");
    OcProtoBuf::Mesh& mesh = *skin.mutable_mesh();
    mesh.set_name("ArmMesh");
    mesh.set_primitive_type(PrimitiveToMessage(kPointList));
    scenetest::AddMeshVertex(mesh, TVec3(1, 0, 0), TVec3(1, 0, 0));
    mesh.add_indices(0);
    OcProtoBuf::Skin_VertexSkinData& weights = *skin.add_vertex_skin_data();
    weights.add_bone_indices(0);
    weights.add_weights(1.0f);
    skin.add_bone_names("arm");
    ToMessage(TMat4(), *skin.add_bone_matrices());

    OcProtoBuf::Model& rig = *file.add_models();
    rig.set_name("Rig");
    rig.add_mesh_data()->set_mesh_name("ArmSkin");
    OcProtoBuf::Skeleton& skeleton = *rig.mutable_skeleton();
    skeleton.set_name("rig");
    OcProtoBuf::Skeleton_Bone& bone = *skeleton.add_bones();
    bone.set_name("arm");
    bone.set_node_id("NodeArm");
    bone.set_parent_index(-1);
    ToMessage(TVec4(0, 0, 0, 1), *bone.mutable_rotation()->mutable_value());

    OcProtoBuf::SkeletalAnimation& raise = *file.add_skeletal_animations();
    raise.set_name("Raise");
    raise.set_duration(1.0f);
    auto addChannel = [&raise](const char* name, float degrees) {
        OcProtoBuf::SkeletalAnimation_AnimationChannel& channel = *raise.add_channels();
        channel.set_bone_name(name);
        ToMessage(scenetest::TurnZ(degrees), *channel.add_rotations()->mutable_value());
        ToMessage(TVec3(0, 0, 0), *channel.add_translations());
        ToMessage(TVec3(1, 1, 1), *channel.add_scales());
    };
    addChannel("arm", 180);
    addChannel("NodeArm", 90);
    const std::string bytes = file.SerializeAsString();
    RegisterMemoryFile("models/rig.o3d", bytes.data(), static_cast<unsigned>(bytes.size()));

    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset("models/rig<Rig>", true, false));
    ASSERT_NE(nullptr, model);
    const auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(assets.FindAsset("models/rig<Raise>"));
    ASSERT_NE(nullptr, animation);
    const std::shared_ptr<TClock> clock = TClock::Create();
    clock->SetTime(0);
    model->Draw(model->GetMeshes(), {std::make_shared<TAnimationInstance>(animation, clock)}, TMat4());
    Flush();
    // A quarter turn about z takes x towards -y.
    const std::vector<TVec3> drawn = DrawnPositions();
    ASSERT_EQ(1u, drawn.size());
    scenetest::ExpectVecNear(drawn[0], TVec3(0, -1, 0), 1e-6f, "turned vertex");
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

// The textured, animated arm as start-up wires the asset manager, its sleeve image written into
// "textures" beside it; on the device the test names.
class TexturedArmEngine : public qztest::RendererFixture {
protected:
    bool Begin(const char* backend) {
        if (!Start(backend)) return false;
        SetGameArea(static_cast<int>(kWidth), static_cast<int>(kHeight));
        RegisterAssetFactories(assets);
        assets.Update();
        armText = qztest::ReadFile(std::string(QZ_DAE_FIXTURES) + "/texturedarm.dae");
        RegisterMemoryFile("models/texarm.dae", armText.data(), static_cast<unsigned>(armText.size()));
        // Orange along the upper arm (u below 0.5), blue along the forearm.
        qztest::Image sleeve(4, 4);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) sleeve.At(x, y) = x < 2 ? 0xFFE07030u : 0xFF3070E0u;
        EXPECT_TRUE(qztest::WritePng(folder.File("sleeve.png"), sleeve));
        pngBytes = qztest::ReadFile(folder.File("sleeve.png"));
        RegisterMemoryFile("models/textures/sleeve.png", pngBytes.data(), static_cast<unsigned>(pngBytes.size()));
        return true;
    }
    void TearDown() override {
        ShutdownFileSystem();
        qztest::RendererFixture::TearDown();
    }

    // The model by asset name, its sleeve texture loaded by the loader thread.
    std::shared_ptr<TSkinnedModel> LoadArm() {
        auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset("models/texarm<Arm>", true, false));
        if (!model || model->GetMeshes().Size() != 1) return nullptr;
        auto effect = std::dynamic_pointer_cast<T3dEffect>(model->GetMeshes().Front().effect);
        if (!effect || !effect->GetTexture()) return nullptr;
        while (effect->GetTexture()->GetLoadState() == TAsset::kNotLoaded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return model;
    }

    // An instance of the document's own animation at the time on a test clock.
    std::shared_ptr<TAnimationInstance> PoseAt(uint32_t ms) {
        auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(assets.FindAsset("models/texarm<animation>"));
        if (!animation) return nullptr;
        clock = TClock::Create();
        clock->SetTime(0);
        auto instance = std::make_shared<TAnimationInstance>(animation, clock);
        clock->SetTime(ms);
        return instance;
    }

    // A frame on a sky-blue background: the model posed by the instances, lit by one scene light,
    // seen through the view; read back.
    qztest::Image DrawLit(TSkinnedModel& model, const TModel::TInstanceList& pose, const TLight& light,
                          const TMat4& view) {
        qztest::Image image(kWidth, kHeight);
        EXPECT_TRUE(renderer->BeginDraw());
        renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.55f, 0.75f, 0.9f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->ClearZBuffer(1.0f);
        renderer->GetData()->SetSceneLights({light});
        renderer->SetViewMatrix(view);
        renderer->SetProjectionMatrix(scenetest::Perspective(0.7f, static_cast<float>(kWidth) / kHeight, 0.5f, 20));
        model.Draw(model.GetMeshes(), pose, TMat4());
        renderer->End3d();
        renderer->EndDraw(1);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, image.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return image;
    }

    TAssetManager assets;
    std::shared_ptr<TClock> clock;
    qztest::TempDir folder{"qztexarm"};
    std::string armText;
    std::string pngBytes;
};

TEST_F(TexturedArmEngine, PosedByItsOwnAnimationWithItsSleeve) {
    ASSERT_TRUE(Begin("null"));
    const auto model = LoadArm();
    ASSERT_NE(nullptr, model);
    const auto effect = std::dynamic_pointer_cast<T3dEffect>(model->GetMeshes().Front().effect);
    EXPECT_EQ(TColor(1, 1, 1, 1), effect->GetMaterial().diffuse);
    EXPECT_EQ(10.0f, effect->GetMaterial().power);
    EXPECT_EQ(0, effect->GetFilter());
    EXPECT_EQ(TAsset::kLoaded, effect->GetTexture()->GetLoadState());
    EXPECT_EQ(4u, effect->GetTexture()->GetWidth());
    EXPECT_EQ(effect->GetTexture(), TTexture::Find(TString("models/textures/sleeve.png")));

    // Key times 0, 0.75 and 1.5 play one key each half second: at 0.5 s the elbow is turned a
    // quarter about (2, 0, 0), x towards -y. A point (x, y) it alone moves goes to
    // (2 + y, 2 - x); the vertices at x = 3 take a quarter of their bind place and three quarters
    // of that; the shoulder's keep their place. Vertices come in the order the triangles first
    // name positions: 0, 1, 5, 6, 2, 7, 3, 8, 4, 9.
    const auto instance = PoseAt(500);
    ASSERT_NE(nullptr, instance);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    model->Draw(model->GetMeshes(), {instance}, TMat4());
    renderer->End3d();
    renderer->EndDraw(1);
    auto& null = static_cast<qzgpu::NullDevice&>(*device);
    std::vector<TLitVertex> drawn(null.LastVertices().size() / sizeof(TLitVertex));
    std::memcpy(drawn.data(), null.LastVertices().data(), drawn.size() * sizeof(TLitVertex));
    const float lo = -0.25f, hi = 0.25f;
    auto elbow = [](float x, float y) { return TVec3(2 + y, 2 - x, 0); };
    auto shared = [&](float y) { return 0.25f * TVec3(3, y, 0) + 0.75f * elbow(3, y); };
    const std::vector<TVec3> posed = {TVec3(0, lo, 0), TVec3(1, lo, 0), TVec3(0, hi, 0), TVec3(1, hi, 0),
                                      TVec3(2, lo, 0), TVec3(2, hi, 0), shared(lo),       shared(hi),
                                      elbow(4, lo),    elbow(4, hi)};
    ASSERT_EQ(posed.size(), drawn.size());
    for (std::size_t i = 0; i < posed.size(); ++i)
        scenetest::ExpectVecNear(TVec3(drawn[i].x, drawn[i].y, drawn[i].z), posed[i], 1e-5f, "posed " + std::to_string(i));
    EXPECT_FALSE(model->GetSkeleton()->GetBones()[0].IsPoseSet()) << "the shoulder has no channel";
    EXPECT_TRUE(model->GetSkeleton()->GetBones()[1].IsPoseSet());
}

TEST_F(TexturedArmEngine, LitByOneSceneLightOnOpenGL) {
    if (!Begin("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    const auto model = LoadArm();
    ASSERT_NE(nullptr, model);
    const auto instance = PoseAt(500);
    ASSERT_NE(nullptr, instance);
    TLight light;
    TVec3 direction(1, -1, 1.5f);
    direction.Normalize();
    light.direction = direction;
    light.diffuse = TColor(1, 1, 1, 1);

    const qztest::Image image = DrawLit(*model, {instance}, light, scenetest::Translation(-1.25f, 1, 6).Transpose());
    EXPECT_TRUE(qztest::MatchesReference(image, QZ_GOLDEN_DIR, "collada_arm_lit"));
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// Without the image file, or with a text file by its name, the document's load (on the loader
// thread) finds that the image cannot be had: a white stand-in registered under the image's name
// takes its place, with one line naming the image and the document, and the model still loads.
TEST_F(TexturedArmEngine, ASleeveThatCannotLoadStandsInWhite) {
    ASSERT_TRUE(Begin("null"));
    const std::string notes = "a text file, not an image";
    RegisterMemoryFile("bare/texarm.dae", armText.data(), static_cast<unsigned>(armText.size()));
    RegisterMemoryFile("text/texarm.dae", armText.data(), static_cast<unsigned>(armText.size()));
    RegisterMemoryFile("text/textures/sleeve.png", notes.data(), static_cast<unsigned>(notes.size()));
    for (const char* folder : {"bare", "text"}) {
        SCOPED_TRACE(folder);
        log.Take();
        const std::string name = std::string(folder) + "/texarm<Arm>";
        const auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset(name.c_str(), true, false));
        ASSERT_NE(nullptr, model);
        const auto effect = std::dynamic_pointer_cast<T3dEffect>(model->GetMeshes().Front().effect);
        ASSERT_NE(nullptr, effect);
        const std::shared_ptr<TTexture> texture = effect->GetTexture();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(TAsset::kLoaded, texture->GetLoadState());
        const std::string file = folder + std::string("/textures/sleeve.png");
        EXPECT_EQ(file, qztest::Str(texture->GetName()));
        EXPECT_EQ(texture, TTexture::Find(TString(file.c_str())));
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(texture->Lock(&bits, &pitch, 1));
        EXPECT_EQ(4u, texture->GetWidth());
        for (uint32_t y = 0; y < texture->GetHeight(); ++y)
            for (uint32_t x = 0; x < texture->GetWidth(); ++x)
                EXPECT_EQ(0xFFFFFFFFu, static_cast<const uint32_t*>(bits)[y * static_cast<uint32_t>(pitch) + x]);
        texture->Unlock();
        const std::vector<std::string> expected = {"Warning: Collada document " + std::string(folder) +
                                                   "/texarm.dae: image \"SleeveImage\" (" + file +
                                                   ") cannot be loaded; a white stand-in is drawn"};
        std::vector<std::string> warnings;
        for (const std::string& line : log.Take())
            if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
        EXPECT_EQ(expected, warnings);
    }
}

// Without its sleeve the arm draws lit in the stand-in's white, not as a black shape.
TEST_F(TexturedArmEngine, WithoutItsSleeveTheArmDrawsLitOnOpenGL) {
    if (!Begin("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    RegisterMemoryFile("bare/texarm.dae", armText.data(), static_cast<unsigned>(armText.size()));
    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(assets.LoadAsset("bare/texarm<Arm>", true, false));
    ASSERT_NE(nullptr, model);
    TLight light;
    light.direction = TVec3(0, 0, 1);
    light.diffuse = TColor(1, 1, 1, 1);
    const qztest::Image image = DrawLit(*model, {}, light, scenetest::Translation(-2, 0, 6).Transpose());
    // The arm faces the light: white diffuse under a white light, plus the ambient, is white.
    const uint32_t background = image.At(0, 0);
    int arm = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t pixel = image.At(x, y);
            if (pixel == background) continue;
            ++arm;
            EXPECT_EQ(0xFFFFFFFFu, pixel) << x << "," << y;
        }
    EXPECT_GT(arm, 100);
}

}  // namespace
