// Every number, place and name the game reads from a data file goes through the readers of
// game/core/data/data_ranges, which know the file and the element and name a bad value: no source file
// of game/ converts a text by other means (a raw atoi, strtod, stoi or sscanf, a text's ToFloat,
// a local ParseVec2, a reader of a text without its element). A conversion of a text that comes
// from no data file says so in a comment ("Not a data file: ...") on its line or the line above.
// The readers themselves (data_ranges, and the text helpers of game_utils they stand beside) are
// where the conversions live.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a conversion of text looks like; the reason is what the line says of the break.
struct Conversion {
    std::regex pattern;
    const char* reason;
};

const std::vector<Conversion>& Conversions() {
    static const std::vector<Conversion> conversions = {
        {std::regex(R"(\b(std::)?(atoi|atol|atoll|atof|strtol|strtoll|strtoul|strtoull|strtod|strtof|strtold|stoi|stol|)"
                    R"(stoll|stoul|stoull|stof|stod|stold|sscanf|from_chars)\s*\()"),
         "a raw conversion of text"},
        {std::regex(R"(\b(ParseVec2|ParseIntPoint|ParseIntRect|ParseColor|ParseFloatToken|ParseIntToken|)"
                    R"(TextToInt)\s*\()"),
         "a reader of a text without its file and element"},
        {std::regex(R"(\.\s*(ToFloat|ToInt|ToDouble)\s*\()"), "a text's own conversion"},
        {std::regex(R"(\bQuery(Int|Float|Double|Unsigned|Bool|Value)Attribute\s*\()"), "TinyXML's own conversion"},
        {std::regex(R"(\bAttribute\s*\([^()]*,\s*&)"), "TinyXML's own conversion"},
        // The element's form names the file and element; the text's form is for texts of no file.
        {std::regex(R"(\bParseDataNumber\s*\(\s*[^,()]+(\([^()]*\))?\s*,\s*&)"),
         "a reader of a text without its file and element"},
    };
    return conversions;
}

// The line without a comment at its end and without the texts in quotes.
std::string Code(const std::string& line) {
    std::string code;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && c == '/' && i + 1 < line.size() && line[i + 1] == '/')
            break;
        if (c == '"' && (i == 0 || line[i - 1] != '\\'))
            quoted = !quoted;
        else if (!quoted)
            code += c;
    }
    return code;
}

// Whether the code holds a word of a conversion at all: the regular expressions are slow under the
// sanitizers, so only such lines meet them.
bool MayConvert(const std::string& code) {
    for (const char* word : {"ato", "strto", "sto", "scanf", "from_chars", "Parse", "TextToInt", "To", "Attribute"})
        if (code.find(word) != std::string::npos)
            return true;
    return false;
}

bool SaysNotADataFile(const std::string& line) { return line.find("Not a data file") != std::string::npos; }

// The breaks of one file's text, each "path:line: reason: text".
std::vector<std::string> Breaks(const std::string& path, const std::string& text) {
    std::vector<std::string> breaks;
    std::string previous;
    std::string line;
    size_t number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++number;
        const std::string code = Code(line);
        for (size_t i = 0; MayConvert(code) && i < Conversions().size(); ++i) {
            const Conversion& conversion = Conversions()[i];
            if (std::regex_search(code, conversion.pattern) && !SaysNotADataFile(line) && !SaysNotADataFile(previous)) {
                breaks.push_back(path + ":" + std::to_string(number) + ": " + conversion.reason + ": " + line);
                break;
            }
        }
        previous = line;
    }
    return breaks;
}

bool IsReaderFile(const std::string& relative) {
    return relative.rfind("game/core/data/data_ranges.", 0) == 0 || relative.rfind("game/core/data/game_utils.", 0) == 0;
}

TEST(DataReaders, TheCheckNamesEachKindOfConversion) {
    struct Row {
        const char* line;
        bool named;
    };
    const Row rows[] = {
        {"    const int n = atoi(text);", true},
        {"    m_time = std::strtod(timeText.CStr(), nullptr);", true},
        {"    number[0] != '0' && std::stoi(number) <= count;", true},
        {"    sscanf(text, \"%d\", &n);", true},
        {"    const TVec2 p = ParseVec2(AttributeText(element, \"position\"));", true},
        {"TVec2 ParseVec2(const TString& text) {", true},
        {"    m_alpha = AttributeText(element, \"alpha\").ToFloat();", true},
        {"    element->QueryIntAttribute(\"layer\", &layer);", true},
        {"    element->Attribute(\"layer\", &layer);", true},
        {"    if (ParseDataNumber(text, &value))", true},
        {"    if (ParseDataNumber(text.CStr(), &value))", true},
        {"    color = ParseColor(text);", true},
        // The readers that know the file and the element, and what merely mentions a name.
        {"    if (ParseDataNumber(element, \"x\", &value))", false},
        {"    const TVec2 p = RangedPlace(element, \"position\");", false},
        {"    const int32_t layer = AttributeInt(element, \"layer\");", false},
        {"    // ParseVec2 once read these; atoi before it.", false},
        {"    WriteLog(\"atoi(x) is gone\");", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.named ? 1u : 0u, Breaks("game/x.cpp", row.line).size()) << row.line;
    // Said of the line itself or of the line above it.
    EXPECT_TRUE(Breaks("game/x.cpp", "    // Not a data file: a stored preference.\n    n = TextToInt(text);").empty());
    EXPECT_TRUE(Breaks("game/x.cpp", "    n = TextToInt(text); // Not a data file: a stored preference").empty());
    const std::vector<std::string> named = Breaks("game/x.cpp", "int a;\n    n = TextToInt(text);\n");
    ASSERT_EQ(1u, named.size());
    EXPECT_EQ("game/x.cpp:2: a reader of a text without its file and element:     n = TextToInt(text);", named[0]);
}

TEST(DataReaders, NoSourceOfTheGameConvertsTextOutsideTheReaders) {
    const fs::path root(QZ_SOURCE_DIR);
    std::vector<std::string> breaks;
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "game")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        ++files;
        if (IsReaderFile(relative))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& found : Breaks(relative, text))
            breaks.push_back(found);
    }
    EXPECT_GT(files, 100u);
    std::string all;
    for (const std::string& found : breaks)
        all += found + "\n";
    EXPECT_TRUE(breaks.empty()) << "Conversions of text outside game/core/data/data_ranges:\n" << all;
}

} // namespace
