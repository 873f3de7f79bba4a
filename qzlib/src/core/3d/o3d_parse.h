#pragma once
// Parsing of O3d schema messages from one memory block, with the format's limits: 64 MiB in all
// and 64 levels of nested messages. Anything beyond them, or malformed, fails as a whole.
#include <cstddef>

namespace google::protobuf {
class MessageLite;
}

namespace OC50 {

constexpr int kO3dMaxNesting = 64;
constexpr size_t kO3dMaxBytes = size_t{64} << 20;

// Clears the message, then parses it; false on malformed, oversized or too deeply nested data,
// or a missing required field (that one with a log line naming the message type).
bool ParseO3dMessage(const void* data, size_t size, google::protobuf::MessageLite& message);

}  // namespace OC50
