// Scene containers over model files in memory and on disk: which kind a name makes, one
// container per name, base names, lookups, loads that wait, fail or are run twice, and what the
// asset manager answers for "file<object>" names.
#include "core/3d/camera.pb.h"
#include "core/3d/model.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/3d/skin.pb.h"
#include "core/foundation/FakeAsset.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"
#include "core/foundation/file_map.h"
#include "core/sprites/TAnimation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

OcProtoBuf::Mesh ContainerTestMesh(const char* name) {
    OcProtoBuf::Mesh mesh;
    mesh.set_name(name);
    for (const TVec3& p : {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0)}) {
        ToMessage(p, *mesh.add_vertices()->mutable_position());
        mesh.add_indices(static_cast<uint32_t>(mesh.indices_size()));
    }
    return mesh;
}

// A model with a one-bone skeleton whose parts draw the named meshes.
OcProtoBuf::Model ContainerTestModel(const char* name, std::initializer_list<const char*> meshes,
                                     bool skeleton = true) {
    OcProtoBuf::Model model;
    model.set_name(name);
    for (const char* mesh : meshes) model.add_mesh_data()->set_mesh_name(mesh);
    if (skeleton) {
        OcProtoBuf::Skeleton& bones = *model.mutable_skeleton();
        bones.set_name("rig");
        OcProtoBuf::Skeleton::Bone& bone = *bones.add_bones();
        bone.set_name("root");
        bone.set_node_id("root");
    }
    return model;
}

std::vector<std::string> NamesOf(TContainerFile& container) {
    std::vector<std::string> names;
    auto walk = [&names](const char* kind, const auto& list) {
        WalkSceneList(list, [&](const auto& item) {
            names.push_back(std::string(kind) + ":" + item->GetName().CStr());
            return false;
        });
    };
    walk("camera", container.GetCameras());
    walk("mesh", container.GetMeshes());
    walk("model", container.GetModels());
    walk("animation", container.GetAnimations());
    return names;
}

// Holds its load at a gate, so that a device loss can catch it half-way.
class GatedO3dFile : public TO3dFile {
public:
    GatedO3dFile(const char* name, qztest::Gate* gate) : TO3dFile(name), mGate(gate) {}
    std::atomic<int> passes{0};

protected:
    bool LoadContents() override {
        ++passes;
        mGate->Pass();
        return TO3dFile::LoadContents();
    }

private:
    qztest::Gate* mGate;
};

class ContainerFileTest : public qztest::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        TContainerFile::Install(*manager);
    }
    void TearDown() override {
        ShutdownFileSystem();
        AssetFixture::TearDown();
    }

    // The bytes stay alive in the fixture: memory files point at them.
    void AddFile(const char* name, std::string bytes) {
        files.push_back(std::move(bytes));
        RegisterMemoryFile(TString(name), files.back().data(), static_cast<unsigned>(files.back().size()));
    }
    void AddFile(const char* name, const OcProtoBuf::O3dFile& message) { AddFile(name, message.SerializeAsString()); }

    std::shared_ptr<TAsset> Find(const std::string& name) { return manager->FindAsset(TString(name.c_str())); }

    std::list<std::string> files;
};

TEST_F(ContainerFileTest, TheNameChoosesTheKind) {
    AddFile("scene.O3D", std::string());
    const struct {
        const char* name;
        const char* className;
    } cases[] = {
        {"scene.o3d", "TO3dFile"},       {"scene.dae", "TDaeFile"},       {"scene.o3d.dae", "TO3dFile"},
        {"scene.dae.o3d", "TO3dFile"},   {"x.o3d?opt", "TO3dFile"},       {"x<y>.dae", "TDaeFile"},
        {"scene.O3D", nullptr},          {"missing", nullptr},            {"", nullptr},
        {"x<y>", nullptr},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<TContainerFile> container = TContainerFile::CreateFromFile(c.name, false);
        if (c.className == nullptr) {
            EXPECT_EQ(nullptr, container) << c.name;
            EXPECT_EQ(nullptr, Find(c.name)) << c.name << ": nothing registered";
            continue;
        }
        ASSERT_NE(nullptr, container) << c.name;
        EXPECT_STREQ(c.className, container->GetClassName()) << c.name;
        EXPECT_EQ(TString(c.name), container->GetFileName());
        EXPECT_EQ(container, Find(c.name)) << c.name;
        EXPECT_TRUE(container->IsKindOf(TContainerFileImpl::ClassId()));
        EXPECT_TRUE(container->IsKindOf(TContainerFile::ClassId()));
        EXPECT_TRUE(container->IsKindOf(TAsset::ClassId()));
        // Files that are not there, a Collada document: loaded and failed, with empty lists.
        EXPECT_TRUE(NamesOf(*container).empty()) << c.name;
    }
}

TEST_F(ContainerFileTest, OneContainerPerNameAndNoOtherAssetHandedOut) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    AddFile("props/cup.o3d", file);

    const auto first = TContainerFile::CreateFromFile("props/cup.o3d", false);
    const auto second = TContainerFile::CreateFromFile("props/cup.o3d", true);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TAsset::kLoaded, second->GetLoadState());
    EXPECT_EQ(std::vector<std::string>{"mesh:Cup"}, NamesOf(*first)) << "loaded once";

    const auto stranger = Make("props/other.o3d");
    manager->RegisterAsset("props/other.o3d", stranger, false);
    EXPECT_EQ(nullptr, TContainerFile::CreateFromFile("props/other.o3d", true));
    EXPECT_EQ(0, stranger->loads.load());
}

TEST_F(ContainerFileTest, BaseNames) {
    const struct {
        const char* file;
        const char* base;
    } cases[] = {
        {"models/bar.o3d", "models/bar"}, {"models/bar.dae?x", "models/bar"}, {"models/bar.dae?opt", "models/bar"},
        {"x.o3d.dae", "x"},               {"x.dae.o3d", "x.dae"},             {"x.DAE", "x.DAE"},
        {"models/bar", "models/bar"},     {"a.o3d<b>?c", "a"},                {"a?b<c>", "a"},
        {".o3d", ""},                     {"", ""},
    };
    for (const auto& c : cases) {
        TO3dFile container{TString(c.file)};
        EXPECT_EQ(TString(c.base), container.GetBaseName()) << c.file;
    }
}

TEST_F(ContainerFileTest, LookupOrderAndDuplicates) {
    OcProtoBuf::O3dFile file;
    file.add_cameras()->set_name("Same");
    *file.add_meshes() = ContainerTestMesh("Same");
    *file.add_meshes() = ContainerTestMesh("Twice");
    *file.add_meshes() = ContainerTestMesh("Twice");
    *file.add_models() = ContainerTestModel("Same", {"Twice"});
    AddFile("dup.o3d", file);

    const auto container = TContainerFile::CreateFromFile("dup.o3d", true);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ((std::vector<std::string>{"camera:Same", "mesh:Same", "mesh:Twice", "mesh:Twice", "model:Same"}),
              NamesOf(*container));

    EXPECT_EQ(std::static_pointer_cast<TAsset>(container->FindCamera("Same")), container->FindObject("Same"));
    EXPECT_EQ(container->GetMeshes().Front(), container->FindMesh("Same"));
    const std::shared_ptr<TMesh> firstTwice = container->FindMesh("Twice");
    auto it = container->GetMeshes().Begin();
    it->Next();
    EXPECT_EQ(*it->Get(), firstTwice) << "the first of two meshes of one name";
    it->Next();
    // The registry keeps the one registered last; the model's part took that one too.
    EXPECT_EQ(std::static_pointer_cast<TAsset>(*it->Get()), Find("dup<Twice>"));
    EXPECT_EQ(std::static_pointer_cast<TAsset>(container->FindModel("Same")), Find("dup<Same>")) << "models win";
    EXPECT_EQ(nullptr, container->FindObject("Nope"));
    EXPECT_EQ(nullptr, container->FindObject("same")) << "names compare exactly";
    EXPECT_EQ(nullptr, container->FindAnimation("Same"));
}

TEST_F(ContainerFileTest, WhatAFileBuildsAndRegisters) {
    auto cupFile = [] {
        OcProtoBuf::O3dFile file;
        *file.add_meshes() = ContainerTestMesh("Cup");
        *file.add_models() = ContainerTestModel("Holder", {"Cup"});
        return file;
    };
    OcProtoBuf::O3dFile noSkeleton;
    *noSkeleton.add_meshes() = ContainerTestMesh("Cup");
    *noSkeleton.add_models() = ContainerTestModel("Holder", {"Cup"}, false);
    OcProtoBuf::O3dFile camerasOnly;
    camerasOnly.add_cameras()->set_name("View");
    camerasOnly.add_cameras()->set_name("Side");
    OcProtoBuf::O3dFile skinAndMesh;
    *skinAndMesh.add_meshes() = ContainerTestMesh("Body");
    OcProtoBuf::Skin& skin = *skinAndMesh.add_skins();
    skin.set_name("Body");
    *skin.mutable_mesh() = ContainerTestMesh("Body");
    // A nameless mesh after good objects: the whole file is refused.
    std::string nameless = cupFile().SerializeAsString();
    OcProtoBuf::Mesh unnamed = ContainerTestMesh("x");
    unnamed.clear_name();
    nameless += std::string("\x1a") + static_cast<char>(unnamed.ByteSizeLong()) + unnamed.SerializePartialAsString();
    const std::string whole = cupFile().SerializeAsString();
    std::string oversized(kO3dMaxBytes + 1, '\0');

    const struct {
        const char* name;
        std::string bytes;
        int state;
        std::vector<std::string> objects;
        std::vector<std::string> registered;
        std::vector<std::string> unregistered;
    } cases[] = {
        {"props/cup.o3d", whole, TAsset::kLoaded, {"mesh:Cup", "model:Holder"}, {"props/cup<Cup>", "props/cup<Holder>"}, {}},
        {"bare.o3d", noSkeleton.SerializeAsString(), TAsset::kLoaded, {"mesh:Cup"}, {"bare<Cup>"}, {"bare<Holder>"}},
        {"views.o3d", camerasOnly.SerializeAsString(), TAsset::kLoaded, {"camera:View", "camera:Side"}, {},
         {"views<View>", "views<Side>"}},
        {"skin.o3d", skinAndMesh.SerializeAsString(), TAsset::kLoaded, {"mesh:Body", "mesh:Body"}, {"skin<Body>"}, {}},
        {"empty.o3d", std::string(), TAsset::kLoaded, {}, {}, {}},
        {"cut.o3d", whole.substr(0, whole.size() - 3), TAsset::kFailed, {}, {}, {"cut<Cup>", "cut<Holder>"}},
        {"nameless.o3d", nameless, TAsset::kFailed, {}, {}, {"nameless<Cup>"}},
        {"picture.o3d", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TAsset::kFailed, {}, {}, {}},
        {"huge.o3d", std::move(oversized), TAsset::kFailed, {}, {}, {}},
    };
    for (const auto& c : cases) AddFile(c.name, c.bytes);
    std::vector<std::shared_ptr<TContainerFile>> alive;  // the registry holds weak references only
    for (const auto& c : cases) {
        const auto container = TContainerFile::CreateFromFile(c.name, true);
        ASSERT_NE(nullptr, container) << c.name;
        alive.push_back(container);
        EXPECT_EQ(c.state, container->GetLoadState()) << c.name;
        EXPECT_EQ(c.objects, NamesOf(*container)) << c.name;
        for (const std::string& name : c.registered) EXPECT_NE(nullptr, Find(name)) << c.name << " " << name;
        for (const std::string& name : c.unregistered) EXPECT_EQ(nullptr, Find(name)) << c.name << " " << name;
    }

    const auto cup = std::static_pointer_cast<TContainerFile>(Find("props/cup.o3d"));
    const std::shared_ptr<TModel> holder = cup->FindModel("Holder");
    ASSERT_NE(nullptr, holder);
    ASSERT_NE(nullptr, holder->FindMeshData("Cup"));
    EXPECT_EQ(cup->FindMesh("Cup"), holder->FindMeshData("Cup")->mesh) << "the model finds its mesh";
    EXPECT_EQ(std::static_pointer_cast<TAsset>(holder), Find("props/cup<Holder>"));

    const auto skinned = std::static_pointer_cast<TContainerFile>(Find("skin.o3d"));
    EXPECT_STREQ("TSkinMesh", Find("skin<Body>")->GetClassName()) << "the skin registers last";
    EXPECT_EQ(skinned->GetMeshes().Front(), skinned->FindMesh("Body")) << "the plain mesh comes first";
    const auto views = std::static_pointer_cast<TContainerFile>(Find("views.o3d"));
    EXPECT_NE(nullptr, views->FindCamera("Side"));
}

TEST_F(ContainerFileTest, AccessorsWaitForAQueuedLoadAndFailuresStay) {
    OcProtoBuf::O3dFile file;
    for (int i = 0; i < 50; ++i) *file.add_meshes() = ContainerTestMesh(("m" + std::to_string(i)).c_str());
    qztest::TempDir dir("qzscene");
    ASSERT_TRUE(qztest::WriteFile(dir.File("assets/many.o3d"), file.SerializeAsString()));
    ASSERT_TRUE(qztest::WriteFile(dir.File("assets/gone.o3d"), file.SerializeAsString()));
    // The game's working folder holds "assets"; disk entries resolve against it.
    struct WorkingFolder {
        std::filesystem::path old = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(old); }
    } restore;
    std::filesystem::current_path(dir.Path());
    InitFileSystem();

    const auto many = TContainerFile::CreateFromFile("many.o3d", false);
    ASSERT_NE(nullptr, many);
    EXPECT_EQ(50u, many->GetMeshes().Size()) << "the accessor waits for the queued load";
    EXPECT_EQ(TAsset::kLoaded, many->GetLoadState());
    EXPECT_NE(nullptr, many->FindMesh("m49"));

    // Removed after queueing: the loader is held until the file is gone.
    qztest::Gate gate;
    const auto blocker = Make("blocker");
    blocker->gate = &gate;
    blocker->RequestLoad(false);
    ASSERT_TRUE(qztest::WaitUntil(manager.get(), [&] { return gate.reached.load(); }));
    const auto gone = TContainerFile::CreateFromFile("gone.o3d", false);
    ASSERT_EQ(0, std::remove(dir.File("assets/gone.o3d").c_str()));
    gate.open = true;
    EXPECT_EQ(nullptr, gone->FindMesh("m0"));
    EXPECT_EQ(TAsset::kFailed, gone->GetLoadState());

    // A failed container is not read again, even once the file is back.
    ASSERT_TRUE(qztest::WriteFile(dir.File("assets/gone.o3d"), file.SerializeAsString()));
    EXPECT_EQ(nullptr, gone->FindObject("m0"));
    EXPECT_TRUE(gone->GetMeshes().IsEmpty());
    EXPECT_EQ(TAsset::kFailed, gone->GetLoadState());
}

TEST_F(ContainerFileTest, ASecondLoadListsNothingTwice) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    file.add_cameras()->set_name("View");
    AddFile("again.o3d", file);
    const auto container = TContainerFile::CreateFromFile("again.o3d", true);
    ASSERT_NE(nullptr, container);
    // What the loader does with a job a device loss caught: back to state 0 and run again.
    container->RequestLoad(true);
    container->SetLoadState(TAsset::kNotLoaded);
    EXPECT_TRUE(container->DoLoad());
    EXPECT_EQ((std::vector<std::string>{"camera:View", "mesh:Cup"}), NamesOf(*container));
}

TEST_F(ContainerFileTest, ADeviceLossDuringTheLoadListsEachObjectOnce) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    *file.add_models() = ContainerTestModel("Holder", {"Cup"});
    AddFile("lost.o3d", file);
    qztest::Gate gate;
    const auto container = std::make_shared<GatedO3dFile>("lost.o3d", &gate);
    container->RequestLoad(false);
    ASSERT_TRUE(qztest::WaitUntil(manager.get(), [&] { return gate.reached.load(); }));

    // The renderer's side: the device is lost while the load runs, and comes back.
    std::atomic<bool> reset{false};
    std::thread renderer([&] {
        loader->Pause();
        while (!reset) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loader->Resume();
    });
    ASSERT_TRUE(qztest::WaitUntil(manager.get(), [&] { return !loader->IsEnabled(); }));
    gate.open = true;
    ASSERT_TRUE(qztest::WaitUntil(manager.get(), [&] { return container->passes.load() == 1; }));
    reset = true;
    renderer.join();
    ASSERT_TRUE(qztest::WaitUntil(manager.get(), [&] { return loader->IsIdle(); }));

    EXPECT_EQ(TAsset::kLoaded, container->GetLoadState());
    EXPECT_EQ(1, container->passes.load()) << "the file is read once";
    EXPECT_EQ((std::vector<std::string>{"mesh:Cup", "model:Holder"}), NamesOf(*container));
}

TEST_F(ContainerFileTest, ComposedNamesThroughTheAssetManager) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    file.add_cameras()->set_name("View");
    AddFile("props/cup.o3d", file);

    const std::shared_ptr<TAsset> mesh = manager->LoadAsset("props/cup<Cup>", true, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->IsKindOf(TMesh::ClassId()));
    EXPECT_EQ(mesh, manager->LoadAsset("props/cup<Cup>", true, false)) << "from the registry";
    EXPECT_EQ(nullptr, manager->LoadAsset("props/cup<Nope>", true, false));
    // Cameras of a model file are not registered, but the container answers them.
    EXPECT_EQ(nullptr, Find("props/cup<View>"));
    const std::shared_ptr<TAsset> camera = manager->LoadAsset("props/cup<View>", true, false);
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->IsKindOf(TCamera::ClassId()));

    // Lookups from this thread while the loader builds another container.
    OcProtoBuf::O3dFile big;
    for (int i = 0; i < 200; ++i) *big.add_meshes() = ContainerTestMesh(("b" + std::to_string(i)).c_str());
    AddFile("big.o3d", big);
    const auto queued = TContainerFile::CreateFromFile("big.o3d", false);
    for (int i = 0; i < 200; ++i) {
        const auto found = queued->FindMesh(TString(("b" + std::to_string(i)).c_str()));
        ASSERT_NE(nullptr, found) << i;
    }
}

TEST_F(ContainerFileTest, ObjectsWrittenAndLoadedBackAreEqual) {
    // Made in memory under another container's names, then written through their own writers.
    OcProtoBuf::Mesh meshIn = ContainerTestMesh("Cup");
    for (int i = 0; i < meshIn.vertices_size(); ++i) {
        ToMessage(TVec3(0, 0, 1), *meshIn.mutable_vertices(i)->mutable_normal());
    }
    const std::shared_ptr<TMesh> mesh = TMeshImpl::CreateFromMessage("memory", meshIn);
    const std::shared_ptr<TCameraImpl> camera = TCameraImpl::Create("View");
    TMat4 placed;
    placed[0].w = 1.5f;
    placed[2].w = -4.0f;
    camera->SetMatrix(placed);
    OcProtoBuf::SkeletalAnimation animationIn;
    animationIn.set_name("Wave");
    animationIn.set_duration(2.0f);
    OcProtoBuf::SkeletalAnimation::AnimationChannel& channel = *animationIn.add_channels();
    channel.set_bone_name("root");
    for (float z : {0.0f, 0.5f}) {
        ToMessage(TVec4(0, 0, z, 1), *channel.add_rotations()->mutable_value());
    }
    const auto animation = TSkeletalAnimation::CreateFromMessage("memory", animationIn);
    const std::shared_ptr<TModel> model = TSkinnedModel::CreateFromMessage("memory", ContainerTestModel("Holder", {"Cup"}));
    ASSERT_TRUE(mesh && animation && model);

    OcProtoBuf::O3dFile file;
    mesh->WriteMessage(*file.add_meshes());
    camera->WriteMessage(*file.add_cameras());
    animation->WriteMessage(*file.add_skeletal_animations());
    model->WriteMessage(*file.add_models());
    AddFile("trip.o3d", file);

    const auto container = TContainerFile::CreateFromFile("trip.o3d", true);
    ASSERT_NE(nullptr, container);
    ASSERT_EQ((std::vector<std::string>{"camera:View", "mesh:Cup", "model:Holder", "animation:Wave"}),
              NamesOf(*container));
    auto written = [](const auto& object, auto message) {
        object->WriteMessage(message);
        return message.SerializeAsString();
    };
    EXPECT_EQ(written(mesh, OcProtoBuf::Mesh()), written(container->FindMesh("Cup"), OcProtoBuf::Mesh()));
    EXPECT_EQ(written(camera, OcProtoBuf::Camera()), written(container->FindCamera("View"), OcProtoBuf::Camera()));
    EXPECT_EQ(written(model, OcProtoBuf::Model()), written(container->FindModel("Holder"), OcProtoBuf::Model()));
    const auto loaded = std::dynamic_pointer_cast<TSkeletalAnimation>(container->FindAnimation("Wave"));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(written(animation, OcProtoBuf::SkeletalAnimation()), written(loaded, OcProtoBuf::SkeletalAnimation()));
    EXPECT_EQ(container->FindMesh("Cup"), container->FindModel("Holder")->FindMeshData("Cup")->mesh);
}

}  // namespace
