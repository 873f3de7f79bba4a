/*
 * Cuts a text into runs of characters from a caller's set, searching by bytes while counting UTF-8
 * characters separately for the reported position.
 */
#include "game/core/data/TTextCursor.h"

#include <cstring>

namespace {
// Every byte but a UTF-8 continuation byte starts a character.
int32_t CharactersIn(const std::string& text, size_t from, size_t to) {
    int32_t count = 0;
    for (size_t i = from; i < to; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}
} // namespace

TTextCursor::TTextCursor(const OC50::TString& text) : m_text(text.CStr(), static_cast<size_t>(text.ByteLength())) {}

bool TTextCursor::NextRun(const char* set, std::string& run) {
    run.clear();
    if (AtEnd())
        return false;
    const size_t first = m_text.find_first_of(set, m_byte);
    if (first == std::string::npos) {
        // The unread rest is consumed, so later calls stop at AtEnd.
        m_position += CharactersIn(m_text, m_byte, m_text.size());
        m_byte = m_text.size();
        return false;
    }
    size_t end = m_text.find_first_not_of(set, first);
    if (end == std::string::npos)
        end = m_text.size();
    run.assign(m_text, first, end - first);
    // Must run before m_byte moves. Skipped separators count too: digits in "x=5;y" leave the
    // position at 3.
    m_position += CharactersIn(m_text, m_byte, end);
    m_byte = end;
    return true;
}
