// Model files and Collada documents through start-up's own wiring: the asset manager makes their
// containers and answers "file<object>" names from them, first by loading, then from its registry;
// a skinned Collada arm drawn on the null device at its bind pose and with its elbow turned.
#include "core/3d/SceneTestSupport.h"
#include "core/3d/o3dfile.pb.h"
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
#include "core/render/TVertexSet.h"
#include "core/sprites/TAnimationInstance.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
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
    bend.boneName = "elbow";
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

}  // namespace
