// Typed formatting (TString::Format and its formatter) and printf into a TString.
#include "core/foundation/TString.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace OC50 {

namespace {

// The letters that can end a directive. FindNextSpec cuts at the first one after the percent sign
// and ParseSpec accepts no other, so length letters must stay out: with l in the set, "%ld" would
// be cut down to "%l".
const char kConversions[] = "cdieEfgGosuxXpn";

// Widths and precisions beyond this are refused: they only come from a broken
// format, and would ask printf for gigabytes.
constexpr int kMaxFieldDigits = 6;

// A directive taken apart. Anything printf would not read exactly as written
// (a '*', an unknown letter, letters in the wrong order) leaves ok false.
struct PrintfSpec {
    bool ok = false;
    std::string flags;
    std::string width;
    std::string precision;  // with its '.'
    std::string length;
    char conversion = 0;
};

// Consumes the parts in printf's own order, each step leaving p at the first character it did not
// take. "%-08.3lld" gives flags "-0", width "8", precision ".3", length "ll" and conversion d.
PrintfSpec ParseSpec(const char* directive) {
    PrintfSpec out;
    const char* p = directive;
    if (*p++ != '%') return out;
    while (*p && std::strchr("-+ #0", *p)) out.flags += *p++;
    while (*p >= '0' && *p <= '9') out.width += *p++;
    if (*p == '.') {
        out.precision += *p++;
        while (*p >= '0' && *p <= '9') out.precision += *p++;
    }
    // The precision may be one longer because its dot is stored with it. "%1000000d" has seven
    // width digits and is refused.
    if (out.width.size() > kMaxFieldDigits || out.precision.size() > kMaxFieldDigits + 1) return out;
    // Two-letter lengths are tested first, or "hh" would be taken as a single h and the second h
    // would fail as a conversion.
    if ((p[0] == 'h' && p[1] == 'h') || (p[0] == 'l' && p[1] == 'l')) {
        out.length.assign(p, 2);
        p += 2;
    } else if (*p && std::strchr("hlLqjzt", *p)) {
        out.length += *p++;
    }
    // The zero test is needed because strchr also finds the terminator of its set.
    if (*p == 0 || !std::strchr(kConversions, *p)) return out;
    out.conversion = *p++;
    // Text left over after the conversion letter makes the whole directive invalid.
    out.ok = *p == 0;
    return out;
}

// Appending rather than operator+ keeps g++ 12 from a false -Wrestrict at -O3.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) out.append(part);
    return out;
}

// C leaves some pairs of flag and conversion undefined, such as # with d or 0 with s, so callers
// name the flags their conversion may keep.
std::string KeepFlags(const std::string& flags, const char* allowed) {
    std::string kept;
    for (const char f : flags) {
        if (std::strchr(allowed, f)) kept += f;
    }
    return kept;
}

// Every printf below gets a directive rebuilt from a parsed one together with an
// argument of exactly the type its length letters name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

template <typename T>
TString Print(const std::string& directive, T value) {
    return TString::FormatPrintf(directive.c_str(), value);
}

#pragma GCC diagnostic pop

// The length letters, not the argument's own type, decide how far the value is narrowed. The value
// 300 under "%hhd" keeps its low byte and prints 44, and 4294967297 under a plain "%d" prints 1.
TString PrintSigned(const std::string& head, const std::string& length, char conversion, std::int64_t v) {
    const std::string directive = Join({head, length, std::string_view(&conversion, 1)});
    if (length.empty()) return Print(directive, static_cast<int>(v));
    if (length == "hh") return Print(directive, static_cast<int>(static_cast<signed char>(v)));
    if (length == "h") return Print(directive, static_cast<int>(static_cast<short>(v)));
    if (length == "l") return Print(directive, static_cast<long>(v));
    if (length == "j") return Print(directive, static_cast<std::intmax_t>(v));
    if (length == "z") return Print(directive, static_cast<std::make_signed_t<std::size_t>>(v));
    if (length == "t") return Print(directive, static_cast<std::ptrdiff_t>(v));
    // The length is rewritten to ll because q and L are not standard lengths for integer
    // conversions, while the argument is a long long in all three cases.
    return Print(Join({head, "ll", std::string_view(&conversion, 1)}), static_cast<long long>(v));  // ll, q, L
}

// Negative values arrive sign-extended and are cut to the named width: -1 prints ff under "%hhx"
// and ffffffff under "%x".
TString PrintUnsigned(const std::string& head, const std::string& length, char conversion, std::int64_t v) {
    const std::string directive = Join({head, length, std::string_view(&conversion, 1)});
    const auto u = static_cast<std::uint64_t>(v);
    if (length.empty()) return Print(directive, static_cast<unsigned int>(u));
    if (length == "hh") return Print(directive, static_cast<unsigned int>(static_cast<unsigned char>(u)));
    if (length == "h") return Print(directive, static_cast<unsigned int>(static_cast<unsigned short>(u)));
    if (length == "l") return Print(directive, static_cast<unsigned long>(u));
    if (length == "j") return Print(directive, static_cast<std::uintmax_t>(u));
    if (length == "z") return Print(directive, static_cast<std::size_t>(u));
    if (length == "t") return Print(directive, static_cast<std::make_unsigned_t<std::ptrdiff_t>>(u));
    return Print(Join({head, "ll", std::string_view(&conversion, 1)}), static_cast<unsigned long long>(u));  // ll, q, L
}

TString IntegerPiece(const TString& specText, std::int64_t value) {
    const PrintfSpec directive = ParseSpec(specText.CStr());
    // A directive that could not be parsed comes out as its own text, so a broken format stays
    // visible in the result and never reaches printf.
    if (!directive.ok) return specText;
    const char c = directive.conversion;
    if (c == 'n') return TString();  // never a write through an argument
    if (c == 'p') {
        // Precision and length letters are dropped, since only the minus flag and the width have a
        // defined meaning with p. The integer becomes a pointer again, undoing PointerValue.
        return Print(Join({"%", KeepFlags(directive.flags, "-"), directive.width, "p"}),
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(value)));
    }
    if (c == 'd' || c == 'i') {
        return PrintSigned(Join({"%", KeepFlags(directive.flags, "-+ 0"), directive.width, directive.precision}), directive.length,
                           c, value);
    }
    // The # flag is defined for o, x and X but not for u.
    const char* allowed = c == 'u' ? "-+ 0" : "-+ #0";
    return PrintUnsigned(Join({"%", KeepFlags(directive.flags, allowed), directive.width, directive.precision}), directive.length,
                         c, value);
}

TString FloatingPiece(const TString& specText, double value) {
    const PrintfSpec directive = ParseSpec(specText.CStr());
    if (!directive.ok) return specText;
    const std::string_view conversion(&directive.conversion, 1);
    // Flags need no filtering here, as all five are defined for the floating conversions.
    const std::string head = Join({"%", directive.flags, directive.width, directive.precision});
    // An l has no effect on a floating conversion, so it is left out and the double is passed as
    // it is.
    if (directive.length.empty() || directive.length == "l") return Print(Join({head, conversion}), value);
    if (directive.length == "L") return Print(Join({head, "L", conversion}), static_cast<long double>(value));
    // Other lengths have no meaning for a floating value: "%hf" comes out as "%hf".
    return specText;
}

TString TextPiece(const TString& specText, const TString& text) {
    // A wide-text directive works on UTF-8 text; size letters would make printf
    // read something other than a char pointer, so they go too.
    std::string raw = specText.CStr();
    // ParseSpec does not know w as a length, so it has to go before parsing: "%5ws" is read as
    // "%5s". The refusal below still answers the directive as it was written.
    const std::size_t w = raw.find('w');
    if (w != std::string::npos) raw.erase(w, 1);
    const PrintfSpec directive = ParseSpec(raw.c_str());
    if (!directive.ok) return specText;
    return Print(Join({"%", KeepFlags(directive.flags, "-"), directive.width, directive.precision, "s"}), text.CStr());
}

// Truncation toward zero that stays defined for NaN and values out of range.
std::int64_t Truncate(double value) {
    // NaN compares false with both limits below and would otherwise reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // The limit is 2^63, which a double holds exactly while INT64_MAX is not representable. The
    // comparison includes equality because 2^63 itself no longer fits.
    if (value >= 9.2233720368547758e18) return INT64_MAX;
    if (value <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// A floating argument's integer form: truncated to an int, saturating at the int range.
std::int64_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<std::int64_t>(value);
}

std::int64_t PointerValue(const void* p) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

double PointerNumber(const void* p) { return static_cast<double>(reinterpret_cast<std::uintptr_t>(p)); }

// One argument's conversions, chosen by the directive class.
template <typename TextFn>
TString Convert(const TStringFormatter& f, std::uint32_t character, std::int64_t integer, double floating,
                double floatingL, TextFn text) {
    // The character and number forms are computed by the caller beforehand, so they must be cheap
    // and defined for every value. The text form is a callable, run only for the Text class.
    switch (f.m_specClass) {
        case TStringFormatter::Character:
            return TString(character);
        case TStringFormatter::Integer:
            return IntegerPiece(f.m_spec, integer);
        case TStringFormatter::Floating:
            return FloatingPiece(f.m_spec, floating);
        case TStringFormatter::FloatingL:
            return FloatingPiece(f.m_spec, floatingL);
        case TStringFormatter::Text:
            break;
    }
    // Text also passes through its directive, so width and precision apply to converted numbers:
    // 42 under "%5s" is padded to five characters.
    return TextPiece(f.m_spec, text());
}

}  // namespace

// ---------------------------------------------------------------------------
// printf into a TString

TString TString::FormatV(const char* format, va_list args) {
    if (!format) return TString();
    // Results of up to 4095 bytes are formatted once, on the stack; longer ones take the measuring
    // path below.
    char buffer[4096];
    va_list measure;
    va_list print;
    // Each vsnprintf call uses up the list it is given, so the two later passes need copies made
    // before the first.
    va_copy(measure, args);
    va_copy(print, args);
    TString result;
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // The returned count leaves out the terminator, so 4095 still fits and 4096 means the text was
    // cut.
    if (n >= 0 && n < static_cast<int>(sizeof buffer)) {
        result = TString(buffer);
    } else if (n >= 0) {
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        if (length >= 0 && length < INT_MAX - 8) {
            // One more than the measured length, for the terminator that the second pass writes.
            TStringData* data = new TStringData(length + 1);
            std::vsnprintf(data->m_buffer, static_cast<std::size_t>(length) + 1, format, print);
            // The private constructor takes over the record, whose reference count already starts
            // at 1. A failed vsnprintf never gets here and leaves the result empty.
            result = TString(data);
        }
    }
    va_end(print);
    va_end(measure);
    return result;
}

TString TString::FormatPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TString result = FormatV(format, args);
    va_end(args);
    return result;
}

// The new text is complete before the assignment, so format may be this very string.
void TString::FormatInto(const TString& format, int value) { *this = Format(format, value); }

TString UnescapePercent(const TString& text) {
    // Replace edits in place, so it works on a copy and the caller's text stays unchanged.
    TString copy(text);
    copy.Replace("%%", "%", TStringFlags::All);
    return copy;
}

// ---------------------------------------------------------------------------
// TStringFormatter

bool TStringFormatter::FindNextSpec(const TString& format, int start) {
    for (;;) {
        const int percent = format.Find(static_cast<std::uint32_t>('%'), TStringFlags(), start);
        if (percent < 0) return false;
        const std::uint32_t next = format.CharAt(percent + 1);
        // Both signs are skipped together, so the second cannot start a directive: "%%d" is
        // literal text that later unescapes to "%d".
        if (next == '%') {
            start = percent + 2;
            continue;
        }
        // A single digit between two percent signs names its argument: "%2%" sets m_specArg to 2.
        // The argument is inserted as text whatever its type, hence the "%s" directive.
        if (CharIsDigit(next) && format.CharAt(percent + 2) == '%') {
            m_specStart = percent;
            m_specEnd = percent + 2;
            m_specArg = static_cast<int>(next - '0');
            m_spec = "%s";
            m_specClass = Text;
            return true;
        }
        // In "%5.2f" the percent sign is at 0 and the f at 4, so the directive is the 5 characters
        // from 0. Without a conversion letter in the rest of the format, the percent sign stays
        // literal.
        const int end = format.FindFirstOf(kConversions, percent);
        if (end < 0) return false;
        const std::uint32_t c = format.CharAt(end);
        m_specStart = percent;
        m_specEnd = end;
        // Marks a directive without a number of its own; Next replaces it with the running one.
        m_specArg = -1;
        m_spec = format.Substring(percent, end - percent + 1);
        if (c == 'c') {
            m_specClass = Character;
        } else if (c == 's') {
            m_specClass = Text;
        } else if (std::strchr("eEfgG", static_cast<int>(c))) {
            // Only an L right before the letter counts. The class matters because some FormatArg
            // overloads supply a different number for it.
            m_specClass = format.CharAt(end - 1) == 'L' ? FloatingL : Floating;
        } else {
            m_specClass = Integer;
        }
        return true;
    }
}

// One step of the loop in Format: the literal text is appended here, and the caller appends the
// converted argument before calling again.
bool TStringFormatter::Next(const TString& format) {
    const int from = m_scanPos;
    if (FindNextSpec(format, from)) {
        // Only the literal stretch is unescaped, so percent signs coming from arguments are kept
        // as they are.
        m_output += UnescapePercent(format.Substring(from, m_specStart - from));
        // Numbered directives do not advance the counter: in "%d %1% %d" the arguments used are 1,
        // 1 and 2.
        if (m_specArg == -1) m_specArg = m_nextArg++;
        m_scanPos = m_specEnd + 1;
        return true;
    }
    // The failed search left m_specEnd at the last directive, so the rest starts right after it.
    // With no directive at all it is still -1 and the whole format is copied.
    const TString rest = format.Substring(m_specEnd + 1);
    if (rest.IsNotEmpty()) m_output += UnescapePercent(rest);
    return false;
}

// The directive picks the form: 65 gives "A" under "%c", "65" under "%d" and "65.000000" under
// "%f".
TString TStringFormatter::FormatArg(int value) const {
    return Convert(*this, static_cast<std::uint32_t>(value), value, value, value,
                   [&] { return TString::FormatPrintf("%d", value); });
}

// Widening to 64 bits keeps the value positive, so 4000000000 prints in full under "%u", while
// "%d" narrows it to -294967296.
TString TStringFormatter::FormatArg(unsigned int value) const {
    return Convert(*this, value, value, value, value, [&] { return TString::FormatPrintf("%u", value); });
}

TString TStringFormatter::FormatArg(long value) const {
    return Convert(*this, static_cast<std::uint32_t>(value), value, static_cast<double>(value),
                   static_cast<double>(value), [&] { return TString::FormatPrintf("%ld", value); });
}

TString TStringFormatter::FormatArg(unsigned long value) const {
    return Convert(*this, static_cast<std::uint32_t>(value), static_cast<std::int64_t>(value),
                   static_cast<double>(value), static_cast<double>(value),
                   [&] { return TString::FormatPrintf("%lu", value); });
}

TString TStringFormatter::FormatArg(long long value) const {
    return Convert(*this, static_cast<std::uint32_t>(value), value, static_cast<double>(value),
                   static_cast<double>(value), [&] { return TString::FormatPrintf("%lld", value); });
}

// Values above INT64_MAX turn negative on the way but keep their bits, and PrintUnsigned casts
// them back: 18446744073709551615 travels as -1 and prints unchanged under "%llu".
TString TStringFormatter::FormatArg(unsigned long long value) const {
    return Convert(*this, static_cast<std::uint32_t>(value), static_cast<std::int64_t>(value),
                   static_cast<double>(value), static_cast<double>(value),
                   [&] { return TString::FormatPrintf("%llu", value); });
}

TString TStringFormatter::FormatArg(float value) const {
    // The character form goes through 64 bits because casting a negative floating value straight
    // to an unsigned type is undefined.
    const std::int64_t truncated = Truncate(value);
    return Convert(*this, static_cast<std::uint32_t>(truncated), TruncateToInt(value), value, value,
                   [&] { return TString::FormatPrintf("%f", static_cast<double>(value)); });
}

// 2.9 gives "2" under "%d" and "2.900000" under "%s".
TString TStringFormatter::FormatArg(double value) const {
    const std::int64_t truncated = Truncate(value);
    return Convert(*this, static_cast<std::uint32_t>(truncated), TruncateToInt(value), value, value,
                   [&] { return TString::FormatPrintf("%f", value); });
}

// True gives T under "%c", 1 under "%d" and [true] under "%s".
TString TStringFormatter::FormatArg(bool value) const {
    return Convert(*this, value ? 'T' : 'F', value ? 1 : 0, value ? 1.0 : 0.0, value ? 1.0 : 0.0,
                   [&] { return TString(value ? "[true]" : "[false]"); });
}

TString TStringFormatter::FormatArg(const TString& value) const {
    // The text is parsed as a number only under a class that needs one, and the forms the class
    // does not use are passed as zeros or empty text.
    switch (m_specClass) {
        case Character:
            return Convert(*this, value.CharAt(0), 0, 0, 0, [] { return TString(); });
        case Integer:
            return Convert(*this, 0, value.ToInt(0), 0, 0, [] { return TString(); });
        case Floating:
        case FloatingL: {
            // The number has float precision even though it is held in a double: "0.1" under
            // "%.10f" prints 0.1000000015.
            const double number = value.ToFloat(0);
            return Convert(*this, 0, 0, number, number, [] { return TString(); });
        }
        case Text:
            break;
    }
    return Convert(*this, 0, 0, 0, 0, [&] { return value; });
}

TString TStringFormatter::FormatArg(const char* value) const {
    // Under FloatingL the text is parsed as a number; the other numeric classes use the address.
    // The test avoids building a string that would not be used.
    const double floatingL = m_specClass == FloatingL ? TString(value).ToFloat(0) : 0.0;
    return Convert(*this, Utf8Decode(value), PointerValue(value), PointerNumber(value), floatingL,
                   [&] { return TString(value); });
}

// Differs from the const char* overload only under FloatingL, where this one gives the address as
// a number.
TString TStringFormatter::FormatArg(char* value) const {
    return Convert(*this, Utf8Decode(value), PointerValue(value), PointerNumber(value), PointerNumber(value),
                   [&] { return TString(value); });
}

// A pointer has no character form, so "%c" gives #. As text it is bare hexadecimal in brackets:
// address 0x1f gives [1f].
TString TStringFormatter::FormatArg(const void* value) const {
    return Convert(*this, '#', PointerValue(value), PointerNumber(value), PointerNumber(value), [&] {
        if (!value) return TString("[null]");
        return TString::FormatPrintf("[%" PRIxPTR "]", reinterpret_cast<std::uintptr_t>(value));
    });
}

}  // namespace OC50
