// Every number, place and name the game reads from a data file goes through the range readers
// (game/core/data/data_ranges and the engine's core/foundation/data_ranges), which know the file
// and the element and name a bad value. By construction first: code holds a data file's elements
// as TDataElement, which offers names, children and texts but no conversion; the one conversion
// of a data text (ReadDataNumber) is declared in a header only the range readers include; and
// TinyXML (whose elements convert their own texts) is included only where documents are loaded.
// The element hands out an attribute's text only through a reader that says what it is (a name,
// a file, a script, a list for the range readers, a quote); the range readers alone reach the
// text they convert. This check names what still compiles, in every source of the game and of the
// engine: a conversion of a text by other means (a C conversion called, pointed to or invoked, a
// text's ToFloat or ToLong, a stream over a text, TinyXML's own readers or a header that brings
// them, an include through a macro, token pasting, a digit loop, a local ParseVec2,
// ParseDataNumber of a bare text) and a raw hand-out of text (an Attribute or AttributeText, the
// range readers' way to the text, a ListText, an element's GetText where TinyXML is at hand),
// looked for in whole statements, so a call split over lines is found too. What must
// stay raw is listed statement by statement with its reason in tests/layers/raw_reads.txt, the
// one place the check reads; nothing in a source file exempts itself, and no file is exempted
// whole. What the check cannot see is said in docs/reference.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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
        // Named wherever they stand, called or not: a function pointer or std::invoke reaches
        // them without a call's parenthesis. strtok cuts, it converts nothing.
        {std::regex(R"(\b(std::)?(ato(i|l|ll|f|q)|(strto|wcsto)(?!k\b)[a-z_]+|_?wto[a-z]+|)"
                    R"(sto(i|l|ll|ul|ull|f|d|ld)|v?(f|s|sw|fw|w)?scanf(_s|_l)?|from_chars)\b)"),
         "a raw conversion of text"},
        {std::regex(R"(\b(ParseVec2|ParseIntPoint|ParseIntRect|ParseColor|ParseFloatToken|ParseIntToken|)"
                    R"(TextToInt)\s*\()"),
         "a reader of a text without its file and element"},
        {std::regex(R"((\.|->)\s*To(Float|Int|Long|Double|UInt|ULong|Int64|UInt64|Number)\s*\()"),
         "a text's own conversion"},
        {std::regex(R"(\b(Query\w*(Attribute|Value)|(Double|Int|Float|Bool|Unsigned)Value)\s*\()"),
         "TinyXML's own conversion"},
        {std::regex(R"(\bAttribute\s*\([^()]*(\([^()]*\))?[^()]*,\s*&)"), "TinyXML's own conversion"},
        // The data element says what each text is (a name, a file, a script); an attribute's
        // text as such is TinyXML's, or a helper's that hands it on.
        {std::regex(R"(\bAttribute(Text)?\s*\()"), "an attribute's text handed out raw"},
        // The one text the data element hands out for numbers: its pieces go to the range
        // readers, each caller listed.
        {std::regex(R"(\bListText\s*\()"), "a list's text, to be read piece by piece by the range readers"},
        {std::regex(R"(\b(std::)?(basic_)?w?(istringstream|stringstream|ifstream|fstream|istream|iostream|)"
                    R"(istrstream|stringbuf|streambuf|filebuf)\b|\bcin\b)"),
         "a stream's reading of text"},
        {std::regex(R"(#\s*include\s*[<"](tinyxml\.h|core/foundation/TXmlDocument\.h)[>"])"),
         "TinyXML outside the loaders"},
        // A name the check cannot read: whatever the macro stands for may be any of the above.
        {std::regex(R"(#\s*include\s+[^<"\s])"), "an include through a macro"},
        {std::regex(R"(##)"), "token pasting"},
        // A digit loop: a character's digit as a number.
        {std::regex(R"(-\s*('0'|48\b|0x30\b))"), "a digit loop over text"},
        {std::regex(R"(\b(ReadDataNumber|EDataNumber|TDataNumberText|RawAttribute)\b|)"
                    R"(#\s*include\s*[<"]core/foundation/data_number\.h[>"])"),
         "the range readers' own conversion or text outside them"},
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

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::regex& IncludeLine() {
    static const std::regex include(R"(#\s*include\s*[<"]([^>"]+)[>"])");
    return include;
}

// Of the headers and what each includes, those that bring TinyXML in, the library's own and the
// document's header first.
std::set<std::string> BringingTinyXml(const std::map<std::string, std::vector<std::string>>& includes) {
    std::set<std::string> found = {"tinyxml.h", "core/foundation/TXmlDocument.h"};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [header, names] : includes)
            if (!found.count(header) &&
                std::any_of(names.begin(), names.end(), [&](const std::string& n) { return found.count(n) > 0; })) {
                found.insert(header);
                grew = true;
            }
    }
    return found;
}

// The headers that bring TinyXML in, however deep: the library's own, the document's, and every
// header of the game or the engine that includes one of them (by its include name: "core/..." for
// the engine's, "game/..." for the game's).
const std::set<std::string>& TinyXmlHeaders() {
    static const std::set<std::string> headers = [] {
        std::map<std::string, std::vector<std::string>> includes;
        const fs::path root(QZ_SOURCE_DIR);
        for (const char* tree : {"qzlib/src", "game"}) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / tree)) {
                if (!entry.is_regular_file() || entry.path().extension() != ".h")
                    continue;
                const fs::path base = std::string(tree) == "game" ? root : root / tree;
                const std::string name = entry.path().lexically_relative(base).generic_string();
                const std::string text = ReadAll(entry.path());
                for (std::sregex_iterator it(text.begin(), text.end(), IncludeLine()), end; it != end; ++it)
                    includes[name].push_back((*it)[1].str());
            }
        }
        return BringingTinyXml(includes);
    }();
    return headers;
}

// Whether the statement includes a header that brings TinyXML in.
bool IncludesTinyXml(const std::string& statement, std::smatch* match) {
    return std::regex_search(statement, *match, IncludeLine()) && TinyXmlHeaders().count((*match)[1].str()) > 0;
}

// Whether the code includes TinyXML, however deep: its elements' texts are then at hand.
bool BringsTinyXml(const std::string& code) {
    for (std::sregex_iterator it(code.begin(), code.end(), IncludeLine()), end; it != end; ++it)
        if (TinyXmlHeaders().count((*it)[1].str()))
            return true;
    return false;
}

// The text an element encloses, TinyXML's own: its first text child (GetText) or a text child as
// such (ToText). ElementText alone reads it, whole. Elsewhere GetText is a window's or a sprite's.
const std::regex& EnclosedText() {
    static const std::regex enclosed(R"((\.|->)\s*(GetText|ToText)\s*\()");
    return enclosed;
}

// Where the next preprocessor directive from `from` starts: a "#" first on its line.
size_t NextDirective(const std::string& code, size_t from) {
    for (size_t at = code.find('#', from); at != std::string::npos; at = code.find('#', at + 1)) {
        size_t before = at;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t'))
            --before;
        if (before == 0 || code[before - 1] == '\n')
            return at;
    }
    return std::string::npos;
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
            } else if (c != '\n' && !(state == kChar && std::isalnum(static_cast<unsigned char>(c)))) {
                // A character's letter or digit stays: '0' is what a digit loop subtracts.
                code[i] = ' ';
            }
            break;
        }
    }
    // An include keeps its name, however it is spaced: the quotes of a header are what the rule
    // reads.
    static const std::regex include(R"(^#\s*include\b)");
    for (size_t start = NextDirective(code, 0); start != std::string::npos; start = NextDirective(code, start + 1)) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (std::regex_search(line, include))
            code.replace(start, end - start, line);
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

// One raw read the list lets pass: in the file, a statement that holds the text.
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
        const std::string text = Compact(line.substr(first + 3, last - first - 3));
        // A file is read whole, the readers' own too: what may stay raw is listed statement by
        // statement, so a conversion added beside them is named.
        if (text.empty() || text == "*") {
            errors->push_back("raw_reads.txt:" + std::to_string(number) + ": a whole file is no raw read: " + line);
            continue;
        }
        reads.push_back({Trimmed(line.substr(0, first)), text, Trimmed(line.substr(last + 3))});
    }
    return reads;
}

// The breaks of one file's text, each "path:line: reason: statement"; `used` counts for each entry
// of the list how many statements it let pass.
std::vector<std::string> Breaks(const std::string& path, const std::string& text, const std::vector<RawRead>& reads,
                                std::vector<int>* used) {
    std::vector<std::string> breaks;
    const std::string code = CodeOf(text);
    const bool xml = BringsTinyXml(code);
    size_t start = 0;
    while (start < code.size()) {
        // A statement ends at ";", "{" or "}", and an #include at its line's end.
        // A statement ends at ";", "{" or "}", and a directive (#include, #define) at its line's
        // end; a directive starts a statement of its own.
        size_t end = code.find_first_of(";{}", start);
        const size_t directive = NextDirective(code, start);
        size_t next = end + 1;
        if (directive != std::string::npos && (end == std::string::npos || directive < end)) {
            if (directive > start && Trimmed(Squeezed(code.substr(start, directive - start))).size() > 0) {
                end = directive;
                next = directive;
            } else {
                end = code.find('\n', directive);
                next = end + 1;
            }
        }
        if (end == std::string::npos) {
            end = code.size();
            next = end + 1;
        }
        const std::string statement = code.substr(start, end - start);
        std::string flat = statement;
        for (char& c : flat)
            if (c == '\n' || c == '\r')
                c = ' ';
        for (size_t k = 0; k <= Conversions().size() + 2; ++k) {
            // After the patterns, the bare text's ParseDataNumber, found by its arguments, an
            // include of a header that brings TinyXML in, and where TinyXML is at hand, an
            // element's enclosed text.
            std::smatch match;
            const bool bare = k == Conversions().size();
            const bool brings = k == Conversions().size() + 1;
            const bool enclosed = k == Conversions().size() + 2;
            if (enclosed ? !(xml && std::regex_search(flat, match, EnclosedText()))
                : brings ? !IncludesTinyXml(flat, &match)
                : bare   ? !ParsesABareText(flat)
                         : !std::regex_search(flat, match, Conversions()[k].pattern))
                continue;
            const char* reason = enclosed ? "an element's text handed out raw"
                                 : brings ? "TinyXML outside the loaders, through a header"
                                 : bare   ? "a reader of a text without its file and element"
                                          : Conversions()[k].reason;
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
        start = next;
    }
    return breaks;
}

std::vector<std::string> Breaks(const std::string& path, const std::string& text) {
    std::vector<int> used;
    return Breaks(path, text, {}, &used);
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
        // The forms that once compiled and passed in the game and the sprite description reader.
        {"    double (*convert)(const char*, char**) = &std::strtod;", true},
        {"    const double d = std::invoke(strtod, text, nullptr);", true},
        {"    const auto read = atof;", true},
        {"    const double d = strtod_l(text, nullptr, locale);", true},
        {"    const long n = strtol_l(text, nullptr, 10, locale);", true},
        {"    std::basic_istringstream<char> in(text);", true},
        {"    std::stringbuf buffer(text);", true},
        {"    std::iostream io(&buffer);", true},
        {"    swscanf(wide, L\"%f\", &f);", true},
        {"    for (const char* c = text; *c; ++c)\n        n = n * 10 + (*c - '0');", true},
        {"    n = n * 10 + (c - 48);", true},
        {"#define CONVERT(kind) strto##kind", true},
        {"#define PASTE(a, b) a##b", true},
        {"#define XML_HEADER <tinyxml.h>\n#include XML_HEADER", true},
        {"#include XML_HEADER", true},
        {"    OC50::ReadDataNumber(text, &value);", true},
        {"    const OC50::EDataNumber read = Read(text);", true},
        {"#include \"core/foundation/data_number.h\"", true},
        // An attribute's text as such, by any way to it; the range readers' own way.
        {"    const char* n = element->Attribute(\"count\");", true},
        {"    const TString t = AttributeText(element, \"count\");", true},
        {"    const char* t = element.Xml()->Attribute(\"count\");", true},
        {"    TString Attribute(const TiXmlElement* element, const char* name) {", true},
        {"    const char* t = OC50::TDataNumberText::Of(element, \"count\");", true},
        {"    const char* t = element.RawAttribute(\"count\");", true},
        {"    const TString t = element.ListText(\"points\");", true},
        {"#  include \"core/foundation/TXmlDocument.h\"", true},
        {"int a;\n  #include <tinyxml.h>", true},
        // Strings that only look like the forms: a tokenizer, a character compared, a name.
        {"    char* token = strtok(line, \" \");", false},
        {"    if (c >= '0' && c <= '9') ++digits;", false},
        {"    const float stored = store->Level();", false},
        // The readers that know the file and the element, and what merely mentions a name.
        {"    if (ParseDataNumber(element, \"x\", &value))", false},
        {"    const TVec2 p = RangedPlace(element, \"position\");", false},
        {"    const int32_t layer = AttributeInt(element, \"layer\");", false},
        {"    // ParseVec2 once read these; atoi before it.", false},
        {"    /* strtod(x) */ int a;", false},
        {"    WriteLog(\"atoi(x) is gone\");", false},
        {"    TDataElement e = element->FirstChildElement(\"stream\");", false},
        // Texts read by what they are, a presence, and names that only end in "Attribute".
        {"    const TString image = element.FileText(\"image\");", false},
        {"    const TString kind = element->KeyText(\"type\");", false},
        {"    if (element.Has(\"speed\") && element.HasText(\"time\"))", false},
        {"    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);", false},
        {"    WarnUnknownAttribute(tasks, a->Name());", false},
        {"    const TString shown = text->GetText();", false},
        {"#include \"core/foundation/TDataElement.h\"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.named ? 1u : 0u, Breaks("game/x.cpp", row.text).size()) << row.text;
    // An element's enclosed text is named where TinyXML is at hand, however deep it comes in.
    EXPECT_EQ(2u, Breaks("qzlib/src/x.cpp", "#include <tinyxml.h>\nconst char* t = child->GetText();").size());
    const std::vector<std::string> enclosed =
        Breaks("qzlib/src/x.cpp", "#include \"core/foundation/TXmlDocument.h\"\nint a;\nTString t(e . GetText ());");
    ASSERT_EQ(2u, enclosed.size());
    EXPECT_EQ("qzlib/src/x.cpp:3: an element's text handed out raw: TString t(e . GetText ())", enclosed[1]);
    // A text child taken as such reads one piece of the text, as GetText reads the first.
    EXPECT_EQ(2u, Breaks("qzlib/src/x.cpp", "#include <tinyxml.h>\nconst TiXmlText* t = e->FirstChild()->ToText();").size());
    // A comment no longer exempts a line.
    EXPECT_EQ(1u, Breaks("game/x.cpp", "    // Not a data file: a stored preference.\n    n = TextToInt(text);").size());
    const std::vector<std::string> named = Breaks("game/x.cpp", "int a;\n    n = TextToInt(\n      text);\n");
    ASSERT_EQ(1u, named.size());
    EXPECT_EQ("game/x.cpp:2: a reader of a text without its file and element: n = TextToInt( text)", named[0]);
}

TEST(DataReaders, AHeaderBringsTinyXmlInHoweverDeepItIncludesIt) {
    const std::set<std::string> found = BringingTinyXml({
        {"core/shell/helper.h", {"core/foundation/TXmlDocument.h"}},
        {"game/core/data/deeper.h", {"core/foundation/TString.h", "core/shell/helper.h"}},
        {"game/core/data/plain.h", {"core/foundation/TDataElement.h"}},
    });
    EXPECT_TRUE(found.count("core/shell/helper.h"));
    EXPECT_TRUE(found.count("game/core/data/deeper.h"));
    EXPECT_FALSE(found.count("game/core/data/plain.h"));
    // Of the tree: the document's header, and no header of the game or the engine brings it in
    // besides (each file that needs TinyXML includes it itself, and is listed).
    EXPECT_TRUE(TinyXmlHeaders().count("core/foundation/TXmlDocument.h"));
    EXPECT_FALSE(TinyXmlHeaders().count("core/foundation/TDataElement.h"));
    EXPECT_FALSE(TinyXmlHeaders().count("game/core/data/data_ranges.h"));
}

TEST(DataReaders, OnlyTheListLetsARawReadPass) {
    std::vector<std::string> errors;
    const std::vector<RawRead> reads = ParseRawReads(
        "# comment\n"
        "game/a.cpp | TextToInt(prefs->GetString(key)) | a stored preference\n"
        "game/r.cpp | * | the readers\n"
        "game/b.cpp | no reason\n"
        "game/r.cpp | strtod(text, &end) | the readers' one conversion\n",
        &errors);
    ASSERT_EQ(2u, reads.size());
    // No file is read past whole, the readers' own neither.
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("raw_reads.txt:3: a whole file is no raw read"));
    EXPECT_NE(std::string::npos, errors[1].find("raw_reads.txt:4"));
    std::vector<int> used(reads.size(), 0);
    // Listed for its file and its text: it passes, and counts as used.
    EXPECT_TRUE(Breaks("game/a.cpp", "  n = TextToInt(prefs->GetString(\n    key));", reads, &used).empty());
    EXPECT_EQ(1, used[0]);
    // The same text in another file, or another text in the file, is named.
    EXPECT_EQ(1u, Breaks("game/c.cpp", "  n = TextToInt(prefs->GetString(key));", reads, &used).size());
    EXPECT_EQ(1u, Breaks("game/a.cpp", "  n = TextToInt(other);", reads, &used).size());
    EXPECT_EQ(1u, Breaks("game/r.cpp", "  n = atoi(x);", reads, &used).size());
    EXPECT_TRUE(Breaks("game/r.cpp", "  const double d = std::strtod(text,\n &end);", reads, &used).empty());
    EXPECT_EQ(1, used[1]);
}

TEST(DataReaders, NoSourceOfTheGameNorOfTheEngineConvertsTextOutsideTheReaders) {
    const fs::path root(QZ_SOURCE_DIR);
    std::vector<std::string> breaks;
    const std::vector<RawRead> reads = ParseRawReads(ReadAll(root / "tests/layers/raw_reads.txt"), &breaks);
    std::vector<int> used(reads.size(), 0);
    size_t files = 0;
    for (const char* tree : {"game", "qzlib/src"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / tree)) {
            // Every C or C++ source, whatever its ending: a helper may hide in any.
            const std::string extension = entry.path().extension().string();
            static const std::set<std::string> kSources = {".cpp", ".h", ".c", ".cc", ".cxx", ".hpp", ".hh", ".inl", ".ipp"};
            if (!entry.is_regular_file() || !kSources.count(extension))
                continue;
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            const std::string text = ReadAll(entry.path());
            ++files;
            for (const std::string& found : Breaks(relative, text, reads, &used))
                breaks.push_back(found);
        }
    }
    for (size_t r = 0; r < reads.size(); ++r)
        if (used[r] == 0)
            breaks.push_back("raw_reads.txt: " + reads[r].file + " | " + reads[r].text + ": listed, but no such raw read");
    EXPECT_GT(files, 800u);
    std::string all;
    for (const std::string& found : breaks)
        all += found + "\n";
    EXPECT_TRUE(breaks.empty()) << "Conversions of text outside the range readers:\n" << all;
}

} // namespace
