#pragma once
// What the system says about itself for the hardware report: the operating system, the
// processor, memory and swap, the user's language. Nothing that names the machine or its user.
#include <cstdint>
#include <string>

namespace qzos {

struct SystemInfo {
    std::string osName;          // PRETTY_NAME of os-release (else NAME); empty when unknown
    std::string kernelRelease;   // empty when unknown
    std::string cpuModel;        // the first "model name" of cpuinfo; empty when unknown
    int cpuCount = 0;            // "processor" entries of cpuinfo; 0 when unknown
    std::uint64_t memoryKb = 0;  // MemTotal; 0 when unknown
    bool hasSwap = false;        // SwapTotal and SwapFree were both read
    std::uint64_t swapTotalKb = 0;
    std::uint64_t swapFreeKb = 0;
    std::string language;        // the locale of messages without its encoding ("en_US")
};

// Reads /etc/os-release (else /usr/lib/os-release), /proc/sys/kernel/osrelease, /proc/cpuinfo
// and /proc/meminfo below the root, and the locale from the environment. Unreadable files
// leave their fields unknown. Files are read up to a bound, so a huge one cannot exhaust memory.
SystemInfo ReadSystemInfo();

// Tests point the reads at a fake tree; an empty root restores "/".
void SetSystemInfoRoot(const std::string& root);

} // namespace qzos
