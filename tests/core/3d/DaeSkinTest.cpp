// Collada controllers to skinned meshes: which influences each vertex keeps and how they are
// normalised, the inverse bind matrices with the bind shape and the unit, skins that lack a piece
// or name indices outside their lists, and controllers that are read once however often they
// are instanced.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/SceneTestSupport.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeMeshEntry.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TMat4.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// The mark of a slot without a bone. Joint -1 cut to 16 bits gives the same value, 65535, so the
// bone number alone does not tell an unused slot from an influence that names joint -1.
constexpr uint16_t kNo = TSkinVertex::kNoBone;

// Positions 0, 1 and 2, each made into two vertices (two normals): vertex v comes from
// position v % 3.
std::string SkinGeometry() {
    // The index list pairs a position with a normal: (0,0) (1,0) (2,0), then (0,1) (1,1) (2,1).
    // The second triangle repeats the positions with the other normal, so its corners cannot be
    // merged with the first's and six vertices result. The tests look records up by v % 3 and read
    // vertex 1 as position 1, so another order here would break both.
    return R"(<library_geometries><geometry id="G"><mesh>)" + daetest::PointSource("P", "0 0 0 100 0 0 0 100 0", 3) +
           daetest::PointSource("N", "0 0 1 0 0 -1", 2) +
           R"(<vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)"
           R"(<triangles material="Skin" count="2"><input semantic="VERTEX" source="#V" offset="0"/>)"
           R"(<input semantic="NORMAL" source="#N" offset="1"/><p>0 0 1 0 2 0 0 1 1 1 2 1</p></triangles>)"
           R"(</mesh></geometry></library_geometries>)";
}

// Joints j0 to j9.
const char* const kJointNames =
    R"(<source id="JN"><Name_array id="JNA" count="10">j0 j1 j2 j3 j4 j5 j6 j7 j8 j9</Name_array><technique_common>)"
    R"(<accessor source="#JNA" count="10" stride="1"><param name="JOINT" type="name"/></accessor>)"
    R"(</technique_common></source>)";

// Two inverse bind matrices: a translation by (0, -150, 0), then the identity.
const char* const kInverseBinds =
    R"(<source id="IB"><float_array id="IBA" count="32">1 0 0 0 0 1 0 -150 0 0 1 0 0 0 0 1 )"
    R"(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common>)"
    R"(<accessor source="#IBA" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor>)"
    R"(</technique_common></source>)";

// Names and inverse binds are joined by source id, so JN and IB must stay the ids written above.
// The lists differ in length on purpose of the checks below: ten names, but only two matrices.
const char* const kJoints =
    R"(<joints><input semantic="JOINT" source="#JN"/><input semantic="INV_BIND_MATRIX" source="#IB"/></joints>)";

// Each influence in "v" is a pair: a joint number, then an index into the weights, not a weight
// itself. "3 0 1 1" is joint 3 with weight 0 and joint 1 with weight 1.
const char* const kJointThenWeight =
    R"(<input semantic="JOINT" source="#JN" offset="0"/><input semantic="WEIGHT" source="#W" offset="1"/>)";

// The count goes into both the array and its accessor, so the two agree. It has to match the
// number of values in the text, since a list that is too short is filled up with zeros.
std::string WeightSource(const std::string& values, int count) {
    const std::string n = std::to_string(count);
    return R"(<source id="W"><float_array id="WA" count=")" + n + "\">" + values +
           R"(</float_array><technique_common><accessor source="#WA" count=")" + n +
           R"(" stride="1"><param name="WEIGHT" type="float"/></accessor></technique_common></source>)";
}

// Counts and lists are passed as text so that a case can write ones that contradict each other,
// such as a negative vcount or a "v" that ends in the middle of a pair. Passing other inputs
// reorders the pair or leaves one half out.
std::string VertexWeights(const std::string& count, const std::string& vcount, const std::string& v,
                          const std::string& inputs = kJointThenWeight) {
    return "<vertex_weights count=\"" + count + "\">" + inputs + "<vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights>";
}

// A skin of every piece around the weights: joints, inverse binds and weights.
std::string Skin(const std::string& weights, int weightCount, const std::string& vertexWeights,
                 const std::string& extra = std::string()) {
    // The extra text goes ahead of the sources; the bind shape cases put their bind_shape_matrix
    // there. The weight count must be that of the values in the weights text.
    return extra + kJointNames + kInverseBinds + WeightSource(weights, weightCount) + kJoints + vertexWeights;
}

// A document whose controller "C" has the skin's body over geometry "G".
std::string SkinDocument(const std::string& skinBody, const std::string& head = std::string(),
                         const std::string& controllers = std::string()) {
    // The head precedes the geometry, so an asset element with the unit stands before the data it
    // scales. The skin's source "#G" has to match the id that SkinGeometry writes.
    return "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\">" + head + SkinGeometry() +
           "<library_controllers><controller id=\"C\"><skin source=\"#G\">" + skinBody + "</skin></controller>" +
           controllers + "</library_controllers></COLLADA>";
}

// The expected slots of one vertex, the largest weight first. Bone k and weight k belong together.
struct Record {
    std::array<uint16_t, 4> bones;
    std::array<float, 4> weights;
};

// What a vertex holds when no influence could be used: no bone at all, yet a weight of 1 in the
// first slot, so that the weights still sum to 1.
const Record kInitial{{kNo, kNo, kNo, kNo}, {1, 0, 0, 0}};

// The cast gives null for an entry without a mesh as well as for one that holds a plain mesh, so
// null means that the entry has no skinned mesh.
std::shared_ptr<TSkinMesh> SkinOf(const TDaeMeshEntry& entry) { return std::dynamic_pointer_cast<TSkinMesh>(entry.mesh); }

// Each case goes from document text to finished vertex records. Influences whose indices cannot be
// resolved are dropped, the rest are sorted by weight, cut to four and divided by the sum of those
// kept. With weights 0.5 and 0.25 and two bad indices between them, the sum is 0.75 and the slots
// hold 2/3 and 1/3.
TEST(DaeSkin, InfluencesKeptSortedAndNormalised) {
    // The sum of the four weights kept in the first case: 0.5 + 0.2 + 0.2 + 0.05. All five sum to
    // 1.0, so dividing by 0.95 shows that the smallest is dropped before normalising. Bones 2 and
    // 5 tie at 0.05, and the larger one, 5, gets the last slot.
    const float f = 0.95f;
    // Numbers behind the less plain cases: 70000 - 65536 is 4464, and -2 wraps to 65534. Weights
    // 0.5 and -0.25 sum to 0.25, which makes them 2 and -1. Twice 3e38 overflows to infinity, so
    // the initial record stays. A vcount of 2000000000 takes both pairs of "v" and leaves none for
    // position 1.
    const struct {
        const char* what;
        std::string weights;
        int weightCount;
        std::string vertexWeights;
        // The record of positions 0, 1 and 2.
        std::array<Record, 3> records;
    } cases[] = {
        {"five influences keep the four largest, equal weights by the larger bone",
         "0.2 0.5 0.05", 3,
         VertexWeights("3", "5 1 0", "3 0 1 1 7 0 2 2 5 2  4 1"),
         {{{{1, 7, 3, 5}, {0.5f / f, 0.2f / f, 0.2f / f, 0.05f / f}}, {{4, kNo, kNo, kNo}, {1, 0, 0, 0}}, kInitial}}},
        {"one influence of 0.3 becomes 1.0", "0.3", 1, VertexWeights("3", "1 1 1", "2 0 6 0 0 0"),
         {{{{2, kNo, kNo, kNo}, {1, 0, 0, 0}}, {{6, kNo, kNo, kNo}, {1, 0, 0, 0}}, {{0, kNo, kNo, kNo}, {1, 0, 0, 0}}}}},
        {"vcount 0 keeps the initial record", "0.5", 1, VertexWeights("3", "0 2 0", "4 0 9 0"),
         {{kInitial, {{9, 4, kNo, kNo}, {0.5f, 0.5f, 0, 0}}, kInitial}}},
        {"joint -1 is bone 65535", "0.6 0.4", 2, VertexWeights("3", "2", "2 1 -1 0"),
         {{{{kNo, 2, kNo, kNo}, {0.6f, 0.4f, 0, 0}}, kInitial, kInitial}}},
        {"weight listed before joint: indices follow the input order", "0.25 0.75", 2,
         VertexWeights("3", "2", "0 2 1 5",
                       R"(<input semantic="WEIGHT" source="#W" offset="1"/><input semantic="JOINT" source="#JN" offset="0"/>)"),
         {{{{5, 2, kNo, kNo}, {0.75f, 0.25f, 0, 0}}, kInitial, kInitial}}},
        {"joints -2 and 70,000 keep their low 16 bits", "0.5", 1, VertexWeights("3", "2", "-2 0 70000 0"),
         {{{{65534, 4464, kNo, kNo}, {0.5f, 0.5f, 0, 0}}, kInitial, kInitial}}},
        {"a zero weight stays in its slot", "0.4 0", 2, VertexWeights("3", "2", "1 1 3 0"),
         {{{{3, 1, kNo, kNo}, {1, 0, 0, 0}}, kInitial, kInitial}}},
        {"negative weights are used as they sum", "0.5 -0.25", 2, VertexWeights("3", "2", "1 0 2 1"),
         {{{{1, 2, kNo, kNo}, {2, -1, 0, 0}}, kInitial, kInitial}}},
        // Sums with no sound division keep the initial record (was: NaN weights).
        {"weights summing to 0", "0.5 -0.5", 2, VertexWeights("3", "2 1", "1 0 2 1 3 0"),
         {{kInitial, {{3, kNo, kNo, kNo}, {1, 0, 0, 0}}, kInitial}}},
        {"a NaN weight reads 0", "nan", 1, VertexWeights("3", "1", "1 0"), {{kInitial, kInitial, kInitial}}},
        {"a weight past a float reads 0", "1e999 1", 2, VertexWeights("3", "2", "1 0 2 1"),
         {{{{2, 1, kNo, kNo}, {1, 0, 0, 0}}, kInitial, kInitial}}},
        {"a sum past a float", "3e38 3e38", 2, VertexWeights("3", "2", "1 0 2 1"), {{kInitial, kInitial, kInitial}}},
        // Indices outside "v" or the weights skip that influence (were read unchecked).
        {"v shorter than vcount asks", "0.5", 1, VertexWeights("3", "1 3", "1 0 2 0 3"),
         {{{{1, kNo, kNo, kNo}, {1, 0, 0, 0}}, {{2, kNo, kNo, kNo}, {1, 0, 0, 0}}, kInitial}}},
        {"weight indices outside the weights", "0.5 0.25", 2, VertexWeights("3", "4", "1 0 2 2 3 -1 4 1"),
         {{{{1, 4, kNo, kNo}, {0.5f / 0.75f, 0.25f / 0.75f, 0, 0}}, kInitial, kInitial}}},
        {"a huge vcount reads what v has", "0.5", 1, VertexWeights("3", "2000000000 1", "1 0 2 0"),
         {{{{2, 1, kNo, kNo}, {0.5f, 0.5f, 0, 0}}, kInitial, kInitial}}},
        {"a negative vcount reads none", "0.5", 1, VertexWeights("3", "-3 1", "1 0"),
         {{kInitial, {{1, kNo, kNo, kNo}, {1, 0, 0, 0}}, kInitial}}},
        {"vcount longer than the positions", "0.5", 1, VertexWeights("5", "1 1 1 1 1", "1 0 2 0 3 0 4 0 5 0"),
         {{{{1, kNo, kNo, kNo}, {1, 0, 0, 0}}, {{2, kNo, kNo, kNo}, {1, 0, 0, 0}}, {{3, kNo, kNo, kNo}, {1, 0, 0, 0}}}}},
        {"vcount shorter than the positions", "0.5", 1, VertexWeights("1", "1 1 1", "1 0 2 0 3 0"),
         {{{{1, kNo, kNo, kNo}, {1, 0, 0, 0}}, kInitial, kInitial}}},
        {"count -1 reads no counts", "0.5", 1, VertexWeights("-1", "1 1 1", "1 0 2 0 3 0"), {{kInitial, kInitial, kInitial}}},
    };
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(SkinDocument(Skin(c.weights, c.weightCount, c.vertexWeights)));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        std::vector<TDaeMeshEntry> entries;
        ASSERT_TRUE(parsed.reader->InstanceController(entries, "C", "Root")) << c.what;
        ASSERT_EQ(1u, entries.size()) << c.what;
        const auto skin = SkinOf(entries[0]);
        ASSERT_NE(nullptr, skin) << c.what;
        const std::vector<TSkinVertex>& records = skin->GetSkinData();
        // Six records for three positions: the document gives influences by position, and each
        // vertex made from a position carries a copy of them.
        ASSERT_EQ(6u, records.size()) << c.what;
        for (std::size_t v = 0; v < records.size(); ++v) {
            const Record& expected = c.records[v % 3];
            for (int k = 0; k < 4; ++k) {
                // Bones must match exactly. The weights have been through a division, so they are
                // compared with the few units in the last place that EXPECT_FLOAT_EQ allows.
                EXPECT_EQ(expected.bones[k], records[v].boneIndices[k]) << c.what << ": vertex " << v << " slot " << k;
                EXPECT_FLOAT_EQ(expected.weights[k], records[v].weights[k]) << c.what << ": vertex " << v << " slot " << k;
            }
        }
    }
}

// Converts the engine's strings so that a whole list can be compared in one assertion and printed
// when it differs.
std::vector<std::string> NamesOf(const std::vector<TString>& names) {
    std::vector<std::string> out;
    for (const TString& name : names) out.push_back(qztest::Str(name));
    return out;
}

// The unit scales lengths and nothing else. With 0.01 the translation -150 becomes -1.5; the bind
// shape's 100 becomes 1, and the product of the two matrices has -0.5. The bind shape's x scale of
// 2 passes through unchanged.
TEST(DaeSkin, InverseBindsWithTheBindShapeAndTheUnit) {
    const struct {
        const char* what;
        std::string head;
        std::string bindShape;
        // Translation of the first inverse bind matrix, its x scale, and the base mesh's second
        // position.
        TVec3 translation;
        float xScale;
        // Only the unit acts on the vertices. In the last case x is 100 x 0.01 = 1 and not 2,
        // because the bind shape goes into the palette matrices and leaves the base mesh alone.
        TVec3 position;
    } cases[] = {
        {"unit 1: as read", "", "", TVec3(0, -150, 0), 1, TVec3(100, 0, 0)},
        {"unit 0.01: the bind position scaled", R"(<asset><unit meter="0.01"/></asset>)", "", TVec3(0, -1.5f, 0), 1,
         TVec3(1, 0, 0)},
        // The bind shape's translation scales with the unit too, and comes after: M x B.
        {"unit 0.01 with a bind shape", R"(<asset><unit meter="0.01"/></asset>)",
         "<bind_shape_matrix>2 0 0 0 0 1 0 100 0 0 1 0 0 0 0 1</bind_shape_matrix>", TVec3(0, -0.5f, 0), 2,
         TVec3(1, 0, 0)},
    };
    for (const auto& c : cases) {
        // The weights are valid for all three positions, so the skin is complete and nothing but
        // the unit and the bind shape varies between cases.
        const daetest::ParsedDae parsed(
            SkinDocument(Skin("1", 1, VertexWeights("3", "1 1 1", "0 0 1 0 0 0"), c.bindShape), c.head));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        std::vector<TDaeMeshEntry> entries;
        ASSERT_TRUE(parsed.reader->InstanceController(entries, "C", "Root")) << c.what;
        const auto skin = SkinOf(entries.at(0));
        ASSERT_NE(nullptr, skin) << c.what;
        // The base mesh is the geometry's own mesh, positions as the document writes them.
        EXPECT_EQ(parsed.reader->GetMeshes().Front(), std::static_pointer_cast<TMesh>(skin->GetBaseMesh())) << c.what;
        // Vertex 1 comes from position 1, (100, 0, 0), where a missed scale shows. Vertex 0 lies
        // at the origin and would pass with any unit.
        const TLitVertex& second = skin->GetBaseMesh()->GetLitVertices()[1];
        scenetest::ExpectVecNear(TVec3(second.x, second.y, second.z), c.position, 1e-6f, c.what);
        // The palette has one entry for each of the two matrices, although ten joints are named.
        ASSERT_EQ(2u, skin->GetPalette().size()) << c.what;
        const TMat4& first = skin->GetPalette()[0].inverseBindMatrix;
        // Matrices are held by rows, so the translation is the w of the first three rows.
        scenetest::ExpectVecNear(TVec3(first[0].w, first[1].w, first[2].w), c.translation, 1e-5f, c.what);
        EXPECT_EQ(c.xScale, first[0].x) << c.what;
        // The second inverse bind is the identity in the document, so a scale of 2 here can only
        // come from the bind shape: it is multiplied into both entries, not just the first.
        EXPECT_EQ(c.xScale, skin->GetPalette()[1].inverseBindMatrix[0].x) << c.what;
        const std::vector<std::string> joints = {"j0", "j1", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9"};
        EXPECT_EQ(joints, NamesOf(skin->GetBoneNames())) << c.what;
        // The skinned mesh takes the controller's id as its name, not the geometry's. The material
        // comes from the triangles element, and the skeleton root is the caller's argument handed
        // through.
        EXPECT_EQ("C", qztest::Str(skin->GetName()));
        EXPECT_EQ("Skin", qztest::Str(entries[0].material));
        EXPECT_EQ("Root", qztest::Str(entries[0].skeletonRoot));
    }
}

// Calls ReadMatrices on an accessor directly, without a controller, so that the scale and the
// number of components can be varied on their own.
TEST(DaeSkin, MatricesOfAccessors) {
    const std::string values = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32";
    const std::string params16 = R"(<param name="TRANSFORM" type="float4x4"/>)";
    // Twelve float params make twelve components, a matrix of three rows, whereas the single
    // float4x4 param above makes sixteen.
    std::string params12;
    for (int i = 0; i < 12; ++i) params12 += R"(<param name="M" type="float"/>)";
    const struct {
        const char* what;
        std::string accessor;
        // Applied to the fourth value of the first three rows only: at 0.5, the values 4, 8 and 12
        // become 2, 4 and 6, while the 16 of the last row stays.
        float scale;
        // The size of the list afterwards. In the last case it is 32: the count is limited by the
        // number of values in the array, not by how many matrices they fill, which at a stride of
        // 16 would be two.
        std::size_t count;
        // The first matrices read, each by rows.
        std::vector<std::vector<float>> matrices;
    } cases[] = {
        {"two of sixteen, the translation column scaled",
         R"(<accessor source="#A" count="2" stride="16">)" + params16 + "</accessor>", 0.5f, 2,
         {{1, 2, 3, 2, 5, 6, 7, 4, 9, 10, 11, 6, 13, 14, 15, 16},
          {17, 18, 19, 10, 21, 22, 23, 12, 25, 26, 27, 14, 29, 30, 31, 32}}},
        {"twelve components: the last row the identity's",
         R"(<accessor source="#A" count="2" stride="12">)" + params12 + "</accessor>", 1.0f, 2,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0, 0, 0, 1}}},
        // The matrix the list held stays.
        {"stride 16 without params reads nothing", R"(<accessor source="#A" count="2" stride="16"/>)", 1.0f, 1,
         {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        // Elements past the array's 32 values are not made.
        {"a count past the array's values",
         R"(<accessor source="#A" count="2000000000" stride="16">)" + params16 + "</accessor>", 1.0f, 32,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
    };
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(daetest::MeshDocument(R"(<source id="S"><float_array id="A" count="32">)" + values +
                                                              "</float_array><technique_common>" + c.accessor +
                                                              "</technique_common></source>"));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        const TDaeAccessor<float>* accessor = parsed.reader->FindFloatAccessor("S");
        ASSERT_NE(nullptr, accessor) << c.what;
        // The list starts with one identity matrix. A successful read replaces it, so no case
        // expects an additional entry, and a read that does nothing leaves it as the only one.
        std::vector<TMat4> matrices(1, TMat4());
        parsed.reader->ReadMatrices(*accessor, c.scale, matrices);
        ASSERT_EQ(c.count, matrices.size()) << c.what;
        // Runs over the expected matrices, which can be fewer than those read: the last case lists
        // one of its 32.
        for (std::size_t i = 0; i < c.matrices.size(); ++i) {
            std::vector<float> rows;
            for (int r = 0; r < 4; ++r)
                for (float value : {matrices[i][r].x, matrices[i][r].y, matrices[i][r].z, matrices[i][r].w})
                    rows.push_back(value);
            EXPECT_EQ(c.matrices[i], rows) << c.what << " matrix " << i;
        }
    }
}

// Two outcomes are told apart. A skin that lacks a piece is accepted and simply adds no entry. A
// count too large for the text, a source that leads to no geometry, a morph or an unknown id makes
// the call fail.
TEST(DaeSkin, SkinsThatMakeNoSkinnedMesh) {
    const std::string weights = WeightSource("1", 1);
    const std::string vertexWeights = VertexWeights("3", "1 1 1", "0 0 1 0 2 0");
    const struct {
        const char* what;
        std::string document;
        // What InstanceController returns. True does not mean that a mesh was added, so callers
        // have to look at the entries as well.
        bool answer;
    } cases[] = {
        {"no vertex_weights", SkinDocument(std::string(kJointNames) + kInverseBinds + weights + kJoints), true},
        {"no joints", SkinDocument(std::string(kJointNames) + kInverseBinds + weights + vertexWeights), true},
        {"no JOINT in joints",
         SkinDocument(std::string(kJointNames) + kInverseBinds + weights +
                      R"(<joints><input semantic="INV_BIND_MATRIX" source="#IB"/></joints>)" + vertexWeights),
         true},
        {"no INV_BIND_MATRIX",
         SkinDocument(std::string(kJointNames) + kInverseBinds + weights +
                      R"(<joints><input semantic="JOINT" source="#JN"/></joints>)" + vertexWeights),
         true},
        {"no JOINT in vertex_weights",
         SkinDocument(Skin("1", 1, VertexWeights("3", "1 1 1", "0 1 2", R"(<input semantic="WEIGHT" source="#W" offset="0"/>)"))),
         true},
        {"no WEIGHT", SkinDocument(Skin("1", 1, VertexWeights("3", "1 1 1", "0 1 2", R"(<input semantic="JOINT" source="#JN" offset="0"/>)"))),
         true},
        {"no vcount", SkinDocument(Skin("1", 1, "<vertex_weights count=\"3\">" + std::string(kJointThenWeight) + "<v>0 0</v></vertex_weights>")),
         true},
        {"no v", SkinDocument(Skin("1", 1, "<vertex_weights count=\"3\">" + std::string(kJointThenWeight) + "<vcount>1</vcount></vertex_weights>")),
         true},
        {"a vertex_weights count past the text", SkinDocument(Skin("1", 1, VertexWeights("900000000", "1", "0 0"))), false},
        {"a geometry that is missing",
         "<?xml version=\"1.0\"?><COLLADA>" + SkinGeometry() +
             "<library_controllers><controller id=\"C\"><skin source=\"#Nope\">" + Skin("1", 1, vertexWeights) +
             "</skin></controller></library_controllers></COLLADA>",
         false},
        {"a controller's skin naming itself",
         "<?xml version=\"1.0\"?><COLLADA>" + SkinGeometry() +
             "<library_controllers><controller id=\"C\"><skin source=\"#C\">" + Skin("1", 1, vertexWeights) +
             "</skin></controller></library_controllers></COLLADA>",
         false},
        {"a morph", "<?xml version=\"1.0\"?><COLLADA>" + SkinGeometry() +
                        R"(<library_controllers><controller id="C"><morph source="#G"/></controller></library_controllers></COLLADA>)",
         false},
        {"no controller of that id", "<?xml version=\"1.0\"?><COLLADA>" + SkinGeometry() + "</COLLADA>", false},
    };
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(c.document);
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        // Starts with one entry already in the list, so a size of 1 afterwards shows both that
        // nothing was appended and that what was there was not cleared.
        std::vector<TDaeMeshEntry> entries(1);
        EXPECT_EQ(c.answer, parsed.reader->InstanceController(entries, "C", "Root")) << c.what;
        EXPECT_EQ(1u, entries.size()) << c.what;
        // Asked again: the same answer, nothing read again.
        EXPECT_EQ(c.answer, parsed.reader->InstanceController(entries, "C", "Root")) << c.what;
        EXPECT_EQ(1u, entries.size()) << c.what;
        // Plain base meshes may be in the list, but no half-built skin may be. Returning false
        // lets the walk go on to the next mesh.
        WalkSceneList(parsed.reader->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
            EXPECT_EQ(nullptr, std::dynamic_pointer_cast<TSkinMesh>(mesh)) << c.what;
            return false;
        });
    }
}

TEST(DaeSkin, AControllerIsReadOnceAndRegisteredWhileNamesAreTaken) {
    // Declared ahead of the parsed document, so it exists while the meshes register themselves
    // and, as locals are destroyed in reverse order, outlives the reader.
    TAssetManager assets;
    // A second primitive of another material: two skinned meshes under one controller.
    std::string document = SkinDocument(Skin("1", 1, VertexWeights("3", "1 1 1", "0 0 1 0 2 0")));
    const std::string second = R"(<triangles material="Cuff" count="1"><input semantic="VERTEX" source="#V" offset="0"/><p>2 1 0</p></triangles>)";
    // Inserted before the first "</mesh>", so the second triangles element belongs to the same
    // geometry "G" and comes after the first. The order decides which mesh is which below.
    document.insert(document.find("</mesh>"), second);
    const daetest::ParsedDae parsed(document);
    ASSERT_NE(nullptr, parsed.reader);
    TDaeReader& reader = *parsed.reader;

    std::vector<TDaeMeshEntry> first, later;
    ASSERT_TRUE(reader.InstanceController(first, "C", "Hips"));
    ASSERT_TRUE(reader.InstanceController(later, "C", "Root"));
    ASSERT_EQ(2u, first.size());
    ASSERT_EQ(2u, later.size());
    for (std::size_t i = 0; i < 2; ++i) {
        // Both calls return the same mesh objects. The skeleton root differs between them, so it
        // is kept in the entry and not in the shared mesh.
        EXPECT_EQ(first[i].mesh, later[i].mesh) << "shared, not read again";
        EXPECT_EQ("Hips", qztest::Str(first[i].skeletonRoot));
        EXPECT_EQ("Root", qztest::Str(later[i].skeletonRoot));
        // InstanceController leaves the node's name empty.
        EXPECT_TRUE(first[i].nodeName.IsEmpty());
    }
    EXPECT_EQ("Skin", qztest::Str(first[0].material));
    EXPECT_EQ("Cuff", qztest::Str(first[1].material));
    // Two base meshes, then their two skins: the skins share the base meshes.
    ASSERT_EQ(4u, reader.GetMeshes().Size());
    std::vector<std::shared_ptr<TMesh>> meshes;
    WalkSceneList(reader.GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
        meshes.push_back(mesh);
        return false;
    });
    // Matched by position in the list: each skin wraps the base mesh of its own primitive, and the
    // skins follow in the same order as the bases.
    EXPECT_EQ(meshes[0], std::static_pointer_cast<TMesh>(SkinOf(first[0])->GetBaseMesh()));
    EXPECT_EQ(meshes[1], std::static_pointer_cast<TMesh>(SkinOf(first[1])->GetBaseMesh()));
    EXPECT_EQ(meshes[2], first[0].mesh);
    EXPECT_EQ(meshes[3], first[1].mesh);
    // Registered under the controller's id, with "_" while taken.
    EXPECT_EQ(first[0].mesh, std::dynamic_pointer_cast<TMesh>(assets.FindAsset("C")));
    EXPECT_EQ(first[1].mesh, std::dynamic_pointer_cast<TMesh>(assets.FindAsset("C_")));
    // Base meshes follow the same naming rule under the geometry's id, so the second primitive's
    // mesh is found with one "_" added.
    EXPECT_EQ(meshes[1], std::dynamic_pointer_cast<TMesh>(assets.FindAsset("G_")));
}

}  // namespace
