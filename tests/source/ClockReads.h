#pragma once
// The places a test reads the machine's time, sleeps or waits with a time limit, found by reading
// its source as text (comments and string literals do not count). A test's verdict must not hang
// on them: each one left is listed with its reason in tests/source/clock_reads.txt.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clockreads {

struct TRead {
    std::string file;
    int line = 0;
    // The line as written, its runs of blanks made one space: what the list names.
    std::string code;
    // What it does: "reads a clock", "sleeps" or "waits with a time limit".
    std::string kind;
};

// The clock reads, sleeps and timed waits of one C++ file; `path` is carried into the answer.
std::vector<TRead> Find(const std::string& path, std::string_view text);

// The listed ones: lines "why: <reason>" each followed by the reads it covers, one
// "<path>: <code>" a line; "#" starts a comment line. A read that stands in a file n times is
// listed n times. Problems of the list's own (a read before any reason, a reason without reads)
// are added to `problems`.
struct TListed {
    std::string file;
    std::string code;
    std::string reason;
    int line = 0;  // in the list
};
std::vector<TListed> ParseList(std::string_view text, std::vector<std::string>& problems);

// What differs between the reads found and the listed ones: one line for each read not on the
// list and for each listed one that is not found (as often as the counts differ).
std::vector<std::string> Compare(const std::vector<TRead>& found, const std::vector<TListed>& listed);

} // namespace clockreads
