/*
 * Turns attribute texts into pairs, scales, prices, colors and rectangles held to a range, with a
 * warning line when a text had to be held, replaced or only partly read. Most readers fetch the
 * text first, answer a missing attribute silently with a default, then sort the text by what
 * ReadLeading reports: no number, a number with more after it, or a number alone. The last
 * functions serve the check for unknown names, in which asking an element for a name is what marks
 * that name as known.
 */
#include "game/core/data/data_ranges.h"

#include "core/foundation/data_number.h"
#include "core/foundation/log.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using OC50::TString;

namespace {

using ENumberRead = OC50::EDataNumber;

ENumberRead ReadLeading(const char* text, double* value) { return OC50::ReadDataNumber(text, value); }

const char* TextOf(TDataElement element, const char* name) { return OC50::TDataNumberText::Of(element, name); }

// The line of a number the text goes on after: what is read is the leading number.
void WarnLeading(TDataElement element, const char* name, const char* text, double read, bool whole = false) {
    OC50::WarnDataLeading(element, name, text, read, whole);
}

void WarnValue(TDataElement element, const char* name, const char* text, double used, TDataRange range,
               bool whole = false) {
    OC50::WarnDataNumber(element, name, text, used, range, whole);
}

// The line of a pair that is held or read as something else than the file's two numbers.
void WarnPair(TDataElement element, const char* name, const char* text, OC50::TVec2 pair, TDataRange range) {
    WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %g,%g is used (%g..%g)", DescribeElement(element),
                                     name, text, double(pair.x), double(pair.y), range.low, range.high));
}

} // namespace

// Names only the text left over after a number and leaves the range to the caller, who can report
// the value it settles on through WarnDataValue. False means no number was read.
bool ParseDataNumber(TDataElement element, const char* name, double* value) {
    const char* text = TextOf(element, name);
    const ENumberRead read = ReadLeading(text, value);
    if (read == ENumberRead::kLeading)
        WarnLeading(element, name, text, *value);
    return read != ENumberRead::kNone;
}

// Fetches the attribute's text again, so the line shows what the file holds beside the value the
// caller ended up with.
void WarnDataValue(TDataElement element, const char* name, double used, TDataRange range) {
    WarnValue(element, name, TextOf(element, name), used, range);
}

// A missing attribute gives the fallback exactly as passed, neither held to the range nor warned
// about. A text that is present but unreadable goes on to RangedPairText, which does both.
OC50::TVec2 RangedPair(TDataElement element, const char* name, TDataRange range, OC50::TVec2 fallback) {
    const char* text = TextOf(element, name);
    if (!text)
        return fallback;
    return RangedPairText(element, name, text, range, fallback);
}

OC50::TVec2 RangedPairText(TDataElement element, const char* name, const char* text, TDataRange range,
                           OC50::TVec2 fallback) {
    // Null is handled as an empty text, so here it takes the held fallback with a warning, where
    // RangedPair stays silent.
    if (!text)
        text = "";
    const std::string whole(text);
    const size_t comma = whole.find(',');
    const std::string first = whole.substr(0, comma);
    // Only the first comma splits: "1,2,3" leaves "2,3" as the second half.
    const std::string second = comma == std::string::npos ? std::string() : whole.substr(comma + 1);
    // A pair held, read as its fallback or with more after a number is named in one line with
    // the whole text, which is what the file holds. A text of one number ("300", "300 400") is
    // no pair: it reads the fallback, as a text of no number does.
    bool named = false;
    bool leading = false;
    const bool halves = comma != std::string::npos;
    // Gives one half in one of three ways: in range as read, out of range held to the nearer end,
    // or without a number as its own fallback, also held. With a range of 0..100 and a fallback of
    // 5,5, "150,abc" becomes 100,5 and sets `named` for both halves.
    auto half = [&](const std::string& part, float absent) {
        double value = 0.0;
        const ENumberRead read = halves ? ReadLeading(part.c_str(), &value) : ENumberRead::kNone;
        if (read != ENumberRead::kNone && value >= range.low && value <= range.high) {
            leading = leading || read == ENumberRead::kLeading;
            return float(value);
        }
        named = true;
        if (read != ENumberRead::kNone)
            return float(std::clamp(value, range.low, range.high));
        return float(std::clamp(double(absent), range.low, range.high));
    };
    // The two calls may run in either order; they only raise flags, so the pair and its warning
    // come out the same.
    OC50::TVec2 pair(half(first, fallback.x), half(second, fallback.y));
    // An empty half discards the other one as well, so ",40" reads as the whole fallback. A half
    // that holds unreadable text does not: "abc,40" keeps the 40 if it is in range and replaces
    // only x.
    if (!halves || first.empty() || second.empty()) {
        // Half a place is no place.
        pair = OC50::TVec2(float(std::clamp(double(fallback.x), range.low, range.high)),
                           float(std::clamp(double(fallback.y), range.low, range.high)));
        named = true;
    }
    // At most one line is written per pair; a held or replaced value takes precedence over text
    // left after a number.
    if (named)
        WarnPair(element, name, text, pair, range);
    else if (leading)
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %g,%g is read, the rest is no part of "
                                         "the numbers",
                                         DescribeElement(element), name, text, double(pair.x), double(pair.y)));
    return pair;
}

OC50::TVec2 RangedPlace(TDataElement element, const char* name) {
    return RangedPair(element, name, kScreenPlace, OC50::TVec2(0.0f, 0.0f));
}

OC50::TVec2 RangedScalePair(TDataElement element, const char* name) {
    const char* text = TextOf(element, name);
    if (!text)
        return OC50::TVec2(0.0f, 0.0f);
    // One number is the horizontal scale and the missing vertical one reads 0, as a number list's
    // missing piece does; a vertical 0 hides the picture, so the line names it.
    const std::string whole(text);
    const size_t comma = whole.find(',');
    // A comma with nothing but blanks after it still counts as one number, so "2" and "2," are
    // read alike.
    const bool oneNumber =
        comma == std::string::npos || whole.find_first_not_of(" \t\r\n", comma + 1) == std::string::npos;
    double value = 0.0;
    // This path warns even when the number is in range, and the vertical 0 is set without being
    // held to kPictureScale. A single text without a number falls through to the pair reader and
    // its fallback of 0,0.
    if (oneNumber && ReadLeading(whole.substr(0, comma).c_str(), &value) != ENumberRead::kNone) {
        const OC50::TVec2 scale(float(std::clamp(value, kPictureScale.low, kPictureScale.high)), 0.0f);
        WarnPair(element, name, text, scale, kPictureScale);
        return scale;
    }
    return RangedPairText(element, name, text, kPictureScale, OC50::TVec2(0.0f, 0.0f));
}

int32_t RangedLayer(TDataElement element, const char* name) {
    return RangedInt(element, name, -kMaxDataLayer, kMaxDataLayer, 0);
}

float RangedSeconds(TDataElement element, const char* name) {
    return RangedFloat(element, name, kStateSeconds, 0.0f);
}

int32_t RangedPrice(TDataElement element, const char* name, int32_t absent) {
    return RangedPrice(element, name, absent, kNotForSale);
}

// Two separate substitutes: `absent` is returned silently when the attribute is missing,
// `unreadable` with a warning when its text holds no number. Neither is held to the price range.
int32_t RangedPrice(TDataElement element, const char* name, int32_t absent, int32_t unreadable) {
    const char* text = TextOf(element, name);
    if (!text)
        return absent;
    double value = 0.0;
    const ENumberRead read = ReadLeading(text, &value);
    if (read == ENumberRead::kNone) {
        if (unreadable != kNotForSale) {
            WarnValue(element, name, text, double(unreadable), TDataRange{0.0, double(kMaxPrice)});
            return unreadable;
        }
        // Free would be the worst reading of a price nobody can read.
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; not for sale", DescribeElement(element), name,
                                         text));
        return kNotForSale;
    }
    const TDataRange range{0.0, double(kMaxPrice)};
    // The fraction is cut before the range check, so "-0.5" counts as 0 and is accepted rather
    // than reported as out of range.
    const double whole = std::trunc(value);
    if (whole >= range.low && whole <= range.high) {
        // Text left after the number is named only for a price in range; a held price gets the
        // range line below instead, which shows the same text.
        if (read == ENumberRead::kLeading)
            WarnLeading(element, name, text, whole);
        return int32_t(whole);
    }
    const double used = std::clamp(whole, range.low, range.high);
    WarnValue(element, name, text, used, range);
    return int32_t(used);
}

namespace {

// Whole numbers separated by commas, each held to low..high, into `out` (whose entries past the
// text keep their values); true when the text is not `least` to `most` such numbers.
bool HoldPieces(const char* text, int32_t* out, int least, int most, double low, double high) {
    const std::string whole(text);
    bool named = false;
    size_t start = 0;
    int pieces = 0;
    // The bound includes the text's end so that an empty last piece counts: "1,2," is three
    // pieces, the third read as 0. Without a further comma, start moves one past the end and stops
    // the loop.
    for (; start <= whole.size(); ++pieces) {
        // Checked before anything is stored, so `out` never gets more than `most` entries. With
        // four allowed, "1,2,3,4,5" keeps the first four and answers true at the fifth.
        if (pieces == most)
            return true;
        const size_t comma = whole.find(',', start);
        const std::string piece = whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? whole.size() + 1 : comma + 1;
        double value = 0.0;
        const ENumberRead read = ReadLeading(piece.c_str(), &value);
        // The range is checked on the value before its fraction is cut: 255.5 against a high of
        // 255 is reported, though 255 is what gets stored.
        named = named || read != ENumberRead::kWhole || value < low || value > high;
        out[pieces] = read == ENumberRead::kNone ? 0 : int32_t(std::clamp(std::trunc(value), low, high));
    }
    return named || pieces < least;
}

} // namespace

OC50::TColor RangedColor(TDataElement element, const char* name, OC50::TColor absent) {
    const char* text = TextOf(element, name);
    if (!text)
        return absent;
    // The last entry is the alpha used when the text gives only three numbers, so "10,20,30" is
    // opaque without a warning. "10" alone becomes 10,0,0,255 and is named.
    int32_t bytes[4] = {0, 0, 0, 255};
    if (HoldPieces(text, bytes, 3, 4, 0.0, 255.0))
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %d,%d,%d,%d is used (0..255)",
                                         DescribeElement(element), name, text, int(bytes[0]), int(bytes[1]),
                                         int(bytes[2]), int(bytes[3])));
    OC50::TColor color;
    color.Set(uint32_t(bytes[0]), uint32_t(bytes[1]), uint32_t(bytes[2]), uint32_t(bytes[3]));
    return color;
}

OC50::TRect RangedRect(TDataElement element, const char* name) {
    const char* text = TextOf(element, name);
    // Sides the text does not reach stay 0: "5,6" gives 5,6,0,0 with a warning, while a missing
    // attribute gives an all-zero rectangle silently.
    int32_t sides[4] = {0, 0, 0, 0};
    if (text && HoldPieces(text, sides, 4, 4, -kMaxRectSide, kMaxRectSide))
        WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %d,%d,%d,%d is used (%g..%g)",
                                         DescribeElement(element), name, text, int(sides[0]), int(sides[1]),
                                         int(sides[2]), int(sides[3]), -kMaxRectSide, kMaxRectSide));
    return OC50::TRect(sides[0], sides[1], sides[2], sides[3]);
}

TString PriceText(int32_t price) { return price < 0 ? TString("-") : TString::Format("%d", int(price)); }

int32_t RangedPreference(const char* key, int32_t value, int32_t low, int32_t high) {
    if (value >= low && value <= high)
        return value;
    // Only the returned value is held; nothing is written back to the stored preference here.
    const int32_t used = std::clamp(value, low, high);
    WriteWarningOnce(
        TString::Format("Warning: the stored preference \"%s\" is %d; %d is used (%d..%d)", key, value, used, low, high));
    return used;
}

// For an element that is skipped on purpose: its names count as asked for, so they are not
// reported as unknown. The loop body is empty because the stepping does the asking.
void LeaveOutElement(TDataElement element) {
    // Going through all attributes and children asks for every name.
    for (TDataAttribute a = element ? element->FirstAttribute() : nullptr; a; a = a->Next()) {
    }
    if (element)
        element->FirstChildElement();
}

void NameUnknownChildrenOfRoots(const OC50::TDataReading& reading, bool (*of)(TDataElement root)) {
    for (const OC50::TDataReading::TUnknown& unknown : reading.Unknown()) {
        // Unknown attributes get an empty parent here and so drop out. Of the elements, only those
        // directly below a top element, one with no parent of its own, are named, and only if `of`
        // accepts that top element.
        const TDataElement parent =
            unknown.kind == OC50::TDataReading::TUnknown::kElement ? unknown.element.Parent() : TDataElement();
        if (parent && !parent.Parent() && of(parent))
            WarnUnknownElement(unknown.element);
    }
}

TDataElement FirstOfName(TDataElement parent, const char* name) {
    TDataElement first = parent ? parent->FirstChildElement(name) : nullptr;
    // Only the second element of the name is looked for, so a third one adds no line. The first is
    // returned either way, and a null parent gives null.
    if (TDataElement other = first ? first->NextSiblingElement(name) : nullptr)
        WarnSecondOfName(first, other);
    return first;
}
