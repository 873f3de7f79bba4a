/*
 * Turns the text of Collada elements into numbers, names and matrices. ForEachDaeField walks the
 * fields and hands each one's start to a visitor, where the list readers call DaeIntAt or
 * DaeFloatAt; both measure the number with DaeNumberLength before converting it, so anything after
 * it in the field is ignored. Readers given a count end the walk once they have enough fields.
 * ReadDaeInt and ReadDaeFloat take a single value and skip leading white space themselves, since
 * the two converters do not. No state is kept between calls.
 */
#include "core/3d/scene/dae_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace OC50 {

namespace {

bool IsDaeDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDaeWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The length of the decimal number at p, 0 when none starts there: a sign and digits, and for a
// float a point and an exponent. It stops at a blank or the end, so it never leaves its field.
std::size_t DaeNumberLength(const char* p, bool fraction) {
    std::size_t i = 0;
    if (p[i] == '+' || p[i] == '-') ++i;
    // Digits on both sides of the point count together: ".5" and "5." are numbers, while "." or a
    // lone sign is none.
    std::size_t digits = 0;
    while (IsDaeDigit(p[i])) {
        ++i;
        ++digits;
    }
    if (fraction && p[i] == '.') {
        ++i;
        while (IsDaeDigit(p[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return 0;
    if (fraction && (p[i] == 'e' || p[i] == 'E')) {
        // The exponent is taken only when a digit follows it, so "2e+" has length 1 and reads as
        // 2.
        std::size_t j = i + 1;
        if (p[j] == '+' || p[j] == '-') ++j;
        if (IsDaeDigit(p[j])) {
            while (IsDaeDigit(p[j])) ++j;
            i = j;
        }
    }
    return i;
}

float DaeFloatAt(const char* p, bool* found) {
    const std::size_t length = DaeNumberLength(p, true);
    if (found != nullptr) *found = length > 0;
    if (length == 0) return 0.0f;
    // from_chars takes no plus sign and ignores the locale.
    const char* begin = *p == '+' ? p + 1 : p;
    // Parsed as a double so the float range can be checked before narrowing: "1e39" fits a double
    // but not a float and gives 0. *found is still true then, as the text did hold a number.
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(begin, p + length, value);
    if (result.ec != std::errc() || !(std::fabs(value) <= static_cast<double>(FLT_MAX))) return 0.0f;
    return static_cast<float>(value);
}

int32_t DaeIntAt(const char* p, bool* found) {
    const std::size_t length = DaeNumberLength(p, false);
    if (found != nullptr) *found = length > 0;
    if (length == 0) return 0;
    const bool negative = *p == '-';
    int64_t value = 0;
    // The magnitude is built without its sign, so the negative limit is one larger: 2147483648
    // against 2147483647. "-2147483649" therefore ends as -2147483648. Stopping at the limit also
    // keeps a long run of digits from overflowing the 64-bit value.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    for (std::size_t i = (*p == '+' || *p == '-') ? 1 : 0; i < length; ++i) {
        value = value * 10 + (p[i] - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Calls visit(field start, field length) for each blank-separated field until it answers false.
template <class Visit>
void ForEachDaeField(const char* text, Visit visit) {
    const char* p = text != nullptr ? text : "";
    while (true) {
        while (*p == ' ') ++p;
        if (*p == '\0') return;
        const char* field = p;
        while (*p != '\0' && *p != ' ') ++p;
        // The field is not zero-terminated at its end, so a visitor that copies it needs the
        // length.
        if (!visit(field, static_cast<std::size_t>(p - field))) return;
    }
}

}  // namespace

int32_t ReadDaeInt(const char* text, bool* found) {
    // A null text reads as an empty one: the result is 0 and *found is false.
    const char* p = text != nullptr ? text : "";
    while (IsDaeWhiteSpace(*p)) ++p;
    return DaeIntAt(p, found);
}

float ReadDaeFloat(const char* text, bool* found) {
    const char* p = text != nullptr ? text : "";
    while (IsDaeWhiteSpace(*p)) ++p;
    return DaeFloatAt(p, found);
}

bool ParseFloatList(const char* text, float scale, int32_t count, std::vector<float>& values) {
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Filling first drops the caller's old values and leaves zeros where the text runs out: "1 2"
    // with count 4 and scale 0.5 gives 0.5, 1, 0, 0.
    values.assign(wanted, 0.0f);
    std::size_t k = 0;
    ForEachDaeField(text, [&](const char* field, std::size_t) {
        if (k >= wanted) return false;
        values[k++] = DaeFloatAt(field, nullptr) * scale;
        return true;
    });
    return true;
}

bool ParseIntList(const char* text, int32_t count, std::vector<int32_t>& values) {
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    values.clear();
    values.reserve(wanted);
    // Fields past count would be cut off again: they are not read.
    ForEachDaeField(text, [&](const char* field, std::size_t) {
        if (values.size() >= wanted) return false;
        values.push_back(DaeIntAt(field, nullptr));
        return true;
    });
    // Only a text with too few fields changes here: "7 8" with count 3 becomes 7, 8, 0.
    values.resize(wanted, 0);
    return true;
}

void ParseIntFields(const char* text, std::vector<int32_t>& values) {
    values.clear();
    ForEachDaeField(text, [&](const char* field, std::size_t) {
        values.push_back(DaeIntAt(field, nullptr));
        return true;
    });
}

bool ParseNameList(const char* text, int32_t count, std::vector<TString>& names) {
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    names.assign(wanted, TString());
    std::size_t k = 0;
    ForEachDaeField(text, [&](const char* field, std::size_t length) {
        if (k >= wanted) return false;
        std::size_t bytes = 0;
        int characters = 0;
        // The break comes at the first byte of the 32nd character, before that byte is counted, so
        // a multi-byte character is never cut in half. The limit is on characters: 31 two-byte
        // ones keep all 62 bytes.
        while (bytes < length && !IsDaeWhiteSpace(field[bytes])) {
            // A character starts at any byte that does not continue a UTF-8 sequence.
            if ((static_cast<unsigned char>(field[bytes]) & 0xC0) != 0x80 && ++characters > 31) break;
            ++bytes;
        }
        names[k++] = TString(field, static_cast<int>(bytes));
        return true;
    });
    // Extra fields are dropped and still count as success; a count of zero or less succeeds with
    // an empty list.
    return k == wanted;
}

void SetDaeMatrixElement(TMat4& m, int index, float value) {
    // Index 7, for example, is row 1 (7 / 4) and column 3 (7 % 4), the w of that row.
    TVec4& row = m[static_cast<std::size_t>(index / 4)];
    switch (index % 4) {
        case 0: row.x = value; break;
        case 1: row.y = value; break;
        case 2: row.z = value; break;
        default: row.w = value; break;
    }
}

TMat4 ParseMatrix(const char* text, float scale) {
    TMat4 m;
    int k = 0;
    ForEachDaeField(text, [&](const char* field, std::size_t) {
        if (k >= 16) return false;
        float value = DaeFloatAt(field, nullptr);
        // Only lengths are scaled, so the k < 12 test spares element 15, the corner. With scale
        // 0.01 a "250" at element 7 is stored as 2.5.
        if (k % 4 == 3 && k < 12) value *= scale;
        SetDaeMatrixElement(m, k++, value);
        return true;
    });
    return m;
}

}  // namespace OC50
