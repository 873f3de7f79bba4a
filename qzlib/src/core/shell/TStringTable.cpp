#include "core/shell/TStringTable.h"

#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace OC50 {

namespace {

constexpr const char* kMissingText = "#####";
constexpr std::uint32_t kReplacementChar = 0xFFFD;

std::string_view View(const TString& text) {
    return std::string_view(text.CStr(), static_cast<std::size_t>(text.ByteLength()));
}

TString FromView(std::string_view text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

void AppendUtf8(std::uint32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A character reference "&#...;" at the start of text: its length, or 0 when it is not a
// well-formed one. A code point that no text may hold (NUL, a surrogate, past U+10FFFF) comes
// out as U+FFFD, so a reference can neither cut the text short nor make malformed UTF-8.
std::size_t DecodeCharRef(std::string_view text, std::string* out) {
    if (text.size() < 3 || text[1] != '#')
        return 0;
    const bool hex = text[2] == 'x';
    const std::size_t first = hex ? 3 : 2;
    const std::size_t semicolon = text.find(';', first);
    if (semicolon == std::string_view::npos || semicolon == first)
        return 0;
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (std::size_t i = first; i < semicolon; ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0)
            return 0;
        if (!tooLarge) {
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
            tooLarge = value > 0x10FFFF;
        }
    }
    const bool usable = !tooLarge && value != 0 && (value < 0xD800 || value > 0xDFFF);
    AppendUtf8(usable ? value : kReplacementChar, out);
    return semicolon + 1;
}

// The XML character entities of a cell's text. Anything that is not a well-formed entity
// stays as it stands.
std::string DecodeEntities(std::string_view text) {
    static const struct {
        std::string_view name;
        char value;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (const std::size_t used = DecodeCharRef(rest, &out)) {
            i += used;
            continue;
        }
        bool named = false;
        for (const auto& entity : kEntities) {
            if (rest.substr(0, entity.name.size()) == entity.name) {
                out.push_back(entity.value);
                i += entity.name.size();
                named = true;
                break;
            }
        }
        if (!named)
            out.push_back(text[i++]);
    }
    return out;
}

// The value of the "<Data" cell at `data`: its text from the first '>' after it, read whole
// across comments (skipped) and CDATA sections (their text as it stands), up to the next other
// '<' (or the end of a text cut short). Sets *end to where the value stops; false without a '>'.
bool CellValue(std::string_view text, std::size_t data, std::string* value, std::size_t* end) {
    const std::size_t open = text.find('>', data + 5);
    if (open == std::string_view::npos)
        return false;
    value->clear();
    std::size_t at = open + 1;
    for (;;) {
        std::size_t close = text.find('<', at);
        if (close == std::string_view::npos)
            close = text.size();
        *value += DecodeEntities(text.substr(at, close - at));
        const std::string_view rest = text.substr(close);
        const bool comment = rest.substr(0, 4) == "<!--";
        const bool cdata = rest.substr(0, 9) == "<![CDATA[";
        if (!comment && !cdata) {
            *end = close;
            return true;
        }
        // Each piece moves on past its end, or to the end of a text cut inside it.
        const std::size_t from = close + (comment ? 4 : 9);
        const std::size_t stop = std::min(text.find(comment ? "-->" : "]]>", from), text.size());
        if (cdata)
            value->append(text.substr(from, stop - from));
        at = std::min(stop + 3, text.size());
    }
}

// Bytes of the character at p, by TString's own rule.
int CharBytes(const char* p) {
    const int n = Utf8ByteCount(p, 1);
    return n > 0 ? n : 1;
}

// The next '%' character from p, or null.
const char* FindPercent(const char* p) {
    while (*p != 0) {
        const int n = CharBytes(p);
        if (n == 1 && *p == '%')
            return p;
        p += n;
    }
    return nullptr;
}

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool IsStartupName(std::string_view key, std::string_view prefix) {
    if (key.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view name = key.substr(prefix.size());
    return name.substr(0, 6) == "string" && name.find(".xml") != std::string_view::npos;
}

} // namespace

TStringTable::TStringTable() = default;
TStringTable::~TStringTable() = default;

bool TStringTable::LoadMain(const TString& fileName) {
    m_table.clear();
    m_reportedMissing.clear();
    return Load(fileName);
}

bool TStringTable::Load(const TString& fileName) {
    TFile* file = FileOpen(fileName, FileModeRead);
    if (!file) {
        WriteLog(TString("ERROR: String file ") + fileName + " does not open");
        return false;
    }
    TString text;
    int errorId = 0;
    const bool read = TXmlDocument::ReadText(file, &text, &errorId, fileName);
    FileClose(file);
    if (!read) {
        if (errorId == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
            return true;  // an empty file has no rows
        WriteLog(TString("ERROR: String file ") + fileName + " is damaged or unreadable; nothing of it was added");
        return false;
    }
    // The rows are found by a plain search, which reads past damage without a word: the player's
    // missing texts must be traceable to the file.
    TXmlDocument check;
    check.SetValue(fileName.CStr());  // the document's lines name the file
    check.Parse(text.CStr(), nullptr, TIXML_ENCODING_UTF8);
    if (check.Error())
        WriteLog(TString::FormatPrintf(
            "Warning: String file %s is damaged: %s (row %d, column %d); the rows found in it were added",
            fileName.CStr(), check.ErrorDesc(), check.ErrorRow(), check.ErrorCol()));
    AddRows(text);
    return true;
}

void TStringTable::AddRows(const TString& document) {
    const std::string_view text = View(document);
    constexpr std::string_view kRow = "<Row";
    constexpr std::string_view kData = "<Data";
    std::size_t row = text.find(kRow);
    while (row != std::string_view::npos) {
        const std::size_t next = text.find(kRow, row + kRow.size());
        const std::size_t rowEnd = next == std::string_view::npos ? text.size() : next;
        const std::size_t first = text.find(kData, row + kRow.size());
        std::string label;
        std::size_t labelEnd = 0;
        if (first < rowEnd && CellValue(text, first, &label, &labelEnd)) {
            std::string value;
            const std::size_t second = text.find(kData, labelEnd);
            std::size_t valueEnd = 0;
            if (second < rowEnd && !CellValue(text, second, &value, &valueEnd))
                value.clear();
            m_table.insert_or_assign(FromView(label), FromView(value));
        }
        row = next;
    }
}

bool TStringTable::LoadStartupFiles() {
    const bool ok = LoadMain(TString("strings.xml"));
    for (const char* prefix : {"user:", "common:"}) {
        // Listed first: loading may enter names into the file map.
        std::vector<TString> names;
        TString name;
        while (NextFileInDirectory(TString(prefix), &name, false)) {
            if (IsStartupName(View(name), prefix))
                names.push_back(name);
        }
        for (const TString& each : names)
            Load(each);
    }
    return ok;
}

const TString* TStringTable::Find(const TString& label) const {
    const auto it = m_table.find(label);
    return it == m_table.end() ? nullptr : &it->second;
}

TString TStringTable::Missing(const TString& label) {
    // Texts are looked up as often as they are drawn: one line says it.
    if (m_reportedMissing.insert(label).second)
        WriteLog(TString(" ##### : Missing string for label '") + label + "'");
    return TString(kMissingText);
}

bool TStringTable::TestMode() {
    if (m_testMode < 0)
        m_testMode = GetSettingBool(TString("stringtest")) ? 1 : 0;
    return m_testMode == 1;
}

TString TStringTable::GetString(const TString& label, const TString& value1, const TString& value2,
                                const TString& value3, const TString& value4, const TString& value5) {
    const TString* text = Find(label);
    if (!text)
        return Missing(label);
    const TString* values[5] = {&value1, &value2, &value3, &value4, &value5};

    // One escape's output; false when it names nothing.
    auto expand = [&](std::string_view escape, std::string* out) {
        if (escape.empty()) {
            out->push_back('%');
            return true;
        }
        if (AllDigits(escape)) {
            int n = 0;
            for (const char c : escape)
                n = std::min(n * 10 + (c - '0'), 100);  // capped: any long number is out of range
            if (n < 1 || n > 5)
                return false;
            const std::string_view value = View(*values[n - 1]);
            if (value.empty() || value.front() != '%') {
                out->append(value);
                return true;
            }
            if (value == "%%") {
                out->push_back('%');
                return true;
            }
            if (value.size() < 3 || value.back() != '%')
                return false;
            const TString* named = Find(FromView(value.substr(1, value.size() - 2)));
            if (!named)
                return false;
            out->append(View(*named));
            return true;
        }
        const TString* named = Find(FromView(escape));
        if (!named)
            return false;
        out->append(View(*named));
        return true;
    };

    std::string out;
    const char* p = text->CStr();
    while (*p != 0) {
        const int n = CharBytes(p);
        if (n != 1 || *p != '%') {
            out.append(p, static_cast<std::size_t>(n));
            p += n;
            continue;
        }
        const char* start = p + 1;
        const char* close = FindPercent(start);
        if (!close) {
            WriteLog(TString("Non-matched percent (%) escape found in string ") + label + ", '" + *text + "'");
            if (!expand(std::string_view(start), &out))
                return Missing(label);
            p = start;  // the rest holds no '%': copied as it stands
            continue;
        }
        if (!expand(std::string_view(start, static_cast<std::size_t>(close - start)), &out))
            return Missing(label);
        p = close + 1;
    }

    if (TestMode()) {
        std::string masked;
        masked.reserve(out.size());
        for (const char* q = out.c_str(); *q != 0;) {
            const int bytes = CharBytes(q);
            masked.push_back(bytes == 1 && *q == ' ' ? ' ' : 'x');
            q += bytes;
        }
        out.swap(masked);
    }
    return FromView(out);
}

void TStringTable::GetFlashLabels(TQzList<TString>& labels) const {
    bool any = false;
    for (const auto& entry : m_table) {
        if (View(entry.first).substr(0, 6) == "FLASH_") {
            labels.PushBack(entry.first);
            any = true;
        }
    }
    if (any)
        return;
    for (const auto& entry : m_table) {
        int movie = 0;
        int frame = 0;
        if (std::sscanf(entry.first.CStr(), "flash%2d_%2d", &movie, &frame) >= 1)
            labels.PushBack(entry.first);
    }
}

} // namespace OC50
