// Every reader of an element's enclosed text reads it whole: a comment before, between or after
// the pieces of a value is skipped, and text and CDATA pieces are joined, whichever file it is
// (the settings, the hiscores' settings, the string table, a description's script, a Collada
// list, the hardware report's copy, the developer-code tool's key).
#include "core/3d/DaeTestSupport.h"
#include "core/foundation/TDataElement.h"
#include "core/shell/SavedDataFixture.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TQzHiscores.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "core/shell/compute_computer_id.h"
#include "core/shell/developer_check.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

namespace {

using namespace OC50;
using qztest::Str;

// Adds one helper to the saved-data fixture: the readers below write the same few paths anew for
// each shape, so each writing has to be followed by a restart of the files.
class ElementTextReadersTest : public qztest::SavedDataFixture {
protected:
    void Write(const std::string& relative, const std::string& text) {
        // A failed write is recorded and leaves only this helper, before the restart; the calling
        // reader still goes on and compares what it finds.
        ASSERT_TRUE(qztest::WriteFile(File(relative), text));
        RestartFiles();
    }
};

// The first line the command prints, without its end; "" when it fails.
std::string FirstLineOf(const std::string& command) {
    // The command goes through the shell, which is what makes a redirection such as "2>/dev/null"
    // in it work.
    FILE* pipe = popen(command.c_str(), "r");
    // This text differs from the "" of a failed command, so a pipe that cannot be opened does not
    // pass for the empty value the comment-only shape expects.
    if (!pipe)
        return "popen failed";
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // Closing waits for the command and gives its exit status, so it comes after the read and
    // before the result is chosen.
    const int status = pclose(pipe);
    // A line printed by a command that then exits with an error counts as nothing. Where the line
    // has no newline, strcspn gives its whole length and nothing is cut.
    return read && status == 0 ? std::string(line).substr(0, std::strcspn(line, "\n")) : std::string();
}

TEST_F(ElementTextReadersTest, EveryReaderReadsTheTextWholeAroundCommentsAndCData) {
    struct Shape {
        const char* inFile; // the element's content as the file holds it
        const char* text;   // what is read
    };
    // The two-piece shapes catch a reader that stops at the first piece: "4<!-- two pieces -->2"
    // would give "4" instead of "42". The last shape has no text at all and must give an empty
    // value, not the comment's words.
    const Shape shapes[] = {
        {"<!-- on -->1", "1"},
        {"1<!-- on -->", "1"},
        {"4<!-- two pieces -->2", "42"},
        {"<!-- a -->4<!-- b -->2<!-- c -->", "42"},
        {"<![CDATA[4]]><!-- x -->2", "42"},
        {"<!-- x --><![CDATA[42]]>", "42"},
        {"<!-- only a comment -->", ""},
    };
    struct Reader {
        const char* name;
        // The content is spliced into the XML unescaped, so the parser sees real comments and
        // CDATA sections.
        std::function<std::string(const std::string& inFile)> read;
        // What the reader answers for a text: the text itself unless said otherwise.
        std::function<std::string(const std::string& text)> answer = [](const std::string& text) { return text; };
    };
    const Reader readers[] = {
        {"the settings file",
         [&](const std::string& inFile) {
             // Without this, a value stored for the shape before could answer for this one.
             TSettings::Clear();
             Write("assets/settings.xml", "<settings><vsyncwinmode>" + inFile + "</vsyncwinmode></settings>");
             LoadSettingsFile();
             return Str(TSettings::GetSetting("vsyncwinmode"));
         }},
        {"the hiscores' settings",
         [&](const std::string& inFile) {
             Write("assets/settings.xml", "<settings><hiscoredefaulterror>" + inFile +
                                              "</hiscoredefaulterror></settings>");
             TQzHiscores store;
             return Str(store.GetData().defaultErrorText);
         }},
        {"the string table",
         [&](const std::string& inFile) {
             Write("assets/strings.xml", "<Workbook><Worksheet><Table><Row><Cell><Data ss:Type=\"String\">label"
                                         "</Data></Cell><Cell><Data ss:Type=\"String\">" +
                                             inFile + "</Data></Cell></Row></Table></Worksheet></Workbook>");
             TStringTable table;
             // Exactly one row must load. The marker matches no expected text, so a lost row fails
             // even for the shape whose value is empty.
             if (!table.LoadMain("strings.xml") || table.Size() != 1)
                 return std::string("<no row>");
             return Str(table.GetString("label", "", "", "", "", ""));
         }},
        {"a description's enclosed script",
         [&](const std::string& inFile) {
             Write("assets/described.xml", "<animation><script>" + inFile + "</script></animation>");
             TDataDocument document;
             return Str(document.Load("described.xml").FirstChildElement("script").ScriptText());
         }},
        {"a Collada name list",
         [&](const std::string& inFile) {
             const daetest::ParsedDae dae(daetest::MeshDocument(
                 "<source id=\"S\"><Name_array id=\"SA\" count=\"1\">" + inFile + "</Name_array></source>"));
             const std::vector<TString>* names = dae.reader ? dae.reader->FindNameArray("SA") : nullptr;
             // A comment-only element must still give one name, an empty one, in line with its
             // count of 1; an empty list gives the marker and fails.
             return names && names->size() == 1 ? Str(names->front()) : std::string("<no list>");
         }},
        {"the hardware report's copy of dxdiag.xml",
         [&](const std::string& inFile) {
             Write("user/dxdiag.xml", "<DxDiag><SystemInformation><MachineName>" + inFile +
                                          "</MachineName></SystemInformation></DxDiag>");
             // Kept in a named string because the match results point into it.
             const std::string report = Str(TPlatformData::CollectSystemSpecs(nullptr));
             std::smatch copied;
             // The group admits no "<", so a comment or CDATA mark left in the copy prevents a
             // match, and the whole report is returned to show in the failure.
             return std::regex_search(report, copied, std::regex("<MachineName>([^<]*)</MachineName>"))
                        ? copied[1].str()
                        : report;
         },
         [](const std::string& text) { return text.empty() ? std::string("none") : text; }},
        {"the developer-code tool's key",
         [&](const std::string& inFile) {
             Write("assets/settings.xml", "<settings><encryptionkey>" + inFile + "</encryptionkey></settings>");
             // The tool runs as a process of its own and is handed the file's path, so nothing set
             // in this process reaches it.
             return FirstLineOf(std::string(QZ_DEVCODE_EXE) + " " + File("assets/settings.xml") + " 2>/dev/null");
         },
         [](const std::string& text) {
             // The expected code is worked out here from this computer's id, so the test holds on
             // any machine: "42" stands for the code made from that id and the key "42". An empty
             // key must give no code, which FirstLineOf reports as "".
             return text.empty() ? text : Str(MakeDeveloperCode(ComputeComputerId(), TString(text.c_str())));
         }},
    };
    // Seven readers by seven shapes make 49 comparisons, and a mismatch does not stop the rest.
    for (const Reader& reader : readers)
        for (const Shape& shape : shapes)
            EXPECT_EQ(reader.answer(shape.text), reader.read(shape.inFile)) << reader.name << ": " << shape.inFile;
    // The settings are shared by the whole process, so the last reader's values must not reach
    // later tests.
    TSettings::Clear();
}

} // namespace
