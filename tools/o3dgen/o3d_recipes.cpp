#include "o3d_recipes.h"

#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TCameraImpl.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"
#include "core/render/TRenderState.h"
#include "core/render/TVertexSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace o3dgen {

using namespace OC50;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Column-vector translation, the layout of bone and bind matrices.
TMat4 Translation(const TVec3& t) {
    TMat4 m;
    m[0].w = t.x;
    m[1].w = t.y;
    m[2].w = t.z;
    return m;
}

// A turn about z by degrees, as a quaternion; in the bones' layout a positive angle takes a bone
// hanging down (-y) towards -x.
TVec4 TurnZ(double degrees) {
    const double half = degrees * kPi / 360.0;
    return TVec4(0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half)));
}

std::shared_ptr<TMeshImpl> LitMesh(const char* name, const std::vector<TLitVertex>& vertices,
                                   const std::vector<uint16_t>& indices, int32_t primitive = kTriangleList) {
    std::unique_ptr<TLitVertex[]> copy(new TLitVertex[vertices.size()]);
    std::copy(vertices.begin(), vertices.end(), copy.get());
    return std::make_shared<TMeshImpl>(name, std::move(copy), static_cast<uint32_t>(vertices.size()), indices,
                                       primitive);
}

// One triangle in the z = 0 plane; its normals come from its face.
std::shared_ptr<TMeshImpl> Triangle(const char* name) {
    return LitMesh(name, {TLitVertex{0, 0, 0}, TLitVertex{1, 0, 0}, TLitVertex{0, 1, 0}}, {0, 1, 2});
}

TBone RootBone(const char* name) { return TBone(name, name, -1, TMat4()); }

TModel::TModelMeshData Part(std::shared_ptr<TMesh> mesh, std::shared_ptr<TEffect> effect = nullptr,
                            const char* attach = "") {
    TModel::TModelMeshData part(std::move(mesh));
    part.effect = std::move(effect);
    part.attachName = attach;
    return part;
}

std::shared_ptr<TModel> SkinnedModel(const char* name, std::vector<TBone> bones,
                                     std::initializer_list<TModel::TModelMeshData> parts,
                                     const TMat4& transform = TMat4()) {
    TModel::TMeshList list;
    for (const TModel::TModelMeshData& part : parts) list.PushBack(part);
    return std::make_shared<TSkinnedModel>(name, std::make_shared<TSkeleton>("rig", bones), list, transform);
}

std::shared_ptr<T3dEffect> LitEffect(const TColor& colour) {
    auto effect = T3dEffect::Create();
    TMaterial material;
    material.diffuse = colour;
    material.ambient = colour;
    material.specular = TColor(0.35f, 0.35f, 0.35f, 1);
    material.power = 16;
    effect->SetMaterial(material);
    effect->SetOwnAmbient(true);
    effect->SetAmbientColor(TColor(0.3f, 0.3f, 0.3f, 1));
    return effect;
}

void CupScene(SceneObjects& scene) {
    auto cup = Triangle("Cup");
    scene.meshes.push_back(cup);
    scene.models.push_back(SkinnedModel("Holder", {RootBone("root")}, {Part(cup)}));
}

void BareScene(SceneObjects& scene) {
    auto cup = Triangle("Cup");
    scene.meshes.push_back(cup);
    TModel::TMeshList parts;
    parts.PushBack(Part(cup));
    scene.models.push_back(std::make_shared<TModelImpl>("Holder", parts, TMat4()));
}

void ViewsScene(SceneObjects& scene) {
    scene.cameras.push_back(TCameraImpl::Create("View"));
    auto side = TCameraImpl::Create("Side");
    side->SetMatrix(Translation(TVec3(3, 1, -2)));
    scene.cameras.push_back(side);
}

std::shared_ptr<TSkinMesh> OneBoneSkin(const char* name, const char* baseName, const char* bone) {
    std::vector<TSkinVertex> influences(3);
    for (TSkinVertex& v : influences) v.boneIndices[0] = 0;
    return std::make_shared<TSkinMesh>(name, Triangle(baseName), influences, std::vector<TMat4>{TMat4()},
                                       std::vector<TString>{TString(bone)});
}

void SkinAndMeshScene(SceneObjects& scene) {
    scene.meshes.push_back(Triangle("Body"));
    scene.skins.push_back(OneBoneSkin("Body", "Body", "root"));
}

void DuplicatesScene(SceneObjects& scene) {
    scene.cameras.push_back(TCameraImpl::Create("Same"));
    scene.meshes.push_back(Triangle("Same"));
    scene.meshes.push_back(Triangle("Twice"));
    auto twice = Triangle("Twice");
    scene.meshes.push_back(twice);
    scene.models.push_back(SkinnedModel("Same", {RootBone("root")}, {Part(twice)}));
}

// A model whose parts name a skin, another model and an animation of the file: only the skin
// is a mesh it can draw.
void PartNamesScene(SceneObjects& scene) {
    auto arm = OneBoneSkin("Arm", "ArmBase", "root");
    scene.skins.push_back(arm);
    scene.animations.push_back(
        std::make_shared<TSkeletalAnimation>("Walk", std::vector<TSkeletalAnimation::TAnimationChannel>(), 1.0f));
    scene.models.push_back(SkinnedModel("Other", {RootBone("root")}, {Part(arm)}));
    // Stand-ins that carry the names of the model and the animation into the parts.
    scene.models.push_back(SkinnedModel("Holder", {RootBone("root")},
                                        {Part(arm), Part(Triangle("Other")), Part(Triangle("Walk"))}));
}

// Named meshes of one triangle each, "<prefix>0" upwards.
void NumberedScene(SceneObjects& scene, const char* prefix, int count) {
    for (int i = 0; i < count; ++i) scene.meshes.push_back(Triangle((prefix + std::to_string(i)).c_str()));
}

// 200 meshes of 210 vertices and indices each: about 2 MB.
void BenchScene(SceneObjects& scene) {
    for (int m = 0; m < 200; ++m) {
        std::vector<TLitVertex> vertices;
        std::vector<uint16_t> indices;
        for (int v = 0; v < 210; ++v) {
            vertices.push_back(TLitVertex{static_cast<float>(v), static_cast<float>(m), 1.5f, 0, 0, 1, 0, 0});
            indices.push_back(static_cast<uint16_t>(v));
        }
        scene.meshes.push_back(LitMesh(("mesh" + std::to_string(m)).c_str(), vertices, indices));
    }
}

// One object of every kind, with every field the writers fill: a lit and a coloured mesh, a
// camera, an animation, a two-bone skin and a skinned model with an effect chain and a part hung
// on a bone.
void RoundTripScene(SceneObjects& scene) {
    auto cup = LitMesh("Cup",
                       {TLitVertex{0, 0, 0, 0, 0, -1, 0, 0}, TLitVertex{1, 0, 0, 0, 0, -1, 1, 0},
                        TLitVertex{0, 1, 0, 0, 0, -1, 0, 1}, TLitVertex{1, 1, 0.5f, 0, 0.6f, -0.8f, 1, 1}},
                       {0, 2, 1, 1, 2, 3});
    std::unique_ptr<TColorVertex3d[]> strip(new TColorVertex3d[4]);
    for (int i = 0; i < 4; ++i) {
        strip[i] = TColorVertex3d{static_cast<float>(i & 1), static_cast<float>(i >> 1), 0,
                                  TColor32(0xFF000000u | ((0x405060u * static_cast<uint32_t>(i + 1)) & 0xFFFFFFu)),
                                  static_cast<float>(i & 1), static_cast<float>(i >> 1)};
    }
    auto ribbon = std::make_shared<TMeshImpl>("Ribbon", std::move(strip), 4u, std::vector<uint16_t>{0, 1, 2, 3},
                                              int32_t{kTriangleStrip});
    scene.meshes.push_back(cup);
    scene.meshes.push_back(ribbon);

    auto view = TCameraImpl::Create("View");
    TMat4 placed = Translation(TVec3(1.5f, 0.25f, -4));
    placed[0].x = 0.5f;
    view->SetMatrix(placed);
    scene.cameras.push_back(view);

    std::vector<TSkinVertex> influences(4);
    influences[0].boneIndices[0] = 0;
    influences[1].boneIndices[0] = 1;
    influences[2].boneIndices[0] = 0;
    influences[2].boneIndices[1] = 1;
    influences[2].weights[0] = 0.75f;
    influences[2].weights[1] = 0.25f;
    influences[3].boneIndices[0] = 1;
    influences[3].weights[0] = 0.5f;
    auto arm = std::make_shared<TSkinMesh>("Arm", LitMesh("ArmBase", {TLitVertex{0, 0, 0}, TLitVertex{0, -1, 0},
                                                                      TLitVertex{0.2f, -1, 0}, TLitVertex{0.2f, -2, 0}},
                                                          {0, 1, 2, 2, 1, 3}),
                                           influences, std::vector<TMat4>{TMat4(), Translation(TVec3(0, 1, 0))},
                                           std::vector<TString>{TString("root"), TString("hand")});
    scene.skins.push_back(arm);

    std::vector<TSkeletalAnimation::TAnimationChannel> channels(2);
    channels[0].boneName = "root";
    channels[0].rotations = {TVec4(0, 0, 0, 1), TurnZ(30), TurnZ(60)};
    channels[0].translations = {TVec3(0, 0, 0), TVec3(0, 0.5f, 0), TVec3(0, 1, 0)};
    channels[0].scales = {TVec3(1, 1, 1), TVec3(1, 1.5f, 1), TVec3(2, 2, 2)};
    channels[1].boneName = "node-hand";
    channels[1].rotations = {TurnZ(-45), TurnZ(45), TurnZ(0)};
    channels[1].translations = {TVec3(0, -1, 0), TVec3(0, -1, 0), TVec3(0, -1, 0)};
    channels[1].scales = {TVec3(1, 1, 1), TVec3(1, 1, 1), TVec3(1, 1, 1)};
    scene.animations.push_back(std::make_shared<TSkeletalAnimation>("Wave", channels, 2.0f));

    auto lit = LitEffect(TColor(0.8f, 0.4f, 0.2f, 1));
    lit->SetBlendMode(2);
    lit->SetAddressU(1);
    auto toon = TToonShadingEffect::Create();
    TMaterial material;
    material.diffuse = TColor(1, 1, 1, 1);
    material.power = 8;
    toon->SetMaterial(material);
    lit->SetNext(toon);
    toon->SetNext(TInkingEffect::Create());
    TMat4 transform = Translation(TVec3(0, 2, 0));
    transform[1].y = 2.0f;
    scene.models.push_back(SkinnedModel(
        "Holder", {RootBone("root"), TBone("hand", "node-hand", 0, Translation(TVec3(0, -1, 0)))},
        {Part(arm, lit), Part(cup, LitEffect(TColor(0.2f, 0.6f, 0.3f, 1)), "node-hand")}, transform));
}

// ---- the test game's figure: a body skinned to four bones and a head to a fifth, waving.

struct SkinGeometry {
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<TSkinVertex> skin;
};

// Two bones by weight; the first influence is never the one of weight 0, where the list ends.
TSkinVertex Blend(uint16_t first, uint16_t second, float secondWeight) {
    TSkinVertex v;
    secondWeight = std::clamp(secondWeight, 0.0f, 1.0f);
    if (secondWeight >= 1.0f) {
        v.boneIndices[0] = second;
        return v;
    }
    v.boneIndices[0] = first;
    v.weights[0] = 1.0f - secondWeight;
    if (secondWeight > 0.0f) {
        v.boneIndices[1] = second;
        v.weights[1] = secondWeight;
    }
    return v;
}

// A surface of revolution about the vertical axis through centre: the profile's (radius, height)
// points from bottom to top, `segments` around, the z radius scaled by depth. Faces wind so that
// their normals point outwards; the vertex normals are left for the mesh to compute.
void AddRevolved(SkinGeometry& g, const std::vector<std::pair<float, float>>& profile, const TVec3& centre,
                 float depth, int segments, const std::function<TSkinVertex(const TVec3&)>& weigh) {
    const size_t first = g.vertices.size();
    const size_t rings = profile.size();
    for (size_t i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double angle = 2.0 * kPi * j / segments;
            const float radius = profile[i].first;
            const TVec3 p(centre.x + static_cast<float>(radius * std::cos(angle)), centre.y + profile[i].second,
                          centre.z + static_cast<float>(radius * depth * std::sin(angle)));
            const float u = static_cast<float>(j) / static_cast<float>(segments);
            const float v = static_cast<float>(i) / static_cast<float>(rings - 1);
            g.vertices.push_back(TLitVertex{p.x, p.y, p.z, 0, 0, 0, u, v});
            g.skin.push_back(weigh ? weigh(p) : TSkinVertex());
        }
    }
    const size_t ring = static_cast<size_t>(segments);
    for (size_t i = 0; i + 1 < rings; ++i) {
        for (size_t j = 0; j < ring; ++j) {
            const size_t next = (j + 1) % ring;
            const auto at = [&](size_t r, size_t s) { return static_cast<uint16_t>(first + r * ring + s); };
            for (uint16_t index : {at(i, j), at(i + 1, j), at(i, next), at(i + 1, j), at(i + 1, next), at(i, next)})
                g.indices.push_back(index);
        }
    }
}

std::vector<std::pair<float, float>> SphereProfile(float radius, int rings) {
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        const double t = kPi * i / rings;
        profile.emplace_back(static_cast<float>(radius * std::sin(t)), static_cast<float>(-radius * std::cos(t)));
    }
    return profile;
}

// The bottom of a profile: a flat end at height y whose edge bends up to the side of the given
// radius in a quarter circle of radius `round`, from the axis outwards. A flat end meeting the
// side at a right angle would carry one normal for the whole end, and where that end faces away
// from the eye the ink's contour would run across the end instead of around it.
std::vector<std::pair<float, float>> RoundedBottom(float radius, float round, float y) {
    std::vector<std::pair<float, float>> profile = {{0.0f, y}};
    if (round < radius) profile.emplace_back(radius - round, y);
    for (int k = 1; k <= 3; ++k) {
        const double a = kPi / 2 * k / 3;
        profile.emplace_back(static_cast<float>(radius - round + round * std::sin(a)),
                             static_cast<float>(y + round - round * std::cos(a)));
    }
    return profile;
}

std::vector<std::pair<float, float>> Joined(std::vector<std::pair<float, float>> first,
                                            const std::vector<std::pair<float, float>>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Skin palette: 0 root, 1 spine, 2 left arm, 3 right arm.
std::shared_ptr<TSkinMesh> FigureBody() {
    SkinGeometry g;
    const auto root = [](const TVec3&) { return Blend(0, 0, 0); };
    // Legs with rounded feet.
    for (float x : {-0.11f, 0.11f})
        AddRevolved(g, Joined(RoundedBottom(0.085f, 0.04f, 0.0f), {{0.085f, 0.45f}, {0.08f, 0.9f}, {0.0f, 0.9f}}),
                    TVec3(x, 0, 0), 1, 12, root);
    AddRevolved(g,
                {{0.0f, 0.8f}, {0.2f, 0.8f}, {0.23f, 0.95f}, {0.245f, 1.15f}, {0.25f, 1.32f}, {0.2f, 1.5f},
                 {0.08f, 1.58f}, {0.0f, 1.58f}},
                TVec3(0, 0, 0), 0.65f, 20, [](const TVec3& p) { return Blend(0, 1, (p.y - 0.85f) / 0.2f); });
    // Arms with round hands.
    const std::vector<std::pair<float, float>> arm =
        Joined(RoundedBottom(0.05f, 0.05f, 0.76f), {{0.055f, 0.9f}, {0.06f, 1.3f}, {0.065f, 1.4f}, {0.0f, 1.48f}});
    // Each arm follows its bone, the top ring partly the spine's.
    AddRevolved(g, arm, TVec3(-0.27f, 0, 0), 1, 12,
                [](const TVec3& p) { return Blend(1, 2, p.y > 1.38f ? 0.6f : 1.0f); });
    AddRevolved(g, arm, TVec3(0.27f, 0, 0), 1, 12,
                [](const TVec3& p) { return Blend(1, 3, p.y > 1.38f ? 0.6f : 1.0f); });

    std::vector<TMat4> inverseBinds = {TMat4(), Translation(TVec3(0, -0.9f, 0)), Translation(TVec3(0.25f, -1.42f, 0)),
                                       Translation(TVec3(-0.25f, -1.42f, 0))};
    return std::make_shared<TSkinMesh>("Body", LitMesh("BodyBind", g.vertices, g.indices), g.skin, inverseBinds,
                                       std::vector<TString>{TString("root"), TString("spine"), TString("arm_l"),
                                                            TString("arm_r")});
}

// The head with a nose towards the camera (-z), all on the head bone. A skin of its own rather
// than a part hung on the bone: a file's parts keep no attach name.
std::shared_ptr<TSkinMesh> FigureHead() {
    SkinGeometry g;
    const auto head = [](const TVec3&) { return Blend(0, 0, 0); };
    AddRevolved(g, SphereProfile(0.19f, 10), TVec3(0, 1.72f, 0), 1, 16, head);
    AddRevolved(g, SphereProfile(0.045f, 5), TVec3(0, 1.71f, -0.18f), 1, 8, head);
    return std::make_shared<TSkinMesh>("Head", LitMesh("HeadBind", g.vertices, g.indices), g.skin,
                                       std::vector<TMat4>{Translation(TVec3(0, -1.72f, 0))},
                                       std::vector<TString>{TString("head")});
}

// Two seconds of waving: the right arm raised and swinging, the left one a little out, the
// body swaying and the head tilting against it. Nine keys, one every quarter second.
std::shared_ptr<TSkeletalAnimation> FigureWave() {
    struct Swing {
        const char* bone;
        TVec3 offset;
        double rest;
        double swing;
    };
    const Swing swings[] = {{"spine", TVec3(0, 0.9f, 0), 0, 4},
                            {"head", TVec3(0, 0.82f, 0), 0, -7},
                            {"arm_l", TVec3(-0.25f, 0.52f, 0), 10, 4},
                            {"arm_r", TVec3(0.25f, 0.52f, 0), -140, 22}};
    std::vector<TSkeletalAnimation::TAnimationChannel> channels;
    for (const Swing& s : swings) {
        TSkeletalAnimation::TAnimationChannel channel;
        channel.boneName = s.bone;
        for (int k = 0; k < 9; ++k) {
            channel.rotations.push_back(TurnZ(s.rest + s.swing * std::sin(2.0 * kPi * k / 8)));
            channel.translations.push_back(s.offset);
            channel.scales.push_back(TVec3(1, 1, 1));
        }
        channels.push_back(channel);
    }
    return std::make_shared<TSkeletalAnimation>("Wave", channels, 2.0f);
}

void FigureScene(SceneObjects& scene) {
    auto body = FigureBody();
    auto head = FigureHead();
    scene.skins.push_back(body);
    scene.skins.push_back(head);
    scene.animations.push_back(FigureWave());
    // The view from the front: the figure's middle ahead at 3.8 units (a row-vector view matrix).
    auto front = TCameraImpl::Create("Front");
    TMat4 view;
    view[3] = TVec4(0, -0.95f, 3.8f, 1);
    front->SetMatrix(view);
    scene.cameras.push_back(front);
    scene.models.push_back(SkinnedModel("Figure",
                                        {RootBone("root"), TBone("spine", "spine", 0, Translation(TVec3(0, 0.9f, 0))),
                                         TBone("head", "head", 1, Translation(TVec3(0, 0.82f, 0))),
                                         TBone("arm_l", "arm_l", 1, Translation(TVec3(-0.25f, 0.52f, 0))),
                                         TBone("arm_r", "arm_r", 1, Translation(TVec3(0.25f, 0.52f, 0)))},
                                        {Part(body, LitEffect(TColor(0.25f, 0.45f, 0.85f, 1))),
                                         Part(head, LitEffect(TColor(0.95f, 0.75f, 0.6f, 1)))}));
}

std::string Serialized(const SceneObjects& scene) { return WriteScene(scene).SerializeAsString(); }

}  // namespace

OcProtoBuf::O3dFile WriteScene(const SceneObjects& scene) {
    OcProtoBuf::O3dFile file;
    for (const auto& animation : scene.animations) animation->WriteMessage(*file.add_skeletal_animations());
    for (const auto& camera : scene.cameras) camera->WriteMessage(*file.add_cameras());
    for (const auto& mesh : scene.meshes) mesh->WriteMessage(*file.add_meshes());
    for (const auto& skin : scene.skins) skin->WriteMessage(*file.add_skins());
    for (const auto& model : scene.models) model->WriteMessage(*file.add_models());
    return file;
}

bool BuildScene(const std::string& kind, SceneObjects& scene) {
    if (kind == "cup") {
        CupScene(scene);
    } else if (kind == "bare") {
        BareScene(scene);
    } else if (kind == "views") {
        ViewsScene(scene);
    } else if (kind == "skinandmesh") {
        SkinAndMeshScene(scene);
    } else if (kind == "partnames") {
        PartNamesScene(scene);
    } else if (kind == "duplicates") {
        DuplicatesScene(scene);
    } else if (kind == "roundtrip") {
        RoundTripScene(scene);
    } else if (kind == "figure") {
        FigureScene(scene);
    } else if (kind == "many") {
        NumberedScene(scene, "m", 50);
    } else if (kind == "big") {
        NumberedScene(scene, "b", 200);
    } else if (kind == "bench") {
        BenchScene(scene);
    } else {
        return false;
    }
    return true;
}

bool MakeFileBytes(const std::string& kind, std::string& bytes) {
    SceneObjects scene;
    if (BuildScene(kind, scene)) {
        bytes = Serialized(scene);
    } else if (kind == "empty") {
        bytes.clear();
    } else if (kind == "cut") {
        // The cup file without its last three bytes.
        CupScene(scene);
        bytes = Serialized(scene);
        bytes.resize(bytes.size() - 3);
    } else if (kind == "nameless") {
        // The cup file with a mesh after the cup that lacks its required name.
        CupScene(scene);
        scene.meshes.push_back(Triangle("x"));
        OcProtoBuf::O3dFile file = WriteScene(scene);
        file.mutable_meshes(1)->clear_name();
        bytes = file.SerializePartialAsString();
    } else if (kind == "png") {
        // The start of a PNG file: its signature and the header chunk's length and type.
        bytes.assign("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    } else {
        return false;
    }
    return true;
}

}  // namespace o3dgen
