// The string table over spreadsheet files in a small file tree: cell search, entities, the
// compressed form, lookups with their escapes, and the start-up set with its override order.
#include "core/shell/TStringTable.h"

#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TQzVectorList.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "support/TempDir.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace OC50;
using qztest::Str;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// A worksheet as office programs save it; cell values are written as given (already XML).
std::string Sheet(const Rows& rows) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        " <Worksheet ss:Name=\"Strings\">\n  <Table ss:ExpandedColumnCount=\"2\">\n";
    for (const auto& [label, text] : rows) {
        // Label and text go in unescaped, so a caller writes "&lt;" for a "<" it wants read back,
        // and can put broken entities or nested markup into a cell on purpose. The extra
        // attributes on Row, Cell and Data are there for the reader to pass over.
        xml += "   <Row ss:AutoFitHeight=\"0\">\n    <Cell><Data ss:Type=\"String\">" + label +
               "</Data></Cell>\n    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + text +
               "</Data></Cell>\n   </Row>\n";
    }
    return xml + "  </Table>\n </Worksheet>\n</Workbook>\n";
}


// Each test writes its files, calls Start so the file map covers them, and then loads a table. The
// working directory, folders, log directory and settings belong to the whole process, which is why
// SetUp and TearDown set and reset them around each test.
class TStringTableTest : public testing::Test {
protected:
    void SetUp() override {
        // Must be read before the next line changes it, since TearDown returns to this path.
        m_oldCwd = fs::current_path();
        fs::current_path(m_root.Path());
        fs::create_directories(m_root.File("assets"));
        fs::create_directories(m_root.File("user"));
        fs::create_directories(m_root.File("common"));
        fs::create_directories(m_root.File("logs"));
        SetUserDataFolder(TString(m_root.File("user").c_str()));
        SetCommonDataFolder(TString(m_root.File("common").c_str()));
        SetLogDirectory(m_root.File("logs").c_str());
        // Masking has to be off before a test creates its table: a table reads this setting once
        // and then keeps to it.
        TSettings::SetSetting("stringtest", "0");
    }

    // Runs while m_root still exists, so logging and the working directory have left the temporary
    // tree before that member is destroyed.
    void TearDown() override {
        TSettings::SetSetting("stringtest", "0");
        SetLogDirectory(nullptr);
        ShutdownFileSystem();
        SetUserDataFolder(TString());
        SetCommonDataFolder(TString());
        fs::current_path(m_oldCwd);
    }

    // A failed ASSERT leaves only this helper, not the calling test; the test is marked as failed
    // but runs on.
    void Write(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(qztest::WriteFile(m_root.File(relative), bytes));
    }

    // Writes the files, then (re)builds the file map over them.
    void Start() {
        // Drops the map of an earlier Start first, as a test may add files and call this again.
        ShutdownFileSystem();
        InitFileSystem();
    }

    // Reads the whole file afresh at each call, so text logged since the last call is included.
    std::string Log() const { return qztest::ReadFile(m_root.File("logs/logfile.txt")); }

    // Fills in the first of the five values only; a test that needs the others calls GetString
    // itself.
    std::string Get(TStringTable& table, const char* label, const char* value1 = "") {
        return Str(table.GetString(label, value1, "", "", "", ""));
    }

    qztest::TempDir m_root{"qzstrtab"};
    fs::path m_oldCwd;
};

// Escapes are worked out one level deep. "%TITLE% - %1%" with "7" gives "Big %1% Game - 7": the
// text fetched for TITLE goes in as it stands, its own %1% unfilled. A passed value does have its
// escapes worked out, so "%NAME%" becomes "Ann %%" and "%%" becomes "%", but what a label in it
// yields is again left alone.
TEST_F(TStringTableTest, LookupsWorkOutTheirEscapes) {
    Rows rows = {{"TITLE", "Big %1% Game"}, {"NAME", "Ann %%"}, {"PCT", "%%"}};
    struct Case {
        const char* text;
        const char* value1;
        const char* expected;
        const char* logged;  // a piece of the new log text, or "" for none
    };
    // The position of a case is its label, and the expected log lines spell that label out, so a
    // new case belongs at the end. The label logged is the one asked for, not the one that failed
    // inside its text: C15 holds "%NOPE% here" and the line names C15. A number outside 1 to 5,
    // such as %0% or %6%, makes the whole text "#####", while leading zeros are accepted, as in
    // %01%.
    const Case cases[] = {
        {"Score: %1%", "120", "Score: 120", ""},
        {"Score: %6%", "120", "#####", "Missing string for label 'C1'"},
        {"100%%", "", "100%", ""},
        {"%TITLE% - %1%", "7", "Big %1% Game - 7", ""},
        {"Hi %1%", "%NAME%", "Hi Ann %%", ""},
        {"50 %", "", "50 %", "Non-matched percent (%) escape found in string C5, '50 %'"},
        {"Total %1", "120", "Total 1201", "Non-matched percent (%) escape found in string C6, 'Total %1'"},
        {"Hi %1%", "%%", "Hi %", ""},
        {"Hi %1%", "%NOBODY%", "#####", "Missing string for label 'C8'"},
        {"Hi %1%", "%NAME", "#####", "Missing string for label 'C9'"},
        {"Hi %1%", "%", "#####", "Missing string for label 'C10'"},
        {"Hi %1%", "", "Hi ", ""},
        {"%0%", "x", "#####", "Missing string for label 'C12'"},
        {"%99999999999999999999%", "x", "#####", "Missing string for label 'C13'"},
        {"%01%", "one", "one", ""},
        {"%NOPE% here", "", "#####", "Missing string for label 'C15'"},
        {"\xC3\xBC%1%\xC3\xBC", "\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC\xC3\xBC", ""},
        {"%PCT%%1%", "50", "%%50", ""},
        {"a % b", "", "#####", "Missing string for label 'C18'"},
    };
    // Each case gets a label of its own, because a missing text is logged once per label and a
    // shared one would hide later lines.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        rows.emplace_back("C" + std::to_string(i), cases[i].text);
    Write("assets/strings.xml", Sheet(rows));
    Start();

    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The log grows at its end, so its length before the lookup marks where the new text of
        // this case begins.
        const std::size_t before = Log().size();
        EXPECT_EQ(c.expected, Get(table, ("C" + std::to_string(i)).c_str(), c.value1))
            << "text '" << c.text << "' with '" << c.value1 << "'";
        const std::string added = Log().substr(before);
        // An empty expectation is strict: the lookup must then have logged nothing at all.
        if (*c.logged)
            EXPECT_NE(added.find(c.logged), std::string::npos) << c.text << "\nlog: " << added;
        else
            EXPECT_EQ("", added) << c.text;
    }

    EXPECT_EQ("#####", Get(table, "NO_SUCH_LABEL"));
    EXPECT_NE(Log().find(" ##### : Missing string for label 'NO_SUCH_LABEL'"), std::string::npos);
}

// Texts are looked up each time they are drawn: a missing one is one line, not one a frame,
// whether the label or an escape in its text is missing; a new main table reports again.
TEST_F(TStringTableTest, AMissingTextIsLoggedOncePerLabel) {
    Write("assets/strings.xml", Sheet({{"BAD", "Hi %NOBODY%"}}));
    Start();
    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    // Counts over the whole log since SetUp, so lines from before a reload are still included.
    const auto count = [this](const std::string& piece) {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(piece); at != std::string::npos; at = log.find(piece, at + 1))
            ++n;
        return n;
    };
    // The two labels alternate, so remembering just the last one reported would not pass: 200
    // lookups may leave two lines.
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ("#####", Get(table, "NO_SUCH_LABEL"));
        EXPECT_EQ("#####", Get(table, "BAD"));
    }
    EXPECT_EQ(1u, count("Missing string for label 'NO_SUCH_LABEL'"));
    EXPECT_EQ(1u, count("Missing string for label 'BAD'"));
    // Loading the main file also forgets which labels were reported. The next lookup logs again,
    // which makes two lines: one from the loop and one from after the reload.
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    EXPECT_EQ("#####", Get(table, "NO_SUCH_LABEL"));
    EXPECT_EQ(2u, count("Missing string for label 'NO_SUCH_LABEL'"));
}

TEST_F(TStringTableTest, ValuesTakeTheirOwnPositions) {
    // The text names the positions in reverse and the five values differ, so a swapped or shifted
    // argument shows in the result.
    Write("assets/strings.xml", Sheet({{"ORDER", "%5%-%4%-%3%-%2%-%1%"}}));
    Start();
    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    EXPECT_EQ("5-4-3-2-1", Str(table.GetString("ORDER", "1", "2", "3", "4", "5")));
}

TEST_F(TStringTableTest, CellsAreFoundByTextSearchAndDecoded) {
    struct Case {
        const char* cell;      // as it stands in the file
        const char* expected;  // the text after loading
    };
    // Numeric references may be decimal or hexadecimal with a small x: &#65; is "A", &#x42; is
    // "B", and &#128512; becomes four UTF-8 bytes. A cell's text ends at the first tag inside it,
    // so "Bold <Font ...>" keeps "Bold " with its trailing space. Zero, a surrogate, a value above
    // 0x10FFFF and one too large for an integer each turn into U+FFFD.
    const Case cases[] = {
        {"&lt;b&gt;", "<b>"},
        {"a&amp;b &quot;q&quot; &apos;s&apos;", "a&b \"q\" 's'"},
        {"&#65;&#x42;&#x20AC;&#128512;", "AB\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"Bold <Font html:Color=\"#FF0000\">red</Font> tail", "Bold "},
        // Not entities: left as they stand rather than cutting the text.
        {"&bogus; &amp &#; &#x; &#12a; &#X41; &#65", "&bogus; &amp &#; &#x; &#12a; &#X41; &#65"},
        // References to characters no text may hold.
        {"[&#0;][&#xD800;][&#99999999999999;][&#x110000;]",
         "[\xEF\xBF\xBD][\xEF\xBF\xBD][\xEF\xBF\xBD][\xEF\xBF\xBD]"},
    };
    Rows rows;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        rows.emplace_back("E" + std::to_string(i), cases[i].cell);
    // Labels are decoded like texts, so this one is looked up as "<label>".
    rows.emplace_back("&lt;label&gt;", "decoded label");
    rows.emplace_back("DUP", "first");
    rows.emplace_back("DUP", "second");
    std::string xml = Sheet(rows);
    // Rows a spreadsheet program also writes: an empty row, a row with one cell, and a row whose
    // only cell lies behind the next row's start (it belongs to that row).
    xml.insert(xml.find("</Table>"),
               "<Row/>\n<Row><Cell><Data ss:Type=\"String\">LONELY</Data></Cell></Row>\n"
               "<Row></Row><Row><Cell><Data>OWN</Data></Cell><Cell><Data>own text</Data></Cell></Row>\n");
    Write("assets/strings.xml", xml);
    Start();

    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].expected, Get(table, ("E" + std::to_string(i)).c_str())) << cases[i].cell;
    EXPECT_EQ("decoded label", Get(table, "<label>"));
    EXPECT_EQ("second", Get(table, "DUP"));
    EXPECT_EQ("", Get(table, "LONELY")) << "a label without a text cell has the empty text";
    EXPECT_EQ("own text", Get(table, "OWN"));
    // Six cases plus <label>, DUP, LONELY and OWN make ten; the repeated DUP counts once.
    EXPECT_EQ(std::size(cases) + 4, table.Size()) << "empty rows add nothing";
    // LONELY has an empty text, which is found and not missing, so it gives neither "#####" nor a
    // log line.
    EXPECT_EQ(std::string::npos, Log().find("Missing string"));
}

TEST_F(TStringTableTest, CompressedFilesReadAsPlainOnesAndDamagedOnesAreRefused) {
    const std::string xml = Sheet({{"HELLO", "Hello &amp; welcome"}, {"BYE", "Bye %1%"}});
    std::string packed;
    ASSERT_TRUE(TAssetPackWriter::CompressXml(xml, &packed));
    std::string broken = packed;
    // XOR with a non-zero value changes the byte whatever it was, so the damage is certain.
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5A);
    std::string cut = packed.substr(0, packed.size() - 6);
    Write("assets/strings.xml", packed);
    Write("assets/broken.xml", broken);
    Write("assets/cut.xml", cut);
    // Starts like a compressed file but ends after five bytes.
    Write("assets/header.xml", "ZXML\x05");
    Write("assets/empty.xml", "");
    Start();

    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    EXPECT_EQ("Hello & welcome", Get(table, "HELLO"));
    EXPECT_EQ("Bye Sam", Get(table, "BYE", "Sam"));
    ASSERT_EQ(2u, table.Size());

    for (const char* name : {"broken.xml", "cut.xml", "header.xml"}) {
        EXPECT_FALSE(table.Load(name)) << name;
        EXPECT_NE(Log().find(std::string("String file ") + name + " is damaged"), std::string::npos) << name;
    }
    EXPECT_TRUE(table.Load("empty.xml")) << "an empty file is a file without rows";
    EXPECT_FALSE(table.Load("missing.xml"));
    EXPECT_EQ(2u, table.Size()) << "a refused or missing file leaves the table as it was";
    EXPECT_EQ("Hello & welcome", Get(table, "HELLO"));

    // Elements nested too deep for the check: its line names the file; the rows still count.
    std::string deep = Sheet({{"DEEP", "Found"}});
    // The last "</" opens the closing Workbook tag, so the nest lands inside the root element but
    // behind the worksheet and its rows.
    const std::size_t close = deep.rfind("</");
    std::string nest;
    for (int i = 0; i < 1200; ++i) nest += "<n>";
    for (int i = 0; i < 1200; ++i) nest += "</n>";
    deep.insert(close, nest);
    Write("assets/deep.xml", deep);
    // The file map was built before deep.xml was written, so it has to be rebuilt before the file
    // can be loaded. The table keeps its rows meanwhile.
    Start();
    EXPECT_TRUE(table.Load("deep.xml"));
    EXPECT_EQ("Found", Get(table, "DEEP"));
    EXPECT_NE(Log().find("XML document deep.xml: elements nested deeper than"), std::string::npos) << Log();

    // Unlike Load, LoadMain empties the table even when its file is missing.
    EXPECT_FALSE(table.LoadMain("missing.xml"));
    EXPECT_EQ(0u, table.Size()) << "the main file starts the table afresh";
}

TEST_F(TStringTableTest, LaterFilesWinAndStartUpLoadsUserThenCommonStringFiles) {
    Write("assets/strings.xml",
          Sheet({{"A", "base A"}, {"B", "base B"}, {"C", "base C"}, {"D", "base D"}, {"F", "base F"}}));
    Write("user/strings_extra.xml", Sheet({{"B", "user B"}, {"C", "user C"}, {"E", "%A% and %1%"}}));
    // Written before string_aa.xml although it sorts after it ("_" comes before "s"), so loading
    // in order of creation would leave "user F aa" and fail.
    Write("user/strings_zz.xml", Sheet({{"F", "user F zz"}}));
    Write("user/string_aa.xml", Sheet({{"F", "user F aa"}}));
    std::string packed;
    ASSERT_TRUE(TAssetPackWriter::CompressXml(Sheet({{"C", "common C"}}), &packed));
    Write("common/strings_more.xml", packed);
    // Not string files: the wrong name, no ".xml", or not at the top of the folder.
    Write("user/notstrings.xml", Sheet({{"D", "wrong"}}));
    Write("user/strings.txt", Sheet({{"D", "wrong"}}));
    Write("user/sub/strings.xml", Sheet({{"D", "wrong"}}));
    Write("common/prefs.xml", Sheet({{"D", "wrong"}}));
    Start();

    TStringTable table;
    ASSERT_TRUE(table.LoadStartupFiles());
    EXPECT_EQ("base A", Get(table, "A"));
    EXPECT_EQ("user B", Get(table, "B"));
    EXPECT_EQ("common C", Get(table, "C")) << "common files are read after user files";
    EXPECT_EQ("base D", Get(table, "D"));
    EXPECT_EQ("base A and 5", Get(table, "E", "5")) << "escapes reach labels of other files";
    EXPECT_EQ("user F zz", Get(table, "F")) << "files of one folder load in name order";

    // The game loads the main file once more: its texts win again, the others stay.
    ASSERT_TRUE(table.Load("strings.xml"));
    EXPECT_EQ("base C", Get(table, "C"));
    EXPECT_EQ("base A and 5", Get(table, "E", "5"));
}

TEST_F(TStringTableTest, TestModeMasksFoundTextsOnly) {
    // The literal is split after \x9F because the "e" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    Write("assets/strings.xml", Sheet({{"TWO", "Hello World"}, {"WIDE", "Gr\xC3\xBC\xC3\x9F" "e %1%"}}));
    Start();
    TSettings::SetSetting("stringtest", "1");
    TStringTable table;
    ASSERT_TRUE(table.LoadMain("strings.xml"));
    EXPECT_EQ("xxxxx xxxxx", Get(table, "TWO"));
    // Masking comes after the value is filled in and keeps spaces: "Grüße ab" has five letters in
    // seven bytes, then two, giving "xxxxx xx".
    EXPECT_EQ("xxxxx xx", Get(table, "WIDE", "ab")) << "one x per character, not per byte";
    EXPECT_EQ("#####", Get(table, "NONE"));
    TSettings::SetSetting("stringtest", "0");
    EXPECT_EQ("xxxxx xxxxx", Get(table, "TWO")) << "the setting is read once";

    // A new table reads the setting again and so shows plain texts.
    TStringTable plain;
    ASSERT_TRUE(plain.LoadMain("strings.xml"));
    EXPECT_EQ("Hello World", Get(plain, "TWO"));
}

// If the table holds labels such as FLASH_A, those are listed and flash1_2 is left out; the older
// form counts only when there are none. Case matters, so Flash_C fits neither. The older form
// needs a digit right after "flash", which rules out flash_1 and flashy, and must start the label,
// which rules out xflash1_1. Both lists come back sorted, not in file order.
TEST_F(TStringTableTest, FlashLabelsPreferTheNewForm) {
    Write("assets/new.xml",
          Sheet({{"FLASH_B", "b"}, {"FLASH_A", "a"}, {"flash1_2", "old"}, {"Flash_C", "c"}, {"TITLE", "t"}}));
    Write("assets/old.xml", Sheet({{"flash3", "x"}, {"flash01_02", "y"}, {"flash_1", "n"}, {"flashy", "n"},
                                   {"xflash1_1", "n"}, {"TITLE", "t"}}));
    Start();
    auto labels = [](const TStringTable& table) {
        TQzVectorList<TString> list;
        // Shows that GetFlashLabels appends to the caller's list and does not clear it.
        list.PushBack("kept");
        table.GetFlashLabels(list);
        std::vector<std::string> out;
        const auto end = list.End();
        for (auto it = list.Begin(); !it->Equals(*end); it->Next())
            out.push_back(Str(*it->Get()));
        return out;
    };

    TStringTable table;
    ASSERT_TRUE(table.LoadMain("new.xml"));
    EXPECT_EQ((std::vector<std::string>{"kept", "FLASH_A", "FLASH_B"}), labels(table));
    // Replaces the first table's rows; had FLASH_A and FLASH_B stayed, the older labels would not
    // be listed.
    ASSERT_TRUE(table.LoadMain("old.xml"));
    EXPECT_EQ((std::vector<std::string>{"kept", "flash01_02", "flash3"}), labels(table));
}

} // namespace
