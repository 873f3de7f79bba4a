// Collada visual scenes to models and skeletons: which scenes make models, the skeleton root of
// several skinned instances, parts and their materials in walk order, bones from the node tree
// below the root, the hand-written rig of two scenes, and node trees that are deep, looping or
// name what is not there.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/SceneTestSupport.h"
#include "core/3d/scene/TBone.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TDaeMeshEntry.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Geometry "G" (one triangle of material "Mat"), geometry "G2" (primitives of materials "A" and
// "B"), and skins "C" and "D" of G on the joint "hips".
std::string SceneLibraries() {
    // The ids inside a geometry derive from its own: "G" gets the point source "GP" and the
    // vertices "GV". Several geometries can therefore share one document, and primitives must
    // point at the "V" id to find their positions.
    auto geometry = [](const std::string& id, const std::string& primitives) {
        return "<geometry id=\"" + id + "\"><mesh>" + daetest::PointSource(id + "P", "0 0 0 1 0 0 0 1 0", 3) +
               "<vertices id=\"" + id + "V\"><input semantic=\"POSITION\" source=\"#" + id + "P\"/></vertices>" +
               primitives + "</mesh></geometry>";
    };
    // The id has to be that of the geometry the triangle is put into, because the input names that
    // geometry's vertices element. The material is only a symbol; it becomes the part's material
    // unless an instance binds it to another.
    auto triangle = [](const std::string& id, const std::string& material) {
        return "<triangles material=\"" + material + "\" count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id +
               "V\" offset=\"0\"/><p>0 1 2</p></triangles>";
    };
    // Every skin wraps geometry G, so a mesh from "C" and one from "D" differ by name only. Each
    // of the three vertices has one influence, and each pair "0 0" in the v element picks joint 0
    // and weight 0, which is 1. The inverse bind matrix is the identity. All source ids start with
    // the controller's id, which keeps C and D apart in one document.
    auto skin = [](const std::string& id) {
        return "<controller id=\"" + id + "\"><skin source=\"#G\">"
               R"(<source id=")" + id + R"(J"><Name_array id=")" + id + R"(JA" count="1">hips</Name_array><technique_common>)"
               R"(<accessor source="#)" + id + R"(JA" count="1" stride="1"><param name="JOINT" type="name"/></accessor>)"
               R"(</technique_common></source><source id=")" + id + R"(B"><float_array id=")" + id +
               R"(BA" count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source="#)" + id +
               R"(BA" count="1" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>)"
               R"(<source id=")" + id + R"(W"><float_array id=")" + id + R"(WA" count="1">1</float_array><technique_common>)"
               R"(<accessor source="#)" + id + R"(WA" count="1" stride="1"><param name="WEIGHT" type="float"/></accessor>)"
               R"(</technique_common></source><joints><input semantic="JOINT" source="#)" + id +
               R"(J"/><input semantic="INV_BIND_MATRIX" source="#)" + id + R"(B"/></joints><vertex_weights count="3">)"
               R"(<input semantic="JOINT" source="#)" + id + R"(J" offset="0"/><input semantic="WEIGHT" source="#)" + id +
               R"(W" offset="1"/><vcount>1 1 1</vcount><v>0 0 0 0 0 0</v></vertex_weights></skin></controller>)";
    };
    // G2 holds two triangles on the same vertices, and each primitive becomes a mesh of its own.
    // One instance of G2 therefore shows up as two parts, both named "G2".
    return "<library_geometries>" + geometry("G", triangle("G", "Mat")) +
           geometry("G2", triangle("G2", "A") + triangle("G2", "B")) + "</library_geometries><library_controllers>" +
           skin("C") + skin("D") + "</library_controllers>";
}

// The second argument is spliced in as finished markup after the visual scenes, so a test can pass
// no scene element, an empty one or several in a row.
std::string SceneDocument(const std::string& visualScenes, const std::string& scenes) {
    return "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\">" + SceneLibraries() + "<library_visual_scenes>" +
           visualScenes + "</library_visual_scenes>" + scenes + "</COLLADA>";
}

std::string Scene(const char* visualScene) {
    return std::string("<scene><instance_visual_scene url=\"#") + visualScene + "\"/></scene>";
}

// Both arguments are bare ids; the "#" of the reference is added here. The skeleton text names a
// node, which need not be the root the model ends up with.
std::string Controller(const char* url, const char* skeleton) {
    return std::string("<instance_controller url=\"#") + url + "\"><skeleton>#" + skeleton +
           "</skeleton></instance_controller>";
}

// "name [mesh@attach ...] {skeleton: bone/node/parent ...}": a part hung on a bone of the
// model's skeleton is marked "*".
std::string Describe(TModel& model) {
    // A model without skinned parts fails this cast and leaves the skeleton null. It is then
    // described without the braces, and none of its parts can carry a "*".
    const auto* skinned = dynamic_cast<const TSkinnedModel*>(&model);
    const std::shared_ptr<TSkeleton> skeleton = skinned != nullptr ? skinned->GetSkeleton() : nullptr;
    std::string out = qztest::Str(model.GetName()) + " [";
    const TModel::TMeshList& parts = model.GetMeshes();
    bool first = true;
    // The end is found with Equals on the iterator objects, so the loop needs a fresh look at
    // End() on each round.
    for (auto it = parts.Begin(); !it->Equals(*parts.End()); it->Next()) {
        const TModel::TModelMeshData* part = it->Get();
        out += (first ? "" : " ") + qztest::Str(part->mesh->GetName()) + "@" + qztest::Str(part->attachName);
        // The attach name is a node id, so the bone is looked up by node id and not by its name,
        // which comes from the sid. Index 0, the root bone, counts as found, hence the comparison
        // with >= 0.
        if (skeleton && skeleton->FindBoneByNodeId(part->attachName) >= 0) out += "*";
        first = false;
    }
    out += "]";
    if (skeleton) {
        out += " {" + qztest::Str(skeleton->GetName()) + ":";
        // Bones are written in the skeleton's own order, because the parent number is an index
        // into that same list. In "root/Root/-1 hips/Hips/0" the second bone hangs on the first,
        // and -1 marks the root.
        for (const TBone& bone : skeleton->GetBones())
            out += " " + qztest::Str(bone.GetName()) + "/" + qztest::Str(bone.GetNodeId()) + "/" +
                   std::to_string(bone.GetParentIndex());
        out += "}";
    }
    return out;
}

std::vector<std::string> ModelsOf(TDaeReader& reader) {
    std::vector<std::string> out;
    // Returning false lets the walk go on to the next model; the list would otherwise be short for
    // documents with several scenes.
    WalkSceneList(reader.GetModels(), [&](const std::shared_ptr<TModel>& model) {
        out.push_back(Describe(*model));
        return false;
    });
    return out;
}

// "mesh:material@node" of each scene part of the visual scene.
std::vector<std::string> ScenePartsOf(const TDaeReader& reader, const char* visualScene) {
    // An unknown visual scene gives a null pointer and ends as an empty list here, so a comparison
    // cannot tell it from a known scene without parts.
    std::vector<std::string> out;
    if (const std::vector<TDaeMeshEntry>* parts = reader.FindSceneParts(visualScene))
        for (const TDaeMeshEntry& part : *parts)
            out.push_back(qztest::Str(part.mesh->GetName()) + ":" + qztest::Str(part.material) + "@" +
                          qztest::Str(part.nodeName));
    return out;
}

TEST(DaeScene, ScenesToModels) {
    // Two rows share this tree. When both controllers name Hips the skeleton starts at Hips and
    // Root is no bone. When one names Hips and the other Root, the ancestor wins, although it is
    // named second.
    const std::string rig = R"(<node id="Root" sid="root"><node id="Hips" sid="hips"/></node>)";
    // Models come from the scene elements, parts from the visual scene itself, which is why the
    // row with an empty scene has a part but no model. Where one instance binds "Mat" to M1 and
    // later to M9, the first binding counts, and the one for "Other" touches nothing. In the row
    // on missing ids, the node without id is dropped with all below it, so "Lost" is absent, while
    // Y keeps X, index 1, as its parent.
    const struct {
        const char* what;
        std::string visualScenes;
        std::string scenes;
        std::vector<std::string> models;
        // The scene parts of visual scene "V".
        std::vector<std::string> parts;
    } cases[] = {
        {"a visual scene instancing nothing makes no model", R"(<visual_scene id="V"><node id="N"/></visual_scene>)",
         Scene("V"), {}, {}},
        {"a scene without instance makes none", R"(<visual_scene id="V"><node id="N"><instance_geometry url="#G"/></node></visual_scene>)",
         "<scene/>", {}, {"G:Mat@N"}},
        {"two controllers on one root",
         R"(<visual_scene id="V">)" + rig + "<node id=\"A\">" + Controller("C", "Hips") + "</node><node id=\"B\">" +
             Controller("D", "Hips") + "</node></visual_scene>",
         Scene("V"), {"V [C@A D@B] {hips: hips/Hips/-1}"}, {"C:Mat@A", "D:Mat@B"}},
        {"Hips under Root gives Root",
         R"(<visual_scene id="V">)" + rig + "<node id=\"A\">" + Controller("C", "Hips") + "</node><node id=\"B\">" +
             Controller("D", "Root") + "</node></visual_scene>",
         Scene("V"), {"V [C@A D@B] {root: root/Root/-1 hips/Hips/0}"}, {"C:Mat@A", "D:Mat@B"}},
        {"two instances share a mesh, each with its node and material",
         R"(<visual_scene id="V"><node id="N1"><instance_geometry url="#G"><bind_material><technique_common>)"
         R"(<instance_material symbol="Other" target="#M0"/><instance_material symbol="Mat" target="#M1"/>)"
         R"(<instance_material symbol="Mat" target="#M9"/></technique_common></bind_material></instance_geometry></node>)"
         R"(<node id="N2"><instance_geometry url="#G"><bind_material><technique_common><instance_material symbol="Mat" target="#M2"/>)"
         R"(</technique_common></bind_material></instance_geometry></node></visual_scene>)",
         Scene("V"), {"V [G@N1 G@N2]"}, {"G:M1@N1", "G:M2@N2"}},
        {"two primitives keep their symbols without bind_material",
         R"(<visual_scene id="V"><node id="N"><instance_geometry url="#G2"/></node></visual_scene>)", Scene("V"),
         {"V [G2@N G2@N]"}, {"G2:A@N", "G2:B@N"}},
        {"bind_material without technique_common binds nothing",
         R"(<visual_scene id="V"><node id="N"><instance_geometry url="#G"><bind_material><instance_material symbol="Mat" target="#M1"/>)"
         R"(</bind_material></instance_geometry></node></visual_scene>)",
         Scene("V"), {"V [G@N]"}, {"G:Mat@N"}},
        {"nodes without sid are NOT_A_BONE, without id no bone",
         R"(<visual_scene id="V"><node id="Root" sid="root"><node id="X"><node><node id="Lost" sid="lost"/></node>)"
         R"(<node id="Y"/></node></node><node id="A">)" + Controller("C", "Root") + "</node></visual_scene>",
         Scene("V"), {"V [C@A] {root: root/Root/-1 NOT_A_BONE/X/0 NOT_A_BONE/Y/1}"}, {"C:Mat@A"}},
        {"a static part in a bone node hangs on it, a skinned part in another node on none",
         R"(<visual_scene id="V"><node id="Root" sid="root"><node id="Hand" sid="hand"><instance_geometry url="#G"/></node></node>)"
         R"(<node id="Body">)" + Controller("C", "Root") + R"(</node><node id="Prop"><instance_geometry url="#G2"/></node></visual_scene>)",
         Scene("V"), {"V [G@Hand* C@Body G2@Prop G2@Prop] {root: root/Root/-1 hand/Hand/0}"},
         {"G:Mat@Hand", "C:Mat@Body", "G2:A@Prop", "G2:B@Prop"}},
        {"a skinned part in a bone node hangs on it",
         R"(<visual_scene id="V"><node id="Root" sid="root">)" + Controller("C", "Root") + "</node></visual_scene>", Scene("V"),
         {"V [C@Root*] {root: root/Root/-1}"}, {"C:Mat@Root"}},
        {"two scenes of one visual scene make two models",
         R"(<visual_scene id="V"><node id="N"><instance_geometry url="#G"/></node></visual_scene>)", Scene("V") + Scene("V"),
         {"V [G@N]", "V [G@N]"}, {"G:Mat@N"}},
        {"scenes in document order, each with its first instance",
         R"(<visual_scene id="V"><node id="N"><instance_geometry url="#G"/></node></visual_scene>)"
         R"(<visual_scene id="W"><node id="M"><instance_geometry url="#G2"/></node></visual_scene>)",
         R"(<scene><instance_visual_scene url="#W"/><instance_visual_scene url="#V"/></scene>)" + Scene("V") + Scene("Nope"),
         {"W [G2@M G2@M]", "V [G@N]"}, {"G:Mat@N"}},
    };
    // Each row gets a document and a reader of its own, so meshes and skeletons made for one row
    // cannot turn up in the next.
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(SceneDocument(c.visualScenes, c.scenes));
        // This has to stop the test, since the lines below dereference the reader. The message
        // names the row that failed.
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        // Loading succeeds for every row, also for the one whose last scene names "Nope": that
        // scene just adds no model.
        EXPECT_TRUE(parsed.reader->IsSuccess()) << c.what;
        EXPECT_EQ(c.models, ModelsOf(*parsed.reader)) << c.what;
        // Only "V" is asked for, so the row that also has a visual scene "W" says nothing here
        // about the parts of W.
        EXPECT_EQ(c.parts, ScenePartsOf(*parsed.reader, "V")) << c.what;
    }

    // The two instances of one geometry draw the one mesh.
    const daetest::ParsedDae shared(SceneDocument(cases[4].visualScenes, cases[4].scenes));
    // The index 4 picks the row with the nodes N1 and N2. A row inserted above it shifts the
    // index, and the size check below then guards the two element accesses.
    const std::vector<TDaeMeshEntry>* parts = shared.reader->FindSceneParts("V");
    ASSERT_TRUE(parts != nullptr && parts->size() == 2);
    EXPECT_EQ((*parts)[0].mesh, (*parts)[1].mesh);
    // G gives one mesh and G2 two, although this scene never instances G2. If unused controllers
    // were read as well, C and D would bring the count to 5.
    EXPECT_EQ(3u, shared.reader->GetMeshes().Size()) << "G and G2's two: controllers nothing instances are not read";
}

// The unit of 0.5 applies to the translation column alone: 4, 6, 8 becomes 2, 3, 4, while the 2 on
// the diagonal stays as it is.
TEST(DaeScene, BindMatricesFromMatrixOnlyWithTheUnit) {
    const daetest::ParsedDae parsed(
        "<?xml version=\"1.0\"?><COLLADA><asset><unit meter=\"0.5\"/></asset>" + SceneLibraries() +
        R"(<library_visual_scenes><visual_scene id="V"><node id="Root" sid="root"><matrix>2 0 0 4 0 1 0 6 0 0 1 8 0 0 0 1</matrix>)"
        R"(<node id="Hips" sid="hips"><translate>1 2 3</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale></node>)"
        R"(<node id="Short" sid="short"><matrix>3</matrix></node></node>)"
        R"(<node id="A">)" + Controller("C", "Root") + "</node></visual_scene></library_visual_scenes>" + Scene("V") +
        "</COLLADA>");
    ASSERT_NE(nullptr, parsed.reader);
    ASSERT_EQ(1u, parsed.reader->GetModels().Size());
    // The instance of controller C makes this a skinned model; a model of static parts would give
    // null here.
    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(parsed.reader->GetModels().Front());
    ASSERT_NE(nullptr, model);
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    // The bones come in walk order, a parent before its children: Root, Hips, Short. The fixed
    // indices below rely on it.
    ASSERT_EQ(3u, bones.size());
    scenetest::ExpectMatNear(bones[0].GetBindMatrix(), TMat4(2, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1), 0, "root");
    // Hips has no matrix element at all, so its bind matrix stays the identity that every bone
    // starts from.
    scenetest::ExpectMatNear(bones[1].GetBindMatrix(), TMat4(), 0, "translate, rotate and scale are not read");
    // The single 3 replaces only the first of the sixteen values, and a short list does not make
    // the load fail.
    scenetest::ExpectMatNear(bones[2].GetBindMatrix(), TMat4(3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0,
                             "a short matrix keeps the identity's elements");
    // The model itself is placed by whoever draws it.
    scenetest::ExpectMatNear(model->GetTransform(), TMat4(), 0, "model transform");
}

TEST(DaeScene, TheRigOfTwoScenes) {
    const daetest::ParsedDae parsed(daetest::Fixture("skinned.dae"), "models/skinned");
    ASSERT_NE(nullptr, parsed.reader);
    TDaeReader& reader = *parsed.reader;
    EXPECT_TRUE(reader.IsSuccess());
    // Both models are expected to have this same skeleton. The numbers are places in the list:
    // HatBone hangs on spine, index 2, and Tail goes back to hips, index 1.
    const std::string bones = "{root: root/Root/-1 hips/Hips/0 spine/Spine/1 NOT_A_BONE/HatBone/2 NOT_A_BONE/Tail/1}";
    // Hat appears twice for its two primitives, and both hang on a bone. BodyNode and CopyBody lie
    // outside the skeleton, so the skinned parts there have no "*".
    EXPECT_EQ(std::vector<std::string>({"Rig [Hat@HatBone* Hat@HatBone* BodySkin@BodyNode TailSkin@BodyNode] " + bones,
                                        "Copy [BodySkin@CopyBody] " + bones}),
              ModelsOf(reader));
    EXPECT_EQ(std::vector<std::string>({"Hat:FeltMaterial@HatBone", "Hat:Band@HatBone", "BodySkin:SkinMaterial@BodyNode",
                                        "TailSkin:BodySkin@BodyNode"}),
              ScenePartsOf(reader, "Rig"));
    // The morph made nothing; each skin was made once.
    EXPECT_EQ(5u, reader.GetMeshes().Size()) << "Body, Hat twice, BodySkin, TailSkin";

    // Models stand in the order of their scenes, so the first is "Rig" and the last is "Copy".
    const auto rig = std::dynamic_pointer_cast<TSkinnedModel>(reader.GetModels().Front());
    const auto copy = std::dynamic_pointer_cast<TSkinnedModel>(reader.GetModels().Back());
    ASSERT_TRUE(rig && copy);
    // One skeleton built, copied into each model: posing one moves nothing in the other.
    ASSERT_NE(rig->GetSkeleton(), copy->GetSkeleton());
    // The pose is set on the root of the first model only. A skeleton shared between the models
    // would report it as set in the second one as well.
    rig->GetSkeleton()->GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(5, 0, 0), TVec3(1, 1, 1));
    EXPECT_FALSE(copy->GetSkeleton()->GetBones()[0].IsPoseSet());
    // Both models draw the one skinned mesh the controller made.
    std::vector<std::shared_ptr<TMesh>> rigMeshes;
    // The meshes are gathered in part order, which gives the indices below their meaning: 0 and 1
    // are the hat's primitives, 2 is BodySkin and 3 is TailSkin.
    for (auto it = rig->GetMeshes().Begin(); !it->Equals(*rig->GetMeshes().End()); it->Next()) rigMeshes.push_back(it->Get()->mesh);
    ASSERT_EQ(4u, rigMeshes.size());
    EXPECT_EQ(rigMeshes[2], copy->GetMeshes().Front().mesh);
    EXPECT_NE(rigMeshes[0], rigMeshes[1]) << "the hat's two primitives";
    // Several nodes without sid: the name index keeps the last.
    EXPECT_EQ(4, rig->GetSkeleton()->FindBoneByName("NOT_A_BONE"));
    // A name that no bone carries gives -1, which cannot be mistaken for the root at index 0.
    EXPECT_EQ(-1, rig->GetSkeleton()->FindBoneByName("hidden"));
    // The expected x is 0 although the root was posed at x 5 above, so the matrix read here does
    // not contain that pose.
    scenetest::ExpectMatNear(rig->GetSkeleton()->GetBones()[2].GetWorldMatrix(), scenetest::Translation(0, 1.5f, 0), 0,
                             "spine below root and the unset hips");
}

TEST(DaeScene, ContainerRegistersTheModels) {
    // The manager has to exist before the container loads, because the assets that loading
    // registers are looked up in it afterwards.
    TAssetManager assets;
    const std::string text = daetest::Fixture("skinned.dae");
    // The registration takes a pointer and a length, and the string behind them lives until after
    // the file system is shut down at the end. The path must equal the one given to the container
    // below.
    RegisterMemoryFile("models/skinned.dae", text.data(), static_cast<unsigned>(text.size()));
    const auto container = std::make_shared<TDaeFile>(TString("models/skinned.dae"));
    ASSERT_TRUE(container->DoLoad());
    EXPECT_EQ(2u, container->GetModels().Size());
    // Names under the container consist of its path without the extension and the asset's name in
    // angle brackets. The skinned mesh BodySkin is found both that way and by its bare name.
    for (const char* name : {"models/skinned<Rig>", "models/skinned<Copy>", "models/skinned<BodySkin>", "BodySkin",
                             "TailSkin"})
        EXPECT_NE(nullptr, assets.FindAsset(name)) << name;
    EXPECT_EQ(nullptr, assets.FindAsset("Smile"));
    EXPECT_EQ(nullptr, assets.FindAsset("Rig")) << "models register under the container only";
    // The memory file was registered with the file system and not with a local object, so it is
    // dropped here before later tests run.
    ShutdownFileSystem();
}

TEST(DaeScene, NodeTreesThatAreDeepLoopingOrNameWhatIsNotThere) {
    // This document is used twice below, once with a single scene and once with 200 of them.
    std::string deep = "<visual_scene id=\"V\">";
    // The nodes are opened here without being closed, so each lies inside the one before. The
    // fourth value of each matrix moves the bone by 1 along x from its parent.
    for (int i = 0; i < 900; ++i)
        deep += "<node id=\"B" + std::to_string(i) + "\" sid=\"b" + std::to_string(i) +
                "\"><matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</matrix>";
    // The controller sits inside the innermost node, B899, and names the outermost, B0, as its
    // skeleton. The part thus hangs at the far end of the chain it is skinned to.
    deep += Controller("C", "B0");
    for (int i = 0; i < 900; ++i) deep += "</node>";
    deep += "</visual_scene>";

    // Only models are compared here. A root in a separate branch, like Gun beside Hips, does not
    // replace the first one, and the second part joins the same model. When the skeleton names the
    // visual scene, the scene itself becomes bone 0 with its id as node id. Its top-level nodes
    // then are bones too, so the part at A gets its "*".
    const struct {
        const char* what;
        std::string visualScenes;
        std::string scenes;
        std::vector<std::string> models;
    } cases[] = {
        {"a skeleton naming a missing node: no skeleton",
         "<visual_scene id=\"V\"><node id=\"A\">" + Controller("C", "Nope") + "</node></visual_scene>", Scene("V"),
         {"V [C@A]"}},
        {"a skeleton under another top-level node: the first root stays",
         R"(<visual_scene id="V"><node id="Root" sid="root"><node id="Hips" sid="hips"/></node><node id="Gun" sid="gun"/>)"
         R"(<node id="A">)" + Controller("C", "Hips") + Controller("D", "Gun") + "</node></visual_scene>",
         Scene("V"), {"V [C@A D@A] {hips: hips/Hips/-1}"}},
        {"a skeleton found in another visual scene",
         R"(<visual_scene id="S"><node id="Root" sid="root"/></visual_scene><visual_scene id="V"><node id="A">)" +
             Controller("C", "Root") + "</node></visual_scene>",
         Scene("V"), {"V [C@A] {root: root/Root/-1}"}},
        {"a root named after a visual scene builds from that scene's nodes",
         R"(<visual_scene id="V" name="v"><node id="A">)" + Controller("C", "V") + "</node></visual_scene>", Scene("V"),
         {"V [C@A*] {NOT_A_BONE: NOT_A_BONE/V/-1 NOT_A_BONE/A/0}"}},
        {"an empty skeleton text", "<visual_scene id=\"V\"><node id=\"A\"><instance_controller url=\"#C\"><skeleton/></instance_controller></node></visual_scene>",
         Scene("V"), {}},
        {"a controller without skeleton is looked for as a geometry",
         R"(<visual_scene id="V"><node id="A"><instance_controller url="#C"/></node></visual_scene>)", Scene("V"), {}},
        {"controllers that make nothing",
         R"(<visual_scene id="V"><node id="A"><instance_controller url="#G"><skeleton>#A</skeleton></instance_controller>)"
         R"(<instance_controller url="#Nope"><skeleton>#A</skeleton></instance_controller></node></visual_scene>)",
         Scene("V"), {}},
        {"node instances are not followed",
         R"(<visual_scene id="V"><node id="A"><instance_node url="#A"/><node id="B"><instance_node url="#A"/>)"
         R"(<instance_geometry url="#G"/></node></node></visual_scene>)",
         Scene("V"), {"V [G@B]"}},
        {"nodes without id or sid",
         R"(<visual_scene id="V"><node><instance_geometry url="#G"/><node sid="x"><instance_geometry url="#G"/></node></node></visual_scene>)",
         Scene("V"), {"V [G@ G@]"}},
    };
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(SceneDocument(c.visualScenes, c.scenes));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        // References that lead nowhere cost a part, a skeleton or a whole model, but they do not
        // turn the load into a failure.
        EXPECT_TRUE(parsed.reader->IsSuccess()) << c.what;
        EXPECT_EQ(c.models, ModelsOf(*parsed.reader)) << c.what;
    }

    // 900 bones, each one along x from its parent.
    const daetest::ParsedDae chain(SceneDocument(deep, Scene("V")));
    ASSERT_NE(nullptr, chain.reader);
    EXPECT_TRUE(chain.reader->IsSuccess());
    ASSERT_EQ(1u, chain.reader->GetModels().Size());
    const auto model = std::dynamic_pointer_cast<TSkinnedModel>(chain.reader->GetModels().Front());
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    ASSERT_EQ(900u, bones.size());
    // In a chain the parent is the bone just before: bone 0 expects -1, bone 899 expects 898. The
    // assertion stops at the first mismatch and so avoids hundreds of messages for one broken
    // link.
    for (std::size_t i = 0; i < bones.size(); ++i) ASSERT_EQ(static_cast<int32_t>(i) - 1, bones[i].GetParentIndex());
    // The w of the first row is the x translation. Bone i lies at i + 1, because the root is moved
    // as well, so the last of the 900 bones is at 900. Small whole numbers add up exactly in a
    // float, which allows the comparison without a tolerance.
    EXPECT_EQ(900.0f, bones.back().GetWorldMatrix()[0].w);
    EXPECT_EQ("B899", qztest::Str(model->GetMeshes().Front().attachName));

    // Every model copies the skeleton: scenes that would copy more bones and parts than the
    // document has characters are cut there, and the load answers false.
    std::string many;
    // All 200 scenes name the same visual scene, so each adds only a few dozen characters to the
    // document but asks for another full copy of the skeleton.
    for (int i = 0; i < 200; ++i) many += Scene("V");
    // The text is kept in a variable because its length is the limit that the last check compares
    // with.
    const std::string document = SceneDocument(deep, many);
    const daetest::ParsedDae copies(document);
    ASSERT_NE(nullptr, copies.reader);
    EXPECT_FALSE(copies.reader->IsSuccess());
    const std::size_t made = copies.reader->GetModels().Size();
    // The models made before the cut stay in the list even though the load reports failure.
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 200u);
    // One model costs 901, its 900 bones and one part. All 200 would cost 180200, more than the
    // document has characters, so the cut must come before the last scene.
    EXPECT_LE(made * 901, document.size());
}

}  // namespace
