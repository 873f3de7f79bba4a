// Collada documents loaded as scene containers: the root checks and their log lines, what the
// hand-written fixtures make (meshes by primitive kind, shared vertices, texture coordinates,
// colours, the unit, names while taken), bad input that must read as zeros or fail cleanly, the
// real files Debian's assimp-testmodels ships, and the meshes drawn on the null device.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/SceneTestSupport.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TMeshImpl.h"
#include "core/foundation/FakeAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/TVertexSet.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// What one made mesh is compared by: its name, whether it has colour vertices instead of lit ones,
// its vertex and index counts and its primitive type. Keeping these in one value lets a whole
// document's meshes be checked, order included, with a single comparison of two vectors.
struct MeshShape {
    std::string name;
    bool colour;
    uint32_t vertices;
    int indices;
    int32_t type;
    bool operator==(const MeshShape& o) const {
        return name == o.name && colour == o.colour && vertices == o.vertices && indices == o.indices && type == o.type;
    }
};

// Lets GoogleTest print a shape in words when two lists differ, such as "Cube lit 24v 36i",
// followed by the type. Without it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MeshShape& s) {
    return out << s.name << (s.colour ? " colour " : " lit ") << s.vertices << "v " << s.indices << "i type " << s.type;
}

// Flattens the engine's mesh list into shapes, in list order. The callback answers false so that
// the walk goes on to the next mesh; the fixtures with several meshes depend on that to be
// collected in full.
std::vector<MeshShape> ShapesOf(const TQzList<std::shared_ptr<TMesh>>& meshes) {
    std::vector<MeshShape> shapes;
    WalkSceneList(meshes, [&](const std::shared_ptr<TMesh>& mesh) {
        // The primitive type is asked of TMeshImpl, not of TMesh, so the mesh is cast first. A
        // mesh of another class would be recorded with type -1 and show up as a difference instead
        // of crashing the test.
        const auto impl = std::dynamic_pointer_cast<TMeshImpl>(mesh);
        shapes.push_back({qztest::Str(mesh->GetName()), mesh->GetColorVertices() != nullptr, mesh->GetVertexCount(),
                          mesh->GetIndexCount(), impl ? impl->GetPrimitiveType() : -1});
        return false;
    });
    return shapes;
}

// Feeds documents to the container loader from memory. It owns both the bytes behind the
// registered files and the containers made from them, since neither the file system nor the
// registry keeps them alive on its own.
class DaeFileTest : public qztest::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // Installing needs the manager, so the base class has to be set up first.
        TContainerFile::Install(*manager);
    }
    void TearDown() override {
        // The containers go first, while the file system and the manager still exist; the base
        // class tears down last. The bytes in files outlive all of this, since they are members
        // and die with the fixture object.
        alive.clear();
        ShutdownFileSystem();
        AssetFixture::TearDown();
    }

    // The bytes stay alive in the fixture: memory files point at them.
    void AddFile(const std::string& name, std::string bytes) {
        // The list matters here: growing it leaves earlier strings where they are, while a vector
        // could move them and, for short strings held inside the object, leave registered files
        // pointing at freed memory. The data pointer is taken after the move for the same reason.
        files.push_back(std::move(bytes));
        RegisterMemoryFile(TString(name.c_str()), files.back().data(), static_cast<unsigned>(files.back().size()));
    }
    // Registers the bytes under the name and creates the container from that name. The load has
    // been tried by the time this returns, so callers read GetLoadState directly. A document that
    // fails still gives a container, in the state kFailed, which is why the tests assert on null
    // first and judge the outcome separately.
    std::shared_ptr<TContainerFile> Load(const std::string& name, std::string bytes) {
        AddFile(name, std::move(bytes));
        std::shared_ptr<TContainerFile> container = TContainerFile::CreateFromFile(TString(name.c_str()), true);
        if (container) alive.push_back(container);  // the registry holds weak references only
        return container;
    }
    // Looks up containers and meshes alike by their registered name. It answers null for a name
    // nobody holds, which the tests use to show that something was not registered.
    std::shared_ptr<TAsset> Find(const std::string& name) { return manager->FindAsset(TString(name.c_str())); }

    std::list<std::string> files;
    std::vector<std::shared_ptr<TContainerFile>> alive;
};

TEST_F(DaeFileTest, FixturesMakeTheirMeshes) {
    // Each row gives a fixture, the name it is loaded under and the outcome. Meshes are registered
    // twice: by their plain name, and by the file's path without its extension with the name in
    // angle brackets, so "models/cube.dae" gives both "Cube" and "models/cube<Cube>". The scene
    // has the bracketed name alone. The rows also show that a second geometry library is passed
    // over, and that a document can end as kFailed and still keep and register its meshes, as
    // emptytri.dae does.
    const struct {
        const char* fixture;
        const char* name;
        int state;
        std::vector<MeshShape> meshes;
        std::vector<std::string> registered;
        std::vector<std::string> unregistered;
    } cases[] = {
        {"cube.dae", "models/cube.dae", TAsset::kLoaded, {{"Cube", false, 24, 36, kTriangleList}},
         {"Cube", "models/cube<Cube>", "models/cube<Scene>"}, {"models/cube<CubeNode>", "Scene"}},
        {"quad.dae", "quad.dae", TAsset::kLoaded, {{"Quad", false, 4, 6, kTriangleList}}, {"Quad", "quad<Quad>"}, {}},
        {"colours.dae", "colours.dae", TAsset::kLoaded,
         {{"Tri", true, 3, 3, kTriangleList}, {"LitTri", false, 3, 3, kTriangleList}}, {"colours<Tri>", "colours<LitTri>"},
         {}},
        {"primitives.dae", "primitives.dae", TAsset::kLoaded,
         {{"Lines", false, 4, 4, kLineList},
          {"LineStrip", false, 3, 4, kLineList},
          {"LineStrip2", false, 3, 4, kLineList},
          {"Strip", false, 4, 6, kTriangleList},
          {"Strip2", false, 4, 6, kTriangleList},
          {"Fan", false, 4, 6, kTriangleList},
          {"Fan2", false, 4, 6, kTriangleList}},
         {"primitives<Strip2>", "Fan2"}, {}},
        {"unit.dae", "unit.dae", TAsset::kLoaded, {{"Scaled", false, 3, 3, kTriangleList}}, {"unit<Scaled>"}, {}},
        {"twolibs.dae", "twolibs.dae", TAsset::kLoaded, {{"First", false, 3, 3, kTriangleList}}, {"twolibs<First>"},
         {"twolibs<Second>", "Second"}},
        {"body.dae", "body.dae", TAsset::kLoaded,
         {{"Body", false, 3, 3, kTriangleList}, {"Body", false, 3, 3, kTriangleList}}, {"Body", "Body_", "body<Body>"},
         {"Body__"}},
        {"emptytri.dae", "emptytri.dae", TAsset::kFailed,
         {{"Good", false, 3, 3, kTriangleList}, {"Bad", false, 3, 3, kTriangleList}, {"After", false, 3, 3, kTriangleList}},
         {"emptytri<Good>", "emptytri<Bad>", "emptytri<After>", "Good", "Bad", "After"}, {"Bad_"}},
        {"assetonly.dae", "assetonly.dae", TAsset::kLoaded, {}, {}, {}},
    };
    // The containers of earlier rows stay alive while later ones load, so a mesh name used in one
    // fixture is still taken in the next. New fixtures need mesh names of their own unless the
    // clash is what they test.
    for (const auto& c : cases) {
        const auto container = Load(c.name, daetest::Fixture(c.fixture));
        ASSERT_NE(nullptr, container) << c.fixture;
        // Shows that the general factory chose the Collada class for this name.
        EXPECT_STREQ("TDaeFile", container->GetClassName());
        EXPECT_EQ(c.state, container->GetLoadState()) << c.fixture;
        EXPECT_EQ(c.meshes, ShapesOf(container->GetMeshes())) << c.fixture;
        EXPECT_TRUE(container->GetCameras().IsEmpty() && container->GetAnimations().IsEmpty()) << c.fixture;
        // Only the cube has a scene.
        EXPECT_EQ(std::string(c.fixture) == "cube.dae" ? 1u : 0u, container->GetModels().Size()) << c.fixture;
        for (const std::string& name : c.registered) EXPECT_NE(nullptr, Find(name)) << c.fixture << " " << name;
        for (const std::string& name : c.unregistered) EXPECT_EQ(nullptr, Find(name)) << c.fixture << " " << name;
    }
    EXPECT_EQ(0, LogCount("Collada File")) << "the reader's only lines are the root checks";

    // Both meshes of Body keep the geometry's name; the container's name is the later one's.
    const auto body = std::static_pointer_cast<TContainerFile>(Find("body.dae"));
    // The first mesh takes the plain name "Body". The second finds it taken and gets "Body_", yet
    // it takes over "body<Body>". Front and Back tell the two apart, since their names and shapes
    // are equal.
    EXPECT_EQ(body->GetMeshes().Back(), std::static_pointer_cast<TMesh>(Find("Body_")));
    EXPECT_EQ(body->GetMeshes().Back(), std::static_pointer_cast<TMesh>(Find("body<Body>")));
    EXPECT_EQ(body->GetMeshes().Front(), std::static_pointer_cast<TMesh>(Find("Body")));

    // Loading a loaded container again reads nothing: its file is gone by then.
    const auto cube = std::static_pointer_cast<TContainerFile>(Find("models/cube.dae"));
    // With the memory files gone, a true answer can come only from the state the container already
    // has, and the count of one shows that no second copy of the mesh was added. TearDown shuts
    // the file system down again, so doing it twice has to be harmless.
    ShutdownFileSystem();
    EXPECT_TRUE(cube->DoLoad());
    EXPECT_EQ(1u, cube->GetMeshes().Size());
}

TEST_F(DaeFileTest, RootChecksAndDocumentsThatAreNoCollada) {
    const std::string cube = daetest::Fixture("cube.dae");
    // Builds little-endian UTF-16 by hand: the byte order mark FF FE, then a zero byte after each
    // ASCII character, so that "<" becomes 3C 00.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><COLLADA/>")) utf16 += std::string{c, '\0'};
    std::string deep = "<COLLADA>";
    // Nests 100,000 elements, each properly closed, so that depth is the one thing unusual about
    // the document. The expected answer is an ordinary refusal with a log line, not a stack that
    // runs out.
    for (int i = 0; i < 100000; ++i) deep += "<node>";
    for (int i = 0; i < 100000; ++i) deep += "</node>";
    deep += "</COLLADA>";
    const struct {
        const char* name;
        // Held as a std::string because some inputs contain zero bytes. The header of packed.dae
        // is built with its length of 12 for that reason; without it the text would end at the
        // first zero, after five bytes.
        std::string bytes;
        bool answer;
        // The end of the expected log line, after the file's name, or null when the document must
        // load without one.
        const char* line;
        size_t meshes;
    } cases[] = {
        {"lower.dae", "<collada version=\"1.4.1\"><library_geometries/></collada>", false, "missing 'COLLADA' element.", 0},
        {"other.dae", "<?xml version=\"1.0\"?><scene/>", false, "missing 'COLLADA' element.", 0},
        {"text.dae", "this is no XML at all", false, "has no root element.", 0},
        {"empty.dae", "", false, "has no root element.", 0},
        {"bom.dae", "\xEF\xBB\xBF" + cube, true, nullptr, 1},
        {"utf16.dae", utf16, false, "has no root element.", 0},
        {"packed.dae", std::string("ZXML\x10\0\0\0\x20\0\0\0", 12) + std::string(16, 'x'), false, "has no root element.", 0},
        {"cut.dae", cube.substr(0, cube.size() / 2), false, "has no root element.", 0},
        {"deep.dae", deep, false, "has no root element.", 0},
    };
    for (const auto& c : cases) {
        const auto container = Load(c.name, c.bytes);
        ASSERT_NE(nullptr, container) << c.name;
        // Load has already tried the document, so this second call has to repeat the first answer
        // without reading again. The counts below rely on that: another reading would log its line
        // a second time.
        EXPECT_EQ(c.answer, container->DoLoad()) << c.name;
        EXPECT_EQ(c.answer ? TAsset::kLoaded : TAsset::kFailed, container->GetLoadState()) << c.name;
        EXPECT_EQ(c.meshes, container->GetMeshes().Size()) << c.name;
        if (c.line != nullptr) {
            EXPECT_EQ(1, LogCount(std::string("ERROR: Collada File ") + c.name + " " + c.line)) << c.name;
        }
        // Counts every line about this file, whatever its message, so an extra line with other
        // words is caught too. The space after the name ends the match there.
        EXPECT_EQ(c.line != nullptr ? 1 : 0, LogCount(std::string("Collada File ") + c.name + " ")) << c.name;
    }
    EXPECT_EQ(nullptr, Find("lower<Cube>"));

    // A file that does not open: false without a line; a failed load is not read again.
    auto absent = std::make_shared<TDaeFile>(TString("absent.dae"));
    EXPECT_FALSE(absent->DoLoad());
    EXPECT_FALSE(absent->DoLoad());
    EXPECT_EQ(0, LogCount("absent.dae"));
    EXPECT_EQ(1, LogCount("Collada File lower.dae")) << "the failed load ran once";
}

// Works on the reader itself, with no container or registry, because the record of which vertices
// came from which position is asked of the reader.
TEST_F(DaeFileTest, TheCubeSharesVerticesByPositionAndNormal) {
    const std::string text = daetest::Fixture("cube.dae");
    const daetest::ParsedDae parsed(text, "models/cube");
    ASSERT_NE(nullptr, parsed.reader);
    TDaeReader& reader = *parsed.reader;
    EXPECT_TRUE(reader.IsSuccess());
    ASSERT_EQ(1u, reader.GetMeshes().Size());
    const std::shared_ptr<TMesh> mesh = reader.GetMeshes().Front();
    // Maps each position index of the document to the mesh vertices made from it. The cube has 8
    // corners and each lies on three faces with different normals, so there are 8 entries of 3
    // vertices, the 24 of the finished mesh.
    const TDaeReader::TVertexOrigins* origins = reader.FindVertexOrigins(mesh);
    ASSERT_NE(nullptr, origins);
    ASSERT_EQ(8u, origins->size());
    for (const auto& entry : *origins) EXPECT_EQ(3u, entry.second.size()) << "position " << entry.first;

    // Position 5 is a corner of the front, bottom and right faces.
    const TLitVertex* vertices = mesh->GetLitVertices();
    ASSERT_NE(nullptr, vertices);
    // A set, so that the order in which the three vertices were made does not matter. Normals that
    // came out equal would collapse into one element and make the comparison below fail.
    std::set<std::vector<float>> normals;
    for (int32_t v : origins->at(5)) {
        const TLitVertex& vertex = vertices[v];
        scenetest::ExpectVecNear(TVec3(vertex.x, vertex.y, vertex.z), TVec3(1, -1, 1), 0, "position 5");
        normals.insert({vertex.nx, vertex.ny, vertex.nz});
    }
    EXPECT_EQ((std::set<std::vector<float>>{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}), normals);
    // Tuples that repeat a (position, normal) pair share its vertex.
    const uint16_t* indices = mesh->GetIndices();
    EXPECT_EQ(indices[0], indices[3]);
    // The two triangles of a face meet along a diagonal, so two corners of the first come back in
    // the second, here as indices 3 and 5. Equal index values prove that the vertices are shared
    // and not merely alike.
    EXPECT_EQ(indices[1], indices[5]);
    EXPECT_NE(indices[0], indices[12]) << "position 0 with another normal is another vertex";

    // The list starts with one blank entry to show that InstanceGeometry appends and leaves what
    // is there alone: the new entry is at place 1. The failed call below, whose name differs by
    // the case of one letter, must not add anything.
    std::vector<TDaeMeshEntry> entries(1);
    EXPECT_TRUE(reader.InstanceGeometry(entries, "Cube"));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(mesh, entries[1].mesh);
    EXPECT_EQ("Wood", qztest::Str(entries[1].material));
    EXPECT_TRUE(entries[1].skeletonRoot.IsEmpty() && entries[1].nodeName.IsEmpty());
    EXPECT_FALSE(reader.InstanceGeometry(entries, "cube"));
    EXPECT_EQ(2u, entries.size());
}

// The vertices of the container's mesh of that name, as (x, y, z, a, b, c, u, v) with the normal
// or the colour's (red, green, blue, alpha) bytes in a, b, c (alpha in the colour's case only).
std::vector<std::vector<float>> VerticesOf(TContainerFile& container, const char* name) {
    // A mesh that is not found gives an empty list, so the caller's comparison fails with a
    // readable difference instead of dereferencing null.
    std::vector<std::vector<float>> out;
    const std::shared_ptr<TMesh> mesh = container.FindMesh(name);
    if (!mesh) return out;
    for (uint32_t i = 0; i < mesh->GetVertexCount(); ++i) {
        // The lit array is null for a colour mesh, and that decides which of the two layouts is
        // read. Lit rows have eight numbers and colour rows nine, so a mesh of the wrong kind
        // cannot compare equal by chance.
        if (const TLitVertex* lit = mesh->GetLitVertices()) {
            const TLitVertex& v = lit[i];
            out.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
        } else {
            const TColorVertex3d& v = mesh->GetColorVertices()[i];
            out.push_back({v.x, v.y, v.z, float(v.color.GetRed()), float(v.color.GetGreen()), float(v.color.GetBlue()),
                           float(v.color.GetAlpha()), v.u, v.v});
        }
    }
    return out;
}

TEST_F(DaeFileTest, VertexValuesOfTheFixtures) {
    const auto quad = Load("quad.dae", daetest::Fixture("quad.dae"));
    const auto colours = Load("colours.dae", daetest::Fixture("colours.dae"));
    const auto unit = Load("unit.dae", daetest::Fixture("unit.dae"));
    // The containers are dereferenced below, so a failed load must end the test here. All rows
    // that follow are compared exactly, without a tolerance, so values added to these fixtures
    // should be ones a float holds exactly after scaling.
    ASSERT_TRUE(quad && colours && unit);
    // Set 0's coordinates (v = 1 - t), not set 1's; the quad's normals computed (+z).
    EXPECT_EQ((std::vector<std::vector<float>>{{0, 0, 0, 0, 0, 1, 0, 1},
                                               {1, 0, 0, 0, 0, 1, 1, 1},
                                               {1, 1, 0, 0, 0, 1, 1, 0},
                                               {0, 1, 0, 0, 0, 1, 0.25f, 0.25f}}),
              VerticesOf(*quad, "Quad"));
    // Colours only: a colour mesh, alpha 0.
    EXPECT_EQ((std::vector<std::vector<float>>{{0, 0, 0, 255, 0, 0, 0, 0, 0},
                                               {1, 0, 0, 0, 255, 0, 0, 0, 0},
                                               {0, 1, 0, 0, 0, 127, 0, 0, 0}}),
              VerticesOf(*colours, "Tri"));
    // Normals beside colours: lit, colours ignored.
    EXPECT_EQ((std::vector<std::vector<float>>{{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}}),
              VerticesOf(*colours, "LitTri"));
    // Centimetres to metres; normals unscaled; Z up changes nothing.
    EXPECT_EQ((std::vector<std::vector<float>>{{1, 0, 0.5f, 0, 0, 2, 0, 0}, {0, 1, 0, 0, 0, 2, 0, 0}, {0, 0, 1, 0, 0, 2, 0, 0}}),
              VerticesOf(*unit, "Scaled"));
}

// Covers what the reader settles apart from any mesh. With no folder given, the texture folder is
// "textures" beside the document: "a/b/c" gives "a/b/textures", and a bare "hero" gives just
// "textures". A given folder replaces that and loses its final slash.
TEST(DaeReaderSettings, TextureFolderAndUnit) {
    const struct {
        const char* path;
        const char* given;
        const char* head;
        const char* folder;
        // The unit in metres. It stays 1 when the meter attribute is missing or is no number, and
        // also when the unit element stands outside the asset element, as in the row with meter 5.
        float unit;
    } cases[] = {
        {"models/hero", "", "", "models/textures", 1.0f},
        {"hero", "", "", "textures", 1.0f},
        {"a/b/c", "", "", "a/b/textures", 1.0f},
        {"models/hero", "art/maps/", "", "art/maps", 1.0f},
        {"models/hero", "art", "", "art", 1.0f},
        {"x", "", "<asset><unit meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>", "textures", 0.01f},
        {"x", "", "<asset><unit meter=\"abc\"/></asset>", "textures", 1.0f},
        {"x", "", "<asset><unit/></asset>", "textures", 1.0f},
        {"x", "", "<unit meter=\"5\"/>", "textures", 1.0f},
        {"x", "", "<asset><unit meter=\"2.54e-2\"/></asset>", "textures", 0.0254f},
    };
    for (const auto& c : cases) {
        // The mesh body is empty and the row's head goes into the document around it. Having no
        // mesh to make is no failure, so IsSuccess is true in every row.
        const daetest::ParsedDae parsed(daetest::MeshDocument("", c.head), c.path, c.given);
        ASSERT_NE(nullptr, parsed.reader) << c.path;
        EXPECT_EQ(c.folder, qztest::Str(parsed.reader->GetTextureFolder())) << c.path << " " << c.given;
        EXPECT_EQ(c.unit, parsed.reader->GetUnit()) << c.head;
        EXPECT_TRUE(parsed.reader->IsSuccess());
    }
}

// Positions "P" (three corners), normals "N" (one) and colours "C" (one), for primitives to use.
const char* const kDaeSources =
    R"(<source id="P"><float_array id="PA" count="9">0 0 0 1 0 0 0 1 0</float_array><technique_common>)"
    R"(<accessor source="#PA" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>)"
    R"(<param name="Z" type="float"/></accessor></technique_common></source>)"
    R"(<source id="N"><float_array id="NA" count="3">0 1 0</float_array><technique_common>)"
    R"(<accessor source="#NA" count="1" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>)"
    R"(<param name="Z" type="float"/></accessor></technique_common></source>)"
    R"(<source id="T"><float_array id="TA" count="2">0.5 0.25</float_array><technique_common>)"
    R"(<accessor source="#TA" count="1" stride="2"><param name="S" type="float"/><param name="T" type="float"/>)"
    R"(</accessor></technique_common></source>)"
    R"(<source id="Z"><float_array id="ZA" count="3">0 0 1</float_array><technique_common>)"
    R"(<accessor source="#ZA" count="0" stride="3"><param name="X" type="float"/></accessor>)"
    R"(</technique_common></source>)"
    R"(<vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)";

// Takes the p element whole, tags included, so that a case can leave it out or fill it with odd
// text. The count is part of the attributes and is not checked against p here, which lets the two
// disagree.
std::string Triangles(const std::string& attributes, const std::string& inputs, const std::string& p) {
    return "<triangles " + attributes + ">" + inputs + p + "</triangles>";
}

// Refers to the vertices element "V" at the end of kDaeSources, so it works only in a document
// that contains those sources. Its offset of 0 makes the position index the first number of each
// tuple.
const char* const kVertexInput = R"(<input semantic="VERTEX" source="#V" offset="0"/>)";

// One triangle of the positions and one more input, each tuple (position, other).
std::string WithInput(const char* input) {
    // With two inputs the six numbers are three tuples of two: positions 0, 1 and 2, each with
    // element 0 of the other source. The added input should have offset 1 to read that second
    // number; cases that want it out of reach give a larger one.
    return Triangles("count=\"1\"", kVertexInput + std::string(input), "<p>0 0 1 0 2 0</p>");
}

TEST_F(DaeFileTest, BadInputReadsZerosOrFailsCleanly) {
    // The indices 0 to 70,001 make 23,334 triangles without repeating one. That is more vertices
    // than 16-bit indices can name, so the mesh has to be refused. The source holds three
    // positions, but vertices are told apart by their index and not by their value, so all of
    // these count as distinct.
    std::string distinct70000 = "<p>";
    for (int i = 0; i < 70002; ++i) distinct70000 += std::to_string(i) + " ";
    distinct70000 += "</p>";
    // The largest mesh that fits: indices 0 to 65,535 are each used once, which fills the 16-bit
    // range exactly. The trailing 0 and 1 complete the last triangle, giving 65,538 indices, or
    // 21,846 triangles, over 65,536 vertices.
    std::string distinct65536 = "<p>";
    for (int i = 0; i < 65536; ++i) distinct65536 += std::to_string(i) + " ";
    distinct65536 += "0 1</p>";
    const std::string normalAt1 = R"(<input semantic="NORMAL" source="#N" offset="1"/>)";
    // A tuple is as long as the element has inputs, so a lone VERTEX at offset 1 is already past
    // it and fails, while a NORMAL out of reach is just dropped. Integers are read up to the first
    // character that does not fit, so a count of "1e9" is 1 and gives one triangle. A missing p
    // reads as zeros: three indices that all name one vertex.
    const struct {
        const char* what;
        std::string body;
        bool success;
        // Vertices and indices of the one mesh made; none when vertices is -1.
        int vertices;
        int indices;
        // The first vertex's normal y and texture coordinate.
        float normalY;
        // The source "T" holds 0.5 and 0.25, and the second is flipped on reading, so a case that
        // uses it expects u 0.5 and v 1 - 0.25 = 0.75. Cases without usable coordinates expect 0
        // for both.
        float u;
        float v;
    } cases[] = {
        {"plain", Triangles("count=\"1\"", kVertexInput, "<p>0 1 2</p>"), true, 3, 3, 0, 0, 0},
        {"count -1", Triangles("count=\"-1\"", kVertexInput, "<p>0 1 2</p>"), false, -1, 0, 0, 0, 0},
        {"count abc", Triangles("count=\"abc\"", kVertexInput, "<p>0 1 2</p>"), false, -1, 0, 0, 0, 0},
        {"count 1e9", Triangles("count=\"1e9\"", kVertexInput, "<p>0 1 2</p>"), true, 3, 3, 0, 0, 0},
        {"count past the text", Triangles("count=\"1000000\"", kVertexInput, "<p>0 1 2</p>"), false, -1, 0, 0, 0, 0},
        {"p with letters and line ends", Triangles("count=\"2\"", kVertexInput, "<p>0 1 x\n2 1\r\n0</p>"), true, 3, 6, 0, 0, 0},
        {"p missing", Triangles("count=\"1\"", kVertexInput, ""), true, 1, 3, 0, 0, 0},
        {"indices outside the accessor read 0", Triangles("count=\"1\"", kVertexInput, "<p>7 -4 2</p>"), true, 3, 3, 0, 0, 0},
        {"no VERTEX input", Triangles("count=\"1\"", normalAt1, "<p>0 0 1 0 2 0</p>"), false, -1, 0, 0, 0, 0},
        {"VERTEX offset past the tuple", Triangles("count=\"1\"", R"(<input semantic="VERTEX" source="#V" offset="1"/>)", "<p>0 1 2</p>"),
         false, -1, 0, 0, 0, 0},
        {"input without offset", Triangles("count=\"1\"", R"(<input semantic="VERTEX" source="#V"/>)", "<p>0 1 2</p>"), true, 3, 3, 0,
         0, 0},
        {"normal", Triangles("count=\"1\"", kVertexInput + normalAt1, "<p>0 0 1 0 2 0</p>"), true, 3, 3, 1, 0, 0},
        {"normal offset past the tuple",
         WithInput(R"(<input semantic="NORMAL" source="#N" offset="5"/>)"),
         true, 3, 3, 0, 0, 0},
        {"normal without accessor",
         WithInput(R"(<input semantic="NORMAL" source="#Nope" offset="1"/>)"),
         true, 3, 3, 0, 0, 0},
        {"normal over a count-0 accessor",
         WithInput(R"(<input semantic="NORMAL" source="#Z" offset="1"/>)"),
         true, 3, 3, 0, 0, 0},
        {"normal of set -1 is used",
         WithInput(R"(<input semantic="NORMAL" source="#N" offset="1" set="-1"/>)"),
         true, 3, 3, 1, 0, 0},
        {"normal of set 1 is not",
         WithInput(R"(<input semantic="NORMAL" source="#N" offset="1" set="1"/>)"),
         true, 3, 3, 0, 0, 0},
        {"texture coordinates of set 1 alone",
         WithInput(R"(<input semantic="TEXCOORD" source="#T" offset="1" set="1"/>)"),
         true, 3, 3, 0, 0.5f, 0.75f},
        {"texture coordinates of set 1e9",
         WithInput(R"(<input semantic="TEXCOORD" source="#T" offset="1" set="1e9"/>)"),
         true, 3, 3, 0, 0.5f, 0.75f},
        {"texture coordinates of set 1000000000",
         WithInput(R"(<input semantic="TEXCOORD" source="#T" offset="1" set="1000000000"/>)"),
         true, 3, 3, 0, 0.5f, 0.75f},
        {"texture coordinates of set -1",
         WithInput(R"(<input semantic="TEXCOORD" source="#T" offset="1" set="-1"/>)"),
         true, 3, 3, 0, 0, 0},
        {"70,000 distinct vertices", Triangles("count=\"23334\"", kVertexInput, distinct70000), false, -1, 0, 0, 0, 0},
        {"65,536 distinct vertices", Triangles("count=\"21846\"", kVertexInput, distinct65536), true, 65536, 65538, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each row, because earlier containers and memory files are still
        // registered when the next one loads.
        const std::string name = "bad" + std::to_string(++n) + ".dae";
        const auto container = Load(name, daetest::MeshDocument(kDaeSources + c.body));
        ASSERT_NE(nullptr, container) << c.what;
        EXPECT_EQ(c.success ? TAsset::kLoaded : TAsset::kFailed, container->GetLoadState()) << c.what;
        // A refused mesh leaves nothing more to look at. Going on to the next row, where an
        // assertion would end the test, keeps the rest of the table running.
        if (c.vertices < 0) {
            EXPECT_TRUE(container->GetMeshes().IsEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(1u, container->GetMeshes().Size()) << c.what;
        const std::shared_ptr<TMesh> mesh = container->GetMeshes().Front();
        EXPECT_EQ(static_cast<uint32_t>(c.vertices), mesh->GetVertexCount()) << c.what;
        EXPECT_EQ(c.indices, mesh->GetIndexCount()) << c.what;
        ASSERT_NE(nullptr, mesh->GetLitVertices()) << c.what;
        const TLitVertex& first = mesh->GetLitVertices()[0];
        // The source "N" points along y, while a normal computed for this triangle in the xy plane
        // would not, so a y of 1 shows that the given normal was used. A row with 0 leaves the
        // normal uncompared.
        if (c.normalY != 0) {
            EXPECT_EQ(c.normalY, first.ny) << c.what;
        }
        EXPECT_EQ(c.u, first.u) << c.what;
        EXPECT_EQ(c.v, first.v) << c.what;
        // Every index names a vertex of the mesh.
        const uint16_t* indices = mesh->GetIndices();
        for (int i = 0; i < mesh->GetIndexCount(); ++i) ASSERT_LT(indices[i], mesh->GetVertexCount()) << c.what;
    }
    EXPECT_EQ(0, LogCount("Collada File"));
}

// Positions "Q" k = (k, k mod 3, 0) for k 0 to 8, normals "M" k = (k, 0, 1) and texture
// coordinates "U" k = (k, 0) for k 0 to 2: a corner's x, normal x and u name its tuple.
const char* const kTupleSources =
    R"(<source id="Q"><float_array id="QA" count="27">0 0 0 1 1 0 2 2 0 3 0 0 4 1 0 5 2 0 6 0 0 7 1 0 8 2 0)"
    R"(</float_array><technique_common><accessor source="#QA" count="9" stride="3"><param name="X" type="float"/>)"
    R"(<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>)"
    R"(<source id="M"><float_array id="MA" count="9">0 0 1 1 0 1 2 0 1</float_array><technique_common>)"
    R"(<accessor source="#MA" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>)"
    R"(<param name="Z" type="float"/></accessor></technique_common></source>)"
    R"(<source id="U"><float_array id="UA" count="6">0 0 1 0 2 0</float_array><technique_common>)"
    R"(<accessor source="#UA" count="3" stride="2"><param name="S" type="float"/><param name="T" type="float"/>)"
    R"(</accessor></technique_common></source>)"
    R"(<vertices id="W"><input semantic="POSITION" source="#Q"/></vertices>)";

// Every "p" of a strip, fan or line strip is one of them, unfolded into a list; one whose lists
// fall short is refused with a line naming it.
TEST_F(DaeFileTest, EveryPOfAStripFanOrLineStripIsOne) {
    const std::string vertex = R"(<input semantic="VERTEX" source="#W" offset="0"/>)";
    const std::string normal = R"(<input semantic="NORMAL" source="#M" offset="1"/>)";
    // The same texture source at two offsets: texture1 follows the position directly, texture2
    // leaves offset 1 to the normal. Using the wrong one would make the tuple length and the
    // offsets disagree.
    const std::string texture1 = R"(<input semantic="TEXCOORD" source="#U" offset="1" set="0"/>)";
    const std::string texture2 = R"(<input semantic="TEXCOORD" source="#U" offset="2" set="0"/>)";
    // The count is passed apart from the p elements so that a row can announce more of them than
    // it gives, or fewer.
    auto element = [](const char* kind, int count, const std::string& inputs, const std::string& ps) {
        return "<" + std::string(kind) + " count=\"" + std::to_string(count) + "\">" + inputs + ps + "</" + kind + ">";
    };
    // A corner: position, normal and texture coordinate index; -1 for an input not there.
    using Corner = std::array<int, 3>;
    auto at = [](int p, int n = -1, int t = -1) { return Corner{p, n, t}; };
    // A strip of n vertices makes n - 2 triangles, and every second one swaps its first two
    // corners to keep the winding: 0 1 2 3 gives (0,1,2) and then (2,1,3). A fan repeats its first
    // vertex, so 4 5 6 7 8 gives (4,5,6), (4,6,7), (4,7,8). A line strip makes n - 1 segments.
    // Each p starts afresh, so no triangle or segment joins the end of one to the start of the
    // next.
    const struct {
        const char* what;
        std::string body;
        // The list type the unfolded mesh must have. Refused rows put 0 here, which is not looked
        // at.
        int32_t type;
        // Triangles or segments as lists of corners; refused when empty.
        std::vector<std::vector<Corner>> made;
    } cases[] = {
        {"a strip of six", element("tristrips", 1, vertex, "<p>0 1 2 3 4 5</p>"), kTriangleList,
         {{at(0), at(1), at(2)}, {at(2), at(1), at(3)}, {at(2), at(3), at(4)}, {at(4), at(3), at(5)}}},
        {"two strips with normals", element("tristrips", 2, vertex + normal, "<p>0 1 1 1 2 1 3 1</p><p>4 0 5 0 6 2</p>"),
         kTriangleList,
         {{at(0, 1), at(1, 1), at(2, 1)}, {at(2, 1), at(1, 1), at(3, 1)}, {at(4, 0), at(5, 0), at(6, 2)}}},
        {"two fans", element("trifans", 2, vertex, "<p>0 1 2 3</p><p>4 5 6 7 8</p>"), kTriangleList,
         {{at(0), at(1), at(2)}, {at(0), at(2), at(3)}, {at(4), at(5), at(6)}, {at(4), at(6), at(7)}, {at(4), at(7), at(8)}}},
        {"a fan of three inputs", element("trifans", 1, vertex + normal + texture2, "<p>0 2 1 1 0 0 2 1 1 3 2 0</p>"),
         kTriangleList, {{at(0, 2, 1), at(1, 0, 0), at(2, 1, 1)}, {at(0, 2, 1), at(2, 1, 1), at(3, 2, 0)}}},
        {"a line strip of six", element("linestrips", 1, vertex, "<p>0 1 2 3 4 5</p>"), kLineList,
         {{at(0), at(1)}, {at(1), at(2)}, {at(2), at(3)}, {at(3), at(4)}, {at(4), at(5)}}},
        {"two line strips with texture coordinates",
         element("linestrips", 2, vertex + texture1, "<p>0 0 1 1</p><p>2 2 3 0 4 1</p>"), kLineList,
         {{at(0, -1, 0), at(1, -1, 1)}, {at(2, -1, 2), at(3, -1, 0)}, {at(3, -1, 0), at(4, -1, 1)}}},
        {"a strip past the count is not read", element("tristrips", 1, vertex, "<p>0 1 2</p><p>3 4 5</p>"),
         kTriangleList, {{at(0), at(1), at(2)}}},
        {"a strip of two vertices", element("tristrips", 1, vertex, "<p>0 1</p>"), 0, {}},
        {"a fan of two vertices after a whole one", element("trifans", 2, vertex, "<p>0 1 2</p><p>3 4</p>"), 0, {}},
        {"a line strip of one vertex", element("linestrips", 1, vertex, "<p>0</p>"), 0, {}},
        {"two fans counted, one given", element("trifans", 2, vertex, "<p>0 1 2</p>"), 0, {}},
        {"a line strip without p", element("linestrips", 1, vertex, ""), 0, {}},
        {"half a vertex at the end", element("tristrips", 1, vertex + normal, "<p>0 0 1 0 2 0 3</p>"), 0, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "strips" + std::to_string(++n) + ".dae";
        const auto container = Load(name, daetest::MeshDocument(kTupleSources + c.body));
        ASSERT_NE(nullptr, container);
        const std::string line = "Warning: Collada document " + name + ": <";
        // One short p refuses the whole element: in the row with a whole fan before the short one,
        // the good fan makes no mesh either.
        if (c.made.empty()) {
            EXPECT_EQ(TAsset::kFailed, container->GetLoadState());
            EXPECT_TRUE(container->GetMeshes().IsEmpty());
            // The first count shows that there is a single warning, the second that it names the
            // right element. The name is cut out of the row's own body, from after the "<" to the
            // first space, so "<tristrips count=..." yields "tristrips".
            EXPECT_EQ(1, LogCount(line));
            EXPECT_EQ(1, LogCount(line + c.body.substr(1, c.body.find(' ') - 1) + "> of geometry \"G\""));
            continue;
        }
        EXPECT_EQ(TAsset::kLoaded, container->GetLoadState());
        EXPECT_EQ(0, LogCount(line));
        ASSERT_EQ(1u, container->GetMeshes().Size());
        const auto mesh = std::dynamic_pointer_cast<TMeshImpl>(container->GetMeshes().Front());
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(c.type, mesh->GetPrimitiveType());
        // A vertex has a normal and coordinates whether or not the document gave them, so the
        // row's text decides which of them mean anything. Inputs that are absent are recorded as
        // -1, to match the defaults of at.
        const bool normals = c.body.find("NORMAL") != std::string::npos;
        const bool textured = c.body.find("TEXCOORD") != std::string::npos;
        const int corners = c.type == kLineList ? 2 : 3;
        std::vector<std::vector<Corner>> drawn;
        for (int i = 0; i < mesh->GetIndexCount(); ++i) {
            if (i % corners == 0) drawn.emplace_back();
            // Turns each drawn corner back into the tuple it came from. The sources are numbered
            // so that x, the normal's x and u equal their own index, and these small whole numbers
            // survive the cast exactly. It relies on given normals being kept at their own length:
            // normal 2 is (2, 0, 1) and must still have an x of 2.
            const TLitVertex& v = mesh->GetLitVertices()[mesh->GetIndices()[i]];
            drawn.back().push_back(at(static_cast<int>(v.x), normals ? static_cast<int>(v.nx) : -1,
                                      textured ? static_cast<int>(v.u) : -1));
        }
        EXPECT_EQ(c.made, drawn);
    }
}

// Positions (and with them computed normals) scaled past the float range make no mesh; the
// document answers false with one line, however many of its meshes are refused.
TEST_F(DaeFileTest, ValuesPastTheFloatRangeRefuseTheirMeshes) {
    // Writes a complete geometry with one triangle. All its ids begin with the geometry's own, so
    // several can share a document without referring to each other's sources. The normal source is
    // written either way, but the triangle refers to it only when asked to.
    auto geometry = [](const std::string& id, const std::string& positions, bool normals) {
        return "<geometry id=\"" + id + "\"><mesh><source id=\"" + id + "P\"><float_array id=\"" + id +
               "PA\" count=\"9\">" + positions + "</float_array><technique_common><accessor source=\"#" + id +
               "PA\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
               "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source><source id=\"" + id +
               "N\"><float_array id=\"" + id + "NA\" count=\"3\">0 0 1</float_array><technique_common><accessor "
               "source=\"#" + id + "NA\" count=\"1\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
               "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source><vertices "
               "id=\"" + id + "V\"><input semantic=\"POSITION\" source=\"#" + id + "P\"/></vertices><triangles "
               "count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id + "V\" offset=\"0\"/>" +
               (normals ? "<input semantic=\"NORMAL\" source=\"#" + id + "N\" offset=\"1\"/><p>0 0 1 0 2 0</p>"
                        : std::string("<p>0 1 2</p>")) +
               "</triangles></mesh></geometry>";
    };
    auto document = [](const std::string& unit, const std::string& geometries) {
        return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset><unit meter=\"" + unit +
               "\"/></asset><library_geometries>" + geometries + "</library_geometries></COLLADA>";
    };
    const std::string corners = "0 0 0 1 0 0 0 1 0";
    // A float ends near 3.4e38. With a unit of 1e30 the corners reach 1e30 and fit, but
    // multiplying two such edges for a normal gives 1e60, which does not. In the other rows 3e38
    // times 10 and 1e9 times 1e30 overflow as positions, so giving normals does not help them.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> made;
        bool refused;
    } cases[] = {
        {"a unit of 1e30: positions stay finite, computed normals do not", document("1e30", geometry("A", corners, false)),
         {}, true},
        {"with normals given it draws", document("1e30", geometry("A", corners, true)), {"A"}, false},
        {"a position scaled past the range", document("10", geometry("A", "0 0 0 3e38 0 0 0 1 0", true)), {}, true},
        {"two refused and one sound, one line",
         document("1e30", geometry("A", corners, false) + geometry("B", corners, true) + geometry("C", "0 0 0 1e9 0 0 0 1 0", true)),
         {"B"}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "range" + std::to_string(++n) + ".dae";
        const auto container = Load(name, c.text);
        ASSERT_NE(nullptr, container);
        std::vector<std::string> made;
        WalkSceneList(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
            made.push_back(qztest::Str(mesh->GetName()));
            return false;
        });
        EXPECT_EQ(c.made, made);
        EXPECT_EQ(c.refused ? TAsset::kFailed : TAsset::kLoaded, container->GetLoadState());
        // The match stops before the geometry's name, so it counts warnings about any geometry of
        // the document. The last row refuses both A and C and must still log one line.
        EXPECT_EQ(c.refused ? 1 : 0, LogCount("Warning: Collada document " + name + ": geometry \""));
    }
}

TEST_F(DaeFileTest, AccessorsThatFailAndRepeatedIds) {
    // Success and the number of meshes are separate answers. An array with count -1 makes the
    // document fail but leaves its mesh, while a polylist makes no mesh and is still no failure.
    // Positions that cannot be read at all, from a missing array or an accessor with count 0, give
    // neither. Repeated ids are accepted, and both triangle elements make a mesh.
    const struct {
        const char* what;
        std::string body;
        bool success;
        size_t meshes;
    } cases[] = {
        // The position source names an array that does not exist: no positions, no mesh.
        {"missing array",
         R"(<source id="P"><technique_common><accessor source="#Nope" count="3" stride="3"><param name="X" type="float"/>)"
         R"(</accessor></technique_common></source><vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)" +
             Triangles("count=\"1\"", kVertexInput, "<p>0 1 2</p>"),
         false, 0},
        {"source naming itself",
         R"(<source id="P"><float_array id="Q" count="3">1 2 3</float_array><technique_common><accessor source="#P" count="1")"
         R"( stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>)"
         R"(</accessor></technique_common></source><vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)" +
             Triangles("count=\"1\"", kVertexInput, "<p>0 0 0</p>"),
         true, 1},
        {"positions over a count-0 accessor",
         R"(<source id="P"><float_array id="Q" count="3">1 2 3</float_array><technique_common><accessor source="#Q" count="0")"
         R"( stride="3"><param name="X" type="float"/></accessor></technique_common></source>)"
         R"(<vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)" +
             Triangles("count=\"1\"", kVertexInput, "<p>0 0 0</p>"),
         false, 0},
        {"positions over an array with count -1",
         R"(<source id="P"><float_array id="Q" count="-1">1 2 3</float_array><technique_common><accessor source="#Q" count="1")"
         R"( stride="3"><param name="X" type="float"/></accessor></technique_common></source>)"
         R"(<vertices id="V"><input semantic="POSITION" source="#P"/></vertices>)" +
             Triangles("count=\"1\"", kVertexInput, "<p>0 0 0</p>"),
         false, 1},
        {"repeated ids", std::string(kDaeSources) + kDaeSources + Triangles("count=\"1\"", kVertexInput, "<p>0 1 2</p>") +
                             Triangles("count=\"1\"", kVertexInput, "<p>2 1 0</p>"),
         true, 2},
        {"polygons are not read", std::string(kDaeSources) + "<polylist count=\"1\">" + kVertexInput + "<vcount>3</vcount><p>0 1 2</p></polylist>",
         true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "acc" + std::to_string(++n) + ".dae";
        const auto container = Load(name, daetest::MeshDocument(c.body));
        ASSERT_NE(nullptr, container) << c.what;
        EXPECT_EQ(c.success ? TAsset::kLoaded : TAsset::kFailed, container->GetLoadState()) << c.what;
        EXPECT_EQ(c.meshes, container->GetMeshes().Size()) << c.what;
    }
    // Finds the "source naming itself" case by its number, so it must stay second in the table.
    // Its array is 1 2 3, so the z of 3 shows that all three numbers arrived although the accessor
    // names the source and not the array.
    const std::shared_ptr<TMesh> self = std::static_pointer_cast<TContainerFile>(Find("acc2.dae"))->GetMeshes().Front();
    EXPECT_EQ(3.0f, self->GetLitVertices()[0].z) << "read through the array read before it";
}

// Every Collada file of Debian's assimp-testmodels: loaded, or refused with a log line, or read
// as far as the reader goes (polygons and animations make nothing here; their skins are of
// polygons).
TEST_F(DaeFileTest, RealFilesLoadOrAreRefused) {
    const std::string folder = "/usr/share/assimp/models/Collada";
    // A missing package fails the test instead of skipping it, and stops it before the directory
    // iterator below, which would throw on a folder that does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "the package assimp-testmodels is missing";
    const struct {
        const char* file;
        bool answer;
        size_t meshes;
        // The default lets rows without a model leave the number out.
        size_t models = 0;
    } expected[] = {
        // Only "triangles", "tristrips" and the like make meshes; polygons are not read. A scene
        // makes a model when what it instances made meshes.
        {"COLLADA.dae", true, 0},
        {"COLLADA_triangulate.dae", true, 2, 1},
        {"Cinema4D.dae", true, 3, 1},
        {"ConcavePolygon.dae", true, 0},
        {"anims_with_full_rotations_between_keys.DAE", true, 0},
        {"box_nested_animation.dae", true, 0},
        {"cameras.dae", true, 0},
        // UTF-16: no root element for a UTF-8 reader.
        {"cube_UTF16LE.dae", false, 0},
        {"cube_UTF8BOM.dae", true, 0},
        {"cube_emptyTags.dae", true, 0},
        {"cube_triangulate.dae", true, 1, 1},
        {"cube_tristrips.dae", true, 1, 1},
        {"cube_with_2UVs.DAE", true, 1, 1},
        {"cube_xmlspecialchars.dae", true, 0},
        {"duck.dae", true, 0},
        {"duck_triangulate.dae", true, 1, 1},
        {"earthCylindrical.DAE", true, 0},
        {"kwxport_test_vcolors.dae", true, 3, 1},
        {"library_animation_clips.dae", true, 0},
        {"lights.dae", true, 0},
        {"regr01.dae", true, 6, 1},
        {"sphere.dae", true, 0},
        {"sphere_triangulate.dae", true, 1, 1},
        {"teapot_instancenodes.DAE", true, 1, 1},
        {"teapots.DAE", true, 0},
    };
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string file = entry.path().filename().string();
        std::string lower = file;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Some of the files end in ".DAE", so the ending is compared in lower case. The length is
        // checked first because a name shorter than four characters would make the start of substr
        // wrap around and throw.
        if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".dae") continue;
        seen.insert(file);
        const auto outcome = std::find_if(std::begin(expected), std::end(expected),
                                          [&](const auto& e) { return file == e.file; });
        // The file is registered and loaded under its lower-case name, and log lines carry that
        // name too, so searches in the log must use lower and not file. The table itself is
        // matched by the name on disk.
        const auto container = Load("real/" + lower, qztest::ReadFile(entry.path().string()));
        ASSERT_NE(nullptr, container) << file;
        const bool answer = container->DoLoad();
        const size_t meshes = container->GetMeshes().Size();
        if (outcome == std::end(expected)) {
            // A file the table does not know is reported with what it gave, which is what a new
            // row needs. The test then goes on to the other files.
            ADD_FAILURE() << "no outcome listed for " << file << ": " << answer << ", " << meshes << " meshes";
            continue;
        }
        EXPECT_EQ(outcome->answer, answer) << file;
        EXPECT_EQ(outcome->meshes, meshes) << file;
        EXPECT_EQ(outcome->models, container->GetModels().Size()) << file;
        // A failure without meshes is taken to be a root check, which logs exactly one line; in
        // the table this is the UTF-16 cube.
        if (!answer && meshes == 0) {
            EXPECT_EQ(1, LogCount("ERROR: Collada File real/" + lower)) << file;
        }
        WalkSceneList(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
            for (int i = 0; i < mesh->GetIndexCount(); ++i)
                if (mesh->GetIndices()[i] >= mesh->GetVertexCount()) ADD_FAILURE() << file << " index past the vertices";
            return false;
        });
    }
    // Every file seen was looked up in the table, so equal sizes mean that no row lacks its file.
    // A package that drops a file is noticed here, and one that adds a file is noticed above as
    // well.
    EXPECT_EQ(std::size(expected), seen.size());
}

TEST_F(DaeFileTest, TheCubeAndTheDuckAsTheirAccessorsState) {
    const struct {
        const char* file;
        size_t positions;
        int triangles;
        // The exact number of vertices, or 0 where it is not stated. The duck uses 0 and is held
        // to the general conditions at the end of the loop instead.
        uint32_t vertices;
    } cases[] = {
        {"cube_triangulate.dae", 8, 12, 24},
        // Six strips, one a face, over 24 positions of its own.
        {"cube_tristrips.dae", 24, 12, 24},
        {"duck_triangulate.dae", 2108, 4212, 0},
    };
    for (const auto& c : cases) {
        const std::string text = qztest::ReadFile(std::string("/usr/share/assimp/models/Collada/") + c.file);
        const daetest::ParsedDae parsed(text, "real/doc");
        ASSERT_NE(nullptr, parsed.reader) << c.file;
        EXPECT_TRUE(parsed.reader->IsSuccess()) << c.file;
        TDaeReader& reader = *parsed.reader;
        ASSERT_EQ(1u, reader.GetMeshes().Size()) << c.file;
        const std::shared_ptr<TMesh> mesh = reader.GetMeshes().Front();
        // Three indices for each triangle whether the file gives triangles or strips: both cubes
        // have 12 triangles and so 36 indices.
        EXPECT_EQ(3 * c.triangles, mesh->GetIndexCount()) << c.file;
        const TDaeReader::TVertexOrigins* origins = reader.FindVertexOrigins(mesh);
        ASSERT_NE(nullptr, origins);
        EXPECT_EQ(c.positions, origins->size()) << c.file << ": every position used";
        EXPECT_EQ(0, origins->begin()->first);
        // The keys are distinct and ordered, so as many keys as positions, beginning at 0 and
        // ending at that number minus one, leave no gap: every position of the accessor is used
        // and none outside it.
        EXPECT_EQ(static_cast<int32_t>(c.positions) - 1, origins->rbegin()->first);
        size_t made = 0;
        for (const auto& entry : *origins) made += entry.second.size();
        // Adding up the vertices of all positions gives the mesh's count exactly, so no vertex is
        // missing from the record and none is listed under two positions.
        EXPECT_EQ(mesh->GetVertexCount(), made) << c.file;
        if (c.vertices != 0) {
            EXPECT_EQ(c.vertices, mesh->GetVertexCount()) << c.file;
        }
        EXPECT_GE(mesh->GetVertexCount(), c.positions) << c.file;
    }
}

using DaeDrawing = scenetest::SceneDrawing;

// Uses the drawing fixture, which has a null device to ask about its draws but none of the helpers
// of DaeFileTest. The file is therefore registered by hand, and the container is made directly, so
// DoLoad here is the call that reads the document.
TEST_F(DaeDrawing, EachMeshDrawsOnceOnTheDevice) {
    const std::string text = daetest::Fixture("primitives.dae");
    RegisterMemoryFile("drawn.dae", text.data(), static_cast<unsigned>(text.size()));
    const auto container = std::make_shared<TDaeFile>(TString("drawn.dae"));
    ASSERT_TRUE(container->DoLoad());
    const struct {
        const char* name;
        qzgpu::PrimitiveType type;
        uint32_t vertices;
    } cases[] = {
        {"Lines", qzgpu::PrimitiveType::LineList, 4},      {"LineStrip2", qzgpu::PrimitiveType::LineList, 3},
        {"Strip2", qzgpu::PrimitiveType::TriangleList, 4}, {"Fan2", qzgpu::PrimitiveType::TriangleList, 4},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<TMesh> mesh = container->FindMesh(c.name);
        ASSERT_NE(nullptr, mesh) << c.name;
        // The device counts draws from all rows together, so each row compares against the count
        // just before its own mesh. The flush has to come before the count is read again.
        const uint32_t before = Null().DrawCount();
        mesh->Draw();
        Flush();
        EXPECT_EQ(before + 1, Null().DrawCount()) << c.name;
        EXPECT_EQ(c.type, Null().LastDraw().type) << c.name;
        // The number of distinct vertices, not of indices: the line strip has 3 vertices although
        // its two segments use 4 indices. Strips and fans reach the device as lists, because they
        // were unfolded on loading.
        EXPECT_EQ(c.vertices, Null().LastDraw().vertexCount) << c.name;
    }
    // Drawing these meshes must leave the log empty.
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
    // Done while text still exists, since the registered memory file points at its bytes.
    ShutdownFileSystem();
}

}  // namespace
