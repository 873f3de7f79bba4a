/*
 * Collects named writer functions and runs them to build one text of escaped, line-based values.
 * The Add overloads here all end in the std::string one, which alone formats and escapes a line.
 * Hash condenses a text to a number for quick comparison.
 */
#include "game/core/runtime/TStateDump.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Built on the first call, so sections can be added during static initialisation, whatever the
// order of the source files.
std::map<std::string, TStateDump::TWriter>& Sections() {
    static std::map<std::string, TStateDump::TWriter> sections;
    return sections;
}

} // namespace

void TStateDump::AddSection(const std::string& name, TWriter writer) { Sections()[name] = std::move(writer); }

void TStateDump::ClearSections() { Sections().clear(); }

std::string TStateDump::Write() {
    std::string text;
    // A copy: a writer may add or remove sections.
    const std::map<std::string, TWriter> sections = Sections();
    for (const auto& [name, writer] : sections) {
        // A fresh dump per section puts the right name before each line; an empty writer adds
        // nothing.
        TStateDump dump(name);
        if (writer)
            writer(dump);
        text += dump.m_text;
    }
    return text;
}

void TStateDump::Add(const std::string& key, int64_t value) { Add(key, std::to_string(value)); }

void TStateDump::Add(const std::string& key, double value) { Add(key, Hundredths(value)); }

void TStateDump::Add(const std::string& key, const OC50::TString& value) {
    // Passing the length keeps a zero byte inside the value, which is then escaped instead of
    // ending the text.
    Add(key, std::string(value.CStr(), size_t(value.ByteLength())));
}

void TStateDump::Add(const std::string& key, const std::string& value) {
    m_text += m_section;
    m_text += ": ";
    m_text += key;
    m_text += '=';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested as unsigned, so bytes from 0x80 up pass unchanged and UTF-8 stays readable. A
        // newline becomes \x0a.
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            m_text += escaped;
        } else {
            m_text += c;
        }
    }
    m_text += '\n';
}

std::string TStateDump::Hundredths(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Whole hundredths first, so printf's own rounding of binary fractions never decides a digit
    // and "-0.00" cannot appear.
    const double scaled = std::round(value * 100.0);
    // The bound lies below the long long maximum of about 9.22e18, so the cast is defined; larger
    // finite values read as infinite.
    if (std::fabs(scaled) >= 9.0e18)
        return value > 0 ? "inf" : "-inf";
    const long long hundredths = static_cast<long long>(scaled);
    // Negated in unsigned arithmetic: -12.5 gives 1250 and prints "-12.50", while -0.001 rounds to
    // zero and prints "0.00".
    const unsigned long long magnitude =
        hundredths < 0 ? 0ull - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", hundredths < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

uint64_t TStateDump::Hash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would hash differently where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}
