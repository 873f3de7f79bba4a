#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace qzos {

// A stable 6-byte address naming this machine: the hardware address of the first non-loopback
// network interface in /sys/class/net, physical ones (with a device link) before virtual ones,
// each by name; else 6 bytes of a hash of /etc/machine-id. Answers false when neither can be read.
bool ComputerHardwareAddress(std::array<std::uint8_t, 6>& address);

// Tests point the look-up at a fake tree holding sys/class/net and etc/machine-id.
// An empty root restores "/".
void SetComputerIdRoot(const std::string& root);

} // namespace qzos
