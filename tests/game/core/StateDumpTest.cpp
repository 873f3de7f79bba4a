// The state dump's text: sections in name order whoever adds them first, one line a value,
// numbers in whole hundredths without "-0.00", values that cannot break a line, and FNV-1a 64.
#include "game/core/runtime/TStateDump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the text that registered section writers produce, how single values are formatted, and
// the hash. A test adds sections with a writer each and compares the whole result of Write, so an
// extra, missing or misplaced line fails it. The sections are shared by all tests and have to be
// cleared after each one.
class StateDumpTest : public testing::Test {
protected:
    void TearDown() override { TStateDump::ClearSections(); }
};

TEST_F(StateDumpTest, NumbersAreWholeHundredths) {
    // Halves round away from zero, so 0.005 gives 0.01 and -0.005 gives -0.01, while -0.004 rounds
    // to zero and loses its sign. A finite number that is too large, such as 1e300, is written as
    // inf.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0.00"},          {-0.0, "0.00"},       {-0.004, "0.00"},        {0.005, "0.01"},
        {-0.005, "-0.01"},      {1.0 / 3.0, "0.33"},  {-2.5, "-2.50"},          {119.99999, "120.00"},
        {1234.5678, "1234.57"}, {0.016f, "0.02"},     {-1e-300, "0.00"},        {1e15, "1000000000000000.00"},
        {1e300, "inf"},         {-1e300, "-inf"},     {std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(text, TStateDump::Hundredths(value)) << value;
}

TEST_F(StateDumpTest, HashIsFnv1a64) {
    // With no bytes to hash, the result is the FNV-1a 64 offset basis.
    EXPECT_EQ(0xcbf29ce484222325ull, TStateDump::Hash(""));
    EXPECT_EQ(0xaf63dc4c8601ec8cull, TStateDump::Hash("a"));
    EXPECT_EQ(0x85944171f73967e8ull, TStateDump::Hash("foobar"));
    EXPECT_NE(TStateDump::Hash("ab"), TStateDump::Hash("ba"));
}

TEST_F(StateDumpTest, SectionsComeInNameOrderWithTheirLinesInTheOrderWritten) {
    TStateDump::AddSection("tasks", [](TStateDump& dump) {
        dump.Add("time_left", 12.345f);
        dump.Add("earned", int32_t(-3));
        dump.Add("done", true);
    });
    TStateDump::AddSection("frame", [](TStateDump& dump) { dump.Add("turn", int64_t(7)); });
    // A section without values writes no line, not even its name; a null writer is accepted and
    // skipped.
    TStateDump::AddSection("empty", [](TStateDump&) {});
    TStateDump::AddSection("modal", nullptr);
    // Sections are sorted, but the values inside one keep their order. A bool is written as 1.
    EXPECT_EQ("frame: turn=7\ntasks: time_left=12.35\ntasks: earned=-3\ntasks: done=1\n", TStateDump::Write());

    // The same name again replaces the writer.
    TStateDump::AddSection("frame", [](TStateDump& dump) { dump.Add("turn", int64_t(8)); });
    EXPECT_EQ("frame: turn=8\ntasks: time_left=12.35\ntasks: earned=-3\ntasks: done=1\n", TStateDump::Write());
}

TEST_F(StateDumpTest, ValuesNeverBreakALine) {
    TStateDump::AddSection("player", [](TStateDump& dump) {
        // A literal would end at its first zero byte, so that byte is appended on its own.
        dump.Add("name", std::string("Ann\nfake: line=1\\\x7f\x01") + std::string(1, '\0') + "end");
        dump.Add("plain", "caf\xc3\xa9 12 = 3");
        dump.Add("none", static_cast<const char*>(nullptr));
    });
    // Control bytes become \x and two hex digits. The backslash is escaped as well, so a real one
    // cannot be taken for an escape. Bytes of UTF-8, blanks and "=" stay, and a null string is an
    // empty value.
    EXPECT_EQ("player: name=Ann\\x0afake: line=1\\x5c\\x7f\\x01\\x00end\nplayer: plain=caf\xc3\xa9 12 = 3\nplayer: none=\n",
              TStateDump::Write());
}

// A writer that adds sections while the dump is written changes the next dump, not this one.
TEST_F(StateDumpTest, AWriterMayAddSections) {
    TStateDump::AddSection("a", [](TStateDump& dump) {
        dump.Add("x", int64_t(1));
        TStateDump::AddSection("c", [](TStateDump& inner) { inner.Add("y", int64_t(2)); });
    });
    TStateDump::AddSection("b", [](TStateDump& dump) { dump.Add("z", int64_t(3)); });
    EXPECT_EQ("a: x=1\nb: z=3\n", TStateDump::Write());
    // The second run calls "a" again, which replaces "c" with the same writer, so "c" still
    // appears once.
    EXPECT_EQ("a: x=1\nb: z=3\nc: y=2\n", TStateDump::Write());
}

}  // namespace
