// Model files and Collada documents through start-up's own wiring: the asset manager makes their
// containers and answers "file<object>" names from them, first by loading, then from its registry.
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/engine/engine_main.h"
#include "core/foundation/FakeAsset.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/file_map.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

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
}

}  // namespace
