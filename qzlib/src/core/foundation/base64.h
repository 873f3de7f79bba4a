#pragma once

#include <cstddef>
#include <cstdint>

namespace OC50 {

// Base64 with the standard alphabet and "=" padding, no line breaks. The caller sizes the
// output with the matching size function.

// 4 * ceil(n / 3).
size_t Base64EncodedSize(size_t byteCount);
// Writes Base64EncodedSize(byteCount) characters (no terminating NUL) and answers that count.
size_t Base64Encode(char* out, const uint8_t* in, size_t byteCount);

// 3 * ceil(n / 4): the room Base64Decode needs, which may exceed the decoded count.
size_t Base64DecodedSize(size_t charCount);
// Lenient on purpose (saved keys depend on it): a length that is not a multiple of 4 reads as
// if "=" followed, characters outside the alphabet count as 63 and "=" as 0 wherever it
// stands. Answers the decoded count: 3 per group, less 1 for each trailing "=" of a group.
size_t Base64Decode(uint8_t* out, const char* in, size_t charCount);

} // namespace OC50
