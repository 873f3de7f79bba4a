/*
 * Converts text between UTF-8 and UTF-16 and turns settings and the operating system's answers
 * into paths for the engine. Settings are read through one shared function pointer, so a publisher
 * other than the default needs SetFileSettingLookup to have run before GetDataFolderPath. That
 * function cleans both names, measures the result and only then makes folders, with the copy to
 * the caller last. The two special-folder functions answer 0 for a full copy, -1 for no result,
 * and otherwise the byte count without the NUL.
 */
#include "core/foundation/file_helpers.h"

#include "platform/os/os_files.h"
#include "platform/os/os_folders.h"

#include <atomic>
#include <cstring>
#include <string>

namespace OC50 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Atomic, so one thread may install the lookup while another reads a setting. Null means no store
// is installed, and then every key reads as absent.
std::atomic<TSettingLookup> g_settingLookup{nullptr};

// Picks the sequence length from the size of the code point: U+20AC takes three bytes, E2 82 AC.
// Surrogates are not screened here; Utf16ToUtf8 joins or replaces them first.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Copies `text` into a caller's buffer: 0 when it fit with its NUL, else the length it needs
// (the buffer then holds as much as fits, terminated).
int CopyOut(const std::string& text, char* buffer, int size) {
    const std::size_t len = text.size();
    if (size > 0 && len + 1 <= static_cast<std::size_t>(size)) {
        std::memcpy(buffer, text.c_str(), len + 1);
        return 0;
    }
    if (size > 0) {
        // The cut counts bytes, so it may split a UTF-8 character. With size 4, "/home/" leaves
        // "/ho" and answers 6; the next buffer needs 7 bytes for the NUL.
        std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(size - 1));
        buffer[size - 1] = '\0';
    }
    return static_cast<int>(len);
}

// A folder name from a setting or the game: '\' read as '/', no trailing separator, and
// nothing that climbs out of the data root.
bool CleanFolderName(std::string& name) {
    for (char& c : name)
        if (c == '\\')
            c = '/';
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    // A leading '/' would make the name absolute. Trailing ones are gone by now, so "/" has become
    // empty and passes; the caller decides whether an empty name will do.
    if (!name.empty() && name.front() == '/')
        return false;
    std::size_t start = 0;
    // Compares whole parts, so "a/../b" fails while "a..b" passes. Empty parts, as in "a//b", are
    // let through.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The publisher's folder name: the setting when present (empty included), else "Quazelton".
std::string PublisherSetting() {
    TString value;
    if (!GetFileSetting("publisher", &value))
        return "Quazelton";
    return ToStdString(value);
}

} // namespace

void SetFileSettingLookup(TSettingLookup lookup) { g_settingLookup.store(lookup); }

bool GetFileSetting(const char* key, TString* value) {
    // Loaded once into a local, so the pointer tested for null is the one called even if another
    // thread changes it in between.
    const TSettingLookup lookup = g_settingLookup.load();
    TString found;
    if (!lookup || !key || !lookup(key, &found))
        return false;
    // The output is written only on success, and a null `value` makes the call a plain test for
    // presence.
    if (value)
        *value = found;
    return true;
}

// Decodes one sequence per turn: `cp` is the character to write and `len` the bytes to step over.
// Both start as a replacement of a single byte, which is what a stray continuation byte or an
// impossible lead byte gets.
std::u16string Utf8ToUtf16(const TString& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
    const std::size_t n = static_cast<std::size_t>(text.ByteLength());
    std::u16string out;
    // The byte count is enough room: one to three bytes give one UTF-16 unit, and four bytes give
    // two.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        char32_t cp = kReplacement;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            std::size_t need = 0;
            char32_t min = 0;
            // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF,
            // so these ranges leave them out. `min` is the smallest value that needs the chosen
            // length.
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
                cp = b & 0x1F;
                min = 0x80;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                cp = b & 0x0F;
                min = 0x800;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                cp = b & 0x07;
                min = 0x10000;
            }
            if (need == 0) {
                cp = kReplacement;
            } else {
                std::size_t k = 1;
                // Stops at the first byte that is no continuation, so that byte is decoded afresh.
                // E2 82 41 stops with k at 2: one U+FFFD replaces E2 82, and the 'A' survives.
                for (; k <= need && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k)
                    cp = (cp << 6) | (p[i + k] & 0x3F);
                if (k <= need) {
                    cp = kReplacement; // cut short: replace what was read
                    len = k;
                } else {
                    len = need + 1;
                    // A complete sequence can still be invalid: E0 80 80 decodes to 0, below its
                    // minimum of 0x800. It is stepped over whole and gives one U+FFFD.
                    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        cp = kReplacement;
                }
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

TString Utf16ToUtf8(const char16_t* text) {
    if (!text)
        return TString();
    std::string out;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        char32_t cp = text[i];
        // Looking one unit ahead stays inside the text: this unit is not the terminator, so the
        // next is at worst the terminator, which fails the range test.
        if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return TString(out.c_str(), static_cast<int>(out.size()));
}

bool PathAccessible(const TString& path, int mode) { return qzos::PathAccess(ToStdString(path), mode); }

bool PathAccessible(const char* path, int mode) { return path && qzos::PathAccess(path, mode); }

TString GetFullPath(const char16_t* path) {
    if (!path)
        return TString();
    return GetFullPath(Utf16ToUtf8(path));
}

TString GetFullPath(const char* path) {
    if (!path)
        return TString();
    const std::string full = qzos::AbsolutePath(path);
    return TString(full.c_str(), static_cast<int>(full.size()));
}

TString GetFullPath(const TString& path) { return GetFullPath(path.CStr()); }

int GetDesktopFolderPath(char* buffer, int size) {
    if (!buffer)
        return -1;
    std::string folder = qzos::DesktopFolder();
    if (folder.empty())
        return -1;
    if (folder.back() != '/')
        folder += '/';
    return CopyOut(folder, buffer, size);
}

int GetDataFolderPath(bool allUsers, const char* gameName, char* buffer, int size) {
    if (!gameName || !buffer)
        return -1;
    std::string publisher = PublisherSetting();
    std::string game = gameName;
    // Both names are cleaned before use. The publisher may end up empty, which leaves its level
    // out of the path; an empty game name is refused.
    if (!CleanFolderName(publisher) || !CleanFolderName(game) || game.empty())
        return -1;
    const std::string root = allUsers ? qzos::SharedDataRoot() : qzos::UserDataRoot();
    if (root.empty())
        return -1;
    std::string folder = root;
    if (folder.back() != '/')
        folder += '/';
    if (!publisher.empty())
        publisher += '/';
    // Counts the final '/' but not the NUL. "/d/", "Quazelton/" and "g" give 3 + 10 + 1 + 1 = 15,
    // so the buffer must hold 16 bytes. The test comes before any MakeFolder call, so asking for
    // the length leaves the disk as it was.
    const std::size_t needed = folder.size() + publisher.size() + game.size() + 1;
    if (size <= 0 || needed + 1 > static_cast<std::size_t>(size))
        return static_cast<int>(needed);
    // A player's data is theirs alone; the shared folder is for every user.
    if (!publisher.empty()) {
        folder += publisher;
        qzos::MakeFolder(folder, !allUsers);
    }
    folder += game;
    qzos::MakeFolder(folder, !allUsers);
    folder += '/';
    // The shared folder is only worth having when this user can write to it.
    if (allUsers && !qzos::PathAccess(folder, qzos::kAccessReadWrite))
        return -1;
    // Fits without another test, because `folder` now has exactly the `needed` bytes measured
    // above. The answers of -1 leave the buffer untouched.
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return 0;
}

} // namespace OC50
