#pragma once

#include <cstddef>

namespace OC50 {

// Lua 5.1's string patterns (with the interpreter's "%g"), matched with a count of steps: the interpreter's own matcher runs
// inside one native call, where no hook fires, and backtracking can take it for ages. Every step
// (a pattern item tried at a subject position, a byte compared) counts; past the limit the match
// fails with an error, as it does on a malformed pattern. The pattern ends at its first zero
// byte, as the interpreter reads it.
class TPatternMatcher {
public:
    static constexpr int kMaxCaptures = 32;
    // Captures nested deeper than this are "pattern too complex", as in the interpreter.
    static constexpr int kMaxDepth = 200;
    static constexpr std::ptrdiff_t kCapUnfinished = -1;
    static constexpr std::ptrdiff_t kCapPosition = -2;

    struct TCapture {
        const char* init = nullptr;
        std::ptrdiff_t len = 0;
    };

    TPatternMatcher(const char* subject, std::size_t length, long maxSteps);

    // The end of a match of the pattern starting at s, or null (no match, or an error).
    const char* Match(const char* s, const char* pattern);
    // The first occurrence of the bytes in the subject from s on, counted like a match.
    const char* FindPlain(const char* s, const char* needle, std::size_t needleLength);

    // Null, or why the last call stopped (a malformed pattern, too many steps).
    const char* GetError() const { return mError; }
    bool StepsRanOut() const { return mStepsRanOut; }
    long GetSteps() const { return mSteps; }

    const char* GetSubject() const { return mSubject; }
    const char* GetSubjectEnd() const { return mEnd; }
    int GetLevel() const { return mLevel; }
    const TCapture& GetCapture(int i) const { return mCapture[i]; }

private:
    const char* Fail(const char* error);
    bool Step(long count = 1);
    const char* DoMatch(const char* s, const char* p);
    const char* ClassEnd(const char* p);
    const char* MaxExpand(const char* s, const char* p, const char* ep);
    const char* MinExpand(const char* s, const char* p, const char* ep);
    const char* StartCapture(const char* s, const char* p, std::ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchCapture(const char* s, int l);
    const char* MatchBalance(const char* s, const char* p);

    const char* mSubject;
    const char* mEnd;
    long mMaxSteps;
    long mSteps = 0;
    bool mStepsRanOut = false;
    const char* mError = nullptr;
    int mLevel = 0;
    int mDepth = 0;
    TCapture mCapture[kMaxCaptures];
};

} // namespace OC50
