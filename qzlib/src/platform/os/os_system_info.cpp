/*
 * Gathers a hardware report from a few text files below a configurable root and a locale setting
 * from the environment. ReadSystemInfo copies the root once under its mutex, then hands it to the
 * file readers, which load the text with a size bound, split it into key and value lines and fill
 * their fields of one SystemInfo. A file that cannot be opened leaves its fields at their
 * defaults, so no reader depends on another having succeeded.
 */
#include "platform/os/os_system_info.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

namespace qzos {

namespace {

// Far more than any real file of these holds (cpuinfo of a few hundred cores is ~1 MiB).
constexpr std::size_t kMaxFileBytes = 4u << 20;

std::mutex gRootMutex;
std::string gRoot = "/";

std::string Root() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    return gRoot;
}

// Read in modest pieces: /proc/sys refuses a single read of several megabytes.
bool ReadBounded(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->clear();
    char chunk[16384];
    // The limit is a whole number of chunks, 256 times 16384 bytes, so a longer file is cut at
    // exactly 4 MiB and still counts as read.
    while (text->size() < kMaxFileBytes) {
        in.read(chunk, sizeof chunk);
        text->append(chunk, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    // Reaching the end during a short read sets the fail and end flags but not bad, so it counts
    // as success.
    return !in.bad();
}

std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Calls back with each "key<separator>value" line, both trimmed.
template <typename F>
void ForEachPair(const std::string& text, char separator, F&& f) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first separator, so a value may contain further ones; lines without any
        // are skipped.
        const std::size_t at = line.find(separator);
        if (at == std::string::npos) continue;
        f(Trim(std::string_view(line).substr(0, at)), Trim(std::string_view(line).substr(at + 1)));
    }
}

// os-release values may be quoted with " or '.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash gives way to the character after it; one at the very end is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// Takes the digits before the first space, so "16384 kB" gives 16384; anything else leaves *kb
// untouched and answers false.
bool ParseKb(std::string_view value, std::uint64_t* kb) {
    const std::string digits(value.substr(0, value.find(' ')));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *kb = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
}

void ReadOsRelease(const std::string& root, SystemInfo* info) {
    std::string text;
    if (!ReadBounded(root + "etc/os-release", &text) && !ReadBounded(root + "usr/lib/os-release", &text)) return;
    std::string name;
    ForEachPair(text, '=', [&](std::string_view key, std::string_view value) {
        if (key == "PRETTY_NAME") info->osName = Unquote(value);
        else if (key == "NAME") name = Unquote(value);
    });
    // NAME is held back until here because it may come before or after PRETTY_NAME in the file.
    if (info->osName.empty()) info->osName = name;
}

void ReadCpuInfo(const std::string& root, SystemInfo* info) {
    std::string text;
    if (!ReadBounded(root + "proc/cpuinfo", &text)) return;
    ForEachPair(text, ':', [&](std::string_view key, std::string_view value) {
        if (key == "processor") ++info->cpuCount;
        else if (key == "model name" && info->cpuModel.empty()) info->cpuModel = std::string(value);
    });
}

void ReadMemInfo(const std::string& root, SystemInfo* info) {
    std::string text;
    if (!ReadBounded(root + "proc/meminfo", &text)) return;
    bool total = false, free = false;
    ForEachPair(text, ':', [&](std::string_view key, std::string_view value) {
        if (key == "MemTotal") ParseKb(value, &info->memoryKb);
        else if (key == "SwapTotal") total = ParseKb(value, &info->swapTotalKb);
        else if (key == "SwapFree") free = ParseKb(value, &info->swapFreeKb);
    });
    // A machine without swap reports 0 and 0 and still counts as known; a free amount above the
    // total does not.
    info->hasSwap = total && free && info->swapFreeKb <= info->swapTotalKb;
}

// The first variable that is set and not empty wins, so LC_ALL overrides the others;
// "de_DE.UTF-8@euro" becomes "de_DE".
std::string Language() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string text(value);
            return text.substr(0, text.find_first_of(".@"));
        }
    }
    return std::string();
}

} // namespace

SystemInfo ReadSystemInfo() {
    std::string root = Root();
    if (root.empty() || root.back() != '/') root += '/';
    SystemInfo info;
    ReadOsRelease(root, &info);
    std::string release;
    if (ReadBounded(root + "proc/sys/kernel/osrelease", &release))
        info.kernelRelease = std::string(Trim(release));
    ReadCpuInfo(root, &info);
    ReadMemInfo(root, &info);
    info.language = Language();
    return info;
}

void SetSystemInfoRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoot = root.empty() ? std::string("/") : root;
}

} // namespace qzos
