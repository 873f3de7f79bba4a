// Collada numbers and sources: how numbers, names and matrices are read from element text, and
// what accessors read from their arrays, bad counts and references included.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/scene/TDaeAccessor.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/dae_text.h"
#include "core/foundation/TMat4.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// The count alone sets the length of the result: missing fields read 0 and surplus ones are
// ignored. A field gives the number it begins with, so "3x" is 3 and "1e" is 1, while "abc" is 0.
// In "1 2\n3 4" the middle field is "2\n3", which reads 2, so the 3 is lost. Each case returns
// true, bad fields included.
TEST(DaeText, FloatLists) {
    const struct {
        const char* text;
        // Multiplies each value: "-2e1" at a scale of 2 gives -40.
        float scale;
        int32_t count;
        std::vector<float> values;
    } cases[] = {
        {"1  2 3", 1, 3, {1, 2, 3}},
        // Only blanks separate: a line end or tab joins two numbers into one field.
        {"1 2\n3 4", 1, 3, {1, 2, 4}},
        {"1\t2 3", 1, 2, {1, 3}},
        {"  1.5 -2e1 +3", 2, 3, {3, -40, 6}},
        {"1 abc 3x 4", 1, 4, {1, 0, 3, 4}},
        {".5 5. e5 - + 1e 2E+1", 1, 7, {0.5f, 5, 0, 0, 0, 1, 20}},
        // Not decimal numbers, or beyond a float: 0.
        {"nan inf 0x10 1e999 -1e999 1e-50", 1, 6, {0, 0, 0, 0, 0, 0}},
        {"1 2", 1, 4, {1, 2, 0, 0}},
        {"1 2 3", 1, 1, {1}},
        {"", 1, 2, {0, 0}},
        {nullptr, 1, 1, {0}},
        {"1 2", 1, -1, {}},
    };
    for (const auto& c : cases) {
        // Starts with a value that appears in no expected list, so a parser that appended instead
        // of replacing would be caught, also where the result is empty.
        std::vector<float> values{42};
        EXPECT_TRUE(ParseFloatList(c.text, c.scale, c.count, values));
        // The message needs the check because one case passes a null text, which must not be
        // streamed as a string.
        EXPECT_EQ(c.values, values) << (c.text ? c.text : "null");
    }
}

// Integers stop at the first character that is not a digit, so 2.9 is 2 and "1e9" is 1. Values
// beyond 32 bits are held at the nearest limit instead of wrapping. A negative count gives an
// empty list.
TEST(DaeText, IntListsAndNumbersOfAttributes) {
    const int32_t top = std::numeric_limits<int32_t>::max();
    const int32_t bottom = std::numeric_limits<int32_t>::min();
    const struct {
        const char* text;
        int32_t count;
        std::vector<int32_t> values;
    } cases[] = {
        {"1 2 3", 2, {1, 2}},
        {"1 2", 4, {1, 2, 0, 0}},
        {"5 x7 -3 2.9 99999999999 -99999999999 +8", 7, {5, 0, -3, 2, top, bottom, 8}},
        {"1\n2 3", 2, {1, 3}},
        {"", 0, {}},
        {"4 5", -3, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> values{42};
        EXPECT_TRUE(ParseIntList(c.text, c.count, values));
        EXPECT_EQ(c.values, values) << c.text;
    }

    const struct {
        const char* text;
        int32_t value;
        // Tells a number that was read from the 0 returned when there was none, as for "abc", an
        // empty text or null.
        bool found;
    } attributes[] = {
        {"12", 12, true}, {" -1", -1, true}, {"1e9", 1, true}, {"abc", 0, false},
        {"", 0, false},   {nullptr, 0, false}, {"4294967296", top, true},
    };
    for (const auto& a : attributes) {
        // Set to the opposite of the expected answer, so the check passes only if ReadDaeInt
        // writes the flag in both outcomes.
        bool found = !a.found;
        EXPECT_EQ(a.value, ReadDaeInt(a.text, &found)) << (a.text ? a.text : "null");
        EXPECT_EQ(a.found, found) << (a.text ? a.text : "null");
    }
}

// The list gets as many names as the count asks for. If the text runs out, the rest are empty and
// the answer is false. A line end does not separate fields but does end the name, so "ab\ncd ef"
// gives "ab" and "ef", and "cd" is lost.
TEST(DaeText, NameLists) {
    const std::string long40(40, 'n');
    // Forty characters of two bytes each in UTF-8. Cut to 31 characters that is 62 bytes, hence
    // the substr below; a limit counted in bytes would cut in the middle of a character.
    std::string accented;
    for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
    const struct {
        std::string text;
        int32_t count;
        bool answer;
        std::vector<std::string> names;
    } cases[] = {
        {"a b  c", 3, true, {"a", "b", "c"}},
        {"a b", 3, false, {"a", "b", ""}},
        {"  x  ", 1, true, {"x"}},
        {"ab\ncd ef", 2, true, {"ab", "ef"}},
        {long40 + " z", 2, true, {std::string(31, 'n'), "z"}},
        // 31 characters, whatever their bytes.
        {accented, 1, true, {accented.substr(0, 62)}},
        {"a b", 0, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<TString> names;
        EXPECT_EQ(c.answer, ParseNameList(c.text.c_str(), c.count, names)) << c.text;
        std::vector<std::string> read;
        for (const TString& name : names) read.push_back(qztest::Str(name));
        EXPECT_EQ(c.names, read) << c.text;
    }
}

TEST(DaeText, Matrices) {
    // Flattens the matrix by rows, the order in which the text lists its elements, so that
    // expected and actual can be compared as plain lists.
    auto rows = [](const TMat4& m) {
        std::vector<float> out;
        for (std::size_t r = 0; r < 4; ++r) out.insert(out.end(), {m[r].x, m[r].y, m[r].z, m[r].w});
        return out;
    };
    const struct {
        const char* text;
        // Scales the translation column only, that is the fourth value of the first three rows: in
        // "2 0 0 5" at a scale of 2, the 5 becomes 10 and the 2 stays.
        float scale;
        std::vector<float> elements;
    } cases[] = {
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", 0.5f,
         {1, 2, 3, 2, 5, 6, 7, 4, 9, 10, 11, 6, 13, 14, 15, 16}},
        // Elements the text does not reach keep the identity's.
        {"2 0 0 5", 2.0f, {2, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"", 1.0f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"x 3", 1.0f, {0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    // A field that is present but not a number still counts: the x in "x 3" puts 0 where the
    // identity has 1. Numbers after the sixteenth are ignored.
    for (const auto& c : cases) EXPECT_EQ(c.elements, rows(ParseMatrix(c.text, c.scale))) << c.text;
}

// The size is how many numbers a param of that type takes up, rows times columns for a matrix
// type. Case does not matter. The trailing digit is not simply taken over: float7 gives 7 but
// float5, like other unknown names, gives 1.
TEST(DaeText, ValueTypeSizes) {
    const struct {
        const char* type;
        int32_t size;
    } cases[] = {
        {"float", 1},     {"float3", 3},   {"FLOAT3", 3},    {"float4x4", 16}, {"Float2x3", 6},
        {"float3x4", 12}, {"int3x3", 9},   {"bool4", 4},     {"float7", 7},    {"Name", 1},
        {"IDREF", 1},     {"fx_surface_format_hint_option_enum", 1},           {"float5", 1},
        {"", 1},          {"double", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.size, DaeValueTypeSize(c.type)) << c.type;
}

// One float source "S" whose accessor is written out by the case, with the array "A".
std::string FloatSource(const std::string& array, const std::string& accessor) {
    // The array stands before the accessor, so it has been read by the time the accessor refers to
    // it.
    return "<source id=\"S\">" + array + "<technique_common>" + accessor + "</technique_common></source>";
}

// A value is found at offset + element x stride + the component's place. With three params and a
// stride of 3, element 1 component 2 is index 5, the value 6. With an unnamed first param the only
// component is place 1, so element 2 at a stride of 2 is index 5 again. Anything outside the
// count, the components or the array reads 0.
TEST(DaeSources, AccessorsOverFloatArrays) {
    const std::string six = R"(<float_array id="A" count="6">1 2 3 4 5 6</float_array>)";
    const std::string xyz = R"(<param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>)";
    const struct {
        const char* what;
        std::string source;
        // Whether the whole load succeeded. It is separate from the accessor being there: an array
        // count of -1 fails the load, yet the accessor can still be looked up and reads 0.
        bool read;
        // False with values listed means an accessor without an array, as for a count of 0. False
        // with no values means that no accessor is expected at all.
        bool hasArray;
        // The places of the named params within an element. A float4x4 param contributes sixteen,
        // an unnamed one is skipped but still takes up its place, and an array without values
        // leaves the list empty.
        std::vector<int32_t> components;
        // Element i, component j, value.
        std::vector<std::array<float, 3>> values;
    } cases[] = {
        {"three params", FloatSource(six, R"(<accessor source="#A" count="2" stride="3">)" + xyz + "</accessor>"), true,
         true, {0, 1, 2}, {{0, 0, 1}, {1, 2, 6}, {2, 0, 0}, {1, 3, 0}, {-1, 0, 0}}},
        {"one float4x4 param",
         FloatSource(six, R"(<accessor source="#A" count="1" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor>)"),
         true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {{0, 5, 6}, {0, 6, 0}}},
        {"an unnamed first param shifts the others",
         FloatSource(six, R"(<accessor source="#A" count="3" stride="2"><param type="float"/><param name="V" type="float"/></accessor>)"),
         true, true, {1}, {{0, 0, 2}, {2, 0, 6}}},
        {"offset and stride 0",
         FloatSource(six, R"(<accessor source="#A" count="6" offset="1" stride="0"><param name="V" type="float"/></accessor>)"),
         true, true, {0}, {{0, 0, 2}, {4, 0, 6}, {5, 0, 0}}},
        {"offset past the array",
         FloatSource(six, R"(<accessor source="#A" count="2" offset="100" stride="3">)" + xyz + "</accessor>"), true, true,
         {0, 1, 2}, {{0, 0, 0}, {1, 2, 0}}},
        {"count beyond the array",
         FloatSource(six, R"(<accessor source="#A" count="5" stride="3">)" + xyz + "</accessor>"), true, true, {0, 1, 2},
         {{1, 2, 6}, {2, 0, 0}, {4, 1, 0}}},
        {"count 0 drops the array",
         FloatSource(six, R"(<accessor source="#A" count="0" stride="3">)" + xyz + "</accessor>"), true, false, {},
         {{0, 0, 0}}},
        {"an empty array has no components",
         FloatSource(R"(<float_array id="A" count="0"></float_array>)",
                     R"(<accessor source="#A" count="3" stride="3">)" + xyz + "</accessor>"),
         true, true, {}, {{0, 0, 0}, {2, 2, 0}}},
        {"a source naming itself reads the array read before it",
         R"(<source id="S"><float_array id="Other" count="2">4 5</float_array><technique_common>)"
         R"(<accessor source="#S" count="2"><param name="V" type="float"/></accessor></technique_common></source>)",
         true, true, {0}, {{1, 0, 5}}},
        {"an array that does not exist", FloatSource(six, R"(<accessor source="#Nope" count="2" stride="3">)" + xyz + "</accessor>"),
         false, false, {}, {}},
        {"a short float list reads 0", FloatSource(R"(<float_array id="A" count="4">7 8</float_array>)",
                                                  R"(<accessor source="#A" count="4"><param name="V" type="float"/></accessor>)"),
         true, true, {0}, {{1, 0, 8}, {2, 0, 0}, {3, 0, 0}}},
        {"array count -1", FloatSource(R"(<float_array id="A" count="-1">7 8</float_array>)",
                                       R"(<accessor source="#A" count="2"><param name="V" type="float"/></accessor>)"),
         false, true, {}, {{0, 0, 0}}},
        {"array count abc", FloatSource(R"(<float_array id="A" count="abc">7 8</float_array>)",
                                        R"(<accessor source="#A" count="2"><param name="V" type="float"/></accessor>)"),
         true, true, {}, {{0, 0, 0}}},
        {"array count 1e9", FloatSource(R"(<float_array id="A" count="1e9">7 8</float_array>)",
                                        R"(<accessor source="#A" count="2"><param name="V" type="float"/></accessor>)"),
         true, true, {0}, {{0, 0, 7}, {1, 0, 0}}},
        // More numbers than the whole document could hold.
        {"array count past the text", FloatSource(R"(<float_array id="A" count="2000000000">7 8</float_array>)",
                                                  R"(<accessor source="#A" count="2"><param name="V" type="float"/></accessor>)"),
         false, true, {}, {{0, 0, 0}}},
        {"no accessor", R"(<source id="S"><float_array id="A" count="1">1</float_array></source>)", true, false, {}, {}},
    };
    for (const auto& c : cases) {
        const daetest::ParsedDae parsed(daetest::MeshDocument(c.source));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        EXPECT_EQ(c.read, parsed.reader->IsSuccess()) << c.what;
        const TDaeAccessor<float>* accessor = parsed.reader->FindFloatAccessor("S");
        // Cases that expect no accessor end here, since the checks below would dereference null.
        if (!c.hasArray && c.values.empty()) {
            EXPECT_EQ(nullptr, accessor) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, accessor) << c.what;
        EXPECT_EQ(c.hasArray, accessor->GetArray() != nullptr) << c.what;
        EXPECT_EQ(c.components, accessor->GetComponents()) << c.what;
        // Holds also where the document writes a stride of 0 or none. With an offset of 1 and a
        // stride of 0, element 4 is index 5, so the stride acts as 1.
        EXPECT_GE(accessor->GetStride(), 1) << c.what;
        for (const auto& v : c.values) {
            // Element and component share a float array with the value and are cast back; such
            // small whole numbers are exact in a float.
            EXPECT_EQ(v[2], accessor->Get(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])))
                << c.what << " element " << v[0] << " component " << v[1];
        }
    }
}

// One document holds a source of each kind, then sources that repeat an id, so that lookups by
// kind and by id are checked on the same reader.
TEST(DaeSources, IntAndNameArraysAndRepeatedIds) {
    const daetest::ParsedDae parsed(daetest::MeshDocument(
        R"(<source id="Joints"><Name_array id="J" count="3">hip knee  foot</Name_array><technique_common>)"
        R"(<accessor source="#J" count="3"><param name="JOINT" type="Name"/></accessor></technique_common></source>)"
        R"(<source id="Refs"><IDREF_array id="R" count="1">#node</IDREF_array><technique_common>)"
        R"(<accessor source="#R" count="1"><param name="IDREF" type="IDREF"/></accessor></technique_common></source>)"
        R"(<source id="Counts"><int_array id="I" count="4">3 -1 x 7</int_array><technique_common>)"
        R"(<accessor source="#I" count="2" stride="2"><param name="A" type="int"/><param name="B" type="int"/></accessor>)"
        R"(</technique_common></source>)"
        // Repeated ids: the array and the source read first stay.
        R"(<source id="Twice"><float_array id="F" count="1">1</float_array><technique_common>)"
        R"(<accessor source="#F" count="1"><param name="V" type="float"/></accessor></technique_common></source>)"
        R"(<source id="Twice"><float_array id="F" count="1">2</float_array><technique_common>)"
        R"(<accessor source="#F" count="1" offset="5"><param name="V" type="float"/></accessor></technique_common></source>)"
        R"(<source id="Other"><float_array id="F" count="1">3</float_array><technique_common>)"
        R"(<accessor source="#F" count="1"><param name="V" type="float"/></accessor></technique_common></source>)"));
    ASSERT_NE(nullptr, parsed.reader);
    const TDaeReader& reader = *parsed.reader;
    EXPECT_TRUE(reader.IsSuccess());

    const TDaeAccessor<TString>* joints = reader.FindNameAccessor("Joints");
    ASSERT_NE(nullptr, joints);
    EXPECT_EQ("knee", qztest::Str(joints->Get(1, 0)));
    // The two blanks before "foot" count as one separator; otherwise an empty name would push it
    // to the next element.
    EXPECT_EQ("foot", qztest::Str(joints->Get(2, 0)));
    // Past the last element a name accessor returns an empty string, as the number accessors
    // return 0.
    EXPECT_EQ("", qztest::Str(joints->Get(3, 0)));
    ASSERT_NE(nullptr, reader.FindNameAccessor("Refs"));
    EXPECT_EQ("#node", qztest::Str(reader.FindNameAccessor("Refs")->Get(0, 0))) << "kept as written";
    const TDaeAccessor<int32_t>* counts = reader.FindIntAccessor("Counts");
    ASSERT_NE(nullptr, counts);
    EXPECT_EQ(3, counts->Get(0, 0));
    EXPECT_EQ(-1, counts->Get(0, 1));
    // With a stride of 2 the four values form the pairs (3, -1) and (x, 7), and the x reads 0
    // without failing the load.
    EXPECT_EQ(0, counts->Get(1, 0));
    EXPECT_EQ(7, counts->Get(1, 1));
    EXPECT_EQ(nullptr, reader.FindFloatAccessor("Joints")) << "each accessor in the table of its kind";

    ASSERT_NE(nullptr, reader.FindFloatArray("F"));
    EXPECT_EQ(std::vector<float>{1}, *reader.FindFloatArray("F"));
    ASSERT_NE(nullptr, reader.FindFloatAccessor("Twice"));
    // The second "Twice" has an offset of 5, past its one value, and would read 0. Getting 1 shows
    // that the first source was kept, not just the first array.
    EXPECT_EQ(1.0f, reader.FindFloatAccessor("Twice")->Get(0, 0));
    // "Other" brings its own array "F" with the value 3, but the id already belongs to the first
    // array, so its accessor reads 1.
    EXPECT_EQ(1.0f, reader.FindFloatAccessor("Other")->Get(0, 0));
    EXPECT_EQ(nullptr, reader.FindFloatArray("f")) << "ids compare exactly";

    // A name list shorter than its count fails the load, its names kept.
    const daetest::ParsedDae shortNames(daetest::MeshDocument(
        R"(<source id="N"><Name_array id="NA" count="3">a b</Name_array><technique_common>)"
        R"(<accessor source="#NA" count="3"><param name="JOINT" type="name"/></accessor></technique_common></source>)"));
    ASSERT_NE(nullptr, shortNames.reader);
    EXPECT_FALSE(shortNames.reader->IsSuccess());
    // The accessor is built even though the load failed, so a failed reader can still hold data
    // and IsSuccess has to be asked separately.
    ASSERT_NE(nullptr, shortNames.reader->FindNameAccessor("N"));
    EXPECT_EQ("b", qztest::Str(shortNames.reader->FindNameAccessor("N")->Get(1, 0)));

    // A source naming itself with no array read before it.
    const daetest::ParsedDae alone(daetest::MeshDocument(
        R"(<source id="Self"><technique_common><accessor source="#Self" count="1"><param name="V" type="float"/>)"
        R"(</accessor></technique_common></source>)"));
    ASSERT_NE(nullptr, alone.reader);
    // With no earlier array to fall back on, the reference cannot be resolved: the load fails and
    // no accessor is stored under the source's id.
    EXPECT_FALSE(alone.reader->IsSuccess());
    EXPECT_EQ(nullptr, alone.reader->FindFloatAccessor("Self"));
}

}  // namespace
