// The readers every data file's numbers go through: a value held to its range, a text of no
// number reading the fallback, each named once a level with its file, element path, attribute and
// text; a missing attribute read silently; whole numbers cut and held; pairs read half by half;
// stored preferences held; and the once-a-level lines kept within their cap.
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "game/core/data/data_ranges.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datarangestest {

using OC50::TString;

class DataRangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearWarningsOnce();
        OC50::SetLogObserver([this](const TString& line) {
            if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
                m_warnings.emplace_back(line.CStr());
        });
    }
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        ClearWarningsOnce();
    }

    // <root><item value="..."/></root>, loaded as "config/test.xml"; the text is left out when null.
    TiXmlElement* Item(const char* text) {
        m_document.Clear();
        m_document.Parse("<root><item/></root>");
        TiXmlElement* item = m_document.RootElement()->FirstChildElement("item");
        if (text)
            item->SetAttribute("value", text);
        return item;
    }

    TiXmlDocument m_document{"config/test.xml"};
    std::vector<std::string> m_warnings;
};

TEST_F(DataRangesTest, NumbersAreHeldToTheirRangeAndNamedWithTheirFileElementAndText) {
    struct Row {
        const char* text; // null: no attribute
        double read;
        const char* warning; // null: none
    };
    const Row rows[] = {
        {nullptr, 7.0, nullptr},
        {"2.5", 2.5, nullptr},
        {"0", 0.0, nullptr},
        {"10", 10.0, nullptr},
        {"12px", 10.0, "\"12px\"; 10 is used (0..10)"},
        {"3px", 3.0, "\"3px\"; 3 is read, the rest is no part of the number"},
        {"1,500", 1.0, "\"1,500\"; 1 is read, the rest is no part of the number"},
        {"1 500", 1.0, "\"1 500\"; 1 is read, the rest is no part of the number"},
        {" 5 ", 5.0, nullptr},
        {"-5", 0.0, "\"-5\"; 0 is used (0..10)"},
        {"1e30", 10.0, "\"1e30\"; 10 is used (0..10)"},
        {"inf", 7.0, "\"inf\"; 7 is used (0..10)"},
        {"-inf", 7.0, "\"-inf\"; 7 is used (0..10)"},
        {"nan", 7.0, "\"nan\"; 7 is used (0..10)"},
        {"abc", 7.0, "\"abc\"; 7 is used (0..10)"},
        {"", 7.0, "\"\"; 7 is used (0..10)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(none)");
        m_warnings.clear();
        EXPECT_EQ(row.read, RangedNumber(Item(row.text), "value", TDataRange{0.0, 10.0}, 7.0));
        if (!row.warning) {
            EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
            continue;
        }
        ASSERT_EQ(1u, m_warnings.size());
        EXPECT_EQ(std::string("Warning: config/test.xml: root/item \"value\" is ") + row.warning, m_warnings[0]);
    }
    // A fallback outside the range is held too.
    EXPECT_EQ(10.0, RangedNumber(Item("abc"), "value", TDataRange{0.0, 10.0}, 50.0));
    // No element reads the fallback silently.
    m_warnings.clear();
    EXPECT_EQ(7.0, RangedNumber(nullptr, "value", TDataRange{0.0, 10.0}, 7.0));
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(DataRangesTest, WholeNumbersAndPairsAndStoredValues) {
    // Whole numbers are cut towards zero, then held; the saturated end stays exact.
    EXPECT_EQ(3, RangedInt(Item("3.9"), "value", 0, 100, 1));
    EXPECT_EQ(-3, RangedInt(Item("-3.9"), "value", -10, 100, 1));
    m_warnings.clear();
    EXPECT_EQ(2147483647, RangedInt(Item("1e30"), "value", INT32_MIN, INT32_MAX, 1));
    EXPECT_EQ(1, RangedInt(Item("abc"), "value", 0, 100, 1));
    EXPECT_EQ(123456789, RangedInt(Item("123456789.5px"), "value", 0, INT32_MAX, 1));
    // Their lines show whole numbers as such.
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: config/test.xml: root/item \"value\" is \"1e30\"; 2147483647 is used "
                  "(-2147483648..2147483647)",
                  "Warning: config/test.xml: root/item \"value\" is \"abc\"; 1 is used (0..100)",
                  "Warning: config/test.xml: root/item \"value\" is \"123456789.5px\"; 123456789 is read, the rest "
                  "is no part of the number"}),
              m_warnings);

    struct PairRow {
        const char* text;
        float x;
        float y;
        size_t warnings;
        // Read as a picture's scale (0..10) rather than a pair of -100..100 falling back to -2,-1.
        bool scale = false;
    };
    const PairRow pairs[] = {
        // One number is no pair: the fallback, named.
        {"3,4", 3.0f, 4.0f, 0},   {"3", -2.0f, -1.0f, 1},       {"3,", -2.0f, -1.0f, 1},
        {",4", -2.0f, -1.0f, 1},  {"3;4", -2.0f, -1.0f, 1},     {"3 4", -2.0f, -1.0f, 1},
        {"1e30,4", 100.0f, 4.0f, 1},  {"abc,nan", -2.0f, -1.0f, 1},
        {"", -2.0f, -1.0f, 1},   {"-500,500", -100.0f, 100.0f, 1},
        // A scale of one number is the x scale with a y of 0 (the sprites' meaning), named since
        // it hides the picture; what is no number still reads 0,0.
        {"0.5,2", 0.5f, 2.0f, 0, true}, {"2", 2.0f, 0.0f, 1, true}, {"2,", 2.0f, 0.0f, 1, true},
        {"1e39", 10.0f, 0.0f, 1, true}, {"nan", 0.0f, 0.0f, 1, true}, {"2;3", 2.0f, 0.0f, 1, true},
    };
    for (const PairRow& row : pairs) {
        SCOPED_TRACE(row.text);
        ClearWarningsOnce();
        m_warnings.clear();
        const OC50::TVec2 read =
            row.scale ? RangedScalePair(Item(row.text), "value")
                      : RangedPair(Item(row.text), "value", TDataRange{-100.0, 100.0}, OC50::TVec2(-2.0f, -1.0f));
        EXPECT_EQ(row.x, read.x);
        EXPECT_EQ(row.y, read.y);
        // One line for the pair, naming the whole text and what is used.
        ASSERT_EQ(row.warnings, m_warnings.size());
        if (row.warnings) {
            EXPECT_EQ(std::string("Warning: config/test.xml: root/item \"value\" is \"") + row.text + "\"; " +
                          std::to_string(int(row.x)) + "," + std::to_string(int(row.y)) + " is used " +
                          (row.scale ? "(0..10)" : "(-100..100)"),
                      m_warnings[0]);
        }
    }

    // A pair with more after a number reads the numbers, named with them.
    m_warnings.clear();
    const OC50::TVec2 leading = RangedPair(Item("3px,4"), "value", TDataRange{-100.0, 100.0}, OC50::TVec2());
    EXPECT_EQ(3.0f, leading.x);
    EXPECT_EQ(4.0f, leading.y);
    EXPECT_EQ((std::vector<std::string>{"Warning: config/test.xml: root/item \"value\" is \"3px,4\"; 3,4 is read, "
                                        "the rest is no part of the numbers"}),
              m_warnings);

    // Prices and amounts: a fraction cut, more after the number named, no number worth nothing
    // where the caller says so; colours and rectangles piece by piece.
    m_warnings.clear();
    EXPECT_EQ(1, RangedPrice(Item("1,500"), "value", 0));
    EXPECT_EQ(kNotForSale, RangedPrice(Item("nan"), "value", 0));
    EXPECT_EQ(0, RangedPrice(Item("nan"), "value", 7, 0));
    EXPECT_EQ(kMaxPrice, RangedPrice(Item("1e30"), "value", 0, 0));
    EXPECT_EQ(0, RangedPrice(Item("-1e30"), "value", 0, 0));
    EXPECT_EQ(7, RangedPrice(Item(nullptr), "value", 7, 0));
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: config/test.xml: root/item \"value\" is \"1,500\"; 1 is read, the rest is no part of "
                  "the number",
                  "Warning: config/test.xml: root/item \"value\" is \"nan\"; not for sale",
                  "Warning: config/test.xml: root/item \"value\" is \"nan\"; 0 is used (0..1e+08)",
                  "Warning: config/test.xml: root/item \"value\" is \"1e30\"; 1e+08 is used (0..1e+08)",
                  "Warning: config/test.xml: root/item \"value\" is \"-1e30\"; 0 is used (0..1e+08)"}),
              m_warnings);
    m_warnings.clear();
    const OC50::TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(1.0f, RangedColor(Item("255,0,0"), "value", white).a);
    EXPECT_EQ(0.0f, RangedColor(Item("255,0,0"), "value", white).g);
    EXPECT_EQ(1.0f, RangedColor(Item("999,0,0,0"), "value", white).r);
    EXPECT_EQ(0.0f, RangedColor(Item("1,2"), "value", white).b);
    EXPECT_EQ(white.g, RangedColor(Item(nullptr), "value", white).g);
    const auto sides = [](const OC50::TRect& r) { return std::vector<int32_t>{r.left, r.top, r.right, r.bottom}; };
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1024, 56}), sides(RangedRect(Item("0,0,1024,56"), "value")));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 16384, 0}), sides(RangedRect(Item("0,abc,1e30"), "value")));
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: config/test.xml: root/item \"value\" is \"999,0,0,0\"; 255,0,0,0 is used (0..255)",
                  "Warning: config/test.xml: root/item \"value\" is \"1,2\"; 1,2,0,255 is used (0..255)",
                  "Warning: config/test.xml: root/item \"value\" is \"0,abc,1e30\"; 0,0,16384,0 is used "
                  "(-16384..16384)"}),
              m_warnings);

    m_warnings.clear();
    EXPECT_EQ(6, RangedPreference("mg_level_number", 2147483647, 1, 6));
    EXPECT_EQ(1, RangedPreference("mg_level_number", -4, 1, 6));
    EXPECT_EQ(4, RangedPreference("mg_level_number", 4, 1, 6));
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: the stored preference \"mg_level_number\" is 2147483647; 6 is used (1..6)",
                  "Warning: the stored preference \"mg_level_number\" is -4; 1 is used (1..6)"}),
              m_warnings);
}

// A reader runs for every object a level builds: its line is written once until the next level,
// and a file of endless distinct values stops at the cap with one line saying so.
TEST_F(DataRangesTest, EachLineIsWrittenOnceALevelWithinItsCap) {
    for (int i = 0; i < 5; ++i)
        RangedFloat(Item("abc"), "value", kStateSeconds, 1.0f);
    EXPECT_EQ(1u, m_warnings.size());
    ClearWarningsOnce();
    RangedFloat(Item("abc"), "value", kStateSeconds, 1.0f);
    EXPECT_EQ(2u, m_warnings.size());

    ClearWarningsOnce();
    m_warnings.clear();
    for (int i = 0; i < kMaxOnceWarnings + 500; ++i)
        EXPECT_EQ(i < kMaxOnceWarnings, WriteWarningOnce(TString::Format("Warning: line %d", i)));
    ASSERT_EQ(size_t(kMaxOnceWarnings) + 1, m_warnings.size());
    EXPECT_EQ("Warning: more than 1024 distinct data warnings; the rest are not written", m_warnings.back());
    // A new level writes again.
    ClearWarningsOnce();
    EXPECT_TRUE(WriteWarningOnce(TString("Warning: line 0")));

    // The element path runs from the document's root; an element outside a document has no file.
    TiXmlDocument document("config/c_dog.xml");
    document.Parse("<root><a><b/></a></root>");
    const TiXmlElement* b = document.RootElement()->FirstChildElement("a")->FirstChildElement("b");
    EXPECT_EQ("config/c_dog.xml: root/a/b", std::string(DescribeElement(b).CStr()));
    TiXmlElement loose("loose");
    EXPECT_EQ("(no file): loose", std::string(DescribeElement(&loose).CStr()));
    EXPECT_EQ("(no element)", std::string(DescribeElement(nullptr).CStr()));
}

// One of many same-named siblings is named so that it can be found: by its key when no sibling
// shares the key's value, else by its place among them; an element alone of its name keeps the
// plain path. The range and unknown-name lines all name it so, and describing an element asks
// nothing of it (its key attribute, unknown to its reader, is still named).
TEST_F(DataRangesTest, OneOfManySameNamedSiblingsIsNamedByItsKeyOrPlace) {
    // The engine's document: only such documents are recorded by a reading.
    OC50::TXmlDocument document("config/sounds.xml");
    document.Parse("<sounds><group/><sound filename=\"a.ogg\" v=\"1\"/><other/><sound filename=\"b.ogg\"/>"
                   "<sound filename=\"a.ogg\"/><sound/><sound name=\"n\" filename=\"a.ogg\"/>"
                   "<one><item/></one><line><g/><g><x/><x/></g></line>"
                   "<sound id=\"long\nkey_____________________________________________________________\"/>"
                   "</sounds>");
    const TiXmlElement* root = document.RootElement();
    std::vector<const TiXmlElement*> sounds;
    for (const TiXmlElement* e = root->FirstChildElement("sound"); e; e = e->NextSiblingElement("sound"))
        sounds.push_back(e);
    ASSERT_EQ(6u, sounds.size());
    const TiXmlElement* xs = root->FirstChildElement("line")->FirstChildElement("g")->NextSiblingElement("g");
    const struct {
        const TiXmlElement* element;
        const char* described;
    } rows[] = {
        // a.ogg is given twice: a place tells the two apart; b.ogg is its own key.
        {sounds[0], "config/sounds.xml: sounds/sound[1]"},
        {sounds[1], "config/sounds.xml: sounds/sound[filename=\"b.ogg\"]"},
        {sounds[2], "config/sounds.xml: sounds/sound[3]"},
        {sounds[3], "config/sounds.xml: sounds/sound[4]"},
        // "name" comes before "filename".
        {sounds[4], "config/sounds.xml: sounds/sound[name=\"n\"]"},
        // A long key is cut, a line break in it a blank.
        {sounds[5], "config/sounds.xml: sounds/sound[id=\"long key________________________________________________________...\"]"},
        {root->FirstChildElement("one")->FirstChildElement("item"), "config/sounds.xml: sounds/one/item"},
        {xs->FirstChildElement("x")->NextSiblingElement("x"), "config/sounds.xml: sounds/line/g[2]/x[2]"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.described, std::string(DescribeElement(row.element).CStr()));

    OC50::TDataReading reading;
    const TDataElement first(sounds[0]);
    RangedFloat(first, "v", TDataRange{0.0, 0.5}, 0.0f);
    reading.Sweep(first);
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: config/sounds.xml: sounds/sound[1] \"v\" is \"1\"; 0.5 is used (0..0.5)",
                  "Warning: config/sounds.xml: sounds/sound[1] <sound filename=\"a.ogg\" v=\"1\"/>: no attribute "
                  "`filename` of <sound>; it is left out"}),
              m_warnings);
}

} // namespace datarangestest
