/*
 * Turns attribute text from the data files into numbers held to a range and reports what it had to
 * change. The Ranged readers look the attribute up, hand back the caller's fallback when it is
 * absent, and otherwise parse with LeadingNumber and clamp. A held or unreadable value is
 * described by element path, text and range and passed to WriteWarningOnce, which drops lines
 * already in a process-wide set. ClearWarningsOnce empties that set, after which the same lines
 * can be written again.
 */
#include "game/core/data_ranges.h"

#include "core/foundation/log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using OC50::TString;

namespace {

// Built on the first call, so a warning raised while other static objects are still being
// constructed finds the set ready.
std::unordered_set<std::string>& WrittenWarnings() {
    static std::unordered_set<std::string> written;
    return written;
}

// Keeps the notice about the full set to one line; it belongs to the set and is reset together
// with it.
bool gWarningsDropped = false;

// strtod stops at the first character that is no part of a number, so "12px" reads 12, while "px"
// leaves `end` at `text` and fails. On failure `*value` is left untouched.
bool LeadingNumber(const char* text, double* value) {
    if (!text)
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // "inf" names no amount either.
    if (end == text || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// `text` may be null when WarnDataValue reports an absent attribute; it is then printed as an
// empty text, since "%s" needs a string.
void WarnValue(const TiXmlElement* element, const char* name, const char* text, double used, TDataRange range) {
    if (!text)
        text = "";
    WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %g is used (%g..%g)", DescribeElement(element),
                                     name, text, used, range.low, range.high));
}

// The value of one number of an attribute's text, held and reported as RangedNumber says.
double HoldNumber(const TiXmlElement* element, const char* name, const char* text, TDataRange range, double fallback) {
    double value = 0.0;
    if (!LeadingNumber(text, &value)) {
        // The fallback is clamped only here, for a text without a number. With range 0..10 and
        // fallback 20, "abc" gives 10, while an absent attribute gives 20 through RangedNumber.
        const double used = std::clamp(fallback, range.low, range.high);
        WarnValue(element, name, text, used, range);
        return used;
    }
    if (value >= range.low && value <= range.high)
        return value;
    const double used = std::clamp(value, range.low, range.high);
    WarnValue(element, name, text, used, range);
    return used;
}

} // namespace

bool ParseDataNumber(const char* text, double* value) { return LeadingNumber(text, value); }

void WarnDataValue(const TiXmlElement* element, const char* name, double used, TDataRange range) {
    WarnValue(element, name, element ? element->Attribute(name) : nullptr, used, range);
}

double RangedNumber(const TiXmlElement* element, const char* name, TDataRange range, double fallback) {
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return fallback;
    return HoldNumber(element, name, text, range, fallback);
}

float RangedFloat(const TiXmlElement* element, const char* name, TDataRange range, float fallback) {
    return float(RangedNumber(element, name, range, double(fallback)));
}

int32_t RangedInt(const TiXmlElement* element, const char* name, int32_t low, int32_t high, int32_t fallback) {
    // The range is applied before the fraction is cut: with 1..5, "5.7" is named and gives 5,
    // "0.5" is named and gives 1, and "3.9" gives 3 silently.
    return int32_t(std::trunc(RangedNumber(element, name, TDataRange{double(low), double(high)}, double(fallback))));
}

OC50::TVec2 RangedPair(const TiXmlElement* element, const char* name, TDataRange range, OC50::TVec2 fallback) {
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return fallback;
    const std::string whole(text);
    const size_t comma = whole.find(',');
    // Without a comma `comma` is npos and the first half takes the whole text: "5" gives x 5 and
    // leaves y to its fallback.
    const std::string first = whole.substr(0, comma);
    const std::string second = comma == std::string::npos ? std::string() : whole.substr(comma + 1);
    // A half the text leaves out reads its fallback; a pair held or read as its fallback is named
    // in one line with the whole text, which is what the file holds.
    bool named = false;
    auto half = [&](const std::string& part, float absent) {
        // In ",7" the empty x returns its fallback unclamped and unnamed. A wholly empty attribute
        // goes on instead, so both halves count as unreadable and are named.
        if (part.empty() && !whole.empty())
            return absent;
        double value = 0.0;
        if (LeadingNumber(part.c_str(), &value) && value >= range.low && value <= range.high)
            return float(value);
        named = true;
        if (LeadingNumber(part.c_str(), &value))
            return float(std::clamp(value, range.low, range.high));
        return float(std::clamp(double(absent), range.low, range.high));
    };
    // Both calls may set `named`, so it is tested only after the pair is built; their order does
    // not matter.
    const OC50::TVec2 pair(half(first, fallback.x), half(second, fallback.y));
    if (named)
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %g,%g is used (%g..%g)",
                                         DescribeElement(element), name, text, double(pair.x), double(pair.y),
                                         range.low, range.high));
    return pair;
}

OC50::TVec2 RangedPlace(const TiXmlElement* element, const char* name) {
    return RangedPair(element, name, kScreenPlace, OC50::TVec2(0.0f, 0.0f));
}

OC50::TVec2 RangedScalePair(const TiXmlElement* element, const char* name) {
    return RangedPair(element, name, kPictureScale, OC50::TVec2(0.0f, 0.0f));
}

float RangedSeconds(const TiXmlElement* element, const char* name) {
    return RangedFloat(element, name, kStateSeconds, 0.0f);
}

int32_t RangedPrice(const TiXmlElement* element, const char* name, int32_t absent) {
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return absent;
    double value = 0.0;
    if (!LeadingNumber(text, &value)) {
        // Free would be the worst reading of a price nobody can read.
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; not for sale", DescribeElement(element), name,
                                         text));
        return kNotForSale;
    }
    const TDataRange range{0.0, double(kMaxPrice)};
    // The fraction is cut before the range test, unlike in RangedInt, so "-0.5" becomes 0 without
    // a warning. A written "-1" is held to 0 and named: only a text of no number yields
    // kNotForSale.
    const double whole = std::trunc(value);
    if (whole >= range.low && whole <= range.high)
        return int32_t(whole);
    const double used = std::clamp(whole, range.low, range.high);
    WarnValue(element, name, text, used, range);
    return int32_t(used);
}

// Shows kNotForSale, like any negative price, as a dash.
TString PriceText(int32_t price) { return price < 0 ? TString("-") : TString::Format("%d", int(price)); }

int32_t RangedPreference(const char* key, int32_t value, int32_t low, int32_t high) {
    if (value >= low && value <= high)
        return value;
    const int32_t used = std::clamp(value, low, high);
    WriteWarningOnce(
        TString::Format("Warning: the stored preference \"%s\" is %d; %d is used (%d..%d)", key, value, used, low, high));
    return used;
}

TString DescribeElement(const TiXmlElement* element) {
    if (!element)
        return TString("(no element)");
    std::vector<const char*> names;
    const TiXmlNode* node = element;
    const TiXmlDocument* document = nullptr;
    // Documents nest at most TXmlDocument's depth; the walk stops at the document.
    while (node) {
        // An element that hangs in no document ends the walk at a null parent with `document`
        // still null, which gives "(no file)" below.
        if ((document = node->ToDocument()) != nullptr)
            break;
        names.push_back(node->Value() ? node->Value() : "");
        node = node->Parent();
    }
    std::string path;
    // The names were gathered from the element outwards, so they are joined backwards: "item",
    // "root" becomes "root/item".
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + std::string(*it);
    const char* file = document && document->Value() && *document->Value() ? document->Value() : "(no file)";
    return TString::Format("%s: %s", file, path.c_str());
}

TString ElementText(const TiXmlElement* element) {
    if (!element)
        return TString("(no element)");
    std::string text = "<" + std::string(element->Value() ? element->Value() : "");
    // The length is tested before each attribute, so the last one added may overshoot the limit;
    // the cut below trims it.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a && text.size() <= size_t(kMaxQuotedText);
         a = a->Next())
        text += " " + std::string(a->Name()) + "=\"" + a->Value() + "\"";
    text += element->FirstChild() ? ">" : "/>";
    if (text.size() > size_t(kMaxQuotedText)) {
        // `text[cut]` is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's lead byte, so the character goes whole.
        size_t cut = size_t(kMaxQuotedText);
        // Not inside a character of several bytes.
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    // Line breaks and tabs become blanks, keeping the warning on one line. The cast matters where
    // char is signed: bytes from 0x80 up would otherwise be negative and blanked too.
    for (char& c : text)
        if (uint8_t(c) < 0x20)
            c = ' ';
    return TString(text.c_str());
}

bool WarnDataElement(const TiXmlElement* element, const TString& what) {
    return WriteWarningOnce(
        TString::Format("Warning: %s %s: %s", DescribeElement(element), ElementText(element), what));
}

const TiXmlElement* FirstOfName(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* first = parent ? parent->FirstChildElement(name) : nullptr;
    if (first && first->NextSiblingElement(name))
        WriteWarningOnce(
            TString::Format("Warning: %s is given more than once; the first counts", DescribeElement(first)));
    return first;
}

bool WriteWarningOnce(const TString& line) {
    std::unordered_set<std::string>& written = WrittenWarnings();
    const std::string text(line.CStr());
    // Tested before the limit, so repeating a line already written neither uses up room nor sets
    // off the notice.
    if (written.count(text) != 0)
        return false;
    if (written.size() >= size_t(kMaxOnceWarnings)) {
        if (!gWarningsDropped)
            OC50::WriteLog(TString::Format("Warning: more than %d distinct data warnings; the rest are not written",
                                           kMaxOnceWarnings));
        gWarningsDropped = true;
        return false;
    }
    written.insert(text);
    OC50::WriteLog(line);
    return true;
}

// The flag goes with the set; left set, it would keep the notice silent when the set fills again.
void ClearWarningsOnce() {
    WrittenWarnings().clear();
    gWarningsDropped = false;
}
