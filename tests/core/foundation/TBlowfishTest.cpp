/*
 * Checks the cipher from the inside out: first single blocks against published results, then the
 * handling of key length, padding and damaged input. The hex helpers turn the table strings into
 * bytes and back, and FirstBlock cuts the padding off so that a padded result can be compared with
 * a plain block vector. A cipher object must receive a key through SetKey before Encrypt or
 * Decrypt does any work. Refusal shows as an empty vector from Encrypt and as an empty optional
 * from Decrypt, which keeps a valid empty plain text apart from an error.
 */
#include "core/foundation/TBlowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using OC50::TBlowfish;

namespace {

// Reads two digits per byte, so "4EF9" becomes 0x4E and 0xF9. The bound i + 1 keeps the loop
// inside the string: a single digit left at the end is dropped, and an empty string gives no
// bytes.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high four bits first and uses capital letters. The results are compared with the
// tables as strings, so lower case digits would fail even for equal bytes.
std::string ToHex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// A failed ASSERT leaves only this helper, not the test that called it. The caller then goes on
// with an unkeyed cipher and fails again at its own checks.
void Key(TBlowfish& bf, const std::vector<uint8_t>& key) {
    ASSERT_TRUE(bf.SetKey(key.data(), int32_t(key.size())));
}

// ECB without chaining: the first block of a padded result is the plain block cipher.
std::string FirstBlock(const TBlowfish& bf, const std::vector<uint8_t>& plain) {
    const auto out = bf.Encrypt(plain.data(), int32_t(plain.size()));
    return out.size() >= 8 ? ToHex(out.data(), 8) : std::string("<none>");
}

// One table row as hex text. Key and blocks are eight bytes each here, and the cipher text must be
// in capitals to match ToHex.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published ECB test vectors of the cipher's author.
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The published set for keys of 1 to 24 bytes (plain block FEDCBA9876543210): lengths that
// do not divide 72 check the cycling of the key through the P-array.
const char* kLongKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// The entry at index i belongs to the first i + 1 bytes of the long key. The test takes its loop
// bound from this table, so entries must stay in order of key length without gaps.
const char* kVariableKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD",
};

} // namespace

TEST(TBlowfish, PublishedEcbVectors) {
    for (const auto& v : kEcbVectors) {
        SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
        // A fresh object for each row keeps the key schedule of one row from influencing the next.
        TBlowfish bf;
        Key(bf, Hex(v.key));
        EXPECT_EQ(FirstBlock(bf, Hex(v.plain)), v.cipher);
    }
}

TEST(TBlowfish, PublishedVariableKeyLengthVectors) {
    const auto fullKey = Hex(kLongKey);
    const auto plain = Hex("FEDCBA9876543210");
    for (size_t len = 1; len <= std::size(kVariableKeyCiphers); ++len) {
        SCOPED_TRACE("key length " + std::to_string(len));
        TBlowfish bf;
        // Takes the leading bytes of the long key. For len 3 the key is F0E1D2, and the result is
        // compared with entry 2, E9C2B70A1BC65CF3.
        Key(bf, std::vector<uint8_t>(fullKey.begin(), fullKey.begin() + long(len)));
        EXPECT_EQ(FirstBlock(bf, plain), kVariableKeyCiphers[len - 1]);
    }
}

TEST(TBlowfish, KeyBeyond72BytesIsIgnored) {
    std::vector<uint8_t> key80(80);
    // Multiplying by 7 modulo 256 gives eighty different bytes, so a shifted or repeated key byte
    // cannot go unnoticed. The last byte that counts, at index 71, is 498 - 256 = 242.
    for (size_t i = 0; i < key80.size(); ++i) key80[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> key72(key80.begin(), key80.begin() + 72);
    const std::vector<uint8_t> key71(key80.begin(), key80.begin() + 71);
    const auto plain = Hex("0123456789ABCDEF");

    TBlowfish a, b, c;
    Key(a, key80);
    Key(b, key72);
    Key(c, key71);
    // The P-array has 18 words of 4 bytes, which use up 72 key bytes. Eighty and seventy-two bytes
    // must therefore agree, while with 71 the key wraps one byte early and puts its first byte, 1,
    // where 242 stood. The second check proves that the limit is not lower than 72.
    EXPECT_EQ(FirstBlock(a, plain), FirstBlock(b, plain));
    EXPECT_NE(FirstBlock(a, plain), FirstBlock(c, plain));
}

TEST(TBlowfish, PaddingAddsOneToEightBytesAndRoundTrips) {
    TBlowfish bf;
    Key(bf, Hex("0123456789ABCDEF"));
    // The range covers zero to three whole blocks and all the remainders between them. At 0 the
    // vector is empty and its data pointer may be null, yet Encrypt must still return one block of
    // padding.
    for (int32_t n = 0; n <= 24; ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::vector<uint8_t> plain(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) plain[size_t(i)] = uint8_t(200 + i); // includes bytes >= 0x80
        // Starting at -1, a value no real length can have, shows that the call writes the length
        // itself.
        int32_t encLen = -1;
        const auto enc = bf.Encrypt(plain.data(), n, &encLen);
        EXPECT_EQ(encLen, (n / 8 + 1) * 8); // 0 -> 8, 8 -> 16, 13 -> 16
        ASSERT_EQ(enc.size(), size_t(encLen));

        int32_t decLen = -1;
        const auto dec = bf.Decrypt(enc.data(), encLen, &decLen);
        ASSERT_TRUE(dec.has_value());
        EXPECT_EQ(decLen, n);
        EXPECT_EQ(*dec, plain);
    }
}

TEST(TBlowfish, EqualBlocksEncipherAlikeWithoutChaining) {
    TBlowfish bf;
    Key(bf, Hex("0123456789ABCDEF"));
    // Two equal blocks go in, and padding adds a third, hence 24 bytes. Only the first two are
    // compared; with chaining they would differ.
    const std::vector<uint8_t> plain(16, 0x41);
    const auto enc = bf.Encrypt(plain.data(), 16);
    ASSERT_EQ(enc.size(), 24u);
    EXPECT_EQ(ToHex(enc.data(), 8), ToHex(enc.data() + 8, 8));
}

// Damaged, truncated or foreign data must be refused, never read past its end nor answered
// as a short or empty success.
TEST(TBlowfish, DecryptRefusesWhatEncryptCannotHaveMade) {
    TBlowfish bf;
    Key(bf, Hex("0123456789ABCDEF"));

    // Cipher text whose deciphered form is exactly the given block.
    const auto blockFor = [&](const std::string& plainHex) {
        // Encrypting eight bytes appends a separate padding block, and dropping it leaves a block
        // that deciphers to the given bytes. Decrypt then takes their last byte as the pad count,
        // so a test can choose any padding it likes.
        const auto p = Hex(plainHex);
        const auto enc = bf.Encrypt(p.data(), 8);
        return std::vector<uint8_t>(enc.begin(), enc.begin() + 8);
    };
    const auto good = bf.Encrypt(reinterpret_cast<const uint8_t*>("hello"), 5);

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // The value F0 is 240 unsigned and -16 signed, and must be refused under either reading. In
    // the block ending 04 03 03 the count 3 asks for three equal bytes, but the third from the end
    // is 04. The block of nines agrees with itself, so only the upper limit of 8 can reject it.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than a block", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"not whole blocks", std::vector<uint8_t>(13, 0x55)},
        {"one byte cut off", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"pad count 0", blockFor("4142434445464700")},
        {"pad count 9", blockFor("4142434445464709")},
        {"pad count negative as a signed byte", blockFor("41424344454647F0")},
        {"pad bytes disagree", blockFor("4142434445040303")},
        {"pad count longer than the block", blockFor("0909090909090909")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An arbitrary starting value proves that a refused call leaves the caller's length
        // untouched.
        int32_t len = 12345;
        EXPECT_FALSE(bf.Decrypt(c.data.data(), int32_t(c.data.size()), &len).has_value());
        EXPECT_EQ(len, 12345);
    }
    // A null pointer is refused even though the length of 8 would be acceptable.
    EXPECT_FALSE(bf.Decrypt(nullptr, 8).has_value());

    // A whole block of padding is valid: the empty plain text.
    const auto emptyPlain = bf.Decrypt(blockFor("0808080808080808").data(), 8);
    ASSERT_TRUE(emptyPlain.has_value());
    EXPECT_TRUE(emptyPlain->empty());
}

TEST(TBlowfish, UnkeyedCipherRefusesWork) {
    TBlowfish bf;
    // A null key and a key of length zero both fail, and neither may leave the cipher marked as
    // keyed.
    EXPECT_FALSE(bf.SetKey(nullptr, 4));
    const uint8_t byte = 1;
    EXPECT_FALSE(bf.SetKey(&byte, 0));
    EXPECT_FALSE(bf.IsKeyed());
    EXPECT_TRUE(bf.Encrypt(&byte, 1).empty());
    // The length is one whole block, so the refusal comes from the missing key and not from the
    // size check.
    const std::vector<uint8_t> block(8, 8);
    EXPECT_FALSE(bf.Decrypt(block.data(), 8).has_value());

    // A single byte is enough of a key. Once keyed, the same call that was refused returns one
    // padded block, while a negative length is still refused.
    EXPECT_TRUE(bf.SetKey(&byte, 1));
    EXPECT_EQ(bf.Encrypt(&byte, 1).size(), 8u);
    EXPECT_TRUE(bf.Encrypt(&byte, -1).empty());
}
