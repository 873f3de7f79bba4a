/*
 * Folds six hardware address bytes, or six bytes of a fresh GUID when there is no address, into
 * printable characters, two for each XOR of neighbouring bytes.
 */
#include "core/shell/compute_computer_id.h"

#include "core/foundation/create_guid.h"
#include "platform/os/os_computer_id.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace OC50 {

TString ComputeComputerId() {
    std::array<uint8_t, 6> address{};
    if (!qzos::ComputerHardwareAddress(address)) {
        uint32_t guid[4] = {};
        CreateGuid(guid);
        std::memcpy(address.data(), guid, address.size());
    }

    const uint8_t a[8] = {address[0], address[1], address[2], address[3],
                          address[4], address[5], address[3], address[4]};
    char id[17] = {};
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = a[i] ^ a[(i + 1) % 8];
        // With b = 0xA3 at i = 2, the low five bits (3) give 'C' and the high three (5) give 5 + 2
        // + 66 = 73, 'I'.
        id[2 * i] = char((b & 31) + 64);
        id[2 * i + 1] = char((b >> 5) + i + 66);
    }
    return TString(id);
}

} // namespace OC50
