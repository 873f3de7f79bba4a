/*
 * Derives six bytes that name the machine from files under a root folder. ComputerHardwareAddress
 * tries the network interfaces first, in sorted order so that the choice does not hang on how the
 * folder lists them, and hashes the machine id only when no interface qualifies. A missing or
 * malformed file counts as no value, so one odd interface is passed over without ending the
 * search. The root is the shared state, copied once per look-up so that both sources read the same
 * tree.
 */
#include "platform/os/os_computer_id.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <net/if.h>
#include <optional>
#include <vector>

namespace qzos {

namespace {

constexpr unsigned kLoopbackType = 772; // ARPHRD_LOOPBACK

std::mutex gRootMutex;
std::string gRoot = "/";

std::filesystem::path Root() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    return gRoot;
}

// No value means the file could not be read or is empty; a blank line gives an empty string, so
// callers test for both.
std::optional<std::string> ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    const auto notSpace = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    line.erase(std::find_if(line.rbegin(), line.rend(), notSpace).base(), line.end());
    line.erase(line.begin(), std::find_if(line.begin(), line.end(), notSpace));
    return line;
}

std::optional<unsigned long> ReadNumber(const std::filesystem::path& path) {
    const auto text = ReadFirstLine(path);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 takes both spellings: "0x9" for flags, whose bit 8 is IFF_LOOPBACK, and plain "772"
    // for a type.
    const unsigned long value = std::strtoul(text->c_str(), &end, 0);
    if (end == text->c_str() || *end != '\0') return std::nullopt;
    return value;
}

// "aa:bb:cc:dd:ee:ff" -> 6 bytes; anything else (other lengths, junk) is refused.
bool ParseMac(const std::string& text, std::array<std::uint8_t, 6>& address) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < 6; ++i) {
        const size_t at = i * 3;
        // Pair i starts at 3*i with its colon two further on; the last pair, at 15, has none,
        // which makes 17 characters.
        if (i < 5 && text[at + 2] != ':') return false;
        const std::string pair = text.substr(at, 2);
        // strtoul alone would also take a sign or a space, as in "+1".
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        address[i] = static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16));
    }
    return true;
}

bool IsLoopback(const std::filesystem::path& dir) {
    if (dir.filename() == "lo") return true;
    if (const auto flags = ReadNumber(dir / "flags"); flags && (*flags & IFF_LOOPBACK)) return true;
    if (const auto type = ReadNumber(dir / "type"); type && *type == kLoopbackType) return true;
    return false;
}

bool InterfaceAddress(const std::filesystem::path& root, std::array<std::uint8_t, 6>& address) {
    std::error_code ec;
    std::vector<std::filesystem::path> dirs;
    // The error_code forms do not throw: an unreadable folder leaves the list short or empty, and
    // the caller can fall back on the machine id.
    for (std::filesystem::directory_iterator it(root / "sys/class/net", ec), end; !ec && it != end;
         it.increment(ec))
        dirs.push_back(it->path());
    // Physical interfaces (those with a device link) first: bridges and virtual interfaces come
    // and go with containers and VPNs and would change the id. Each group by name.
    const auto physical = [](const std::filesystem::path& dir) {
        std::error_code missing;
        return std::filesystem::exists(dir / "device", missing);
    };
    std::sort(dirs.begin(), dirs.end(), [&](const auto& a, const auto& b) {
        const bool pa = physical(a), pb = physical(b);
        // With a device link "eth0" comes before a virtual "br0". Within a group names compare as
        // text, so "eth10" precedes "eth2".
        return pa != pb ? pa : a < b;
    });

    for (const auto& dir : dirs) {
        if (IsLoopback(dir)) continue;
        const auto text = ReadFirstLine(dir / "address");
        std::array<std::uint8_t, 6> mac{};
        // Tunnels and similar devices report no address or all zeros: nothing to name a machine by.
        if (!text || !ParseMac(*text, mac)) continue;
        if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; })) continue;
        address = mac;
        return true;
    }
    return false;
}

bool MachineIdAddress(const std::filesystem::path& root, std::array<std::uint8_t, 6>& address) {
    const auto id = ReadFirstLine(root / "etc/machine-id");
    if (!id || id->empty()) return false;
    // FNV-1a, 64 bits: stable across runs and builds.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : *id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // Takes the hash from the top byte down: shifts run from 56 to 16, and the lowest 16 bits go
    // unused.
    for (size_t i = 0; i < address.size(); ++i) address[i] = static_cast<std::uint8_t>(hash >> (56 - 8 * i));
    return true;
}

} // namespace

bool ComputerHardwareAddress(std::array<std::uint8_t, 6>& address) {
    const auto root = Root();
    return InterfaceAddress(root, address) || MachineIdAddress(root, address);
}

void SetComputerIdRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoot = root.empty() ? "/" : root;
}

} // namespace qzos
