// The model-file seeds of fuzz_seeds: one O3dFile per message family, so the fuzzer starts from
// every message of the schema.
#include "o3d_seeds.h"

#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/3d/scene/quaternion.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec2.h"
#include "core/render/TRenderState.h"
#include "core/render/TVertexSet.h"

#include <cmath>
#include <fstream>
#include <string>

namespace {

// Serializes the message in memory, then replaces whatever the path held. A file that cannot be
// opened, for instance in a folder that does not exist, leaves the stream failed, so the write
// does nothing and the answer is false.
bool WriteO3dSeed(const std::filesystem::path& path, const OcProtoBuf::O3dFile& file) {
    const std::string bytes = file.SerializeAsString();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Fills the mesh with a unit square as a four-vertex strip. The low bit of i gives x and the next
// bit y, so 0 to 3 become (0,0), (1,0), (0,1), (1,1): triangles 0-1-2 and 1-2-3 cover the square.
// The texture coordinates repeat x and y.
void FillMesh(OcProtoBuf::Mesh& mesh, const char* name) {
    mesh.set_name(name);
    mesh.set_vertex_type(OcProtoBuf::POSITION_COLOR_TEXCOORD);
    mesh.set_primitive_type(OC50::PrimitiveToMessage(OC50::kTriangleStrip));
    for (int i = 0; i < 4; ++i) {
        OcProtoBuf::Vertex* v = mesh.add_vertices();
        OC50::ToMessage(OC50::TVec3(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f), *v->mutable_position());
        OC50::ToMessage(OC50::TVec2(static_cast<float>(i & 1), static_cast<float>(i >> 1)), *v->mutable_tex_coord());
        OC50::ToMessage(OC50::TColor(1.0f, 0.5f, 0.25f, 1.0f), *v->mutable_color());
        mesh.add_indices(static_cast<uint32_t>(i));
    }
}

// Builds a unit quaternion about the y axis from half the angle, w last: 0.5 gives about (0,
// 0.247, 0, 0.969). The matrix's fourth vector is then replaced whole, so each result also carries
// the offsets 1, 2, 3.
OC50::TMat4 Turn(float angle) {
    OC50::TMat4 m = OC50::QuatToMatrix(OC50::TVec4(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)));
    m[3] = OC50::TVec4(1.0f, 2.0f, 3.0f, 1.0f);
    return m;
}

}  // namespace

bool WriteO3dSeeds(const std::filesystem::path& folder) {
    // A message with nothing set serializes to no bytes, so this seed is a file of length zero.
    bool ok = WriteO3dSeed(folder / "seed-empty.o3d", OcProtoBuf::O3dFile());

    OcProtoBuf::O3dFile animation;
    OcProtoBuf::SkeletalAnimation* anim = animation.add_skeletal_animations();
    anim->set_name("walk");
    anim->set_duration(1.5f);
    OcProtoBuf::SkeletalAnimation::AnimationChannel* channel = anim->add_channels();
    channel->set_bone_name("hip");
    // Each pass adds one entry to all three lists, keeping them equally long. Only the translation
    // changes, with y going 0, 1, 2; the rotation stays the identity and the scale 1.
    for (int k = 0; k < 3; ++k) {
        OC50::ToMessage(OC50::TVec4(0.0f, 0.0f, 0.0f, 1.0f), *channel->add_rotations()->mutable_value());
        OC50::ToMessage(OC50::TVec3(0.0f, static_cast<float>(k), 0.0f), *channel->add_translations());
        OC50::ToMessage(OC50::TVec3(1.0f, 1.0f, 1.0f), *channel->add_scales());
    }
    // Once a write has failed, the && skips the later ones: the remaining messages are still
    // built, but their files are not written.
    ok = ok && WriteO3dSeed(folder / "seed-skeletalanimation.o3d", animation);

    OcProtoBuf::O3dFile camera;
    camera.add_cameras()->set_name("main");
    OC50::ToMessage(Turn(0.5f), *camera.mutable_cameras(0)->mutable_matrix());
    ok = ok && WriteO3dSeed(folder / "seed-camera.o3d", camera);

    OcProtoBuf::O3dFile mesh;
    FillMesh(*mesh.add_meshes(), "quad");
    ok = ok && WriteO3dSeed(folder / "seed-mesh.o3d", mesh);

    OcProtoBuf::O3dFile skin;
    OcProtoBuf::Skin* s = skin.add_skins();
    s->set_name("arm");
    FillMesh(*s->mutable_mesh(), "arm-mesh");
    // Name and matrix are added together, so they share an index; the influences below refer to
    // this order, 0 for "upper" and 1 for "lower".
    for (const char* bone : {"upper", "lower"}) {
        s->add_bone_names(bone);
        OC50::ToMessage(Turn(0.25f), *s->add_bone_matrices());
    }
    // One entry for each of the four vertices FillMesh adds. Indices and weights pair by position,
    // and the weights sum to 1 (0.75 + 0.25).
    for (int i = 0; i < 4; ++i) {
        OcProtoBuf::Skin::VertexSkinData* influence = s->add_vertex_skin_data();
        influence->add_bone_indices(0);
        influence->add_weights(0.75f);
        influence->add_bone_indices(1);
        influence->add_weights(0.25f);
    }
    ok = ok && WriteO3dSeed(folder / "seed-skin.o3d", skin);

    OcProtoBuf::O3dFile model;
    OcProtoBuf::Model* m = model.add_models();
    m->set_name("figure");
    OC50::ToMessage(Turn(1.0f), *m->mutable_matrix());
    OcProtoBuf::Skeleton* skeleton = m->mutable_skeleton();
    skeleton->set_name("rig");
    for (int b = 0; b < 2; ++b) {
        OcProtoBuf::Skeleton::Bone* bone = skeleton->add_bones();
        bone->set_name(b == 0 ? "upper" : "lower");
        bone->set_node_id(b == 0 ? "node-upper" : "node-lower");
        // Only the first bone states a parent, -1; the second leaves the field unset, so its
        // reader gets the schema's default.
        if (b == 0) bone->set_parent_index(-1);
        OC50::ToMessage(OC50::TVec3(0.0f, 1.0f, 0.0f), *bone->mutable_translation());
        OC50::ToMessage(OC50::TVec4(0.0f, 0.0f, 0.0f, 1.0f), *bone->mutable_rotation()->mutable_value());
    }
    OcProtoBuf::Model::MeshData* part = m->add_mesh_data();
    part->set_mesh_name("arm");
    part->set_flag(true);
    // Matches the node id of the second bone above, so the two strings must change together.
    part->set_text("node-lower");
    OcProtoBuf::Effect* effect = part->mutable_effect();
    effect->mutable_abstract_effect()->set_blend_mode(OcProtoBuf::BLEND_ALPHA);
    effect->mutable_basic_effect()->set_texture("skin.png");
    OC50::TMaterial material;
    material.diffuse = OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f);
    material.power = 8.0f;
    OC50::ToMessage(material, *effect->mutable_effect3d()->mutable_material());
    OcProtoBuf::InkingEffect* ink = effect->mutable_inking();
    ink->set_width(3.0f);
    OC50::ToMessage(OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f), *ink->mutable_color());
    OcProtoBuf::ToonShadingEffect* toon = effect->mutable_next()->mutable_toon_shading();
    toon->set_texture("skin.png");
    toon->set_toon_texture("ramp.png");
    OC50::ToMessage(material, *toon->mutable_material());
    // mutable_next returns the same message as before, so this hangs a third effect below the toon
    // one. Asking for effect2d is enough to mark it present, though it holds no fields.
    effect->mutable_next()->mutable_next()->mutable_effect2d();
    ok = ok && WriteO3dSeed(folder / "seed-model.o3d", model);
    return ok;
}
