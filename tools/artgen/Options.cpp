/*
 * Looks up named colours and holds the options given as words. Options::Add sorts each word into
 * plain words or key=value pairs, and the getters read the pairs, returning the caller's fallback
 * when a key is absent or its value doesn't parse.
 */
#include "Art.h"

#include <cstdlib>

namespace artgen {

namespace {
struct Named {
    const char* name;
    int r, g, b;
};

const Named kColours[] = {
    {"sand", 230, 205, 150}, {"sea", 40, 120, 170},   {"lagoon", 60, 170, 170}, {"coral", 235, 110, 90},
    {"palm", 70, 150, 70},   {"sun", 250, 200, 60},   {"night", 25, 35, 60},    {"white", 245, 245, 240},
    {"black", 20, 20, 20},   {"wood", 150, 100, 60},  {"shell", 240, 190, 200}, {"sky", 140, 200, 240},
    {"grey", 150, 150, 150}, {"berry", 150, 50, 110}, {"lime", 170, 220, 60},   {"ink", 40, 40, 90},
    // The four bar drinks, each shared by the drink and its plate.
    {"cherry", 230, 60, 75}, {"orange", 250, 170, 40}, {"mint", 110, 200, 90},  {"grape", 160, 70, 190},
};
}  // namespace

bool IsColour(const std::string& name) {
    for (const Named& c : kColours)
        if (name == c.name)
            return true;
    return false;
}

// An unknown name gives magenta, which IsColour lets a caller tell from a real match.
Rgb Colour(const std::string& name) {
    for (const Named& c : kColours)
        if (name == c.name)
            return Byte(c.r, c.g, c.b);
    return {1, 0, 1};
}

void Options::Add(const std::string& word) {
    // Splits at the first '=', so "a=b=c" stores "b=c" under "a". A repeated key keeps its last
    // value.
    const size_t eq = word.find('=');
    if (eq == std::string::npos)
        m_words.insert(word);
    else
        m_values[word.substr(0, eq)] = word.substr(eq + 1);
}

std::string Options::Get(const std::string& key, const std::string& fallback) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

double Options::Number(const std::string& key, double fallback) const {
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(it->second.c_str(), &end);
    // The whole value must be a number: "12px" stops at 'p' and an empty value consumes nothing,
    // so both give the fallback.
    return end && *end == '\0' && end != it->second.c_str() ? value : fallback;
}

Rgb Options::ColourOf(const std::string& key, Rgb fallback) const {
    const std::string name = Get(key);
    return IsColour(name) ? Colour(name) : fallback;
}

}  // namespace artgen
