#include "core/foundation/TString.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using OC50::TString;
using qztest::Str;

namespace {


template <typename... Args>
std::string F(const char* format, const Args&... args) {
    return Str(TString::Format(format, args...));
}

// The C library's own "%p" text of a pointer.
std::string PointerText(const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

}  // namespace

TEST(TStringFormat, SpecsTakeTypedArguments) {
    EXPECT_EQ(F("%d%%", 50), "50%");
    EXPECT_EQ(F("%2% then %1%", TString("first"), "second"), "second then first");
    EXPECT_EQ(F("%1% %s", "x", "y"), "x x");  // positional specs leave the numbering alone
    EXPECT_EQ(F("%3%", "a", "b"), "a");      // beyond the arguments: the first
    EXPECT_EQ(F("%s|%s", 5, 7u), "5|7");
    EXPECT_EQ(F("%s", -12L), "-12");
    EXPECT_EQ(F("%s", 4000000000UL), "4000000000");
    EXPECT_EQ(F("%c%c%c", 65, TString("\xE2\x82\xAC!"), "\xC3\xA9"), "A\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(F("%5.1f", 3), "  3.0");
    EXPECT_EQ(F("%x", 26u), "1a");
    EXPECT_EQ(F("%8x", 26u), "      1a");
    EXPECT_EQ(F("%08x", 0xBEEFu), "0000beef");
    EXPECT_EQ(F("[%ws]", TString("wide")), "[wide]");
    EXPECT_EQ(F("%-6s|%6s|%.2s", "ab", TString("cd"), "efgh"), "ab    |    cd|ef");
    EXPECT_EQ(F("%d", 3.7f), "3");
    EXPECT_EQ(F("%d", -3.7), "-3");
    EXPECT_EQ(F("%d %s", TString("42abc"), 1.5f), "42 1.500000");
    EXPECT_EQ(F("%.1f", TString("2.25")), "2.2");
    EXPECT_EQ(F("%s %c %d %.1f", true, false, true, true), "[true] F 1 1.0");
    EXPECT_EQ(F("%s", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(F("%s", static_cast<const int*>(nullptr)), "[null]");
    int object = 0;
    char hex[32];
    std::snprintf(hex, sizeof hex, "[%lx]", reinterpret_cast<unsigned long>(&object));
    EXPECT_EQ(F("%s", &object), hex);
    EXPECT_EQ(F("%c", &object), "#");
    EXPECT_EQ(F("%p:%s", &object, "x"), PointerText(&object) + ":x");
    EXPECT_EQ(F("%c", 0x110000), "");
    EXPECT_EQ(F("%d-%d-%d-%d-%d-%d-%d-%d-%d-%d-%d-%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
              "1-2-3-4-5-6-7-8-9-10-11-12");
    EXPECT_EQ(F("%d %d", 1), "1 1");  // a missing argument is the first one
    EXPECT_EQ(F("no specs, 100%%", 1), "no specs, 100%");
    EXPECT_EQ(F("ends in %d%", 1), "ends in 1%");
    EXPECT_EQ(F("%", 1), "%");
    EXPECT_EQ(F("", 1), "");
    EXPECT_EQ(Str(OC50::UnescapePercent("%%%%")), "%%");

    TString name;
    name.FormatInto("descrip%d", 7);
    EXPECT_EQ(Str(name), "descrip7");
}

// Length letters get exactly the C type they name, so nothing reads the wrong
// width on a 64-bit system.
TEST(TStringFormat, LengthModifiersPassTheirOwnType) {
    EXPECT_EQ(F("%ld", LONG_MAX), std::to_string(LONG_MAX));
    EXPECT_EQ(F("%ld", LONG_MIN), std::to_string(LONG_MIN));
    EXPECT_EQ(F("%lu", ULONG_MAX), std::to_string(ULONG_MAX));
    EXPECT_EQ(F("%lld", LLONG_MIN), std::to_string(LLONG_MIN));
    EXPECT_EQ(F("%llx", 0x123456789ABCDEFULL), "123456789abcdef");
    EXPECT_EQ(F("%lx", 0x123456789AUL), "123456789a");
    EXPECT_EQ(F("%ld", 5), "5");  // an int under %ld is widened, not misread
    EXPECT_EQ(F("%zu %jd %td", 7, -8, 9), "7 -8 9");
    EXPECT_EQ(F("%hd %hhd %hu", 70000, 300, -1), "4464 44 65535");
    EXPECT_EQ(F("%d", LONG_MAX), "-1");  // plain %d takes the low 32 bits
    EXPECT_EQ(F("%Lf", 1.5f), "1.500000");
    EXPECT_EQ(F("%.2Le", 12345), "1.23e+04");
    EXPECT_EQ(F("%Lf", "2.5"), "2.500000");  // a C text's float value
    EXPECT_EQ(F("%lf", 0.25), "0.250000");
}

TEST(TStringFormat, HostileSpecsAreHarmless) {
    int sentinel = 12345;
    // %n yields nothing and writes nowhere.
    EXPECT_EQ(F("a%nb", &sentinel), "ab");
    EXPECT_EQ(F("a%nb", 3), "ab");
    EXPECT_EQ(F("%hhn%lln", &sentinel), "");
    EXPECT_EQ(sentinel, 12345);
    // '*' would take a width from an argument that is not there: kept as text.
    EXPECT_EQ(F("[%*d]", 5), "[%*d]");
    EXPECT_EQ(F("[%.*f]", 1.5), "[%.*f]");
    EXPECT_EQ(F("[%-*s]", "x"), "[%-*s]");
    // Specs printf would not read as written are kept as text.
    for (const char* bad : {"%yd", "%-%d", "%hf", "%jf", "%5.5.5d", "%ll%d", "%999999999d", "%.99999999f",
                            "%'d", "%I64d"}) {
        EXPECT_EQ(F(bad, 1), bad) << bad;
    }
    // Flags printf leaves undefined for a conversion are dropped.
    EXPECT_EQ(F("%#d|%05s|%+p", 7, "ab", static_cast<const void*>(nullptr)),
              "7|   ab|" + PointerText(nullptr));
    EXPECT_EQ(F("%ls|%hs|%Ls", "a", TString("b"), "c"), "a|b|c");
    EXPECT_EQ(F("%d", std::numeric_limits<float>::quiet_NaN()), "0");
    // A float's integer is the value truncated to an int, saturating at its range.
    EXPECT_EQ(F("%d", 1e30f), "2147483647");
    EXPECT_EQ(F("%d|%d|%d", 3e9f, -3e9f, -2.9f), "2147483647|-2147483648|-2");
    EXPECT_EQ(F("%lld|%u", 3e9, 3e9), "2147483647|2147483647");
    EXPECT_EQ(F("%c", std::numeric_limits<double>::infinity()), "");
}

TEST(TStringFormat, LongOutputs) {
    const std::string big(10000, 'q');
    EXPECT_EQ(Str(TString::FormatPrintf("<%s>", big.c_str())), "<" + big + ">");
    EXPECT_EQ(TString::FormatPrintf("%s", big.c_str()).Length(), 10000);
    // The first buffer's edges: 4095 bytes fit it, 4096 do not.
    for (int n : {4094, 4095, 4096, 4097}) {
        const std::string text(static_cast<std::size_t>(n), 'z');
        const TString out = TString::FormatPrintf("%s", text.c_str());
        EXPECT_EQ(out.ByteLength(), n);
        EXPECT_EQ(Str(out), text);
    }
    EXPECT_EQ(Str(TString::Format("%s|%5000d|", TString(big.c_str()), 42)),
              big + "|" + std::string(4998, ' ') + "42|");
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += "\xE2\x82\xAC";
        return s;
    }();
    const TString many = TString::Format("%s%%", TString(euros.c_str()));
    EXPECT_EQ(many.Length(), 3001);
    EXPECT_EQ(many.CharAt(2999), 0x20ACu);
}

TEST(TStringFormat, FormatterWalksSpecs) {
    OC50::TStringFormatter state;
    const TString format("a%%b%-5.2Lfc%2%d%");
    ASSERT_TRUE(state.Next(format));
    EXPECT_EQ(Str(state.m_output), "a%b");
    EXPECT_EQ(Str(state.m_spec), "%-5.2Lf");
    EXPECT_EQ(state.m_specClass, OC50::TStringFormatter::FloatingL);
    EXPECT_EQ(state.m_specArg, 1);
    ASSERT_TRUE(state.Next(format));
    EXPECT_EQ(Str(state.m_output), "a%bc");
    EXPECT_EQ(Str(state.m_spec), "%s");
    EXPECT_EQ(state.m_specArg, 2);
    EXPECT_EQ(state.m_nextArg, 2);
    EXPECT_FALSE(state.Next(format));
    EXPECT_EQ(Str(state.m_output), "a%bcd%");
}
