#include "source/ClockReads.h"

#include "source/DeadFunctions.h"

#include <regex>

namespace clockreads {

namespace {

struct TPattern {
    std::regex re;
    const char* kind;
};

const std::vector<TPattern>& Patterns() {
    static const std::vector<TPattern> patterns = [] {
        const auto flags = std::regex::ECMAScript | std::regex::optimize;
        std::vector<TPattern> p;
        // Any clock's now, called or taken as a function: steady_clock::now(), Clock::now,
        // file_time_type::clock::now(), qzos::ThreadCpuClock::now(), steady_clock{}.now() (a fake
        // time's field "now" is no read).
        p.push_back({std::regex(R"((::\s*now\b|(\.|->)\s*now\s*\())", flags), "reads a clock"});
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
        p.push_back({std::regex(R"(\b(sleep_for|sleep_until|SDL_Delay|usleep|nanosleep|sleep|Sleep|alarm|ualarm)\s*\()",
                                flags),
                     "sleeps"});
        p.push_back({std::regex(R"(\b(wait_for|wait_until|try_lock_for|try_lock_until|try_acquire_for|)"
                                R"(try_acquire_until|poll|ppoll|select|pselect|epoll_wait|setitimer|timerfd_settime|)"
                                R"(\w*WaitTimeout|\w*WaitEventTimeout)\s*\()",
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
    for (const char* word : {"now", "Now", "time", "Time", "clock", "Tick", "Performance", "Monotonic", "sleep", "Sleep",
                             "Delay", "alarm", "wait", "Wait", "try_", "poll", "select", "TIMEO", "Lock"})
        if (line.find(word) != std::string_view::npos)
            return true;
    return false;
}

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
        const size_t before = at == std::string_view::npos ? at : blanked.find_last_not_of(' ', at);
        if (at != std::string_view::npos && before != std::string::npos && blanked[before] == '"' &&
            std::regex_search(std::string(written), shellTimeout)) {
            reads.push_back({path, line, OneSpaced(written), "waits with a time limit"});
            start = end + 1;
            continue;
        }
        if (!MayRead(blanked)) {
            start = end + 1;
            continue;
        }
        for (const TPattern& pattern : Patterns()) {
            if (std::regex_search(blanked, pattern.re)) {
                reads.push_back({path, line, OneSpaced(text.substr(start, end - start)), pattern.kind});
                break;
            }
        }
        start = end + 1;
    }
    return reads;
}

std::vector<TListed> ParseList(std::string_view text, std::vector<std::string>& problems) {
    std::vector<TListed> listed;
    std::string reason;
    int reasonLine = 0;
    bool reasonUsed = true;
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = OneSpaced(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = "clock_reads.txt:" + std::to_string(number) + ": ";
        if (line.rfind("why:", 0) == 0) {
            if (!reasonUsed)
                problems.push_back("clock_reads.txt:" + std::to_string(reasonLine) + ": a reason without reads");
            reason = OneSpaced(line.substr(4));
            reasonLine = number;
            reasonUsed = false;
            if (reason.empty())
                problems.push_back(where + "an empty reason");
            continue;
        }
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            problems.push_back(where + "neither \"why: <reason>\" nor \"<path>: <code>\"");
            continue;
        }
        if (reason.empty())
            problems.push_back(where + "a read before any reason");
        reasonUsed = true;
        listed.push_back({line.substr(0, colon), line.substr(colon + 2), reason, number});
    }
    if (!reasonUsed)
        problems.push_back("clock_reads.txt:" + std::to_string(reasonLine) + ": a reason without reads");
    return listed;
}

std::vector<std::string> Compare(const std::vector<TRead>& found, const std::vector<TListed>& listed) {
    std::map<std::pair<std::string, std::string>, std::vector<const TRead*>> inTree;
    for (const TRead& read : found)
        inTree[{read.file, read.code}].push_back(&read);
    std::map<std::pair<std::string, std::string>, std::vector<const TListed*>> onList;
    for (const TListed& entry : listed)
        onList[{entry.file, entry.code}].push_back(&entry);
    std::vector<std::string> differences;
    for (const auto& [key, reads] : inTree) {
        const auto it = onList.find(key);
        const size_t known = it == onList.end() ? 0 : it->second.size();
        for (size_t i = known; i < reads.size(); ++i)
            differences.push_back(reads[i]->file + ":" + std::to_string(reads[i]->line) + ": " + reads[i]->kind +
                                  ", and tests/source/clock_reads.txt does not list it: " + reads[i]->code);
    }
    for (const auto& [key, entries] : onList) {
        const auto it = inTree.find(key);
        const size_t there = it == inTree.end() ? 0 : it->second.size();
        for (size_t i = there; i < entries.size(); ++i)
            differences.push_back("clock_reads.txt:" + std::to_string(entries[i]->line) + ": " + key.first +
                                  " no longer has " + key.second);
    }
    return differences;
}

} // namespace clockreads
