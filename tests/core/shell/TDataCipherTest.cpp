/*
 * Checks the cipher that turns byte buffers or strings into Blowfish output, either raw or as
 * Base64 text, and back. Most buffer tests go through a two-step helper, which asks for the size
 * with no buffer and then fills one of exactly that size, so both halves of the calling convention
 * are exercised together. Key handling is checked by comparing raw output: two keys that give the
 * same bytes were prepared the same way, and a Blowfish keyed directly serves as the reference.
 * The process-wide "encryption" setting selects between the two ways of preparing a key.
 */
#include "core/shell/TDataCipher.h"

#include "core/foundation/TBlowfish.h"
#include "core/foundation/base64.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

namespace {

constexpr int32_t kFailed = TDataCipher::Failed;

// The setting outlives a test, and some tests switch it to "morethan12". Clearing it on both sides
// keeps such a value from changing how keys are prepared in the next test.
class TDataCipherTest : public ::testing::Test {
protected:
    void SetUp() override { TSettings::SetSetting("encryption", ""); }
    void TearDown() override { TSettings::SetSetting("encryption", ""); }
};

// Bytes wrap at 256: Bytes(3, 0xF0) gives F0, 15, 3A. As 37 is odd, no value repeats within 256
// bytes, so a moved or swapped byte shows up. With n = 0 the vector's data pointer may be null.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 37);
    return v;
}

// The whole answer of a two-step call (ask the size, then fill), or "<failed>".
std::string TwoStep(TDataCipher& c, bool encrypt, const void* data, int32_t length, bool asText) {
    auto call = [&](void* out, int32_t capacity) {
        return encrypt ? c.Encrypt(data, length, out, capacity, asText)
                       : c.Decrypt(data, length, out, capacity, asText);
    };
    // Without a buffer the answer is the size needed, or a negative value on failure; with a
    // buffer that is large enough it is 0. An empty plain text deciphers to size 0, so the second
    // call then passes a real pointer with capacity 0 and must still succeed.
    const int32_t need = call(nullptr, 0);
    if (need < 0) return "<failed>";
    std::string out(size_t(need), '\0');
    if (call(out.data(), need) != 0) return "<failed>";
    EXPECT_EQ(c.GetResultLength(), need);
    return out;
}

std::string Raw(TDataCipher& c, const std::string& plain) {
    return TwoStep(c, true, plain.data(), int32_t(plain.size()), false);
}

// The same bytes enciphered with a Blowfish keyed directly by the decoded key text.
std::string RawWithKeyText(const std::string& keyText, const std::string& plain) {
    // The size is worked out from the character count alone, so key texts here need a length
    // divisible by four and no '=' padding: 12 characters make 9 bytes, 16 make 12.
    std::vector<uint8_t> key(Base64DecodedSize(keyText.size()));
    Base64Decode(key.data(), keyText.data(), keyText.size());
    TBlowfish bf;
    EXPECT_TRUE(bf.SetKey(key.data(), int32_t(key.size())));
    const auto enc = bf.Encrypt(reinterpret_cast<const uint8_t*>(plain.data()), int32_t(plain.size()));
    return std::string(enc.begin(), enc.end());
}

} // namespace

TEST_F(TDataCipherTest, SizesAskedWithoutABuffer) {
    TDataCipher c("ABCDEFGHIJKL");
    const auto data = Bytes(10);
    EXPECT_EQ(c.Encrypt(data.data(), 10, nullptr, 0, true), 25); // 16 bytes, 24 characters, NUL
    EXPECT_EQ(c.Encrypt(data.data(), 10, nullptr, 0, false), 16);
    // Asking for a size is not a result, so the length keeps its starting value.
    EXPECT_EQ(c.GetResultLength(), 0);
}

TEST_F(TDataCipherTest, RoundTrips) {
    TDataCipher c("k3yText+/abc");
    for (const bool asText : {false, true}) {
        // The lengths sit on both sides of the 8-byte block edge, where padding mistakes show.
        for (const size_t n : {0, 1, 7, 8, 9, 100}) {
            SCOPED_TRACE((asText ? "text, " : "raw, ") + std::to_string(n) + " bytes");
            const auto plain = Bytes(n, 0xF0);
            const std::string enc = TwoStep(c, true, plain.data(), int32_t(n), asText);
            ASSERT_NE(enc, "<failed>");
            if (asText) {
                EXPECT_EQ(enc.back(), '\0');
                EXPECT_EQ(enc.size(), Base64EncodedSize((n / 8 + 1) * 8) + 1);
            } else {
                // Padding adds 1 to 8 bytes, so a full last block gains another one: 0 and 7 bytes
                // become 8, 8 and 9 become 16, 100 become 104. Enciphered output is therefore
                // never empty, even for empty input.
                EXPECT_EQ(enc.size(), (n / 8 + 1) * 8);
            }
            // Text is read back without its NUL, as the users store it.
            const int32_t encLen = int32_t(asText ? enc.size() - 1 : enc.size());
            const std::string dec = TwoStep(c, false, enc.data(), encLen, asText);
            EXPECT_EQ(dec, std::string(plain.begin(), plain.end()));
        }
    }
}

TEST_F(TDataCipherTest, OfferedBufferLargeEnough) {
    // How the preference database calls it: length + 8 to encipher, the input length to decipher.
    TDataCipher c("ABCDEFGHIJKL");
    const auto plain = Bytes(13);
    // Eight spare bytes cover the largest padding; here 13 bytes grow to 16 and fit in 21. On the
    // way back the plain text is shorter than its input, so a buffer of the input length is enough
    // and GetResultLength tells how much of it counts.
    std::vector<uint8_t> enc(13 + 8);
    ASSERT_EQ(c.Encrypt(plain.data(), 13, enc.data(), int32_t(enc.size()), false), 0);
    ASSERT_EQ(c.GetResultLength(), 16);
    std::vector<uint8_t> dec(16);
    ASSERT_EQ(c.Decrypt(enc.data(), 16, dec.data(), 16, false), 0);
    ASSERT_EQ(c.GetResultLength(), 13);
    EXPECT_EQ(std::vector<uint8_t>(dec.begin(), dec.begin() + 13), plain);
}

TEST_F(TDataCipherTest, BufferOneByteShortWritesNothing) {
    TDataCipher c("ABCDEFGHIJKL");
    const auto plain = Bytes(10);
    std::vector<uint8_t> scratch(64);
    // A successful call first, so that the result length holds 8, a value that neither of the
    // refused sizes below would leave behind.
    ASSERT_EQ(c.Encrypt(plain.data(), 3, scratch.data(), 64, false), 0);
    ASSERT_EQ(c.GetResultLength(), 8);

    for (const bool asText : {false, true}) {
        SCOPED_TRACE(asText ? "text" : "raw");
        const int32_t need = asText ? 25 : 16;
        std::vector<uint8_t> out(size_t(need), 0xAA);
        // A short buffer is not a failure: the call answers the size needed, as if asked without a
        // buffer, and leaves buffer and result length alone.
        EXPECT_EQ(c.Encrypt(plain.data(), 10, out.data(), need - 1, asText), need);
        EXPECT_EQ(out, std::vector<uint8_t>(size_t(need), 0xAA));
        EXPECT_EQ(c.GetResultLength(), 8);
    }
    const std::string enc = Raw(c, "0123456789");
    std::vector<uint8_t> out(16, 0xAA);
    // The answer is 10, the true plain length, and not the 16 bytes of input.
    EXPECT_EQ(c.Decrypt(enc.data(), 16, out.data(), 9, false), 10);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0xAA));
}

// Damaged or foreign data must fail: never read out of bounds, never an empty "success".
TEST_F(TDataCipherTest, DecryptRefusesDamagedData) {
    TDataCipher c("ABCDEFGHIJKL");
    TDataCipher other("ZYXWVUTSRQPO");
    // Sixteen plain bytes gain a full block of padding and make 24. This call also sets the result
    // length that the loop below expects to find unchanged.
    const std::string enc = Raw(c, "some saved bytes");
    ASSERT_EQ(enc.size(), 24u);
    std::string flipped = enc;
    // Byte 20 lies in the last block, bytes 16 to 23, which holds only padding here.
    flipped[20] = char(flipped[20] ^ 0x01);

    struct Case {
        const char* name;
        std::string data;
        bool asText;
    };
    // Both non-empty texts are well-formed Base64, so they must be refused for a decoded size that
    // is not a multiple of 8.
    const Case cases[] = {
        {"empty, raw", "", false},
        {"empty, text", "", true},
        {"short of a block", enc.substr(0, 7), false},
        {"not whole blocks", enc.substr(0, 13), false},
        {"last byte cut off", enc.substr(0, 23), false},
        {"last block damaged", flipped, false},
        {"text decoding to 3 bytes", "QUJD", true},
        {"text decoding to 9 bytes", "QUJDREVGR0hJ", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> out(64, 0xAA);
        EXPECT_EQ(c.Decrypt(k.data.data(), int32_t(k.data.size()), out.data(), 64, k.asText), kFailed);
        // Asking for the size must fail too, or a caller would allocate for data that cannot be
        // deciphered.
        EXPECT_EQ(c.Decrypt(k.data.data(), int32_t(k.data.size()), nullptr, 0, k.asText), kFailed);
        EXPECT_EQ(c.GetResultLength(), 24);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAA));
    }
    EXPECT_EQ(c.Decrypt(nullptr, 8, nullptr, 0, false), kFailed);
    EXPECT_EQ(c.Decrypt(enc.data(), -8, nullptr, 0, false), kFailed);
    EXPECT_EQ(c.Encrypt(nullptr, 8, nullptr, 0, false), kFailed);
    EXPECT_EQ(c.Encrypt(enc.data(), -1, nullptr, 0, false), kFailed);

    // Under another key the padding of this text does not hold.
    EXPECT_EQ(TwoStep(other, false, enc.data(), 24, false), "<failed>");
}

TEST_F(TDataCipherTest, StringsRoundTrip) {
    TDataCipher c("ABCDEFGHIJKL");
    TDataCipher other("ZYXWVUTSRQPO");
    for (const char* text : {"", "x", "player one", "caf\xC3\xA9 \xE2\x82\xAC 12345678"}) {
        SCOPED_TRACE(text);
        const TString enc = c.EncryptString(text);
        EXPECT_FALSE(enc.IsEmpty());
        EXPECT_EQ(std::string(c.DecryptString(enc).CStr()), text);
        // A failed DecryptString answers an empty string, which would equal the empty text, so the
        // wrong key is only tried on the others.
        if (*text) {
            EXPECT_NE(std::string(other.DecryptString(enc).CStr()), text);
        }
    }
    EXPECT_TRUE(c.DecryptString("").IsEmpty());
    EXPECT_TRUE(c.DecryptString("not a cipher text").IsEmpty());
}

TEST_F(TDataCipherTest, SavedFormatIsPinned) {
    // Saved files depend on the key preparation and the cipher; this must never change.
    TDataCipher c("ABCDEFGHIJKL");
    // Five characters pad to one 8-byte block, which makes 12 Base64 characters.
    EXPECT_STREQ(c.EncryptString("hello").CStr(), "i8f4JF1rb5Y=");
}

TEST_F(TDataCipherTest, OrdinaryKeysUseTheirFirstNineCharacters) {
    const std::string plain = "sixteen bytes!!!";
    // The first two keys differ only from the tenth character on, the third already at the ninth.
    TDataCipher a("ABCDEFGHIxyz"), b("ABCDEFGHI123"), c("ABCDEFGHJxyz");
    EXPECT_EQ(Raw(a, plain), Raw(b, plain));
    EXPECT_NE(Raw(a, plain), Raw(c, plain));
    // Nine characters and the fixed tail make the 9-byte Blowfish key.
    EXPECT_EQ(Raw(a, plain), RawWithKeyText("ABCDEFGHIOc5", plain));

    // Short keys are completed with the fixed filler; longer ones cut.
    TDataCipher shortKey("ABCDE"), completed("ABCDEQzSa???"), longKey("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Raw(shortKey, plain), Raw(completed, plain));
    EXPECT_EQ(Raw(longKey, plain), Raw(a, plain));

    // Keys that are not ASCII, and the empty key, become the filler.
    TDataCipher accented("ABCDEFGHI\xC3\xA9"), euro("\xE2\x82\xAC"), filler("QzSaveData01"), empty("");
    EXPECT_EQ(Raw(accented, plain), Raw(filler, plain));
    EXPECT_EQ(Raw(euro, plain), Raw(filler, plain));
    EXPECT_EQ(Raw(empty, plain), Raw(filler, plain));
}

TEST_F(TDataCipherTest, MoreThan12UsesTheWholeKeyText) {
    TSettings::SetSetting("encryption", "morethan12");
    const std::string plain = "sixteen bytes!!!";
    TDataCipher sixteen("ABCDEFGHIJKLMNOP"); // 12-byte key
    TDataCipher twelve("ABCDEFGHIJKL");      // 9-byte key, its last three characters included
    EXPECT_EQ(Raw(sixteen, plain), RawWithKeyText("ABCDEFGHIJKLMNOP", plain));
    EXPECT_EQ(Raw(twelve, plain), RawWithKeyText("ABCDEFGHIJKL", plain));
    // With the setting empty this key would end in the fixed tail; here its own last three
    // characters count.
    EXPECT_NE(Raw(twelve, plain), RawWithKeyText("ABCDEFGHIOc5", plain));

    // Nothing to key with: every call fails instead of using an unkeyed cipher.
    TDataCipher empty("");
    EXPECT_EQ(empty.Encrypt(plain.data(), 16, nullptr, 0, false), kFailed);
    EXPECT_TRUE(empty.EncryptString("x").IsEmpty());
}

TEST_F(TDataCipherTest, KeyNeverReachesTheLog) {
    qztest::TempDir dir("qzlog");
    SetLogDirectory(dir.Path().c_str());
    // Ordinary keys are cut to nine characters, "SecretKey", so searching the log for that part
    // finds both the full key and its cut form.
    const std::string key = "SecretKey123";
    TDataCipher c(key.c_str());
    std::vector<uint8_t> out(64);
    EXPECT_EQ(c.Decrypt("garbage!", 8, out.data(), 64, false), kFailed);
    EXPECT_EQ(c.Decrypt("garbage", 7, out.data(), 64, true), kFailed);
    TSettings::SetSetting("encryption", "morethan12");
    TDataCipher empty("");
    EXPECT_EQ(empty.Encrypt("x", 1, nullptr, 0, false), kFailed);
    // Read before the log directory is reset, while the path still points into the temporary
    // folder.
    const std::string log = qztest::ReadFile(GetLogFilePath().CStr());
    SetLogDirectory(nullptr);

    // An empty log would let the search below pass without proving anything.
    EXPECT_NE(log, "") << "the failures should have been logged";
    EXPECT_EQ(log.find("SecretKey"), std::string::npos) << log;
}
