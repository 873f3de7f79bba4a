/*
 * Checks a UTF-8 string class whose positions count characters while its storage counts bytes.
 * Helpers that encode, decode and count come first, then reading, searching, editing, number
 * parsing and comparison, mostly as tables of input and expected result. Copies share one record
 * until one of them is edited or is read on a thread other than the record's maker, and the last
 * tests watch for that through the CStr pointers and with concurrent readers. Lengths are checked
 * after edits because both the character and the byte count must follow the text.
 */
#include "core/foundation/TString.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using OC50::TString;
using qztest::Str;
using OC50::TStringFlags;

namespace {

// Latin letter, accented letter (2 bytes), euro sign (3 bytes).
const char kMixed[] = "a\xC3\xA9\xE2\x82\xAC";
// These are the code points at character positions 1 and 2 of the mixed text, which begin at bytes
// 1 and 3.
constexpr std::uint32_t kEAcute = 0xE9;
constexpr std::uint32_t kEuro = 0x20AC;


// Code points of a text read front to back with a fresh decoder, the
// reference every walk order must agree with.
std::vector<std::uint32_t> Reference(const char* text) {
    std::vector<std::uint32_t> out;
    // Works out each byte offset from the start again, so no remembered position can influence the
    // result; the mixed text gives offsets 0, 1 and 3.
    for (int i = 0, n = OC50::Utf8CharCount(text); i < n; ++i)
        out.push_back(OC50::Utf8Decode(text + OC50::Utf8ByteCount(text, i)));
    return out;
}

}  // namespace

TEST(TStringUtf8, EncodeDecodeAndCount) {
    struct Case {
        std::uint32_t cp;
        int bytes;
    };
    // The values sit on both sides of each change in length: 0x7F takes one byte and 0x80 two,
    // 0x7FF two and 0x800 three. A lone surrogate such as 0xD800 is still encoded, while 0xFFFE,
    // 0xFEFF, 0xFFFF and anything above 0x10FFFF yield zero bytes.
    for (const Case& c : {Case{'A', 1}, Case{0x7F, 1}, Case{0x80, 2}, Case{0x7FF, 2}, Case{0x800, 3},
                          Case{0xD800, 3}, Case{0xFFFD, 3}, Case{0xFFFE, 0}, Case{0xFEFF, 0}, Case{0xFFFF, 0},
                          Case{0x10000, 4}, Case{0x10FFFF, 4}, Case{0x110000, 0}, Case{0xFFFFFFFF, 0}}) {
        // Zero filling terminates even a four-byte character for the decoder and makes any byte
        // written for a refused code point visible.
        char buf[5] = {0, 0, 0, 0, 0};
        EXPECT_EQ(OC50::Utf8Encode(c.cp, buf), c.bytes) << std::hex << c.cp;
        if (c.bytes > 0) {
            EXPECT_EQ(OC50::Utf8Decode(buf), c.cp) << std::hex << c.cp;
        } else {
            EXPECT_EQ(buf[0], 0) << "nothing written for " << std::hex << c.cp;
        }
    }
    // Malformed and truncated sequences decode to 0 without reading past the terminator.
    struct Bad {
        const char* text;
        int chars;
    };
    // A lead byte claims as many bytes as it announces, whether or not they are continuation
    // bytes, so E2 followed by "ab" counts as one character. The literals are split because a hex
    // escape would otherwise swallow the letters a and b as digits.
    for (const Bad& b : {Bad{"\x80", 1}, Bad{"\xC3", 1}, Bad{"\xE2\x82", 1}, Bad{"\xF0\x9F\x98", 1},
                         Bad{"\xC3" "a", 1}, Bad{"\xE2" "ab", 1}}) {
        const std::size_t len = std::strlen(b.text);
        std::vector<char> exact(b.text, b.text + len + 1);  // ASan sees any read past the end
        EXPECT_EQ(OC50::Utf8Decode(exact.data()), 0u) << b.text;
        EXPECT_EQ(OC50::Utf8CharCount(exact.data()), b.chars) << b.text;
        // Asks for the offset of character 5 in a text that has only one; the count stops at the
        // terminator and gives the byte length.
        EXPECT_EQ(OC50::Utf8ByteCount(exact.data(), 5), static_cast<int>(len)) << b.text;
    }
    EXPECT_EQ(OC50::Utf8Decode(""), 0u);
    EXPECT_EQ(OC50::Utf8Decode(nullptr), 0u);
    EXPECT_EQ(OC50::Utf8CharCount(kMixed), 3);
    EXPECT_EQ(OC50::Utf8ByteCount(kMixed, 2), 3);
    // Lowering covers ASCII letters only, so the accented capital comes back unchanged.
    EXPECT_EQ(OC50::CharToLower(0xC9), 0xC9u);
    EXPECT_EQ(OC50::CharToLower('Q'), static_cast<std::uint32_t>('q'));
    EXPECT_TRUE(OC50::CharIsDigit('7'));
    EXPECT_FALSE(OC50::CharIsDigit(0x664));  // an Arabic-Indic digit is not one of ours
}

TEST(TString, ConstructionAndEmptiness) {
    // A default string, one made from a null pointer and one made from an empty literal must be
    // indistinguishable to the comparisons.
    const TString none;
    const TString fromNull(static_cast<const char*>(nullptr));
    const TString empty("");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(Str(none), "");
    EXPECT_TRUE(none == fromNull);
    EXPECT_TRUE(fromNull == empty);
    EXPECT_FALSE(none != empty);
    EXPECT_TRUE(none < TString("a"));

    // Only the first n bytes, and never past an embedded terminator.
    EXPECT_EQ(Str(TString("abcdef", 3)), "abc");
    EXPECT_EQ(TString("ab\0cd", 5).ByteLength(), 2);
    std::vector<char> shortText = {'x', 'y', 0};
    // The limit of 1000 is far beyond the three-byte buffer, so the constructor has to stop at the
    // terminator rather than trust the count.
    EXPECT_EQ(Str(TString(shortText.data(), 1000)), "xy");
    EXPECT_EQ(Str(TString("abc", -4)), "");

    EXPECT_EQ(Str(TString(kEuro)), "\xE2\x82\xAC");
    EXPECT_EQ(TString(kEuro).Length(), 1);
    // A code point that cannot be encoded gives an empty string, and so does zero, which would be
    // a terminator.
    EXPECT_TRUE(TString(0x110000u).IsEmpty());
    EXPECT_TRUE(TString(0u).IsEmpty());

    TString s;
    s.Assign("hello world", 5);
    EXPECT_EQ(Str(s), "hello");
    s = "bye";
    EXPECT_EQ(Str(s), "bye");
    const TString& same = s;
    s = same;  // self-assignment keeps the text
    EXPECT_EQ(Str(s), "bye");
}

TEST(TString, MixedWidthCharacters) {
    const TString s(kMixed);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.ByteLength(), 6);
    EXPECT_EQ(s.CharAt(0), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(s.CharAt(1), kEAcute);
    EXPECT_EQ(s.CharAt(2), kEuro);
    // Past the end reads as 0, whereas a negative index counts back from the end: -1 becomes 3 - 1
    // = 2, and -100 is held at the first character.
    EXPECT_EQ(s.CharAt(3), 0u);
    EXPECT_EQ(s.CharAt(-1), kEuro);
    EXPECT_EQ(s.CharAt(-100), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(Str(s.Substring(1, 1)), "\xC3\xA9");
    EXPECT_EQ(Str(s.Substring(-2)), "\xC3\xA9\xE2\x82\xAC");
    // The answer is a character position: the euro sign begins at byte 3 but is character 2.
    EXPECT_EQ(s.Find(kEuro), 2);
    EXPECT_EQ(s.Find("\xE2\x82\xAC"), 2);
    EXPECT_FALSE(s.IsAscii());
    EXPECT_FALSE(TString("\x80z").IsAscii());
    EXPECT_TRUE(TString("plain").IsAscii());
    EXPECT_TRUE(TString().IsAscii());

    TString lower("\xC3\x89QUIPE");  // accented capital stays, ASCII after it lowers
    lower.MakeLower();
    EXPECT_EQ(Str(lower), "\xC3\x89quipe");
}

// Every access order agrees with a plain front-to-back decode, on valid and
// broken text alike.
TEST(TString, WalkAgreesWithForwardDecodeInAnyOrder) {
    const char* texts[] = {
        "abc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80xyz\xC3\xA9",
        "aaaa\xE2\xE2\x80\x80",   // a lead byte swallowed by the sequence before it
        "x\x80\x80\x80y\xC3",      // stray continuation bytes, a cut-off sequence at the end
        "\x80\x80z\xE2\x82",       // text starting with continuation bytes
    };
    for (const char* text : texts) {
        const std::vector<std::uint32_t> want = Reference(text);
        const int n = static_cast<int>(want.size());
        TString down(text);
        ASSERT_EQ(down.Length(), n) << text;
        // Reads the last character first, so that the loop below starts from a position at the end
        // and has to step backwards over multi-byte and broken sequences.
        down.CharAt(n - 1);
        for (int i = n - 1; i >= 0; --i) EXPECT_EQ(down.CharAt(i), want[i]) << text << " @" << i;
        TString zigzag(text);
        for (int i = 0; i < n; ++i) {
            // Alternates between the two ends, asking for n-1, 0, n-2, 1 and so on, which makes a
            // remembered position jump in both directions.
            EXPECT_EQ(zigzag.CharAt(n - 1 - i), want[n - 1 - i]) << text;
            EXPECT_EQ(zigzag.CharAt(i), want[i]) << text;
        }
    }
}

TEST(TString, SubstringTable) {
    struct Case {
        int start, count;
        const char* want;
    };
    const TString s("abcdef");
    // A count of -1 means the rest of the text, while -2 gives nothing. A negative start counts
    // from the end, so -2 becomes 4 and yields "ef", and -100 is held at 0.
    for (const Case& c : {Case{2, -1, "cdef"}, Case{2, 100, "cdef"}, Case{-2, -1, "ef"}, Case{6, 1, ""},
                          Case{1, 0, ""}, Case{1, -2, ""}, Case{-100, 2, "ab"}, Case{0, 6, "abcdef"},
                          Case{5, 1, "f"}}) {
        EXPECT_EQ(Str(s.Substring(c.start, c.count)), c.want) << c.start << "," << c.count;
    }
    EXPECT_TRUE(TString().Substring(0, 3).IsEmpty());
}

TEST(TString, EraseTable) {
    struct Case {
        int start, count;
        const char* want;
    };
    // A start of -2 becomes 4 and removes "ef". A start that still lies before the text, such as
    // -7, changes nothing here, whereas Substring moves it to the beginning.
    for (const Case& c : {Case{-2, -1, "abcd"}, Case{1, 2, "adef"}, Case{9, 1, "abcdef"}, Case{6, -1, "abcdef"},
                          Case{0, -1, ""}, Case{4, 100, "abcd"}, Case{2, 0, "abcdef"},
                          Case{-7, 2, "abcdef"}, Case{-1000, -1, "abcdef"}}) {
        TString s("abcdef");
        s.Erase(c.start, c.count);
        EXPECT_EQ(Str(s), c.want) << c.start << "," << c.count;
        // The expected texts are plain ASCII, so strlen serves for both counts.
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.want)));
        EXPECT_EQ(s.ByteLength(), static_cast<int>(std::strlen(c.want)));
    }
    TString mixed(kMixed);
    mixed.CharAt(2);  // walk sits after the erased part
    // Removes one character but two bytes; the position reached by the read above is then stale
    // and must not be used for the next one.
    mixed.Erase(1, 1);
    EXPECT_EQ(Str(mixed), "a\xE2\x82\xAC");
    EXPECT_EQ(mixed.CharAt(1), kEuro);
    EXPECT_EQ(mixed.ByteLength(), 4);
}

TEST(TString, InsertTable) {
    struct Case {
        int index;
        const char* text;
        const char* want;
    };
    // An index of -1 becomes 3 - 1 = 2, so the text goes in before the last character. Indices
    // beyond either end are held at that end.
    for (const Case& c : {Case{0, "XY", "XYabc"}, Case{1, "XY", "aXYbc"}, Case{-1, "XY", "abXYc"},
                          Case{-100, "XY", "XYabc"}, Case{3, "XY", "abcXY"}, Case{50, "XY", "abcXY"},
                          Case{1, "", "abc"}}) {
        TString s("abc");
        s.Insert(c.index, c.text);
        EXPECT_EQ(Str(s), c.want) << c.index;
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.want)));
    }
    TString self("ab");
    // Source and target are the same text, so the insertion must use what it held beforehand: "a",
    // then "ab", then "b".
    self.Insert(1, self);
    EXPECT_EQ(Str(self), "aabb");
    TString none;
    none.Insert(3, "x");
    EXPECT_EQ(Str(none), "x");
    TString mixed(kMixed);
    // Character position 2 is byte 3, so the new character has to land between the accented letter
    // and the euro sign, not inside either of them.
    mixed.Insert(2, TString(0x263Au));
    EXPECT_EQ(mixed.Length(), 4);
    EXPECT_EQ(mixed.CharAt(2), 0x263Au);
    EXPECT_EQ(mixed.CharAt(3), kEuro);
}

TEST(TString, FindCharacterTable) {
    struct Case {
        std::uint32_t cp;
        int flags, start, want;
    };
    const TString s("abcabc");
    const int def = TString::DefaultStart;
    // Reverse walks back from the start position, so 'c' from 4 is found at 2, and a start of 99
    // is held at the last character. Forward, 99 finds nothing and -3 becomes 6 - 3 = 3.
    // AtStartOnly tests the start position alone, and IndexAfterMatch reports 1 + 1 = 2 for the
    // first 'b'.
    for (const Case& c : {Case{'b', 0, def, 1}, Case{'b', TStringFlags::Reverse, def, 4},
                          Case{'b', TStringFlags::IndexAfterMatch, def, 2}, Case{'b', 0, 2, 4},
                          Case{'a', TStringFlags::AtStartOnly, 1, -1}, Case{'a', TStringFlags::AtStartOnly, 3, 3},
                          Case{'B', 0, def, -1}, Case{'B', TStringFlags::IgnoreCase, def, 1},
                          Case{'c', TStringFlags::Reverse, 4, 2}, Case{'c', TStringFlags::Reverse, 99, 5},
                          Case{'a', 0, 99, -1}, Case{'a', 0, -3, 3}, Case{'z', 0, def, -1}, Case{0, 0, def, -1}}) {
        EXPECT_EQ(s.Find(c.cp, c.flags, c.start), c.want) << char(c.cp) << " flags " << c.flags << " @" << c.start;
    }
    EXPECT_EQ(TString().Find('a'), -1);
    EXPECT_EQ(TString("ab\xC3" "b").Find('b', 0, 2), -1);  // a broken sequence ends the search
}

TEST(TString, FindTextTable) {
    struct Case {
        const char* text;
        int flags, start, want;
    };
    const TString s("abcabc");
    const int def = TString::DefaultStart;
    // IndexAfterMatch adds the length of the pattern, so "bc" found at 1 gives 3. A reverse search
    // for "abc" ignoring case finds the second copy at 3, and a pattern longer than the text
    // fails.
    for (const Case& c : {Case{"BC", TStringFlags::IgnoreCase, def, 1}, Case{"BC", 0, def, -1},
                          Case{"bc", TStringFlags::Reverse, def, 4}, Case{"bc", TStringFlags::IndexAfterMatch, def, 3},
                          Case{"abcabcx", 0, def, -1}, Case{"", 0, def, 0}, Case{"bc", 0, 2, 4},
                          Case{"ca", TStringFlags::AtStartOnly, 2, 2}, Case{"ca", TStringFlags::AtStartOnly, 1, -1},
                          Case{"abc", TStringFlags(TStringFlags::Reverse, TStringFlags::IgnoreCase, 0, 0, 0).Value(),
                               def, 3},
                          Case{"bc", 0, 5, -1}}) {
        EXPECT_EQ(s.Find(TString(c.text), c.flags, c.start), c.want) << c.text << " flags " << c.flags;
    }
    // An empty pattern is found at 0 in a text with characters, but an empty text has no position
    // to report, even for an empty pattern.
    EXPECT_EQ(TString("").Find(TString("")), -1);
    EXPECT_EQ(TString().Find(TString("a")), -1);
    // A pattern running into the end of the text stays inside it.
    std::vector<char> exact = {'x', 'a', 'b', 0};
    EXPECT_EQ(TString(exact.data()).Find(TString("abc"), TStringFlags::Reverse), -1);
    EXPECT_EQ(TString(exact.data()).Find(TString("ABC"), TStringFlags(TStringFlags::Reverse, TStringFlags::IgnoreCase,
                                                                      0, 0, 0)), -1);
}

TEST(TString, FindFirstOfAndNotOf) {
    const TString s("  a,b\xE2\x82\xAC;");
    // The first separator, a comma, is character 3; starting at 4 skips it, and the semicolon is
    // character 6 because the euro sign counts once.
    EXPECT_EQ(s.FindFirstOf(",;"), 3);
    EXPECT_EQ(s.FindFirstOf(",;", 4), 6);
    EXPECT_EQ(s.FindFirstNotOf(" "), 2);
    // The set is compared by characters, so the three bytes of the euro sign act as one member.
    EXPECT_EQ(s.FindFirstOf("\xE2\x82\xAC"), 5);
    EXPECT_EQ(s.FindFirstNotOf(" a,b\xE2\x82\xAC;"), -1);
    EXPECT_EQ(s.FindFirstOf(""), -1);
    EXPECT_EQ(s.FindFirstOf(",", 99), -1);
    EXPECT_EQ(TString().FindFirstNotOf("x"), -1);
}

TEST(TString, ReplaceTable) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int flags, start;
        const char* want;
    };
    const int def = TString::DefaultStart;
    const int all = TStringFlags::All;
    const int reverseAll = TStringFlags::All | TStringFlags::Reverse;
    // Inserted text is not searched again, so replacing "a" by "aa" in "aba" ends with "aabaa"
    // instead of growing on. Without All only the first match changes. A start of 1 in "abab"
    // skips the first pair and gives "abX". IndexAfterMatch has no effect on which characters are
    // replaced. The overlong pattern E0 81 A1 decodes to 0x61, the letter a, so it matches one
    // byte although it is three bytes long.
    for (const Case& c : {
             Case{"aba", "a", "aa", all, def, "aabaa"},
             Case{"aba", "a", "aa", 0, def, "aaba"},
             Case{"100%% of %%d", "%%", "%", all, def, "100% of %d"},
             Case{"aba", "a", "aa", reverseAll, def, "aabaa"},  // stops at index 0
             Case{"aaa", "a", "", all, def, ""},
             Case{"xAxa", "a", "b", all | TStringFlags::IgnoreCase, def, "xbxb"},
             Case{"abab", "ab", "\xE2\x82\xAC", all, def, "\xE2\x82\xAC\xE2\x82\xAC"},
             Case{"a\xE2\x82\xAC" "b", "\xE2\x82\xAC", "--", all, def, "a--b"},
             Case{"abab", "ab", "X", all, 1, "abX"},
             Case{"abc", "", "X", all, def, "abc"},  // an empty pattern changes nothing
             Case{"abc", "b", "X", all | TStringFlags::IndexAfterMatch, def, "aXc"},
             Case{"", "a", "b", all, def, ""},
             // An ignore-case match shorter in bytes than the (overlong) pattern:
             // the tail moves by what matched, not by the pattern's size.
             Case{"xa", "\xE0\x81\xA1", "b", all | TStringFlags::IgnoreCase, def, "xb"},
             Case{"xAyz", "\xE0\x81\xA1", "", all | TStringFlags::IgnoreCase, def, "xyz"},
         }) {
        TString s(c.text);
        s.Replace(c.from, c.to, c.flags, c.start);
        EXPECT_EQ(Str(s), c.want) << c.text << ": " << c.from << " -> " << c.to;
        // Replacements may change the number of characters and bytes by different amounts, so each
        // count is compared on its own.
        EXPECT_EQ(s.Length(), OC50::Utf8CharCount(c.want)) << c.text;
        EXPECT_EQ(s.ByteLength(), static_cast<int>(std::strlen(c.want))) << c.text;
    }
    EXPECT_EQ(Str(OC50::UnescapePercent("%%%%")), "%%");
}

TEST(TString, AppendAndConcatenate) {
    TString s("ab");
    s += TString(kMixed);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.ByteLength(), 8);
    s += TString();
    EXPECT_EQ(s.ByteLength(), 8);
    // None of these code points can be encoded, so appending them must leave the text and both
    // counts as they were.
    for (std::uint32_t cp : {0xFFFEu, 0xFEFFu, 0xFFFFu, 0x110000u}) s += cp;
    EXPECT_EQ(s.ByteLength(), 8);
    EXPECT_EQ(s.Length(), 5);
    s += kEuro;
    EXPECT_EQ(s.Length(), 6);
    EXPECT_EQ(s.CharAt(5), kEuro);
    s.Append("xyz", 2);
    EXPECT_EQ(Str(s), std::string("ab") + kMixed + "\xE2\x82\xAC" "xy");

    TString twice("ho");
    // The appended text is the one being grown, so it has to stay readable, with its old length,
    // while room is made.
    twice += twice;
    EXPECT_EQ(Str(twice), "hoho");
    const TString joined = TString("a") + TString("\xC3\xA9");
    EXPECT_EQ(joined.Length(), 2);
    EXPECT_EQ(Str(joined + static_cast<std::uint32_t>('!')), "a\xC3\xA9!");
    EXPECT_EQ(Str(TString() + TString()), "");

    // Growth across many appends keeps the text whole.
    TString big;
    std::string want;
    for (int i = 0; i < 5000; ++i) {
        // Every third character is a euro sign and the rest are letters: 1667 of three bytes and
        // 3333 of one byte make 8334 bytes, so buffer growth falls at varying points within
        // characters.
        big += (i % 3 == 0) ? kEuro : static_cast<std::uint32_t>('a' + i % 26);
        want += (i % 3 == 0) ? "\xE2\x82\xAC" : std::string(1, static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(Str(big), want);
    EXPECT_EQ(big.Length(), 5000);
}

TEST(TString, NumbersFromIndex) {
    const TString s("x=42 y=-7.5 z=ff");
    // Index 2 is the 4 of 42 and index 7 the minus sign. An index of -2 becomes 16 - 2 = 14, where
    // "ff" in base 16 gives 255. Text that does not start with a number, or an index past the end,
    // gives 0.
    EXPECT_EQ(s.ToInt(2), 42);
    EXPECT_EQ(s.ToInt(0), 0);
    EXPECT_FLOAT_EQ(s.ToFloat(7), -7.5f);
    EXPECT_EQ(s.ToLong(-2, 16), 255);
    EXPECT_EQ(s.ToInt(100), 0);
    EXPECT_EQ(TString().ToInt(), 0);
    // The index counts characters, so 1 skips all three bytes of the euro sign.
    EXPECT_EQ(TString("\xE2\x82\xAC" "12").ToInt(1), 12);
    EXPECT_EQ(TString("7abc").ToInt(), 7);
    // The parse saturates at LONG_MAX and is then narrowed to int, which gives -1 where long has
    // 64 bits.
    EXPECT_EQ(TString("99999999999999999999").ToInt(), static_cast<int>(LONG_MAX));  // no overflow trap
    EXPECT_TRUE(std::isinf(TString("1e300").ToFloat()));
}

TEST(TString, CompareAndCollationHook) {
    EXPECT_LT(TString("abc").Compare("abd"), 0);
    EXPECT_GT(TString("abd").Compare("abc"), 0);
    EXPECT_LT(TString("ab").Compare("abc"), 0);
    EXPECT_NE(TString("ABC").Compare("abc"), 0);
    EXPECT_EQ(TString("ABC").Compare("abc", TStringFlags::IgnoreCase), 0);
    // Bytes compare unsigned, and the sign survives the narrow answer.
    EXPECT_GT(TString("\xFF").Compare("a"), 0);
    EXPECT_LT(TString("a").Compare("\xFF"), 0);
    EXPECT_TRUE(TString("abc") == "abc");
    EXPECT_FALSE(TString("abc") == "abcd");
    EXPECT_TRUE("abc" == TString("abc"));
    EXPECT_TRUE(TString("a") < TString("b"));

    // Static because lambdas without captures, which convert to plain function pointers, can still
    // reach them. They are reset by hand since statics keep their values if the test runs again in
    // the same process.
    static std::atomic<int> asked{0};
    static std::atomic<int> calls{0};
    asked = 0;
    calls = 0;
    // The hook supplies the comparison function rather than comparing itself. Two comparisons then
    // call that function twice but ask the hook only once, so its answer must be kept.
    OC50::SetCollationHook([]() -> OC50::TCollateFunction {
        ++asked;
        return [](const char*, const char*) {
            ++calls;
            return -1;  // everything sorts first: only the module decides
        };
    });
    EXPECT_EQ(TString("b").Compare("a"), -1);
    EXPECT_EQ(TString("A").Compare("a", TStringFlags::IgnoreCase), -1);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(TString("").Compare("x"), -1);  // empty text needs no collation
    EXPECT_EQ(calls.load(), 2);

    // A hook that supplies no function leaves the built-in comparison in charge. Setting it must
    // also drop the function kept from the previous hook, or this would still answer -1.
    OC50::SetCollationHook([]() -> OC50::TCollateFunction { return nullptr; });
    EXPECT_EQ(TString("A").Compare("a", TStringFlags::IgnoreCase), 0);
    // Clears the hook so that the comparison function does not carry over into tests that run
    // later in the process.
    OC50::SetCollationHook(nullptr);
    EXPECT_GT(TString("b").Compare("a"), 0);
}

TEST(TString, CopiesAreIndependent) {
    TString a("shared text");
    TString b(a);
    EXPECT_EQ(a.CStr(), b.CStr());  // a copy shares the record
    // Each kind of edit gets its own copy, because each one must detach from the shared record
    // before writing; the original is read again afterwards to show that it did.
    b.Replace("text", "words");
    b.MakeLower();
    EXPECT_EQ(Str(a), "shared text");
    EXPECT_EQ(Str(b), "shared words");
    TString c(a);
    c.Erase(0, 7);
    c += static_cast<std::uint32_t>('!');
    EXPECT_EQ(Str(a), "shared text");
    EXPECT_EQ(Str(c), "text!");
    TString d(a);
    d.Insert(0, ">");
    EXPECT_EQ(Str(a), "shared text");
    // Reading on the thread that made it keeps the record shared.
    TString e(a);
    EXPECT_EQ(e.CharAt(3), static_cast<std::uint32_t>('r'));
    EXPECT_EQ(e.CStr(), a.CStr());
}

TEST(TString, ReadOnAnotherThreadDetaches) {
    const TString original(kMixed);
    TString copy(original);
    ASSERT_EQ(copy.CStr(), original.CStr());
    std::uint32_t read = 0;
    const char* before = copy.CStr();
    const char* after = nullptr;
    // The reading thread did not make the record, so CharAt has to give the copy a record of its
    // own first; the pointer is taken after the read to see that. Joining at once lets the plain
    // variables be read below without further synchronisation.
    std::thread([&] {
        read = copy.CharAt(2);
        after = copy.CStr();
    }).join();
    EXPECT_EQ(read, kEuro);
    EXPECT_NE(after, before);  // the copy has its own record now
    EXPECT_EQ(original.CStr(), before);
    EXPECT_EQ(original.CharAt(1), kEAcute);
    EXPECT_EQ(Str(copy), kMixed);
}

// Records read from several threads at once: copies of a record made elsewhere
// detach, the maker walks in place meanwhile. Run under tsan.
TEST(TString, ConcurrentReadersOfSharedRecords) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += (i % 2) ? "\xC3\xA9" : "b";
    const std::vector<std::uint32_t> want = Reference(text.c_str());
    const int n = static_cast<int>(want.size());
    const TString source(text.c_str());
    constexpr int kThreads = 4;
    // All of these share the record made on this thread, so four threads begin by detaching from
    // the same record while it is being read here.
    std::vector<TString> copies(kThreads, source);
    std::vector<TString> handoff(kThreads);
    // Holds this thread back until every slot of handoff is filled; the count-down also makes
    // those writes visible to it.
    std::latch made(kThreads);
    std::atomic<int> mismatches{0};
    auto scan = [&](const TString& s) {
        for (int i = 0; i < n; ++i)
            if (s.CharAt(i) != want[i]) ++mismatches;
        for (int i = n - 1; i >= 0; --i)
            if (s.CharAt(i) != want[i]) ++mismatches;
        // The text repeats b and an accented e for 2000 characters, so the last place where b, e
        // and b follow each other begins at 1996, which is n - 4.
        if (s.Find(TString("b\xC3\xA9" "b"), TStringFlags::Reverse) != n - 4) ++mismatches;
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        // The loop counter is captured by value because it changes while the threads run, and each
        // thread must keep to its own slots.
        threads.emplace_back([&, k] {
            const TString mine(text.c_str());
            handoff[k] = mine;
            made.count_down();
            scan(mine);       // the maker reads its shared record in place
            scan(copies[k]);  // a copy of the main thread's record detaches
        });
    }
    made.wait();
    // These records were made by the other threads, which may still be scanning them, so here it
    // is the main thread that has to detach.
    for (int k = 0; k < kThreads; ++k) scan(handoff[k]);
    scan(source);
    // Joining comes before the final checks, so that every mismatch is counted and no thread still
    // uses the local variables.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(Str(source), text);
}
