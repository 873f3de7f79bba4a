// Every number, place and name the game reads from a data file goes through the readers of
// game/core/data/data_ranges, which know the file and the element and name a bad value. By
// construction first: game code holds a data file's elements as TDataElement, which offers names,
// children and texts but no conversion, and TinyXML (whose elements convert their own texts) is
// included only where documents are loaded. This check names what still compiles: a conversion of
// a text by other means (a raw atoi, strtod or strtoimax, a text's ToFloat or ToLong, a stream,
// TinyXML's own readers, a local ParseVec2, ParseDataNumber of a bare text), looked for in whole
// statements, so a call split over lines is found too. What must stay raw is listed with its
// reason in tests/layers/raw_reads.txt, the one place the check reads; nothing in a source file
// exempts itself.
#include <gtest/gtest.h>

#include <algorithm>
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
        {std::regex(R"(\b(std::)?(ato[a-z]+|strto[a-z]+|wcsto[a-z]+|sto(i|l|ll|ul|ull|f|d|ld)|v?f?sscanf|)"
                    R"(from_chars)\s*\()"),
         "a raw conversion of text"},
        {std::regex(R"(\b(ParseVec2|ParseIntPoint|ParseIntRect|ParseColor|ParseFloatToken|ParseIntToken|)"
                    R"(TextToInt)\s*\()"),
         "a reader of a text without its file and element"},
        {std::regex(R"((\.|->)\s*To(Float|Int|Long|Double|UInt|ULong|Int64|UInt64|Number)\s*\()"),
         "a text's own conversion"},
        {std::regex(R"(\b(Query\w*(Attribute|Value)|(Double|Int|Float|Bool|Unsigned)Value)\s*\()"),
         "TinyXML's own conversion"},
        {std::regex(R"(\bAttribute\s*\([^()]*(\([^()]*\))?[^()]*,\s*&)"), "TinyXML's own conversion"},
        {std::regex(R"(\b(std::)?(w?istringstream|w?stringstream|w?ifstream|w?fstream|w?istream|istrstream|cin)\b)"),
         "a stream's reading of text"},
        {std::regex(R"(#\s*include\s*[<"](tinyxml\.h|core/foundation/TXmlDocument\.h)[>"])"),
         "TinyXML outside the loaders"},
    };
    return conversions;
}

// Whether the code calls ParseDataNumber with two arguments: a bare text, not an element and the
// attribute's name.
bool ParsesABareText(const std::string& code) {
    for (size_t at = code.find("ParseDataNumber"); at != std::string::npos;
         at = code.find("ParseDataNumber", at + 1)) {
        size_t i = code.find_first_not_of(' ', at + 15);
        if (i == std::string::npos || code[i] != '(')
            continue;
        int depth = 0;
        int commas = 0;
        for (; i < code.size(); ++i) {
            if (code[i] == '(' || code[i] == '[')
                ++depth;
            else if (code[i] == ')' || code[i] == ']')
                --depth;
            else if (code[i] == ',' && depth == 1)
                ++commas;
            if (depth == 0)
                break;
        }
        if (commas == 1)
            return true;
    }
    return false;
}

// The text with comments and the contents of quotes made blanks, line ends kept: what is code.
std::string CodeOf(const std::string& text) {
    std::string code = text;
    enum { kCode, kLine, kBlock, kQuote, kChar } state = kCode;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case kCode:
            if (c == '/' && next == '/')
                state = kLine;
            else if (c == '/' && next == '*')
                state = kBlock;
            else if (c == '"')
                state = kQuote;
            else if (c == '\'')
                state = kChar;
            if (state == kLine || state == kBlock)
                code[i] = ' ';
            break;
        case kLine:
            if (c == '\n')
                state = kCode;
            else
                code[i] = ' ';
            break;
        case kBlock:
            if (c == '*' && next == '/') {
                code[i] = code[i + 1] = ' ';
                ++i;
                state = kCode;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            break;
        case kQuote:
        case kChar:
            if (c == '\\' && next != '\n') {
                code[i] = code[i + 1] = ' ';
                ++i;
            } else if (c == (state == kQuote ? '"' : '\'')) {
                state = kCode;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            break;
        }
    }
    // An #include keeps its name: the quotes of a header are what the rule reads.
    size_t start = 0;
    while ((start = text.find("#include", start)) != std::string::npos) {
        const size_t end = text.find('\n', start);
        code.replace(start, (end == std::string::npos ? text.size() : end) - start,
                     text.substr(start, (end == std::string::npos ? text.size() : end) - start));
        start = end == std::string::npos ? text.size() : end;
    }
    return code;
}

// Blanks and line ends made one blank.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// The text without blanks: how a listed text is found, however the statement is broken.
std::string Compact(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            out += c;
    return out;
}

// One raw read the list lets pass: in the file, a statement that holds the text ("*": the whole
// file, where the conversions live).
struct RawRead {
    std::string file;
    std::string text;
    std::string reason;
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The list's entries; a line that is not "file | text | reason" is an error of the list.
std::vector<RawRead> ParseRawReads(const std::string& list, std::vector<std::string>* errors) {
    std::vector<RawRead> reads;
    size_t start = 0;
    size_t number = 0;
    while (start < list.size()) {
        const size_t end = list.find('\n', start);
        const std::string line = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        ++number;
        if (Trimmed(line).empty() || Trimmed(line)[0] == '#')
            continue;
        const size_t first = line.find(" | ");
        const size_t last = line.rfind(" | ");
        if (first == std::string::npos || first == last || Trimmed(line.substr(last + 3)).empty()) {
            errors->push_back("raw_reads.txt:" + std::to_string(number) + ": not \"file | text | reason\": " + line);
            continue;
        }
        reads.push_back({Trimmed(line.substr(0, first)), Compact(line.substr(first + 3, last - first - 3)),
                         Trimmed(line.substr(last + 3))});
    }
    return reads;
}

// The breaks of one file's text, each "path:line: reason: statement"; `used` counts for each entry
// of the list how many statements it let pass.
std::vector<std::string> Breaks(const std::string& path, const std::string& text, const std::vector<RawRead>& reads,
                                std::vector<int>* used) {
    std::vector<std::string> breaks;
    for (size_t r = 0; r < reads.size(); ++r)
        if (reads[r].file == path && reads[r].text == "*") {
            ++(*used)[r];
            return breaks;
        }
    const std::string code = CodeOf(text);
    size_t start = 0;
    while (start < code.size()) {
        // A statement ends at ";", "{" or "}", and an #include at its line's end.
        size_t end = code.find_first_of(";{}", start);
        const size_t include = code.find("#include", start);
        if (include != std::string::npos && (end == std::string::npos || include < end)) {
            if (include > start && Trimmed(Squeezed(code.substr(start, include - start))).size() > 0)
                end = include;
            else
                end = code.find('\n', include);
        }
        if (end == std::string::npos)
            end = code.size();
        const std::string statement = code.substr(start, end - start);
        std::string flat = statement;
        for (char& c : flat)
            if (c == '\n' || c == '\r')
                c = ' ';
        for (size_t k = 0; k <= Conversions().size(); ++k) {
            // The last kind is the bare text's ParseDataNumber, found by its arguments.
            std::smatch match;
            const bool bare = k == Conversions().size();
            if (bare ? !ParsesABareText(flat) : !std::regex_search(flat, match, Conversions()[k].pattern))
                continue;
            const char* reason = bare ? "a reader of a text without its file and element" : Conversions()[k].reason;
            const std::string original = Squeezed(text.substr(start, end - start));
            bool listed = false;
            for (size_t r = 0; r < reads.size() && !listed; ++r)
                if (reads[r].file == path && Compact(original).find(reads[r].text) != std::string::npos) {
                    ++(*used)[r];
                    listed = true;
                }
            if (!listed) {
                const size_t at = start + (bare ? flat.find("ParseDataNumber") : size_t(match.position(0)));
                const size_t line = size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
                breaks.push_back(path + ":" + std::to_string(line) + ": " + reason + ": " + Trimmed(original));
            }
            break;
        }
        start = end + 1;
    }
    return breaks;
}

std::vector<std::string> Breaks(const std::string& path, const std::string& text) {
    std::vector<int> used;
    return Breaks(path, text, {}, &used);
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files the rule holds: every source of game/, and the engine's sources that read data files
// through TDataElement or through the engine's range readers (TDataElement's own files, which load
// a reader's own document, apart).
bool IsChecked(const std::string& relative, const std::string& text) {
    if (relative.rfind("game/", 0) == 0)
        return true;
    return relative.rfind("qzlib/src/core/foundation/TDataElement.", 0) != 0 &&
           (text.find("\"core/foundation/TDataElement.h\"") != std::string::npos ||
            text.find("\"core/foundation/data_ranges.h\"") != std::string::npos);
}

TEST(DataReaders, TheCheckNamesEachKindOfConversion) {
    struct Row {
        const char* text;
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
        {"    color = ParseColor(text);", true},
        // The seven that once compiled and passed.
        {"    const long n = AttributeText(element, \"count\").ToLong();", true},
        {"    const double d = element->FirstAttribute()->DoubleValue();", true},
        {"    element->FirstAttribute()->QueryDoubleValue(&d);", true},
        {"    element->Attribute(\"layer\",\n                       &layer);", true},
        {"    std::istringstream in(AttributeText(element, \"count\").CStr());\n    in >> count;", true},
        {"    const float f = text->ToFloat();", true},
        {"    const intmax_t n = strtoimax(element->Attribute(\"count\"), nullptr, 10);", true},
        {"    ParseDataNumber(AttributeText(element, \"x\").CStr(), &v);", true},
        {"#include <tinyxml.h>", true},
        {"#include \"core/foundation/TXmlDocument.h\"", true},
        // The readers that know the file and the element, and what merely mentions a name.
        {"    if (ParseDataNumber(element, \"x\", &value))", false},
        {"    const TVec2 p = RangedPlace(element, \"position\");", false},
        {"    const int32_t layer = AttributeInt(element, \"layer\");", false},
        {"    // ParseVec2 once read these; atoi before it.", false},
        {"    /* strtod(x) */ int a;", false},
        {"    WriteLog(\"atoi(x) is gone\");", false},
        {"    TDataElement e = element->FirstChildElement(\"stream\");", false},
        {"#include \"core/foundation/TDataElement.h\"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.named ? 1u : 0u, Breaks("game/x.cpp", row.text).size()) << row.text;
    // A comment no longer exempts a line.
    EXPECT_EQ(1u, Breaks("game/x.cpp", "    // Not a data file: a stored preference.\n    n = TextToInt(text);").size());
    const std::vector<std::string> named = Breaks("game/x.cpp", "int a;\n    n = TextToInt(\n      text);\n");
    ASSERT_EQ(1u, named.size());
    EXPECT_EQ("game/x.cpp:2: a reader of a text without its file and element: n = TextToInt( text)", named[0]);
}

TEST(DataReaders, OnlyTheListLetsARawReadPass) {
    std::vector<std::string> errors;
    const std::vector<RawRead> reads = ParseRawReads(
        "# comment\n"
        "game/a.cpp | TextToInt(prefs->GetString(key)) | a stored preference\n"
        "game/r.cpp | * | the readers\n"
        "game/b.cpp | no reason\n",
        &errors);
    ASSERT_EQ(2u, reads.size());
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("raw_reads.txt:4"));
    std::vector<int> used(reads.size(), 0);
    // Listed for its file and its text: it passes, and counts as used.
    EXPECT_TRUE(Breaks("game/a.cpp", "  n = TextToInt(prefs->GetString(\n    key));", reads, &used).empty());
    EXPECT_EQ(1, used[0]);
    // The same text in another file, or another text in the file, is named.
    EXPECT_EQ(1u, Breaks("game/c.cpp", "  n = TextToInt(prefs->GetString(key));", reads, &used).size());
    EXPECT_EQ(1u, Breaks("game/a.cpp", "  n = TextToInt(other);", reads, &used).size());
    EXPECT_TRUE(Breaks("game/r.cpp", "  n = atoi(x);", reads, &used).empty());
    EXPECT_EQ(1, used[1]);
}

TEST(DataReaders, NoSourceOfTheGameNorOfAnEngineDataReaderConvertsTextOutsideTheReaders) {
    const fs::path root(QZ_SOURCE_DIR);
    std::vector<std::string> breaks;
    const std::vector<RawRead> reads = ParseRawReads(ReadAll(root / "tests/layers/raw_reads.txt"), &breaks);
    std::vector<int> used(reads.size(), 0);
    size_t files = 0;
    for (const char* tree : {"game", "qzlib/src"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / tree)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            const std::string text = ReadAll(entry.path());
            if (!IsChecked(relative, text))
                continue;
            ++files;
            for (const std::string& found : Breaks(relative, text, reads, &used))
                breaks.push_back(found);
        }
    }
    for (size_t r = 0; r < reads.size(); ++r)
        if (used[r] == 0)
            breaks.push_back("raw_reads.txt: " + reads[r].file + " | " + reads[r].text + ": listed, but no such raw read");
    EXPECT_GT(files, 100u);
    std::string all;
    for (const std::string& found : breaks)
        all += found + "\n";
    EXPECT_TRUE(breaks.empty()) << "Conversions of text outside game/core/data/data_ranges:\n" << all;
}

} // namespace
