// The model-file schema on the wire: the bytes the writer produces, and what the parser makes of
// well-formed, odd and broken input.
#include "O3dBytes.h"

#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"
#include "core/foundation/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;
using o3dtest::Bytes;
using o3dtest::Hex;

namespace {

// Fills a message and answers it; the table below serializes it.
using MessageMaker = std::function<std::unique_ptr<google::protobuf::MessageLite>()>;

// M has to be named at the call, since it can't be deduced from a lambda. Naming it also fixes the
// type of the lambda's `auto&` parameter.
template <typename M>
MessageMaker MakeO3d(std::function<void(M&)> fill) {
    // `fill` is captured by copy because the maker is stored in a table and called after this
    // function has returned. Each call starts from a new message with nothing set, so cases can't
    // affect one another.
    return [fill] {
        auto m = std::make_unique<M>();
        fill(*m);
        return std::unique_ptr<google::protobuf::MessageLite>(std::move(m));
    };
}

// Lines the engine's log hears while it lives.
struct O3dLogLines {
    std::vector<std::string> lines;
    O3dLogLines() {
        // The observer keeps a pointer to this object, so the object has to stay where it was
        // built for as long as it listens.
        SetLogObserver([this](const TString& line) { lines.push_back(ToStdString(line)); });
    }
    // Installs an empty observer, so that no later log line reaches a `lines` vector that is gone.
    // An observer set before this object was built is not put back.
    ~O3dLogLines() { SetLogObserver({}); }
};

// A skin whose only vertex position lacks z: valid everywhere else.
OcProtoBuf::O3dFile FileWithShortVec3InSkin() {
    OcProtoBuf::O3dFile file;
    OcProtoBuf::Skin* skin = file.add_skins();
    skin->set_name("s");
    skin->mutable_mesh()->set_name("m");
    // With z unset the whole file counts as uninitialized, so it has to be serialized with the
    // Partial call.
    OcProtoBuf::Vec3* position = skin->mutable_mesh()->add_vertices()->mutable_position();
    position->set_x(1);
    position->set_y(2);
    return file;
}

}  // namespace

TEST(O3dWire, WriterBytes) {
    struct Case {
        const char* name;
        MessageMaker make;
        std::string bytes;
    };
    // A key byte is the field number times 8 plus the wire type: 0 for a varint, 2 for
    // length-prefixed data, 5 for four fixed bytes. So 8 is field 1 as a varint, 10 is field 1
    // with a length, and 29 is field 3 as a 32-bit float.
    const std::vector<Case> cases = {
        {"opaque black colour: alpha 255 takes a five-byte varint",
         MakeO3d<OcProtoBuf::Color>([](auto& m) { m.set_argb(0xFF000000u); }), Bytes({8, 0x80, 0x80, 0x80, 0xF8, 0x0F})},
        {"unset colour writes nothing", MakeO3d<OcProtoBuf::Color>([](auto&) {}), ""},
        {"ink width 3.0 is a 32-bit float", MakeO3d<OcProtoBuf::InkingEffect>([](auto& m) { m.set_width(3.0f); }),
         Bytes({29, 0x00, 0x00, 0x40, 0x40})},
        {"Vec3 components in order",
         MakeO3d<OcProtoBuf::Vec3>([](auto& m) {
             m.set_x(1);
             m.set_y(2);
             // Negative zero differs from zero only in the sign bit, which is the top bit of the
             // last byte, 0x80, since floats are written low byte first.
             m.set_z(-0.0f);
         }),
         Bytes({13, 0, 0, 0x80, 0x3F, 21, 0, 0, 0, 0x40, 29, 0, 0, 0, 0x80})},
        {"quaternion value is a Vec4 in field 1",
         MakeO3d<OcProtoBuf::Quat>([](auto& m) {
             OcProtoBuf::Vec4* v = m.mutable_value();
             // Zeros that have been set are written out: the field's presence decides, not its
             // value. The length 20 is four components of five bytes each, a key and a float.
             v->set_x(0);
             v->set_y(0);
             v->set_z(0);
             v->set_w(1);
         }),
         Bytes({10, 20, 13, 0, 0, 0, 0, 21, 0, 0, 0, 0, 29, 0, 0, 0, 0, 37, 0, 0, 0x80, 0x3F})},
        {"root bone: parent -1 as a ten-byte varint",
         MakeO3d<OcProtoBuf::Skeleton::Bone>([](auto& m) {
             m.set_name("r");
             // An empty string that was set still takes a key and a zero length, 18 and 0. The
             // field is required, so leaving it out would make the bone incomplete.
             m.set_node_id("");
             // A negative value is extended to 64 bits before it is encoded, and 64 bits at seven
             // a byte take ten bytes.
             m.set_parent_index(-1);
         }),
         Bytes({10, 1, 'r', 18, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"bone with parent left unset writes no field 3",
         MakeO3d<OcProtoBuf::Skeleton::Bone>([](auto& m) {
             // Unset and -1 are different on the wire. An unset parent reads back as 0, so only
             // has_parent_index() can tell it from a real parent 0.
             m.set_name("b");
             m.set_node_id("n");
         }),
         Bytes({10, 1, 'b', 18, 1, 'n'})},
        {"mesh without indices writes no field 4", MakeO3d<OcProtoBuf::Mesh>([](auto& m) { m.set_name("m"); }),
         Bytes({10, 1, 'm'})},
        {"mesh indices packed, enums as varints",
         MakeO3d<OcProtoBuf::Mesh>([](auto& m) {
             m.set_name("m");
             m.set_vertex_type(OcProtoBuf::POSITION_COLOR_TEXCOORD);
             // The three indices share one key, 34, and the length 4 counts bytes, not entries: 1
             // and 2 take one byte each and 300 takes two, 0xAC 0x02.
             m.add_indices(1);
             m.add_indices(2);
             m.add_indices(300);
             m.set_primitive_type(OcProtoBuf::POINT_LIST);
         }),
         Bytes({10, 1, 'm', 24, 2, 34, 4, 1, 2, 0xAC, 0x02, 40, 6})},
        {"skin influences: both lists packed",
         MakeO3d<OcProtoBuf::Skin::VertexSkinData>([](auto& m) {
             // The lists are encoded independently, so two indices beside one weight still
             // serialize. An index of 0 inside a list is written like any other entry.
             m.add_bone_indices(0);
             m.add_bone_indices(3);
             m.add_weights(0.5f);
         }),
         Bytes({10, 2, 0, 3, 18, 4, 0, 0, 0, 0x3F})},
        {"empty influence lists write nothing", MakeO3d<OcProtoBuf::Skin::VertexSkinData>([](auto&) {}), ""},
        {"model part: flag and attach name",
         MakeO3d<OcProtoBuf::Model::MeshData>([](auto& m) {
             m.set_mesh_name("p");
             m.set_flag(true);
             m.set_text("hand");
         }),
         Bytes({10, 1, 'p', 16, 1, 34, 4, 'h', 'a', 'n', 'd'})},
        {"animation duration is a float in field 3",
         MakeO3d<OcProtoBuf::SkeletalAnimation>([](auto& m) {
             m.set_name("a");
             m.set_duration(1.5f);
         }),
         Bytes({10, 1, 'a', 29, 0, 0, 0xC0, 0x3F})},
        {"file groups in field order whatever the order of filling",
         MakeO3d<OcProtoBuf::O3dFile>([](auto& m) {
             // Filled from the last field backwards, so bytes that followed the order of the calls
             // would not match. The order comes from the field numbers: animations 1, cameras 2,
             // meshes 3, skins 4, models 5.
             m.add_models();
             m.add_skins()->set_name("s");
             // The skin's length 8 is three bytes for its own name plus five for the mesh: key,
             // length 3 and the mesh's three-byte name field.
             m.mutable_skins(0)->mutable_mesh()->set_name("m");
             m.add_meshes()->set_name("m");
             m.add_cameras()->set_name("c");
             m.add_skeletal_animations()->set_name("a");
             m.add_meshes()->set_name("n");
         }),
         Bytes({10, 3, 10, 1, 'a',                   // animation
                18, 3, 10, 1, 'c',                   // camera
                26, 3, 10, 1, 'm', 26, 3, 10, 1, 'n',  // both meshes, in list order
                34, 8, 10, 1, 's', 26, 3, 10, 1, 'm',  // skin with its mesh
                42, 0})},                            // nameless, empty model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = c.make();
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(Hex(message->SerializeAsString()), Hex(c.bytes));
        // The size computed ahead of writing has to agree with the bytes really produced.
        EXPECT_EQ(message->ByteSizeLong(), c.bytes.size());
    }
}

TEST(O3dWire, TypeNamesAndDefaults) {
    // The full name is package, outer message and nested message joined by dots. ParseO3dMessage's
    // log line quotes it, as the missing-field test below checks.
    EXPECT_EQ(OcProtoBuf::O3dFile().GetTypeName(), "OcProtoBuf.O3dFile");
    EXPECT_EQ(OcProtoBuf::Mesh::VertexData().GetTypeName(), "OcProtoBuf.Mesh.VertexData");
    EXPECT_EQ(OcProtoBuf::Skin::VertexSkinData().GetTypeName(), "OcProtoBuf.Skin.VertexSkinData");
    EXPECT_EQ(OcProtoBuf::Skeleton::Bone().GetTypeName(), "OcProtoBuf.Skeleton.Bone");
    EXPECT_EQ(OcProtoBuf::Model::MeshData().GetTypeName(), "OcProtoBuf.Model.MeshData");
    EXPECT_EQ(OcProtoBuf::SkeletalAnimation::AnimationChannel().GetTypeName(),
              "OcProtoBuf.SkeletalAnimation.AnimationChannel");

    const OcProtoBuf::Mesh mesh;
    // Both enums start at 1, so an unset field reads as value 1 and not 0. The parse tests below
    // rely on this default for dropped values.
    EXPECT_EQ(mesh.vertex_type(), OcProtoBuf::POSITION_NORMAL_TEXCOORD);
    EXPECT_EQ(mesh.primitive_type(), OcProtoBuf::TRIANGLE_LIST);
    // An unset matrix is all zeros, not the identity.
    const OcProtoBuf::Camera camera;
    EXPECT_FALSE(camera.has_matrix());
    // Reading through an unset matrix is allowed: the accessors answer default instances, whose
    // floats are 0.
    EXPECT_EQ(camera.matrix().row1().x(), 0.0f);
    EXPECT_EQ(camera.matrix().row4().w(), 0.0f);
    // A message counts as initialized when no required field is missing. An empty colour, effect
    // or model passes, while an empty camera fails because its name is required.
    EXPECT_TRUE(OcProtoBuf::Color().IsInitialized());
    EXPECT_TRUE(OcProtoBuf::Effect().IsInitialized());
    EXPECT_TRUE(OcProtoBuf::Model().IsInitialized());
    EXPECT_FALSE(OcProtoBuf::Camera().IsInitialized());

    // The valid enum ranges: what the parser keeps.
    for (int v = -1; v <= 8; ++v) {
        SCOPED_TRACE(v);
        // The loop runs past both ends of both ranges: -1 and 0 below, 5 and up for vertex types,
        // 7 and 8 for primitive types.
        EXPECT_EQ(OcProtoBuf::VertexType_IsValid(v), v >= 1 && v <= 4);
        EXPECT_EQ(OcProtoBuf::PrimitiveType_IsValid(v), v >= 1 && v <= 6);
    }
}

// A required field missing at any depth fails the whole file, and nothing of it is kept.
TEST(O3dParse, MissingRequiredFieldAnywhereFailsTheFile) {
    // `spoil` gets a copy of the complete file built below and makes it incomplete in one place.
    // Most entries reach for element 0 of a list, so that element has to exist in the complete
    // file.
    struct Case {
        const char* name;
        std::function<void(OcProtoBuf::O3dFile&)> spoil;
    };
    const std::vector<Case> cases = {
        {"mesh without name", [](auto& f) { f.add_meshes(); }},
        {"vertex without position", [](auto& f) { f.mutable_meshes(0)->add_vertices(); }},
        {"Vec2 without y",
         [](auto& f) {
             // The position is copied from the complete first vertex, so that the missing y of the
             // texture coordinate is the only thing wrong with the new one.
             auto* v = f.mutable_meshes(0)->add_vertices();
             *v->mutable_position() = f.meshes(0).vertices(0).position();
             v->mutable_tex_coord()->set_x(1);
         }},
        {"skin without mesh", [](auto& f) { f.mutable_skins(0)->clear_mesh(); }},
        {"skin mesh without name", [](auto& f) { f.mutable_skins(0)->mutable_mesh()->clear_name(); }},
        {"skin bone matrix without row4",
         [](auto& f) { f.mutable_skins(0)->mutable_bone_matrices(0)->clear_row4(); }},
        {"bone without node_id",
         [](auto& f) { f.mutable_models(0)->mutable_skeleton()->mutable_bones(0)->clear_node_id(); }},
        {"bone rotation Vec4 without w",
         [](auto& f) {
             // The rotation holds a complete Vec4 before this, so clearing w leaves exactly one
             // required field missing, five messages below the file.
             f.mutable_models(0)->mutable_skeleton()->mutable_bones(0)->mutable_rotation()->mutable_value()->clear_w();
         }},
        {"skeleton without name", [](auto& f) { f.mutable_models(0)->mutable_skeleton()->clear_name(); }},
        {"model part without mesh name", [](auto& f) { f.mutable_models(0)->add_mesh_data(); }},
        {"model matrix row without x", [](auto& f) { f.mutable_models(0)->mutable_matrix()->mutable_row2()->clear_x(); }},
        {"camera without name", [](auto& f) { f.mutable_cameras(0)->clear_name(); }},
        {"animation without name", [](auto& f) { f.mutable_skeletal_animations(0)->clear_name(); }},
        {"key rotation without value",
         [](auto& f) { f.mutable_skeletal_animations(0)->mutable_channels(0)->add_rotations(); }},
        {"key scale without z",
         [](auto& f) { f.mutable_skeletal_animations(0)->mutable_channels(0)->mutable_scales(0)->clear_z(); }},
    };

    // One of everything, complete.
    OcProtoBuf::O3dFile whole;
    {
        // Whatever is added here must be complete itself. A required field forgotten here would
        // fail the first parse below, before any case ran. A new case that edits an element needs
        // that element added here too.
        OcProtoBuf::Mesh* mesh = whole.add_meshes();
        mesh->set_name("m");
        OcProtoBuf::Vec3* p = mesh->add_vertices()->mutable_position();
        p->set_x(1), p->set_y(2), p->set_z(3);
        OcProtoBuf::Skin* skin = whole.add_skins();
        skin->set_name("s");
        *skin->mutable_mesh() = *mesh;
        skin->add_bone_names("b");
        OcProtoBuf::Mat4* bind = skin->add_bone_matrices();
        // The zeros are set on purpose: a required field has to be present, and a component left
        // at its default without being set counts as missing.
        for (OcProtoBuf::Vec4* row : {bind->mutable_row1(), bind->mutable_row2(), bind->mutable_row3(), bind->mutable_row4()})
            row->set_x(0), row->set_y(0), row->set_z(0), row->set_w(0);
        OcProtoBuf::Model* model = whole.add_models();
        *model->mutable_matrix() = *bind;
        model->mutable_skeleton()->set_name("k");
        OcProtoBuf::Skeleton::Bone* bone = model->mutable_skeleton()->add_bones();
        bone->set_name("b");
        bone->set_node_id("");  // empty is fine; absent is not
        *bone->mutable_rotation()->mutable_value() = bind->row1();
        whole.add_cameras()->set_name("c");
        OcProtoBuf::SkeletalAnimation* anim = whole.add_skeletal_animations();
        anim->set_name("a");
        OcProtoBuf::SkeletalAnimation::AnimationChannel* channel = anim->add_channels();
        *channel->add_scales() = *p;
    }
    // Created before the first parse and alive to the end of the test, so it hears both the
    // silence of the good parse and the line of each failed one.
    O3dLogLines log;
    // A reference, so clearing `logged` empties the very vector the observer appends to.
    std::vector<std::string>& logged = log.lines;
    OcProtoBuf::O3dFile parsed;
    std::string bytes = whole.SerializeAsString();
    // The baseline: unless the complete file parses, a failure in the cases below would prove
    // nothing about the field they remove.
    ASSERT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    EXPECT_EQ(parsed.SerializeAsString(), bytes);
    EXPECT_TRUE(logged.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that the damage doesn't add up from one to the next.
        OcProtoBuf::O3dFile spoilt = whole;
        c.spoil(spoilt);
        // The Partial call writes an incomplete message as it stands. SerializeAsString expects
        // the required fields to be set and checks for them in debug builds.
        bytes = spoilt.SerializePartialAsString();
        logged.clear();
        EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
        // For the first case `parsed` still holds the complete file, so a size of 0 shows the old
        // content gone as well as whatever was read before the check failed.
        EXPECT_EQ(parsed.ByteSizeLong(), 0u);
        // One line, naming the file's type.
        ASSERT_EQ(logged.size(), 1u);
        // rfind with position 0 can only match at the start, so this tests for a prefix. What
        // follows the prefix is left open.
        EXPECT_EQ(logged[0].rfind("Can't parse message of type \"OcProtoBuf.O3dFile\" because it is missing required fields", 0), 0u)
            << logged[0];
    }

    // The issue's own case, on its own: a Vec3 without z deep inside a skin.
    bytes = FileWithShortVec3InSkin().SerializePartialAsString();
    // Here the skin is the only thing in the file, so the failure doesn't depend on the other
    // groups built above.
    EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
}

// What proto2 lets through: undeclared fields, out-of-range enums, repeated occurrences.
TEST(O3dParse, OddButWellFormedInput) {
    // The smallest complete mesh. The cases append to it because a mesh without its name would
    // fail whatever followed.
    const std::string mesh = Bytes({10, 1, 'm'});
    const std::string unknown6 = Bytes({48, 1});  // field 6 as a varint
    struct Case {
        const char* name;
        std::string bytes;  // one Mesh, its body
        int vertexType;
        bool hasVertexType;
        int primitiveType;
        std::vector<uint32_t> indices;
    };
    // The numbers after the bytes are the expected vertex type, whether it counts as set, and the
    // primitive type. Key 24 is the vertex type, 40 the primitive type, and the indices come as 34
    // when packed or 32 one at a time. A dropped enum value acts as if it had not been sent: 24,
    // 2, 24, 7 stays at 2, while 40, 3, 40, 5 ends at 5 because both are valid. The keys 0x65,
    // 0x6A and 0x71 are fields 12, 13 and 14.
    const std::vector<Case> cases = {
        {"vertex type 0 dropped", mesh + Bytes({24, 0}), 1, false, 1, {}},
        {"vertex type 3 kept", mesh + Bytes({24, 3}), 3, true, 1, {}},
        {"vertex type 7 dropped", mesh + Bytes({24, 7}), 1, false, 1, {}},
        {"vertex type -1 dropped",
         mesh + Bytes({24, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 1, false, 1, {}},
        {"a dropped value keeps the earlier one", mesh + Bytes({24, 2, 24, 7}), 2, true, 1, {}},
        {"primitive type 0 dropped", mesh + Bytes({40, 0}), 1, false, 1, {}},
        {"later scalar replaces", mesh + Bytes({40, 3, 40, 5}), 1, false, 5, {}},
        {"indices packed", mesh + Bytes({34, 2, 5, 7}), 1, false, 1, {5, 7}},
        {"indices unpacked (this runtime reads them)", mesh + Bytes({32, 5, 32, 7}), 1, false, 1, {5, 7}},
        {"packed runs append", mesh + Bytes({34, 1, 5, 32, 6, 34, 1, 7}), 1, false, 1, {5, 6, 7}},
        {"undeclared field 6", mesh + unknown6, 1, false, 1, {}},
        {"undeclared fixed32, length and fixed64 fields",
         mesh + Bytes({0x65, 1, 2, 3, 4, 0x6A, 2, 'x', 'y', 0x71, 1, 2, 3, 4, 5, 6, 7, 8}), 1, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OcProtoBuf::Mesh parsed;
        // The bytes are parsed as a Mesh directly, so they carry no file-level key or length.
        ASSERT_TRUE(ParseO3dMessage(c.bytes.data(), c.bytes.size(), parsed));
        EXPECT_EQ(parsed.name(), "m");
        EXPECT_EQ(parsed.vertex_type(), c.vertexType);
        // Needed beside the value: a dropped type and a stored type 1 would both read as 1.
        EXPECT_EQ(parsed.has_vertex_type(), c.hasVertexType);
        EXPECT_EQ(parsed.primitive_type(), c.primitiveType);
        EXPECT_EQ(std::vector<uint32_t>(parsed.indices().begin(), parsed.indices().end()), c.indices);
    }
}

// An undeclared field 6, also one whose number a message declares with another wire type, leaves
// every message's content as it was: at the top and inside each message of the schema.
TEST(O3dParse, UndeclaredFieldSixInsideEveryMessage) {
    const std::string unknown6 = Bytes({48, 1});
    struct Case {
        const char* name;
        std::unique_ptr<google::protobuf::MessageLite> message;
        std::string body;
    };
    // x is 1 and the rest are 0. The key bytes 13, 21, 29 and 37 are fields 1 to 4 as 32-bit
    // floats.
    auto vec4 = Bytes({13, 0, 0, 0x80, 0x3F, 21, 0, 0, 0, 0, 29, 0, 0, 0, 0, 37, 0, 0, 0, 0});
    auto vec4Field = [&](int tag) { return Bytes({tag, 20}) + vec4; };
    // The first 15 bytes of the Vec4 are its x, y and z, five bytes each, which is also a complete
    // Vec3.
    auto vec3Field = [&](int tag) { return Bytes({tag, 15}) + vec4.substr(0, 15); };
    std::vector<Case> cases;
    auto add = [&](const char* name, google::protobuf::MessageLite* m, std::string body) {
        // The case takes ownership of the raw pointer. The entries are pushed one at a time
        // because a unique_ptr can't be copied out of an initializer list.
        cases.push_back({name, std::unique_ptr<google::protobuf::MessageLite>(m), std::move(body)});
    };
    // Each body must hold the required fields of its message and list its fields in number order,
    // because the test compares it byte for byte with what the writer produces.
    add("O3dFile", new OcProtoBuf::O3dFile, Bytes({18, 3, 10, 1, 'c'}));
    add("Vec2", new OcProtoBuf::Vec2, Bytes({13, 0, 0, 0, 0, 21, 0, 0, 0, 0}));
    add("Vec3", new OcProtoBuf::Vec3, Bytes({13, 0, 0, 0, 0, 21, 0, 0, 0, 0, 29, 0, 0, 0, 0}));
    add("Vec4", new OcProtoBuf::Vec4, vec4);
    add("Color", new OcProtoBuf::Color, Bytes({8, 7}));
    add("Quat", new OcProtoBuf::Quat, vec4Field(10));
    add("Mat3", new OcProtoBuf::Mat3, vec3Field(10) + vec3Field(18) + vec3Field(26));
    add("Mat4", new OcProtoBuf::Mat4, vec4Field(10) + vec4Field(18) + vec4Field(26) + vec4Field(34));
    add("Vertex", new OcProtoBuf::Vertex, Bytes({10, 15, 13, 0, 0, 0, 0, 21, 0, 0, 0, 0, 29, 0, 0, 0, 0}));
    add("Mesh", new OcProtoBuf::Mesh, Bytes({10, 1, 'm'}));
    add("Mesh.VertexData", new OcProtoBuf::Mesh::VertexData, "");
    add("Skin", new OcProtoBuf::Skin, Bytes({10, 1, 's', 26, 3, 10, 1, 'm'}));
    add("Skin.VertexSkinData", new OcProtoBuf::Skin::VertexSkinData, Bytes({10, 1, 2}));
    add("Skeleton", new OcProtoBuf::Skeleton, Bytes({10, 1, 'k'}));
    // A bone declares field 6 as its rotation, which is length-prefixed. The key 48 is field 6 as
    // a varint, so the wire type doesn't fit and the pair is treated as undeclared.
    add("Skeleton.Bone (6 is the rotation)", new OcProtoBuf::Skeleton::Bone, Bytes({10, 1, 'b', 18, 0}));
    add("Material", new OcProtoBuf::Material, Bytes({26, 2, 8, 5}));
    add("AbstractEffect", new OcProtoBuf::AbstractEffect, Bytes({8, 1}));
    add("BasicEffect", new OcProtoBuf::BasicEffect, Bytes({34, 1, 't'}));
    add("Effect2d", new OcProtoBuf::Effect2d, "");
    add("Effect3d", new OcProtoBuf::Effect3d, Bytes({16, 2}));
    add("ToonShadingEffect", new OcProtoBuf::ToonShadingEffect, Bytes({10, 1, 't'}));
    add("InkingEffect", new OcProtoBuf::InkingEffect, Bytes({29, 0, 0, 0x40, 0x40}));
    add("Effect (6 is the inking part)", new OcProtoBuf::Effect, Bytes({26, 0}));
    add("Model", new OcProtoBuf::Model, Bytes({10, 1, 'o'}));
    add("Model.MeshData", new OcProtoBuf::Model::MeshData, Bytes({10, 1, 'p'}));
    add("Camera", new OcProtoBuf::Camera, Bytes({10, 1, 'c'}));
    add("SkeletalAnimation", new OcProtoBuf::SkeletalAnimation, Bytes({10, 1, 'a'}));
    add("SkeletalAnimation.AnimationChannel", new OcProtoBuf::SkeletalAnimation::AnimationChannel,
        Bytes({10, 1, 'b'}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before, after and between the declared fields.
        for (const std::string& bytes : {unknown6 + c.body, c.body + unknown6}) {
            // The same message object serves both orders. A parse clears it first, so the
            // undeclared bytes of the first round don't pile up in the second.
            ASSERT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), *c.message));
            // The declared content is written first, exactly as without the extra field; this
            // runtime carries the undeclared bytes after it, unused.
            const std::string written = c.message->SerializeAsString();
            // For Color both 30 01 08 07 and 08 07 30 01 have to come back as 08 07 30 01: the
            // split at the length of the body separates declared from undeclared bytes.
            EXPECT_EQ(Hex(written.substr(0, c.body.size())), Hex(c.body));
            EXPECT_EQ(Hex(written.substr(c.body.size())), Hex(unknown6));
        }
    }
    // Inside a bone the wrong-typed 6 does not set the rotation.
    OcProtoBuf::Skeleton::Bone bone;
    const std::string bytes = Bytes({10, 1, 'b', 18, 0, 48, 1});
    ASSERT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), bone));
    // The presence flag is checked, since reading an unset rotation would quietly give a default
    // one.
    EXPECT_FALSE(bone.has_rotation());
    EXPECT_FALSE(bone.has_parent_index());
    EXPECT_EQ(bone.parent_index(), 0);
}

TEST(O3dParse, RepeatedOccurrencesMergeOrAppend) {
    // A second skin mesh is merged into the first: the name stays, the index runs append.
    const std::string skin = Bytes({34, 18, 10, 1, 's',                          //
                                    26, 6, 10, 1, 'm', 34, 1, 1,                 // mesh "m", index 1
                                    26, 5, 34, 1, 2, 40, 3});                    // indices 2, strip
    // The skin's length 18 is 3 bytes of name, 8 for the first mesh entry and 7 for the second.
    // The second entry has no name of its own; that passes because required fields are checked on
    // the merged result.
    OcProtoBuf::O3dFile file;
    ASSERT_TRUE(ParseO3dMessage(skin.data(), skin.size(), file));
    ASSERT_EQ(file.skins_size(), 1);
    EXPECT_EQ(file.skins(0).mesh().name(), "m");
    EXPECT_EQ(file.skins(0).mesh().indices_size(), 2);
    // Only the second entry sets the primitive type, so it is added to the merged mesh without
    // disturbing the name.
    EXPECT_EQ(file.skins(0).mesh().primitive_type(), OcProtoBuf::TRIANGLE_STRIP);

    // Two files end to end are one file with both sets of lists.
    OcProtoBuf::O3dFile first, second;
    first.add_meshes()->set_name("a");
    first.add_cameras()->set_name("c1");
    second.add_meshes()->set_name("b");
    second.add_skeletal_animations()->set_name("x");
    // Plain joining works because the outermost message has neither a length nor an end mark: the
    // parser just meets more fields, and repeated ones append in order, "a" before "b".
    const std::string both = first.SerializeAsString() + second.SerializeAsString();
    ASSERT_TRUE(ParseO3dMessage(both.data(), both.size(), file));
    ASSERT_EQ(file.meshes_size(), 2);
    EXPECT_EQ(file.meshes(0).name(), "a");
    EXPECT_EQ(file.meshes(1).name(), "b");
    EXPECT_EQ(file.cameras_size(), 1);
    EXPECT_EQ(file.skeletal_animations_size(), 1);

    // A parse starts from a cleared message: nothing of the earlier parse remains.
    const std::string empty;
    // Zero bytes are a valid file, as O3dFile has no required field of its own.
    ASSERT_TRUE(ParseO3dMessage(empty.data(), empty.size(), file));
    EXPECT_EQ(file.meshes_size() + file.cameras_size() + file.skeletal_animations_size(), 0);
}

TEST(O3dParse, MalformedInputFails) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In these bytes 26 opens a mesh and 10 an animation at the top level. 0x9A and 0x80 have the
    // continuation bit set with nothing after them. In 26, 5, 10, 1 the mesh claims five bytes and
    // two follow; in 26, 3, 10, 5, 'm' the outer length fits but the name inside claims five bytes
    // and has one. The key 12 is field 1 with wire type 4, an end-group without a start.
    const std::vector<Case> cases = {
        {"truncated key", Bytes({0x9A})},
        {"truncated length", Bytes({26, 0x80})},
        {"missing length", Bytes({26})},
        {"length past the end", Bytes({26, 5, 10, 1})},
        {"inner length past its message", Bytes({26, 3, 10, 5, 'm'})},
        {"truncated varint inside a mesh", Bytes({26, 5, 10, 1, 'm', 24, 0x80})},
        {"truncated float", Bytes({10, 7, 10, 1, 'a', 29, 0, 0, 0})},
        {"varint of eleven bytes",
         Bytes({26, 14, 10, 1, 'm', 24, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00})},
        {"stray end-group tag", Bytes({12})},
        {"field number 0", Bytes({0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OcProtoBuf::O3dFile file;
        // Something to lose: the check below shows that a failed parse also clears what the
        // caller's message held before.
        file.add_meshes()->set_name("stale");
        EXPECT_FALSE(ParseO3dMessage(c.bytes.data(), c.bytes.size(), file));
        EXPECT_EQ(file.meshes_size(), 0);
    }
}

TEST(O3dParse, NestingLimit) {
    // Effect chains through `next`: the file's own levels plus the chain.
    auto chain = [](int depth) {
        // Builds the top effect, `depth` effects linked through `next`, and an abstract effect in
        // the last one, which makes depth + 1 levels below the top.
        OcProtoBuf::Effect top;
        OcProtoBuf::Effect* at = &top;
        // `at` always points at the innermost effect so far; mutable_next() creates the next one
        // inside it.
        for (int i = 0; i < depth; ++i) at = at->mutable_next();
        at->mutable_abstract_effect()->set_depth_test(true);
        return top.SerializeAsString();
    };
    OcProtoBuf::Effect parsed;
    // The innermost abstract effect sits one level below the last `next`.
    std::string bytes = chain(kO3dMaxNesting - 1);
    EXPECT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    // One link more makes kO3dMaxNesting + 1 levels, so the boundary is fixed from both sides.
    bytes = chain(kO3dMaxNesting);
    EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    bytes = chain(kO3dMaxNesting + 1);
    EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
}

TEST(O3dParse, SizeLimitIsSixtyFourMebibytes) {
    // One mesh whose name fills the file: key, 4-byte length, key, 4-byte length, name.
    auto file = [](size_t total) {
        // The 10 bytes are two keys of one byte and two lengths of four. A four-byte varint holds
        // 28 bits and a three-byte one 21, so near 64 MiB (2^26) both lengths take four bytes. A
        // much smaller `total` would need fewer.
        const size_t nameSize = total - 10;
        OcProtoBuf::O3dFile f;
        f.add_meshes()->set_name(std::string(nameSize, 'n'));
        std::string bytes = f.SerializeAsString();
        // Guards the sum above: if the file came out at another size, the checks below would miss
        // the boundary.
        EXPECT_EQ(bytes.size(), total);
        return bytes;
    };
    OcProtoBuf::O3dFile parsed;
    std::string bytes = file(kO3dMaxBytes);
    // The limit is inclusive: a file of exactly kO3dMaxBytes is accepted.
    EXPECT_TRUE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    EXPECT_EQ(parsed.meshes(0).name().size(), kO3dMaxBytes - 10);
    bytes = file(kO3dMaxBytes + 1);
    // These bytes are well formed and differ from the accepted ones by a single letter of the
    // name, so only their size can be the reason for the failure.
    EXPECT_FALSE(ParseO3dMessage(bytes.data(), bytes.size(), parsed));
    // `parsed` held the large mesh from the parse before, so going over the limit clears the
    // message too, like the other failures.
    EXPECT_EQ(parsed.meshes_size(), 0);
}
