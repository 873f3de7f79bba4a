#pragma once
// The places a test reads the machine's time, sleeps or waits with a time limit. A test's verdict
// must not hang on them: each one left is listed with its reason in tests/source/clock_reads.txt.
// They are found twice over: in the source read as text (comments and string literals do not
// count), which sees a command line's time-out, a socket's and the engine's own clocks; and in the
// compiled test programs, which see every call that reaches a clock, however the source spells it.
#include <functional>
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
    // Where a program's call goes: "qztest::ThreadTime::Ms() const, which reaches
    // qzos::ThreadCpuClock::now()"; empty for a read of the text.
    std::string through;
};

// The clock reads, sleeps and timed waits of one C++ file; `path` is carried into the answer.
std::vector<TRead> Find(const std::string& path, std::string_view text);

// The source tree as a program's line table names it: a file compiled in another clone (the
// compiler cache shares objects) is the same file of this tree.
class TSourceTree {
public:
    explicit TSourceTree(std::string root) : m_root(std::move(root)) {}
    // The path below the root ("tests/support/WaitFor.h"), or empty for a file outside the tree.
    const std::string& Relative(const std::string& compiled);
    // The line as written, its runs of blanks made one space.
    std::string Code(const std::string& relative, int line);

private:
    std::string m_root;
    std::map<std::string, std::string> m_relative;
    std::map<std::string, std::vector<std::string>> m_lines;
};

// Whether the time a listed read takes stays in the function that reads it, so that its callers
// read none (the list's "callers:" line).
using TStays = std::function<bool(const std::string& file, const std::string& code)>;

// The calls under tests/ that reach a clock, a sleep or a timed wait in a program's machine code:
// a function of the system or the C++ library, the platform's clock (qzlib/src/platform/os/
// os_clock.cpp: what every engine clock runs on, and the scheduler's figures, which a file of the
// system holds), or a function of the test tree, of the system's headers or of the platform's
// clock that reaches one. A test's function reaches one through each of its reads whose time does
// not stay in it. The engine's and the game's own functions read their clocks as the code under
// test: a call to one is no read (a test runs them on its own clock). The program must be
// compiled without optimisation: inlined code stands on the line of the function it came from.
// The program is read from `path`; where it cannot be, the answer is empty and `error` says why.
std::vector<TRead> FindInProgram(const std::string& path, TSourceTree& tree, const TStays& stays, std::string& error);

// The listed ones: lines "why: <reason>" each followed by the reads it covers, one
// "<path>: <code>" a line, with "callers: <why>" between the reason and its reads where the time
// stays in the function that reads it; "#" starts a comment line. A read that stands in a file n times is
// listed n times. Problems of the list's own (a read before any reason, a reason without reads)
// are added to `problems`.
struct TListed {
    std::string file;
    std::string code;
    std::string reason;
    // Why no caller of the read's function reads the time: the group's "callers: <why>" line, which
    // follows its reason. Empty: the time goes to the callers, whose calls are reads of their own.
    std::string callers;
    int line = 0;  // in the list
};
std::vector<TListed> ParseList(std::string_view text, std::vector<std::string>& problems);

// What differs between the reads found and the listed ones: one line for each read not on the
// list and for each listed one that is not found (as often as the counts differ). Without the
// programs' reading only the listed reads the text shows are looked for.
std::vector<std::string> Compare(const std::vector<TRead>& found, const std::vector<TListed>& listed,
                                 bool programsRead = true);

// The answer to "does its time stay in its function" the list gives for a read: only where every
// listing of it has a "callers:" line.
TStays StaysAsListed(const std::vector<TListed>& listed);

} // namespace clockreads
