#pragma once
#include <cctype>
#include <string>

namespace qztest {

// Whether the word stands in the text on its own (not inside a longer name such as a driver's).
inline bool HasWord(const std::string& text, const std::string& word) {
    const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at > 0 && part(text[at - 1]);
        const bool after = at + word.size() < text.size() && part(text[at + word.size()]);
        if (!before && !after)
            return true;
    }
    return false;
}

} // namespace qztest
