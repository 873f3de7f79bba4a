/*
 * Looks for places where code reads a clock, sleeps or waits with a time limit, and holds them
 * against a written list. Find matches patterns on source text line by line; FindInProgram starts
 * at known clock symbols in a compiled program and walks the calls backwards to lines under
 * tests/. Both answer with TRead records. ParseList turns the list into entries, StaysAsListed
 * derives from them the predicate FindInProgram takes, and Compare reports the differences in both
 * directions by file and squeezed code.
 */
#include "source/ClockReads.h"

#include "source/DeadFunctions.h"
#include "source/ProgramCalls.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace clockreads {

namespace {

struct TPattern {
    std::regex re;
    const char* kind;
};

// Built on the first call and then kept. Find stops at the first pattern that hits, so the order
// decides the kind of a line that matches several: steady_clock::now() beside a sleep_for() is
// reported as a clock read.
const std::vector<TPattern>& Patterns() {
    static const std::vector<TPattern> patterns = [] {
        const auto flags = std::regex::ECMAScript | std::regex::optimize;
        std::vector<TPattern> p;
        // Any clock's now, called or taken as a function: steady_clock::now(), Clock::now,
        // file_time_type::clock::now(), qzos::ThreadCpuClock::now(), steady_clock{}.now() (a fake
        // time's field "now" is no read).
        p.push_back({std::regex(R"((::\s*now\b|(\.|->)\s*now\s*\())", flags), "reads a clock"});
        // No parenthesis is asked for, so a function handed over by address, as in
        // SetMonotonicSource(&qzos::MonotonicMs), counts too. The closing \b keeps longer names
        // out, so SDL_GetTicks64 needs an alternative of its own.
        p.push_back({std::regex(R"(\b(clock_gettime|gettimeofday|timespec_get|SDL_GetTicks|SDL_GetTicks64|)"
                                R"(SDL_GetPerformanceCounter|GetTickCount|GetTickCount64|timeGetTime|)"
                                R"(QueryPerformanceCounter|MonotonicMs|PlatformNow)\b)",
                                flags),
                     "reads a clock"});
        // time() and clock() of the C library, not a member or a name ending in them.
        p.push_back({std::regex(R"((^|[^\w.>])(std\s*::\s*|::\s*)?(time|clock)\s*\()", flags), "reads a clock"});
        // The platform's time, the clock every game clock runs on.
        p.push_back({std::regex(R"((TPlatform\s*::\s*GetInstance\s*\(\s*\)|\b\w*[Pp]latform\w*)\s*(->|\.)\s*GetTime\b)",
                                flags),
                     "reads a clock"});
        // The parenthesis is needed because sleep is also an ordinary word. An underscore counts
        // as part of a name for \b, so clock_nanosleep is not found through nanosleep and is
        // spelled out.
        p.push_back({std::regex(R"(\b(sleep_for|sleep_until|SDL_Delay|usleep|nanosleep|clock_nanosleep|thrd_sleep|sleep|)"
                                R"(Sleep|alarm|ualarm)\s*\()",
                                flags),
                     "sleeps"});
        // The scheduler's figures, which the platform reads for the script clock.
        p.push_back({std::regex(R"(\bThreadReadyWaitTime\s*\()", flags), "reads a clock"});
        // The \w* parts take whole families, such as pthread_mutex_clocklock and
        // SDL_CondWaitTimeout. pthread_condattr_setclock stays out, because an underscore must
        // follow cond directly.
        p.push_back({std::regex(R"(\b(wait_for|wait_until|try_lock_for|try_lock_until|try_acquire_for|)"
                                R"(try_acquire_until|poll|ppoll|select|pselect|epoll_wait|epoll_pwait2?|setitimer|)"
                                R"(timerfd_settime|timer_settime|pthread_(cond|mutex|rwlock)_(timed|clock)\w*|)"
                                R"(pthread_(timed|clock)join_np|sem_(timed|clock)wait|)"
                                R"(cnd_timedwait|mtx_timedlock|sigtimedwait|\w*WaitTimeout|\w*WaitEventTimeout)\s*\()",
                                flags),
                     "waits with a time limit"});
        p.push_back({std::regex(R"(\bSO_(RCV|SND)TIMEO\b)", flags), "waits with a time limit"});
        // The engine's mutex with a time-out: Lock(20), Lock(timeoutMs).
        p.push_back({std::regex(R"((\.|->)\s*Lock\s*\(\s*(\d+|\w*[Mm]s)\s*\))", flags), "waits with a time limit"});
        return p;
    }();
    return patterns;
}

// Words one of the patterns needs: a line with none of them is passed without the (slow) patterns.
bool MayRead(std::string_view line) {
    // The words must cover every pattern: a spelling added to Patterns() that holds none of them
    // is never tried. Fragments will do, as Tick for SDL_GetTicks or time for setitimer. Case
    // counts, hence both now and Now.
    for (const char* word : {"now", "Now", "time", "Time", "clock", "Tick", "Performance", "Monotonic", "sleep", "Sleep",
                             "Delay", "alarm", "wait", "Wait", "try_", "poll", "select", "TIMEO", "Lock"})
        if (line.find(word) != std::string_view::npos)
            return true;
    return false;
}

// Squeezes each run of blanks to one space and drops those at both ends: a tab, "gNow  =  x;" and
// a carriage return become "gNow = x;". A blank is only remembered, and written once another
// character follows. Source and list lines both pass through here, which lets Compare match them
// by equality.
std::string OneSpaced(std::string_view line) {
    std::string out;
    bool blank = false;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

// Searches a copy whose comments and literals are blanked, but cuts the reported line from the
// original with the same offsets, so BlankCpp has to keep the length and line breaks of its input.
// A line gives at most one read, however many spellings it holds.
std::vector<TRead> Find(const std::string& path, std::string_view text) {
    const std::string code = deadfunctions::BlankCpp(text);
    std::vector<TRead> reads;
    size_t start = 0;
    for (int line = 1; start <= code.size(); ++line) {
        size_t end = code.find('\n', start);
        if (end == std::string::npos)
            end = code.size();
        const std::string blanked = code.substr(start, end - start);
        // A command line a test runs may bound its own time: "timeout 120 xvfb-run ...".
        // Only in a string: its opening quote is what stands before it once literals are blanked.
        static const std::regex shellTimeout(R"(\btimeout\s+(-\S+\s+|[A-Z]+\s+)*\d)", std::regex::ECMAScript);
        const std::string_view written = text.substr(start, end - start);
        const size_t at = written.find("timeout");
        // Searches back from the word in the blanked line. In run("timeout 5 x") the word starts
        // at 5, where only spaces are left, so the search stops at the quote at 4. Outside a
        // literal it stops at the word's own t.
        const size_t before = at == std::string_view::npos ? at : blanked.find_last_not_of(' ', at);
        // The expression needs the line as written, since the blanked one has lost the command.
        // For timeout -s KILL 5 it steps over -s and KILL to reach the digit.
        if (at != std::string_view::npos && before != std::string::npos && blanked[before] == '"' &&
            std::regex_search(std::string(written), shellTimeout)) {
            reads.push_back({path, line, OneSpaced(written), "waits with a time limit", ""});
            start = end + 1;
            continue;
        }
        if (!MayRead(blanked)) {
            start = end + 1;
            continue;
        }
        for (const TPattern& pattern : Patterns()) {
            if (std::regex_search(blanked, pattern.re)) {
                reads.push_back({path, line, OneSpaced(text.substr(start, end - start)), pattern.kind, ""});
                break;
            }
        }
        start = end + 1;
    }
    return reads;
}

namespace {

// The functions of the system, the C++ library and SDL that read a clock, sleep or wait with a
// time limit, by their symbols (the C library's exported aliases too); a name ending in "*" stands
// for every name it starts. The platform's one clock that no system function shows is named here
// as well: the scheduler's figures, which it reads from a file of the system.
struct TClock {
    const char* name;
    const char* kind;
};
// C++ functions stand here by their mangled names. A star spares the rest of the encoding: the
// entry ending in steady_clock3now* also takes steady_clock3nowEv. The kinds are spelled as in
// Patterns(), so both readings describe a place alike.
constexpr TClock kClocks[] = {
    {"clock_gettime", "reads a clock"},
    {"__clock_gettime", "reads a clock"},
    {"gettimeofday", "reads a clock"},
    {"__gettimeofday", "reads a clock"},
    {"time", "reads a clock"},
    {"clock", "reads a clock"},
    {"timespec_get", "reads a clock"},
    {"ftime", "reads a clock"},
    {"times", "reads a clock"},
    {"getrusage", "reads a clock"},
    {"SDL_GetTicks", "reads a clock"},
    {"SDL_GetTicks64", "reads a clock"},
    {"SDL_GetPerformanceCounter", "reads a clock"},
    {"_ZNSt6chrono3_V212steady_clock3now*", "reads a clock"},
    {"_ZNSt6chrono3_V212system_clock3now*", "reads a clock"},
    {"_ZNSt6chrono12steady_clock3now*", "reads a clock"},
    {"_ZNSt6chrono12system_clock3now*", "reads a clock"},
    {"_ZN4qzos19ThreadReadyWaitTimeEv", "reads a clock"},
    {"nanosleep", "sleeps"},
    {"__nanosleep", "sleeps"},
    {"clock_nanosleep", "sleeps"},
    {"usleep", "sleeps"},
    {"sleep", "sleeps"},
    {"thrd_sleep", "sleeps"},
    {"SDL_Delay", "sleeps"},
    {"alarm", "sleeps"},
    {"ualarm", "sleeps"},
    {"_ZNSt11this_thread11__sleep_for*", "sleeps"},
    {"poll", "waits with a time limit"},
    {"__poll", "waits with a time limit"},
    {"ppoll", "waits with a time limit"},
    {"select", "waits with a time limit"},
    {"__select", "waits with a time limit"},
    {"pselect", "waits with a time limit"},
    {"epoll_wait", "waits with a time limit"},
    {"epoll_pwait", "waits with a time limit"},
    {"epoll_pwait2", "waits with a time limit"},
    {"pthread_cond_timedwait", "waits with a time limit"},
    {"pthread_cond_clockwait", "waits with a time limit"},
    {"pthread_mutex_timedlock", "waits with a time limit"},
    {"pthread_mutex_clocklock", "waits with a time limit"},
    {"pthread_rwlock_timedrdlock", "waits with a time limit"},
    {"pthread_rwlock_timedwrlock", "waits with a time limit"},
    {"pthread_rwlock_clockrdlock", "waits with a time limit"},
    {"pthread_rwlock_clockwrlock", "waits with a time limit"},
    {"pthread_timedjoin_np", "waits with a time limit"},
    {"pthread_clockjoin_np", "waits with a time limit"},
    {"sem_timedwait", "waits with a time limit"},
    {"sem_clockwait", "waits with a time limit"},
    {"cnd_timedwait", "waits with a time limit"},
    {"mtx_timedlock", "waits with a time limit"},
    {"sigtimedwait", "waits with a time limit"},
    {"__sigtimedwait", "waits with a time limit"},
    {"mq_timedreceive", "waits with a time limit"},
    {"mq_timedsend", "waits with a time limit"},
    {"setitimer", "waits with a time limit"},
    {"timer_settime", "waits with a time limit"},
    {"timerfd_settime", "waits with a time limit"},
    {"SDL_CondWaitTimeout", "waits with a time limit"},
    {"SDL_SemWaitTimeout", "waits with a time limit"},
    {"SDL_WaitEventTimeout", "waits with a time limit"},
    {"SDL_AddTimer", "waits with a time limit"},
    // A future's wait_for and wait_until on the steady clock (its untimed wait and a wait on the
    // system clock share one function, which the text shows).
    {"_ZNSt28__atomic_futex_unsigned_base26_M_futex_wait_until_steady*", "waits with a time limit"},
};

// Returns an entry of the static table, or null. For a starred entry both names are cut to the
// length before the star; a shorter name stays shorter and cannot be equal. The table must hold no
// empty name, because back() needs a character.
const TClock* ClockNamed(std::string_view name) {
    for (const TClock& clock : kClocks) {
        const std::string_view listed = clock.name;
        if (listed.back() == '*' ? name.substr(0, listed.size() - 1) == listed.substr(0, listed.size() - 1) : name == listed)
            return &clock;
    }
    return nullptr;
}

// Where a function's code comes from decides whether what it reaches goes on to its callers.
enum class EOrigin : char { Unknown, TestTree, StandardLibrary, PlatformClock, Other };

// __cxa_demangle allocates its answer with malloc, hence std::free as the deleter. For a plain C
// symbol such as poll, status tells of a failure and the name comes back unchanged.
std::string Demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : name;
}

} // namespace

// Answers are remembered, empty ones too, because a search asks the file system once for each
// slash. The reference stays valid while the tree lives, since a std::map does not move its
// elements on insertion.
const std::string& TSourceTree::Relative(const std::string& compiled) {
    const auto known = m_relative.find(compiled);
    if (known != m_relative.end())
        return known->second;
    std::string relative;
    // The shortest tail of the path that names a file of this tree: another clone's folder, or
    // this one's, is cut off.
    if (!compiled.empty() && compiled.rfind("/usr/", 0) != 0) {
        // Tails are tried from the left, so the longest one that names a file wins. For
        // /work/clone/tests/x.cpp the tries are work/clone/tests/x.cpp, clone/tests/x.cpp and then
        // tests/x.cpp, each below the root.
        for (size_t slash = compiled.find('/'); slash != std::string::npos; slash = compiled.find('/', slash + 1)) {
            const std::string tail = compiled.substr(slash + 1);
            if (!tail.empty() && std::filesystem::is_regular_file(std::filesystem::path(m_root) / tail)) {
                // Normalising turns tests/source/../support/a.h into tests/support/a.h, so one
                // file has one name for the list and for the "tests/" prefix checks.
                relative = std::filesystem::path(tail).lexically_normal().generic_string();
                break;
            }
        }
    }
    return m_relative.emplace(compiled, relative).first->second;
}

// Reads a file whole on the first request and keeps its lines. line counts from 1; 0, a number
// past the end or a file that cannot be opened gives an empty string.
std::string TSourceTree::Code(const std::string& relative, int line) {
    auto it = m_lines.find(relative);
    if (it == m_lines.end()) {
        std::vector<std::string> lines;
        std::ifstream in(std::filesystem::path(m_root) / relative, std::ios::binary);
        for (std::string text; std::getline(in, text);)
            lines.push_back(text);
        it = m_lines.emplace(relative, std::move(lines)).first;
    }
    return line >= 1 && static_cast<size_t>(line) <= it->second.size() ? OneSpaced(it->second[line - 1]) : std::string();
}

namespace {

// The C++ library is tested first, as Relative answers paths under /usr/ with an empty string,
// which ends as Other. Unknown is never returned, so FindInProgram can use it for "not asked yet".
EOrigin OriginOf(const std::string& file, TSourceTree& tree) {
    if (file.rfind("/usr/include/c++/", 0) == 0)
        return EOrigin::StandardLibrary;
    const std::string& relative = tree.Relative(file);
    return relative.rfind("tests/", 0) == 0                  ? EOrigin::TestTree
           : relative == "qzlib/src/platform/os/os_clock.cpp" ? EOrigin::PlatformClock
                                                              : EOrigin::Other;
}

} // namespace

// Walks the calls from the clocks towards their callers. A function that reaches a clock is marked
// and put on a worklist, so that its own callers come next; calls met on lines under tests/ become
// reads.
std::vector<TRead> FindInProgram(const std::string& path, TSourceTree& tree, const TStays& stays, std::string& error) {
    // Only what a test's own code, the system's headers and the platform's clock call can lead to
    // a test's read.
    programcalls::TProgram program;
    // The C++ library's templates a test's code holds are instantiated in the test's compilation.
    programcalls::TProgram::TWanted wanted;
    wanted.unit = [&](const std::string& file) {
        const EOrigin origin = OriginOf(file, tree);
        return origin == EOrigin::TestTree || origin == EOrigin::PlatformClock;
    };
    // Wider than unit: code from the C++ library's headers is let through as well, since a
    // template such as sleep_for may stand between a test and the system's call.
    wanted.file = [&](const std::string& file) { return OriginOf(file, tree) != EOrigin::Other; };
    wanted.library = [](std::string_view name) { return ClockNamed(name) != nullptr; };
    if (!program.Read(path, error, wanted))
        return {};
    const auto& functions = program.Functions();
    const auto& calls = program.Calls();
    std::vector<EOrigin> origins(functions.size(), EOrigin::Unknown);
    auto originOf = [&](uint32_t f) {
        if (origins[f] == EOrigin::Unknown)
            origins[f] = functions[f].size == 0 ? EOrigin::Other : OriginOf(program.LineAt(functions[f].start).file, tree);
        return origins[f];
    };
    // For each function that reaches a clock: the clock it reaches first, its kind.
    constexpr uint32_t kNone = 0xffffffffu;
    // Holds an index into functions. A clock has its own index here, which later tells a direct
    // call from one through a wrapper. kindOf is set together with it.
    std::vector<uint32_t> clockOf(functions.size(), kNone);
    std::vector<const char*> kindOf(functions.size(), nullptr);
    std::vector<uint32_t> pending;
    // Only the names of the libraries' functions and of the functions that may lead to a read
    // are looked at.
    for (uint32_t f = 0; f < functions.size(); ++f) {
        // The size is tested first, because originOf gives Other for functions without code too,
        // and the walk has to start at those of the libraries.
        if (functions[f].size != 0 && originOf(f) == EOrigin::Other)
            continue;
        if (const TClock* clock = ClockNamed(functions[f].name)) {
            clockOf[f] = f;
            kindOf[f] = clock->kind;
            pending.push_back(f);
        }
    }
    std::vector<TRead> reads;
    // A function is marked before it is pushed and the mark is never cleared, so each enters the
    // list once and the loop ends even where functions call each other in a circle.
    while (!pending.empty()) {
        const uint32_t callee = pending.back();
        pending.pop_back();
        // Needs the calls sorted by callee. The zeros in the probe are not looked at.
        const auto range = std::equal_range(calls.begin(), calls.end(), programcalls::TCall{0, 0, callee},
                                            [](const programcalls::TCall& a, const programcalls::TCall& b) {
                                                return a.callee < b.callee;
                                            });
        for (auto call = range.first; call != range.second; ++call) {
            const EOrigin origin = originOf(call->caller);
            // Leaving the caller unmarked cuts the chain: a test that calls an engine function
            // which reads a clock gets no read through it.
            if (origin == EOrigin::Other)
                continue;
            bool passesOn = true;
            if (origin == EOrigin::TestTree) {
                const programcalls::TLine at = program.LineAt(call->site);
                const std::string& file = tree.Relative(at.file);
                // The function belongs to the tests, but the line of this call may belong to a
                // header elsewhere. Such a call is not reported, yet the clock still goes on to
                // the callers.
                if (file.rfind("tests/", 0) == 0 && at.line > 0) {
                    std::string through = Demangled(std::string(functions[callee].name));
                    if (clockOf[callee] != callee)
                        through += ", which reaches " + Demangled(std::string(functions[clockOf[callee]].name));
                    reads.push_back({file, at.line, tree.Code(file, at.line), kindOf[callee], through});
                    // One call whose time does not stay is enough to mark the function. If the
                    // time of all its calls stays, it is left unmarked and its callers get no
                    // reads through it.
                    passesOn = !stays(file, reads.back().code);
                }
            }
            // The first clock to arrive is kept. Later calls in the same function are still
            // reported above, each with the clock of its own callee.
            if (passesOn && clockOf[call->caller] == kNone) {
                clockOf[call->caller] = clockOf[callee];
                kindOf[call->caller] = kindOf[callee];
                pending.push_back(call->caller);
            }
        }
    }
    // One read a line, however many calls stand on it.
    std::sort(reads.begin(), reads.end(),
              [](const TRead& a, const TRead& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    // unique drops only neighbours, hence the sort before it. Calls on one line compare equal
    // there, so which one's kind and through are kept is not fixed.
    reads.erase(std::unique(reads.begin(), reads.end(),
                            [](const TRead& a, const TRead& b) { return a.file == b.file && a.line == b.line; }),
                reads.end());
    return reads;
}

// Carries the current group's reason and callers down the lines and copies them into each read. A
// problem is noted and parsing goes on, so one pass can name several, and an entry with a problem
// may still be in the answer.
std::vector<TListed> ParseList(std::string_view text, std::vector<std::string>& problems) {
    std::vector<TListed> listed;
    std::string reason;
    std::string callers;
    int reasonLine = 0;
    bool reasonUsed = true;
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = OneSpaced(text.substr(start, end - start));
        // start moves on before any continue, so no branch below can stall the loop. number also
        // counts blank and comment lines, to match the list as an editor shows it.
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = "clock_reads.txt:" + std::to_string(number) + ": ";
        // "why:" and "callers:" must be tested before the split below: "why: a pause" holds ": "
        // too and would pass for a read in a file named why.
        if (line.rfind("why:", 0) == 0) {
            if (!reasonUsed)
                problems.push_back("clock_reads.txt:" + std::to_string(reasonLine) + ": a reason without reads");
            reason = OneSpaced(line.substr(4));
            // Without this, one group's "callers:" would spill over into the next.
            callers.clear();
            reasonLine = number;
            reasonUsed = false;
            if (reason.empty())
                problems.push_back(where + "an empty reason");
            continue;
        }
        if (line.rfind("callers:", 0) == 0) {
            if (reason.empty() || reasonUsed || !callers.empty())
                problems.push_back(where + "\"callers:\" only follows a reason, before its reads");
            callers = OneSpaced(line.substr(8));
            if (callers.empty())
                problems.push_back(where + "an empty \"callers:\"");
            continue;
        }
        // The first ": " splits, so the code may hold more of them: "tests/a.cpp: x ? y : z" gives
        // the code "x ? y : z".
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            problems.push_back(where + "neither \"why: <reason>\" nor \"<path>: <code>\"");
            continue;
        }
        if (reason.empty())
            problems.push_back(where + "a read before any reason");
        reasonUsed = true;
        listed.push_back({line.substr(0, colon), line.substr(colon + 2), reason, callers, number});
    }
    if (!reasonUsed)
        problems.push_back("clock_reads.txt:" + std::to_string(reasonLine) + ": a reason without reads");
    return listed;
}

// Counts are compared, not line numbers: reads are grouped by file and code, so a listed line may
// move within its file without a difference.
std::vector<std::string> Compare(const std::vector<TRead>& found, const std::vector<TListed>& listed,
                                 bool programsRead) {
    // A line found by both readings is one read.
    std::map<std::pair<std::string, int>, const TRead*> byLine;
    for (const TRead& read : found) {
        // A new slot starts as null. Of two readings of a line the one with through is kept, since
        // it tells where the call leads.
        const TRead*& kept = byLine[{read.file, read.line}];
        if (!kept || (kept->through.empty() && !read.through.empty()))
            kept = &read;
    }
    std::map<std::pair<std::string, std::string>, std::vector<const TRead*>> inTree;
    for (const auto& [where, read] : byLine)
        inTree[{read->file, read->code}].push_back(read);
    std::map<std::pair<std::string, std::string>, std::vector<const TListed*>> onList;
    for (const TListed& entry : listed)
        onList[{entry.file, entry.code}].push_back(&entry);
    std::vector<std::string> differences;
    for (const auto& [key, reads] : inTree) {
        const auto it = onList.find(key);
        const size_t known = it == onList.end() ? 0 : it->second.size();
        for (size_t i = known; i < reads.size(); ++i)
            differences.push_back(reads[i]->file + ":" + std::to_string(reads[i]->line) + ": " + reads[i]->kind +
                                  (reads[i]->through.empty() ? "" : " through " + reads[i]->through) +
                                  ", and tests/source/clock_reads.txt does not list it: " + reads[i]->code);
    }
    // When no programs were read, the listed code is put through Find as a text of one line, and
    // an entry that yields nothing there is skipped.
    for (const auto& [key, entries] : onList) {
        // What only the programs show cannot be missed where they are not read.
        if (!programsRead && Find(key.first, key.second).empty())
            continue;
        const auto it = inTree.find(key);
        const size_t there = it == inTree.end() ? 0 : it->second.size();
        for (size_t i = there; i < entries.size(); ++i)
            differences.push_back("clock_reads.txt:" + std::to_string(entries[i]->line) + ": " + key.first +
                                  " no longer has " + key.second);
    }
    return differences;
}

// The predicate holds its own copy of what it needs, so it may outlive listed; copies of it share
// the map through the shared_ptr.
TStays StaysAsListed(const std::vector<TListed>& listed) {
    auto stays = std::make_shared<std::map<std::pair<std::string, std::string>, bool>>();
    for (const TListed& entry : listed) {
        const auto [it, added] = stays->emplace(std::make_pair(entry.file, entry.code), !entry.callers.empty());
        // emplace leaves an existing entry alone, so a repeated listing is joined here: one with
        // "callers:" and one without give false in either order.
        if (!added)
            it->second = it->second && !entry.callers.empty();
    }
    return [stays](const std::string& file, const std::string& code) {
        const auto it = stays->find({file, code});
        // A read that is not listed gives false, so its time goes on and the calls of its function
        // are reported too.
        return it != stays->end() && it->second;
    };
}

} // namespace clockreads
