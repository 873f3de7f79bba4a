// Scene containers over model files in memory and on disk (o3dgen's, from the build's test
// data): which kind a name makes, one container per name, base names, lookups, loads that wait,
// fail or are run twice, what the asset manager answers for "file<object>" names, and objects
// that o3dgen wrote loaded back equal.
#include "core/3d/camera.pb.h"
#include "core/3d/model.pb.h"
#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TCamera.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/FakeAsset.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"
#include "core/foundation/file_map.h"
#include "core/render/TVertexSet.h"
#include "core/sprites/TAnimation.h"
#include "o3d_recipes.h"
#include "support/EngineText.h"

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

// Follows scene containers from a file name to the objects they list and register. A test feeds
// the fixture either messages serialized into memory files or a copy of o3dgen's files on disk.
// CreateFromFile then picks the container's class and queues or awaits its load, and NamesOf turns
// the lists into strings that are compared in order. Where a load must be caught at a certain
// point, a gate holds the loader's thread while the test thread acts. The last test compares what
// o3dgen builds in memory with what was loaded, through the ExpectSame functions, which share the
// matrix and mesh comparisons.
OcProtoBuf::Mesh ContainerTestMesh(const char* name) {
    OcProtoBuf::Mesh mesh;
    mesh.set_name(name);
    for (const TVec3& p : {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0)}) {
        ToMessage(p, *mesh.add_vertices()->mutable_position());
        // The size is read before the call adds to it, so the three passes write the indices 0, 1,
        // 2: one triangle.
        mesh.add_indices(static_cast<uint32_t>(mesh.indices_size()));
    }
    return mesh;
}

// A model with a one-bone skeleton whose parts draw the named meshes.
OcProtoBuf::Model ContainerTestModel(const char* name, std::initializer_list<const char*> meshes) {
    OcProtoBuf::Model model;
    model.set_name(name);
    // A part stores its mesh by name only, and nothing here checks that the file has a mesh of
    // that name.
    for (const char* mesh : meshes) model.add_mesh_data()->set_mesh_name(mesh);
    OcProtoBuf::Skeleton& bones = *model.mutable_skeleton();
    bones.set_name("rig");
    OcProtoBuf::Skeleton::Bone& bone = *bones.add_bones();
    bone.set_name("root");
    bone.set_node_id("root");
    return model;
}

// Gives the container's objects as "kind:name", with the kinds in the fixed order camera, mesh,
// model, animation and each list in its own order: a camera View and a mesh Cup give
// {"camera:View", "mesh:Cup"}. The accessors wait for a queued load, so this may be called right
// after a CreateFromFile that did not wait.
std::vector<std::string> NamesOf(TContainerFile& container) {
    std::vector<std::string> names;
    auto walk = [&names](const char* kind, const auto& list) {
        WalkSceneList(list, [&](const auto& item) {
            names.push_back(std::string(kind) + ":" + item->GetName().CStr());
            // False lets the walk go on to the next item.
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
    // The gate is borrowed, not owned: it has to outlive the load that passes through it.
    GatedO3dFile(const char* name, qztest::Gate* gate) : TO3dFile(name), mGate(gate) {}
    // Atomic because the loader's thread counts while the test's thread reads.
    std::atomic<int> passes{0};

protected:
    bool LoadContents() override {
        // Counted on entry, before the gate, so the number says how often a load began and not how
        // many have ended.
        ++passes;
        mGate->Pass();
        return TO3dFile::LoadContents();
    }

private:
    qztest::Gate* mGate;
};

class ContainerFileTest : public qztest::AssetFixture {
protected:
    // The manager comes from the base fixture, whose set-up therefore has to run before Install is
    // given it.
    void SetUp() override {
        AssetFixture::SetUp();
        TContainerFile::Install(*manager);
    }
    // The file system is shut down first, then the old working folder comes back. That has to
    // happen here, before the members are destroyed: the temp folder goes with them, and the
    // process must no longer stand in it.
    void TearDown() override {
        ShutdownFileSystem();
        if (!oldFolder.empty()) std::filesystem::current_path(oldFolder);
        AssetFixture::TearDown();
    }

    // o3dgen's test files become the asset folder, read from disk: copied, so that a test may
    // change them, into "assets" of a fresh working folder.
    void UseGeneratedFiles() {
        std::error_code error;
        std::filesystem::copy(QZ_O3D_TESTDATA_DIR, work.File("assets"), std::filesystem::copy_options::recursive, error);
        // A failed ASSERT returns from this helper only. The calling test goes on, with the
        // working folder unchanged and the file system not started.
        ASSERT_FALSE(error) << error.message();
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(work.Path());
        // Comes after the change of folder, so that the "assets" it works with are the copy and
        // not a folder of that name under the old working folder.
        InitFileSystem();
    }

    // The bytes stay alive in the fixture: memory files point at them.
    void AddFile(const char* name, std::string bytes) {
        files.push_back(std::move(bytes));
        RegisterMemoryFile(TString(name), files.back().data(), static_cast<unsigned>(files.back().size()));
    }
    void AddFile(const char* name, const OcProtoBuf::O3dFile& message) { AddFile(name, message.SerializeAsString()); }

    // Asks the registry only. A camera of a model file is null here, as "props/cup<View>" shows
    // below, although LoadAsset finds it through its container.
    std::shared_ptr<TAsset> Find(const std::string& name) { return manager->FindAsset(TString(name.c_str())); }

    // A list because its elements stay where they are as more are added, so the pointers given out
    // for earlier files keep holding. A growing vector would move its strings, and the bytes of
    // short ones with them.
    std::list<std::string> files;
    qztest::TempDir work{"qzscenefiles"};
    // Empty until UseGeneratedFiles changes the folder, which is how TearDown knows whether there
    // is a folder to go back to.
    std::filesystem::path oldFolder;
};

// The cases show that ".o3d" wins over ".dae" wherever it stands: "scene.o3d.dae" and
// "scene.dae.o3d" both give a TO3dFile. What follows the ending does not matter, as in
// "x.o3d?opt", but its case does.
TEST_F(ContainerFileTest, TheNameChoosesTheKind) {
    // This file exists and still gets no container, while most names below get one without any
    // file: the name decides, not whether the file is there.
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

    // False queues the load and returns at once; true returns when the load is over.
    const auto first = TContainerFile::CreateFromFile("props/cup.o3d", false);
    // The name is taken, so this call gets the first call's container and waits for its load,
    // which makes the state read below final.
    const auto second = TContainerFile::CreateFromFile("props/cup.o3d", true);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TAsset::kLoaded, second->GetLoadState());
    EXPECT_EQ(std::vector<std::string>{"mesh:Cup"}, NamesOf(*first)) << "loaded once";

    // An asset of another kind holds the name. The call must give null rather than hand it out as
    // a container, and must not start its load either, although it asks for one.
    const auto stranger = Make("props/other.o3d");
    manager->RegisterAsset("props/other.o3d", stranger, false);
    EXPECT_EQ(nullptr, TContainerFile::CreateFromFile("props/other.o3d", true));
    EXPECT_EQ(0, stranger->loads.load());
}

// The base name ends where the ending that chose the kind begins: "x.dae.o3d" keeps "x.dae", since
// ".o3d" wins, while "x.o3d.dae" gives "x". With no ending the name is cut at the "?", so "a?b<c>"
// gives "a". Objects are registered under this name: those of "props/cup.o3d" are called
// "props/cup<...>".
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
        // Constructed directly, since CreateFromFile gives null for some of these names, such as
        // "models/bar" and the empty one.
        TO3dFile container{TString(c.file)};
        EXPECT_EQ(TString(c.base), container.GetBaseName()) << c.file;
    }
}

TEST_F(ContainerFileTest, LookupOrderAndDuplicates) {
    UseGeneratedFiles();
    const auto container = TContainerFile::CreateFromFile("dup.o3d", true);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ((std::vector<std::string>{"camera:Same", "mesh:Same", "mesh:Twice", "mesh:Twice", "model:Same"}),
              NamesOf(*container));

    // A camera, a mesh and a model are all called Same. Within the container the camera is found
    // first, while the registry's "dup<Same>" is the model, as checked further down.
    EXPECT_EQ(std::static_pointer_cast<TAsset>(container->FindCamera("Same")), container->FindObject("Same"));
    EXPECT_EQ(container->GetMeshes().Front(), container->FindMesh("Same"));
    const std::shared_ptr<TMesh> firstTwice = container->FindMesh("Twice");
    auto it = container->GetMeshes().Begin();
    // The meshes are Same, Twice, Twice: this step reaches the first Twice and the next step the
    // second.
    it->Next();
    EXPECT_EQ(*it->Get(), firstTwice) << "the first of two meshes of one name";
    it->Next();
    // The registry keeps the one registered last; the model's part took that one too.
    EXPECT_EQ(std::static_pointer_cast<TAsset>(*it->Get()), Find("dup<Twice>"));
    EXPECT_EQ(*it->Get(), container->FindModel("Same")->FindMeshData("Twice")->mesh);
    EXPECT_EQ(std::static_pointer_cast<TAsset>(container->FindModel("Same")), Find("dup<Same>")) << "models win";
    EXPECT_EQ(nullptr, container->FindObject("Nope"));
    EXPECT_EQ(nullptr, container->FindObject("same")) << "names compare exactly";
    // Each typed lookup searches its own kind only, so the camera, mesh and model of that name do
    // not count.
    EXPECT_EQ(nullptr, container->FindAnimation("Same"));
}

TEST_F(ContainerFileTest, WhatAGeneratedFileBuildsAndRegisters) {
    UseGeneratedFiles();
    // Too big to write at every build: the one file kept in memory.
    AddFile("huge.o3d", std::string(kO3dMaxBytes + 1, '\0'));

    // The objects must match the container's lists exactly and in order, while the other two
    // columns are single lookups in the registry. The two can differ: "parts<ArmBase>" is
    // registered but in no list, and the cameras of views.o3d are listed but not registered.
    const struct {
        const char* name;
        int state;
        std::vector<std::string> objects;
        std::vector<std::string> registered;
        std::vector<std::string> unregistered;
    } cases[] = {
        {"props/cup.o3d", TAsset::kLoaded, {"mesh:Cup", "model:Holder"}, {"props/cup<Cup>", "props/cup<Holder>"}, {}},
        {"bare.o3d", TAsset::kLoaded, {"mesh:Cup"}, {"bare<Cup>"}, {"bare<Holder>"}},
        {"views.o3d", TAsset::kLoaded, {"camera:View", "camera:Side"}, {}, {"views<View>", "views<Side>"}},
        {"skin.o3d", TAsset::kLoaded, {"mesh:Body", "mesh:Body"}, {"skin<Body>"}, {}},
        {"parts.o3d", TAsset::kLoaded, {"mesh:Arm", "model:Other", "model:Holder", "animation:Walk"},
         {"parts<Arm>", "parts<ArmBase>", "parts<Other>", "parts<Holder>", "parts<Walk>"}, {}},
        {"empty.o3d", TAsset::kLoaded, {}, {}, {}},
        // Damaged files build and register nothing, not even what came before the damage.
        {"cut.o3d", TAsset::kFailed, {}, {}, {"cut<Cup>", "cut<Holder>"}},
        {"nameless.o3d", TAsset::kFailed, {}, {}, {"nameless<Cup>", "nameless<Holder>"}},
        {"picture.o3d", TAsset::kFailed, {}, {}, {}},
        {"huge.o3d", TAsset::kFailed, {}, {}, {}},
        {"x.o3d?opt", TAsset::kFailed, {}, {}, {}},
        {"missing.o3d", TAsset::kFailed, {}, {}, {}},
    };
    std::vector<std::shared_ptr<TContainerFile>> alive;  // the registry holds weak references only
    for (const auto& c : cases) {
        const auto container = TContainerFile::CreateFromFile(c.name, true);
        ASSERT_NE(nullptr, container) << c.name;
        // Without this the container would be gone at the end of its pass, and the lookups by file
        // name after the loop would find nothing.
        alive.push_back(container);
        EXPECT_EQ(c.state, container->GetLoadState()) << c.name;
        EXPECT_EQ(c.objects, NamesOf(*container)) << c.name;
        for (const std::string& name : c.registered) EXPECT_NE(nullptr, Find(name)) << c.name << " " << name;
        for (const std::string& name : c.unregistered) EXPECT_EQ(nullptr, Find(name)) << c.name << " " << name;
    }

    // The cast is unchecked, so the name has to be a container's, and alive must still hold it.
    const auto cup = std::static_pointer_cast<TContainerFile>(Find("props/cup.o3d"));
    const std::shared_ptr<TModel> holder = cup->FindModel("Holder");
    ASSERT_NE(nullptr, holder);
    ASSERT_NE(nullptr, holder->FindMeshData("Cup"));
    EXPECT_EQ(cup->FindMesh("Cup"), holder->FindMeshData("Cup")->mesh) << "the model finds its mesh";
    EXPECT_EQ(std::static_pointer_cast<TAsset>(cup->FindMesh("Cup")), Find("props/cup<Cup>"));
    EXPECT_EQ(std::static_pointer_cast<TAsset>(holder), Find("props/cup<Holder>"));

    const auto skinned = std::static_pointer_cast<TContainerFile>(Find("skin.o3d"));
    // Two meshes are called Body. The registry keeps the one registered last, the skin, while the
    // container's own lookup answers with the first in its list, the plain mesh.
    EXPECT_STREQ("TSkinMesh", Find("skin<Body>")->GetClassName()) << "the skin registers last";
    EXPECT_EQ(skinned->GetMeshes().Front(), skinned->FindMesh("Body")) << "the plain mesh comes first";
    EXPECT_FALSE(skinned->FindMesh("Body")->IsKindOf(TSkinMesh::ClassId()));
    // Of the parts that name a skin, a model and an animation, only the skin is drawn.
    const auto parts = std::static_pointer_cast<TContainerFile>(Find("parts.o3d"));
    ASSERT_NE(nullptr, parts->FindModel("Holder"));
    EXPECT_EQ(1u, parts->FindModel("Holder")->GetMeshes().Size());
    EXPECT_EQ(parts->FindMesh("Arm"), parts->FindModel("Holder")->FindMeshData("Arm")->mesh);
    const auto views = std::static_pointer_cast<TContainerFile>(Find("views.o3d"));
    // The container finds the camera that the registry did not know as "views<Side>" in the table
    // above.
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
        // Runs on every way out of the test, a failed ASSERT included. Being declared after dir,
        // restore is destroyed before it, so the process has left the temp folder by the time that
        // is removed.
        ~WorkingFolder() { std::filesystem::current_path(old); }
    } restore;
    std::filesystem::current_path(dir.Path());
    InitFileSystem();

    const auto many = TContainerFile::CreateFromFile("many.o3d", false);
    ASSERT_NE(nullptr, many);
    // No wait comes before this call. An accessor that did not wait could see an empty or
    // half-filled list here.
    EXPECT_EQ(50u, many->GetMeshes().Size()) << "the accessor waits for the queued load";
    EXPECT_EQ(TAsset::kLoaded, many->GetLoadState());
    EXPECT_NE(nullptr, many->FindMesh("m49"));

    // Removed after queueing: the loader is held until the file is gone.
    qztest::Gate gate;
    const auto blocker = Make("blocker");
    blocker->gate = &gate;
    blocker->RequestLoad(false);
    // Once the gate is reached the loader is busy with the blocker, and whatever is queued from
    // now on stays behind it.
    qztest::WaitUntil(manager.get(), [&] { return gate.reached.load(); });
    const auto gone = TContainerFile::CreateFromFile("gone.o3d", false);
    // The load of this file cannot have begun yet. Without the blocker it could win the race
    // against the removal and succeed.
    ASSERT_EQ(0, std::remove(dir.File("assets/gone.o3d").c_str()));
    // Has to come before the lookup: FindMesh waits for the queued load, which cannot start while
    // the blocker holds the loader, so the other order would never end.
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
    // Sets the state back by hand and then runs DoLoad on this thread, so the second load meets
    // the lists the first one filled.
    container->SetLoadState(TAsset::kNotLoaded);
    EXPECT_TRUE(container->DoLoad());
    // A second load that added to the old lists would give View and Cup twice each.
    EXPECT_EQ((std::vector<std::string>{"camera:View", "mesh:Cup"}), NamesOf(*container));
}

TEST_F(ContainerFileTest, ADeviceLossDuringTheLoadListsEachObjectOnce) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    *file.add_models() = ContainerTestModel("Holder", {"Cup"});
    AddFile("lost.o3d", file);
    qztest::Gate gate;
    // Made directly, because CreateFromFile would choose a plain TO3dFile for this name. The
    // container is therefore held by this pointer and loaded by the explicit request below.
    const auto container = std::make_shared<GatedO3dFile>("lost.o3d", &gate);
    container->RequestLoad(false);
    // From here on the load is known to stand inside LoadContents, before anything has been read.
    qztest::WaitUntil(manager.get(), [&] { return gate.reached.load(); });

    // The renderer's side: the device is lost while the load runs, and comes back.
    std::atomic<bool> reset{false};
    // Pausing needs a thread of its own, as this one has to go on and open the gate for the load
    // that is under way. The lambda uses locals by reference, which holds because the thread is
    // joined before they go.
    std::thread renderer([&] {
        loader->Pause();
        while (!reset) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loader->Resume();
    });
    // The gate opens only after the loader is seen disabled, so the rest of the load surely runs
    // after the loss has begun.
    qztest::WaitUntil(manager.get(), [&] { return !loader->IsEnabled(); });
    gate.open = true;
    qztest::WaitUntil(manager.get(), [&] { return container->passes.load() == 1; });
    // Lets the renderer's thread leave its loop and resume the loader.
    reset = true;
    // Joined before the idle check, so that Resume has been called by the time the loader's state
    // is judged.
    renderer.join();
    qztest::WaitUntil(manager.get(), [&] { return loader->IsIdle(); });

    EXPECT_EQ(TAsset::kLoaded, container->GetLoadState());
    // A load caught by the loss is finished, not started over: a repeat would have made this 2.
    EXPECT_EQ(1, container->passes.load()) << "the file is read once";
    EXPECT_EQ((std::vector<std::string>{"mesh:Cup", "model:Holder"}), NamesOf(*container));
}

TEST_F(ContainerFileTest, ComposedNamesThroughTheAssetManager) {
    OcProtoBuf::O3dFile file;
    *file.add_meshes() = ContainerTestMesh("Cup");
    file.add_cameras()->set_name("View");
    AddFile("props/cup.o3d", file);

    // The test has made no container for the file. The manager has to get from "props/cup<Cup>" to
    // props/cup.o3d by itself and load it.
    const std::shared_ptr<TAsset> mesh = manager->LoadAsset("props/cup<Cup>", true, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->IsKindOf(TMesh::ClassId()));
    // The registry's reference is weak, but mesh keeps the object alive, so the second call must
    // give the very same one.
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
        // The first pass waits here until the queued load is over; the other 199 search lists that
        // are complete.
        const auto found = queued->FindMesh(TString(("b" + std::to_string(i)).c_str()));
        ASSERT_NE(nullptr, found) << i;
    }
}

TEST_F(ContainerFileTest, TheLoaderBuildsWhileThisThreadLooksUp) {
    UseGeneratedFiles();
    const auto cup = TContainerFile::CreateFromFile("props/cup.o3d", true);
    ASSERT_NE(nullptr, cup);
    const char* const names[] = {"big.o3d", "many.o3d", "figure.o3d", "dup.o3d", "trip.o3d", "bench.o3d"};
    std::vector<std::shared_ptr<TContainerFile>> queued;
    // None of these calls waits, so the loader works through the six files while this thread goes
    // on to the lookups.
    for (const char* name : names) queued.push_back(TContainerFile::CreateFromFile(name, false));

    // The registry and a loaded container answer while the loader registers the others' objects.
    qztest::WaitUntil(manager.get(), [&] {
        EXPECT_NE(nullptr, cup->FindObject("Holder"));
        EXPECT_NE(nullptr, manager->FindAsset("props/cup<Cup>"));
        // Whether these are registered yet depends on how far the loader has come, so the answers
        // are thrown away. What counts is that the lookups run at the same time as the
        // registering.
        for (const char* name : {"big<b199>", "many<m49>", "figure<Figure>", "bench<mesh150>", "trip<Wave>"})
            (void)manager->FindAsset(name);
        // Asking again for a name gives the container already queued, whatever state its load is
        // in.
        for (size_t i = 0; i < queued.size(); ++i)
            EXPECT_EQ(queued[i], TContainerFile::CreateFromFile(names[i], false)) << names[i];
        // Polls the state rather than calling an accessor, which would block until the load is
        // over and leave nothing to overlap with. A failed load ends the wait too; the check after
        // it tells the two apart.
        for (const auto& container : queued)
            if (container->GetLoadState() == TAsset::kNotLoaded) return false;
        return true;
    });
    for (const auto& container : queued) EXPECT_EQ(TAsset::kLoaded, container->GetLoadState());
    // The positions follow names: 0 is big.o3d, 1 is many.o3d and 5 is bench.o3d.
    EXPECT_EQ(200u, queued[0]->GetMeshes().Size()) << "each object listed once";
    EXPECT_EQ(50u, queued[1]->GetMeshes().Size());
    EXPECT_EQ(200u, queued[5]->GetMeshes().Size());
    EXPECT_NE(nullptr, manager->FindAsset("big<b199>"));
    EXPECT_NE(nullptr, manager->FindAsset("figure<Figure>"));
}

// Field by field, what o3dgen built in memory against what the loader made of its file.
void ExpectSameMatrix(const TMat4& expected, const TMat4& loaded, const std::string& what) {
    for (size_t r = 0; r < 4; ++r) {
        // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place. The vertices,
        // weights and animation keys below are compared exactly.
        EXPECT_FLOAT_EQ(expected[r].x, loaded[r].x) << what << " row " << r;
        EXPECT_FLOAT_EQ(expected[r].y, loaded[r].y) << what << " row " << r;
        EXPECT_FLOAT_EQ(expected[r].z, loaded[r].z) << what << " row " << r;
        EXPECT_FLOAT_EQ(expected[r].w, loaded[r].w) << what << " row " << r;
    }
}

void ExpectSameMesh(TMesh& expected, TMesh& loaded) {
    const std::string what = qztest::Str(expected.GetName());
    EXPECT_EQ(expected.GetName(), loaded.GetName());
    EXPECT_STREQ(expected.GetClassName(), loaded.GetClassName()) << what;
    // Both counts are asserted because the loops index the two meshes together, by the expected
    // one's counts, and would run past the end of a shorter loaded one.
    ASSERT_EQ(expected.GetVertexCount(), loaded.GetVertexCount()) << what;
    ASSERT_EQ(expected.GetIndexCount(), loaded.GetIndexCount()) << what;
    for (int i = 0; i < expected.GetIndexCount(); ++i) EXPECT_EQ(expected.GetIndices()[i], loaded.GetIndices()[i]) << what;
    auto* expectedImpl = dynamic_cast<TMeshImpl*>(&expected);
    auto* loadedImpl = dynamic_cast<TMeshImpl*>(&loaded);
    // The primitive type is asked of TMeshImpl, so a mesh for which the cast gives null skips
    // this. The class names have been compared above.
    if (expectedImpl && loadedImpl) {
        EXPECT_EQ(expectedImpl->GetPrimitiveType(), loadedImpl->GetPrimitiveType()) << what;
    }
    // Both have lit vertices or neither has: the loop reads the loaded array whenever the expected
    // one exists. With neither, its condition ends it before the first pass.
    ASSERT_EQ(expected.GetLitVertices() == nullptr, loaded.GetLitVertices() == nullptr) << what;
    for (uint32_t i = 0; expected.GetLitVertices() && i < expected.GetVertexCount(); ++i) {
        const TLitVertex& e = expected.GetLitVertices()[i];
        const TLitVertex& l = loaded.GetLitVertices()[i];
        // Compares the eight floats of a vertex at once, so that a failure prints the whole
        // vertex.
        EXPECT_EQ((std::vector<float>{e.x, e.y, e.z, e.nx, e.ny, e.nz, e.u, e.v}),
                  (std::vector<float>{l.x, l.y, l.z, l.nx, l.ny, l.nz, l.u, l.v}))
            << what << " vertex " << i;
    }
    for (uint32_t i = 0; expected.GetColorVertices() && i < expected.GetVertexCount(); ++i) {
        const TColorVertex3d& e = expected.GetColorVertices()[i];
        const TColorVertex3d& l = loaded.GetColorVertices()[i];
        EXPECT_EQ((std::vector<float>{e.x, e.y, e.z, e.u, e.v}), (std::vector<float>{l.x, l.y, l.z, l.u, l.v}))
            << what << " vertex " << i;
        EXPECT_EQ(e.color.argb, l.color.argb) << what << " vertex " << i;
    }
}

void ExpectSameSkin(TSkinMesh& expected, TSkinMesh& loaded) {
    const std::string what = qztest::Str(expected.GetName());
    ExpectSameMesh(expected, loaded);
    // Checked before both are dereferenced: the skin is compared as a mesh of its own and then
    // once more through the mesh it is based on.
    ASSERT_TRUE(expected.GetBaseMesh() && loaded.GetBaseMesh()) << what;
    ExpectSameMesh(*expected.GetBaseMesh(), *loaded.GetBaseMesh());
    EXPECT_EQ(expected.GetBoneNames(), loaded.GetBoneNames()) << what;
    ASSERT_EQ(expected.GetSkinData().size(), loaded.GetSkinData().size()) << what;
    for (size_t i = 0; i < expected.GetSkinData().size(); ++i) {
        const TSkinVertex& e = expected.GetSkinData()[i];
        const TSkinVertex& l = loaded.GetSkinData()[i];
        // Goes up to the expected vertex's first zero weight: {0.75, 0.25, 0, 0} compares two
        // influences, and the bone indices in the unused slots may differ.
        for (int k = 0; k < 4 && e.weights[k] != 0.0f; ++k) {
            EXPECT_EQ(e.boneIndices[k], l.boneIndices[k]) << what << " vertex " << i << " influence " << k;
            EXPECT_EQ(e.weights[k], l.weights[k]) << what << " vertex " << i << " influence " << k;
        }
    }
    ASSERT_EQ(expected.GetPalette().size(), loaded.GetPalette().size()) << what;
    for (size_t b = 0; b < expected.GetPalette().size(); ++b)
        ExpectSameMatrix(expected.GetPalette()[b].inverseBindMatrix, loaded.GetPalette()[b].inverseBindMatrix,
                         what + " inverse bind " + std::to_string(b));
}

// The chain's classes in order, and what each pass writes of itself.
std::vector<std::string> EffectChain(const std::shared_ptr<TEffect>& first) {
    std::vector<std::string> chain;
    // Stops after 8 passes, so a chain that leads back into itself still ends. A null first effect
    // gives an empty chain, which makes two parts without effects equal.
    for (std::shared_ptr<TEffect> effect = first; effect && chain.size() < 8; effect = effect->GetNext()) {
        OcProtoBuf::Effect alone;
        effect->WriteMessage(alone);
        // Each entry holds its own pass only. With the rest of the chain left in, one differing
        // pass would make every entry before it differ as well.
        alone.clear_next();
        chain.push_back(std::string(effect->GetClassName()) + ":" + alone.SerializeAsString());
    }
    return chain;
}

// The container is needed to tell that a loaded part points at the mesh the file's container
// lists, and not at an equal one from elsewhere.
void ExpectSameModel(TModel& expected, TModel& loaded, TContainerFile& container) {
    const std::string what = qztest::Str(expected.GetName());
    EXPECT_EQ(expected.GetName(), loaded.GetName());
    EXPECT_STREQ(expected.GetClassName(), loaded.GetClassName()) << what;
    ExpectSameMatrix(expected.GetTransform(), loaded.GetTransform(), what + " transform");
    ASSERT_EQ(expected.GetMeshes().Size(), loaded.GetMeshes().Size()) << what;
    auto e = expected.GetMeshes().Begin();
    auto l = loaded.GetMeshes().Begin();
    // Only the expected list's end is tested; the loaded iterator keeps step because the sizes
    // were asserted equal.
    for (; !e->Equals(*expected.GetMeshes().End()); e->Next(), l->Next()) {
        const TModel::TModelMeshData& ePart = *e->Get();
        const TModel::TModelMeshData& lPart = *l->Get();
        ASSERT_TRUE(ePart.mesh && lPart.mesh) << what;
        EXPECT_EQ(container.FindMesh(ePart.mesh->GetName()), lPart.mesh) << what << ": the file's own mesh";
        // The writer keeps the attach name in "text", which the reader leaves: file parts hang on no bone.
        EXPECT_TRUE(lPart.attachName.IsEmpty()) << what;
        EXPECT_EQ(ePart.flag, lPart.flag) << what;
        EXPECT_EQ(EffectChain(ePart.effect), EffectChain(lPart.effect)) << what;
    }
    auto* eSkinned = dynamic_cast<TSkinnedModel*>(&expected);
    auto* lSkinned = dynamic_cast<TSkinnedModel*>(&loaded);
    // A model that is not skinned, or has no skeleton, stops the comparison here, since everything
    // after this dereferences both.
    ASSERT_TRUE(eSkinned && lSkinned && eSkinned->GetSkeleton() && lSkinned->GetSkeleton()) << what;
    const TSkeleton& eRig = *eSkinned->GetSkeleton();
    const TSkeleton& lRig = *lSkinned->GetSkeleton();
    EXPECT_EQ(eRig.GetName(), lRig.GetName()) << what;
    ASSERT_EQ(eRig.GetBones().size(), lRig.GetBones().size()) << what;
    // Bones are matched by position and not by name, so the loaded skeleton has to keep their
    // order, to which the parent indices belong.
    for (size_t b = 0; b < eRig.GetBones().size(); ++b) {
        const TBone& eBone = eRig.GetBones()[b];
        const TBone& lBone = lRig.GetBones()[b];
        EXPECT_EQ(eBone.GetName(), lBone.GetName()) << what;
        EXPECT_EQ(eBone.GetNodeId(), lBone.GetNodeId()) << what;
        EXPECT_EQ(eBone.GetParentIndex(), lBone.GetParentIndex()) << what;
        ExpectSameMatrix(eBone.GetBindMatrix(), lBone.GetBindMatrix(), what + " bind " + qztest::Str(eBone.GetName()));
    }
}

void ExpectSameAnimation(TSkeletalAnimation& expected, TSkeletalAnimation& loaded) {
    const std::string what = qztest::Str(expected.GetName());
    EXPECT_EQ(expected.GetName(), loaded.GetName());
    EXPECT_EQ(expected.GetDuration(), loaded.GetDuration()) << what;
    ASSERT_EQ(expected.GetChannels().size(), loaded.GetChannels().size()) << what;
    for (size_t c = 0; c < expected.GetChannels().size(); ++c) {
        const auto& e = expected.GetChannels()[c];
        const auto& l = loaded.GetChannels()[c];
        EXPECT_EQ(e.boneName, l.boneName) << what;
        ASSERT_EQ(e.rotations.size(), l.rotations.size()) << what;
        ASSERT_EQ(e.translations.size(), l.translations.size()) << what;
        ASSERT_EQ(e.scales.size(), l.scales.size()) << what;
        // This one loop also indexes the translations and scales, so a channel needs at least as
        // many of each as it has rotations.
        for (size_t k = 0; k < e.rotations.size(); ++k) {
            EXPECT_EQ((std::vector<float>{e.rotations[k].x, e.rotations[k].y, e.rotations[k].z, e.rotations[k].w}),
                      (std::vector<float>{l.rotations[k].x, l.rotations[k].y, l.rotations[k].z, l.rotations[k].w}))
                << what << " key " << k;
            EXPECT_EQ(e.translations[k], l.translations[k]) << what << " key " << k;
            EXPECT_EQ(e.scales[k], l.scales[k]) << what << " key " << k;
        }
    }
}

TEST_F(ContainerFileTest, ObjectsThatO3dgenWroteLoadBackEqual) {
    // Effects from a file are made by the creators start-up registers.
    struct Creators {
        Creators() {
            // The creators have to be in place before the file is loaded, as its effects are made
            // during the load.
            TEffect::RegisterCreator(TEffect::TMessagePart::Effect3d, [] { return T3dEffect::Create(); });
            TEffect::RegisterCreator(TEffect::TMessagePart::ToonShading, [] { return TToonShadingEffect::Create(); });
            TEffect::RegisterCreator(TEffect::TMessagePart::Inking, [] { return TInkingEffect::Create(); });
        }
        // The registrations belong to the class TEffect and not to this fixture. Clearing them
        // here, on a failed ASSERT too, keeps them out of the tests that follow.
        ~Creators() {
            for (auto part : {TEffect::TMessagePart::Effect3d, TEffect::TMessagePart::ToonShading,
                              TEffect::TMessagePart::Inking})
                TEffect::RegisterCreator(part, nullptr);
        }
    } creators;
    UseGeneratedFiles();
    o3dgen::SceneObjects made;
    // Builds in memory the scene that trip.o3d should hold, so the expected values need not be
    // written out here.
    ASSERT_TRUE(o3dgen::BuildScene("roundtrip", made));

    const auto container = TContainerFile::CreateFromFile("trip.o3d", true);
    ASSERT_NE(nullptr, container);
    // Asserted before the comparisons, which go from the built objects to the loaded ones and
    // would not notice an object the file has in excess.
    ASSERT_EQ((std::vector<std::string>{"camera:View", "mesh:Cup", "mesh:Ribbon", "mesh:Arm", "model:Holder",
                                        "animation:Wave"}),
              NamesOf(*container));
    for (const auto& mesh : made.meshes) {
        const auto loaded = container->FindMesh(mesh->GetName());
        ASSERT_NE(nullptr, loaded);
        ExpectSameMesh(*mesh, *loaded);
    }
    for (const auto& skin : made.skins) {
        // Skins stand in the container's mesh list. The cast gives null if the loaded one came
        // back as a plain mesh, and the next line stops there.
        auto loaded = std::dynamic_pointer_cast<TSkinMesh>(container->FindMesh(skin->GetName()));
        ASSERT_NE(nullptr, loaded);
        ExpectSameSkin(*skin, *loaded);
    }
    for (const auto& camera : made.cameras) {
        const auto loaded = container->FindCamera(camera->GetName());
        ASSERT_NE(nullptr, loaded);
        ExpectSameMatrix(camera->GetMatrix(), loaded->GetMatrix(), qztest::Str(camera->GetName()));
    }
    for (const auto& animation : made.animations) {
        auto loaded = std::dynamic_pointer_cast<TSkeletalAnimation>(container->FindAnimation(animation->GetName()));
        ASSERT_NE(nullptr, loaded);
        ExpectSameAnimation(*animation, *loaded);
    }
    for (const auto& model : made.models) {
        const auto loaded = container->FindModel(model->GetName());
        ASSERT_NE(nullptr, loaded);
        ExpectSameModel(*model, *loaded, *container);
    }
}

}  // namespace
