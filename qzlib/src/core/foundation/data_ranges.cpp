/*
 * Reads numbers from data file attributes, holds them to a range and logs what was wrong with
 * them. The Ranged functions fetch an attribute's text, ReadDataNumber parses it, and a value that
 * is unreadable or out of range is replaced by a clamped one and named in a warning. Those
 * warnings, like the ones about elements and unknown names, end in WriteWarningOnce, which drops
 * repeats using a set of lines shared by all threads under one mutex.
 */
#include "core/foundation/data_ranges.h"

#include "core/foundation/TDataElement.h"
#include "core/foundation/data_number.h"
#include "core/foundation/log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace OC50 {

namespace {

// The loader thread reads descriptions too.
struct TWrittenWarnings {
    std::mutex mutex;
    std::unordered_set<std::string> lines;
    // Set once the notice about the cap is logged, so that notice appears a single time until
    // ClearWarningsOnce.
    bool dropped = false;
};

TWrittenWarnings& Written() {
    static TWrittenWarnings written;
    return written;
}

const char* TextOf(TDataElement element, const char* name) { return TDataNumberText::Of(element, name); }

// A number as a line shows it: a whole number's reader as an integer, not as 2.14748e+09.
TString NumberText(double value, bool whole) {
    return whole ? TString::Format("%lld", static_cast<long long>(std::trunc(value))) : TString::Format("%g", value);
}

// The value of the attribute's text held to the range, with one line at most.
double HoldNumber(TDataElement element, const char* name, const char* text, TDataRange range, double fallback,
                  bool whole) {
    double value = 0.0;
    const EDataNumber read = ReadDataNumber(text, &value);
    if (read != EDataNumber::kNone && value >= range.low && value <= range.high) {
        if (read == EDataNumber::kLeading)
            WarnDataLeading(element, name, text, value, whole);
        return value;
    }
    // With a range of 0..10, "12px" gives 10 and "abc" gives the fallback, itself clamped. An
    // out-of-range number gets only this warning, even when other text follows it. std::clamp
    // needs low <= high.
    const double used = std::clamp(read == EDataNumber::kNone ? fallback : value, range.low, range.high);
    WarnDataNumber(element, name, text, used, range, whole);
    return used;
}

}  // namespace

void WarnDataNumber(TDataElement element, const char* name, const char* text, double used, TDataRange range,
                    bool whole) {
    WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %s is used (%s..%s)", DescribeElement(element), name,
                                     text ? text : "", NumberText(used, whole), NumberText(range.low, whole),
                                     NumberText(range.high, whole)));
}

void WarnDataLeading(TDataElement element, const char* name, const char* text, double read, bool whole) {
    WriteWarningOnce(TString::Format("Warning: %s \"%s\" is \"%s\"; %s is read, the rest is no part of the number",
                                     DescribeElement(element), name, text, NumberText(read, whole)));
}

// *value is written only when a number is found. A number too large for a double, such as "1e999",
// parses as infinity and so counts as none.
EDataNumber ReadDataNumber(const char* text, double* value) {
    if (!text)
        return EDataNumber::kNone;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // "inf" names no amount either.
    if (end == text || !std::isfinite(parsed))
        return EDataNumber::kNone;
    *value = parsed;
    // Trailing blanks are skipped first, so "5 " is still a whole number and raises no warning.
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    return *end ? EDataNumber::kLeading : EDataNumber::kWhole;
}

// A missing attribute returns the fallback silently and unclamped; only a text that is present is
// checked.
double RangedNumber(TDataElement element, const char* name, TDataRange range, double fallback) {
    const char* text = TextOf(element, name);
    return text ? HoldNumber(element, name, text, range, fallback, false) : fallback;
}

float RangedFloat(TDataElement element, const char* name, TDataRange range, float fallback) {
    return static_cast<float>(RangedNumber(element, name, range, static_cast<double>(fallback)));
}

// A double holds every int32_t exactly, and the value is clamped before the cast, so the cast
// cannot overflow. Fractions are cut without a warning: "7.9" in 0..10 gives 7.
int32_t RangedInt(TDataElement element, const char* name, int32_t low, int32_t high, int32_t fallback) {
    const char* text = TextOf(element, name);
    if (!text)
        return fallback;
    const TDataRange range{static_cast<double>(low), static_cast<double>(high)};
    return static_cast<int32_t>(std::trunc(HoldNumber(element, name, text, range, fallback, true)));
}

// Converts one piece of an attribute's text, while warnings quote the whole text. Pass the same
// flag, initially false, for all pieces: with 0..10 and fallback 5, the pieces "1", "x" and "99"
// give 1, 5 and 10, and only "x" is logged. A null flag lets each bad piece warn.
double RangedPiece(TDataElement element, const char* name, const char* piece, TDataRange range, double fallback,
                   bool* named) {
    const char* text = TextOf(element, name);
    // One attribute is one value: once a piece of it is named, the pieces after it are not.
    const bool quiet = named && *named;
    auto note = [&] {
        if (named)
            *named = true;
    };
    double value = 0.0;
    const EDataNumber read = ReadDataNumber(piece, &value);
    if (read == EDataNumber::kNone) {
        const double used = std::clamp(fallback, range.low, range.high);
        if (!quiet) {
            WarnDataNumber(element, name, text, used, range, false);
            note();
        }
        return used;
    }
    const double held = std::clamp(value, range.low, range.high);
    if (quiet)
        return held;
    // Clamping returns an in-range value unchanged, so this exact comparison detects only values
    // outside the range.
    if (held != value) {
        WarnDataNumber(element, name, text, held, range, false);
        note();
    } else if (read == EDataNumber::kLeading) {
        WarnDataLeading(element, name, text, value, false);
        note();
    }
    return held;
}

TString DescribeElement(TDataElement element) {
    if (!element)
        return TString("(no element)");
    // Held in a local so the pointer from CStr stays valid while the line is formatted.
    const TString file = element.File();
    return TString::Format("%s: %s", file.IsEmpty() ? "(no file)" : file.CStr(), element.Path());
}

TString ElementText(TDataElement element) {
    return element ? element.StartTag(static_cast<size_t>(kMaxQuotedText)) : TString("(no element)");
}

TString DataElementPlace(TDataElement element) {
    return TString::Format("%s %s", DescribeElement(element), ElementText(element));
}

bool WarnDataPlace(const TString& place, const TString& what) {
    return WriteWarningOnce(TString::Format("Warning: %s: %s", place, what));
}

bool WarnDataElement(TDataElement element, const TString& what) {
    return WarnDataPlace(DataElementPlace(element), what);
}

bool WarnUnknownAttribute(TDataElement element, const char* name) {
    return WarnDataElement(element, TString::Format("no attribute `%s` of <%s>; it is left out", name, element.Value()));
}

bool WarnUnknownElement(TDataElement element) {
    return WarnDataElement(element, TString::Format("no element <%s> in <%s>; it is left out", element.Value(),
                                                    element.Parent().Value()));
}

bool WarnSecondOfName(TDataElement first, TDataElement other) {
    return WriteWarningOnce(TString::Format("Warning: %s is given more than once; the first counts, not %s %s",
                                            DescribeElement(first), other.Path(), ElementText(other)));
}

// Returns true only when this call logged the line. The mutex is held during WriteLog and is not
// recursive, so nothing WriteLog runs may come back here.
bool WriteWarningOnce(const TString& line) {
    TWrittenWarnings& written = Written();
    std::lock_guard<std::mutex> lock(written.mutex);
    const std::string text(line.CStr());
    if (written.lines.count(text) != 0)
        return false;
    // Tested after the duplicate check, so repeating a known line at the cap does not trigger the
    // notice. The cap also bounds the set's memory.
    if (written.lines.size() >= static_cast<size_t>(kMaxOnceWarnings)) {
        if (!written.dropped)
            WriteLog(TString::Format("Warning: more than %d distinct data warnings; the rest are not written",
                                     kMaxOnceWarnings));
        written.dropped = true;
        return false;
    }
    written.lines.insert(text);
    WriteLog(line);
    return true;
}

// Afterwards lines logged before can appear again, and the cap counts from zero.
void ClearWarningsOnce() {
    TWrittenWarnings& written = Written();
    std::lock_guard<std::mutex> lock(written.mutex);
    written.lines.clear();
    written.dropped = false;
}

}  // namespace OC50
