#include "core/foundation/create_guid.h"

#include "platform/os/os_random.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

namespace OC50 {

void CreateGuid(std::uint32_t guid[4]) {
    std::uint8_t bytes[16];
    if (!qzos::FillRandom(bytes, sizeof bytes)) {
        // Without the kernel's source, still answer distinct values within this process.
        static std::atomic<std::uint64_t> counter{0};
        std::seed_seq seed{static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           counter.fetch_add(1), reinterpret_cast<std::uintptr_t>(&bytes)};
        std::uint32_t words[4];
        seed.generate(words, words + 4);
        std::memcpy(bytes, words, sizeof bytes);
    }
    // Data3's high nibble carries the version, Data4[0]'s top bits the variant.
    bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(guid, bytes, sizeof bytes);
}

} // namespace OC50
