/*
 * Checks the Base64 encoder and decoder against fixed vectors, buffer sizes, round trips and
 * malformed text. Two helpers allocate exactly what the size functions ask for, so the conversion
 * tests also check that sizing and converting agree. Decoding is judged in two parts, the returned
 * count and the whole buffer, because the buffer can be longer than the count.
 */
#include "core/foundation/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

namespace {

std::string Encode(const std::string& bytes) {
    std::string out(Base64EncodedSize(bytes.size()), '\0');
    const size_t n = Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(n, out.size());
    return out;
}

// The decoded count and the whole buffer that Base64DecodedSize asks for.
std::pair<size_t, std::string> Decode(const std::string& text) {
    // Filled with 0x7F so that a byte the decoder leaves unwritten differs from the zeros expected
    // after the decoded data.
    std::string out(Base64DecodedSize(text.size()), '\x7F');
    const size_t n = Base64Decode(reinterpret_cast<uint8_t*>(out.data()), text.data(), text.size());
    return {n, out};
}

} // namespace

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Encode(plain), encoded);
        const auto [n, out] = Decode(encoded);
        EXPECT_EQ(out.substr(0, n), plain);
    }
}

TEST(Base64, Sizes) {
    EXPECT_EQ(Base64EncodedSize(0), 0u);
    EXPECT_EQ(Base64EncodedSize(1), 4u);
    EXPECT_EQ(Base64EncodedSize(3), 4u);
    EXPECT_EQ(Base64EncodedSize(10), 16u);
    EXPECT_EQ(Base64DecodedSize(0), 0u);
    EXPECT_EQ(Base64DecodedSize(4), 3u);
    // A partial group gets room for a full one: 10 characters make 3 groups, so 9 bytes.
    EXPECT_EQ(Base64DecodedSize(10), 9u);
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // The lengths leave 2, 0 and 1 bytes after the last full group of three, which covers each
    // padding form.
    for (size_t len : {size_t(254), size_t(255), size_t(256)}) {
        const auto [n, out] = Decode(Encode(all.substr(0, len)));
        EXPECT_EQ(n, len);
        EXPECT_EQ(out.substr(0, n), all.substr(0, len));
    }
}

// Saved data is keyed through this decoder, so its leniency is part of the format.
TEST(Base64, LenientDecodingAsTheKeyFormatNeedsIt) {
    struct Case {
        const char* name;
        std::string text;
        size_t count;
        std::string bytes; // the full output buffer
    };
    // In "Zg==Zm9v" both groups still write three bytes, but the two = lower the count from 6 to
    // 4. Four characters of value 63 give 24 set bits, hence three 0xFF bytes.
    const Case cases[] = {
        {"two characters read as if == followed", "Zg", 1, std::string("f\0\0", 3)},
        {"three characters read as if = followed", "Zm8", 2, std::string("fo\0", 3)},
        {"inner padded group lowers the count", "Zg==Zm9v", 4, std::string("f\0\0foo", 6)},
        {"= counts as 0 anywhere", "=A==", 1, std::string("\0\0\0", 3)},
        {"outside characters count as 63", "!!-*", 3, "\xFF\xFF\xFF"},
        {"bytes from 128 count as outside", "\x80\xFF\xC3\xA9", 3, "\xFF\xFF\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [n, out] = Decode(c.text);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(out, c.bytes);
    }
    EXPECT_EQ(Decode("!AB/").second, Decode("/AB/").second);
}
