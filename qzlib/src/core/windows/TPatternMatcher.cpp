/*
 * Matches Lua patterns by backtracking, under limits on steps and nesting that end a costly search
 * with an error. Match clears the captures and enters DoMatch, which walks the pattern in a loop
 * and is entered again by the capture and repeat helpers wherever a choice may have to be undone.
 * Null means no match or an error, and mError tells which; once it is set, later searches return
 * null at once. Steps add up over all searches of one matcher.
 */
#include "core/windows/TPatternMatcher.h"

#include <cstring>

namespace OC50 {

namespace {

constexpr char kEscape = '%';

// Where char is signed, bytes above 127 would be negative; the classes and ranges compare values
// from 0 to 255.
unsigned char Byte(const char* p) {
    return static_cast<unsigned char>(*p);
}

// The classes read ASCII only, as the interpreter's do, whatever the locale.
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return IsLower(c) || IsUpper(c); }
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsControl(int c) { return c < 32 || c == 127; }
bool IsPunct(int c) { return c > 32 && c < 127 && !IsAlpha(c) && !IsDigit(c); }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsGraph(int c) { return c > 32 && c < 127; }

bool MatchClass(int c, int cl) {
    bool res = false;
    // An upper-case letter is the complement of its class: for "%D" and '7' the digit test gives
    // true and the last line turns it into false.
    switch (IsUpper(cl) ? cl - 'A' + 'a' : cl) {
    case 'a': res = IsAlpha(c); break;
    case 'c': res = IsControl(c); break;
    case 'd': res = IsDigit(c); break;
    case 'g': res = IsGraph(c); break;
    case 'l': res = IsLower(c); break;
    case 'p': res = IsPunct(c); break;
    case 's': res = IsSpace(c); break;
    case 'u': res = IsUpper(c); break;
    case 'w': res = IsAlpha(c) || IsDigit(c); break;
    case 'x': res = IsHex(c); break;
    // A pattern ends at its first zero byte, so this class is how one can ask for a zero in the
    // subject.
    case 'z': res = c == 0; break;
    // Returns before the complement step: "%." matches a dot and nothing else.
    default: return cl == c;
    }
    return IsLower(cl) ? res : !res;
}

// p points at '[', ec at its ']'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, Byte(p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A range needs an end before the ']': in "[a-]" the '-' is a plain character.
            p += 2;
            if (Byte(p - 2) <= c && c <= Byte(p)) return sig;
        } else if (Byte(p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Needs ep from ClassEnd(p): for a set it lies one past the ']', hence ep - 1.
bool SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, Byte(p + 1));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return Byte(p) == c;
    }
}

} // namespace

TPatternMatcher::TPatternMatcher(const char* subject, std::size_t length, long maxSteps)
    : mSubject(subject), mEnd(subject + length), mMaxSteps(maxSteps) {}

const char* TPatternMatcher::Fail(const char* error) {
    // The first error is kept. The null result lets callers fail and return in one statement.
    if (!mError) mError = error;
    return nullptr;
}

bool TPatternMatcher::Step(long count) {
    // Reaching the limit exactly still passes. The separate flag tells a search that ran out from
    // a malformed pattern.
    mSteps += count;
    if (mSteps <= mMaxSteps) return true;
    mStepsRanOut = true;
    Fail("pattern search ran past its steps");
    return false;
}

// Tries the one position s. A leading '^' has no special meaning to DoMatch, so anchoring is up to
// the caller.
const char* TPatternMatcher::Match(const char* s, const char* pattern) {
    if (mError) return nullptr;
    mLevel = 0;
    mDepth = 0;
    return DoMatch(s, pattern);
}

const char* TPatternMatcher::FindPlain(const char* s, const char* needle, std::size_t needleLength) {
    if (mError) return nullptr;
    if (needleLength == 0) return s;
    if (needleLength > static_cast<std::size_t>(mEnd - s)) return nullptr;
    const char* last = mEnd - needleLength;
    while (s <= last) {
        // Only places where the whole needle still fits are searched: 10 bytes left and a needle
        // of 3 give 8 starts.
        const void* first = std::memchr(s, *needle, static_cast<std::size_t>(last - s) + 1);
        if (!first) return nullptr;
        // Skipped bytes are charged at 64 a step, the comparison at one step per needle byte: 640
        // skipped and a needle of 5 cost 15.
        if (!Step(static_cast<long>(static_cast<const char*>(first) - s) / 64 + static_cast<long>(needleLength)))
            return nullptr;
        s = static_cast<const char*>(first);
        if (std::memcmp(s + 1, needle + 1, needleLength - 1) == 0) return s;
        ++s;
    }
    return nullptr;
}

const char* TPatternMatcher::ClassEnd(const char* p) {
    switch (*p++) {
    case kEscape:
        if (*p == '\0') return Fail("malformed pattern (ends with '%')");
        return p + 1;
    case '[':
        if (*p == '^') ++p;
        // The first character is taken before ']' is looked for, so "[]]" is a set holding ']'.
        do {
            if (*p == '\0') return Fail("malformed pattern (missing ']')");
            // Steps over an escaped character, so "%]" does not close the set.
            if (*(p++) == kEscape && *p != '\0') ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

const char* TPatternMatcher::MatchBalance(const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') return Fail("unbalanced pattern");
    if (s >= mEnd || *s != *p) return nullptr;
    const char b = *p;
    const char e = *(p + 1);
    int open = 1;
    const char* start = s;
    while (++s < mEnd) {
        // The closing mark is tested first, so with two equal marks the second one closes. In
        // "(a(b)c)" the count runs 1, 2, 1, 0.
        if (*s == e) {
            if (--open == 0) {
                if (!Step((s - start) / 16 + 1)) return nullptr;
                return s + 1;
            }
        } else if (*s == b) {
            ++open;
        }
    }
    // A scan that found no end is charged too; the answer is null whether or not the steps last.
    Step((s - start) / 16 + 1);
    return nullptr;
}

// ep stands on the repeat sign, so the rest of the pattern starts at ep + 1.
const char* TPatternMatcher::MaxExpand(const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (s + i < mEnd && SingleMatch(Byte(s + i), p, ep)) ++i;
    if (!Step(i / 16 + 1)) return nullptr;
    // Longest first, backing off one at a time.
    for (; i >= 0; --i) {
        if (const char* res = DoMatch(s + i, ep + 1)) return res;
        if (mError) return nullptr;
    }
    return nullptr;
}

const char* TPatternMatcher::MinExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
        // The rest of the pattern is tried first, and one more character is taken only when it
        // fails.
        if (const char* res = DoMatch(s, ep + 1)) return res;
        if (mError) return nullptr;
        if (s < mEnd && SingleMatch(Byte(s), p, ep))
            ++s;
        else
            return nullptr;
    }
}

const char* TPatternMatcher::StartCapture(const char* s, const char* p, std::ptrdiff_t what) {
    const int level = mLevel;
    if (level >= kMaxCaptures) return Fail("too many captures");
    mCapture[level].init = s;
    mCapture[level].len = what;
    mLevel = level + 1;
    const char* res = DoMatch(s, p);
    // Gives the slot back, so another way through the pattern can use it.
    if (!res) --mLevel;
    return res;
}

const char* TPatternMatcher::EndCapture(const char* s, const char* p) {
    // Closes the innermost open capture: in "(a(b))" the first ')' ends the second capture.
    int l = mLevel - 1;
    while (l >= 0 && mCapture[l].len != kCapUnfinished) --l;
    if (l < 0) return Fail("invalid pattern capture");
    mCapture[l].len = s - mCapture[l].init;
    const char* res = DoMatch(s, p);
    // Open again, since backing off may close it at another place.
    if (!res) mCapture[l].len = kCapUnfinished;
    return res;
}

const char* TPatternMatcher::MatchCapture(const char* s, int l) {
    l -= '1';
    // '1' means slot 0, so "%0" gives -1 and is an error, as is a capture still open.
    if (l < 0 || l >= mLevel || mCapture[l].len == kCapUnfinished) return Fail("invalid capture index");
    // A position capture has no text: the interpreter reads its mark as a length no subject
    // has, so nothing matches.
    if (mCapture[l].len == kCapPosition) {
        Step();
        return nullptr;
    }
    const auto len = static_cast<std::size_t>(mCapture[l].len);
    if (!Step(static_cast<long>(len / 16) + 1)) return nullptr;
    if (static_cast<std::size_t>(mEnd - s) >= len && std::memcmp(mCapture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

const char* TPatternMatcher::DoMatch(const char* s, const char* p) {
    if (mError) return nullptr;
    if (++mDepth > kMaxDepth) return Fail("pattern too complex");
    // Counts the depth down on each return below this point.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{mDepth};
    for (;;) {
        if (!Step()) return nullptr;
        switch (*p) {
        case '(':
            if (*(p + 1) == ')') return StartCapture(s, p + 2, kCapPosition);
            return StartCapture(s, p + 1, kCapUnfinished);
        case ')':
            return EndCapture(s, p + 1);
        case '\0':
            return s;
        case '$':
            // Only as the last pattern character is '$' an anchor; elsewhere it is matched as
            // itself.
            if (*(p + 1) == '\0') return s == mEnd ? s : nullptr;
            break;
        case kEscape:
            if (*(p + 1) == 'b') {
                s = MatchBalance(s, p + 2);
                if (!s) return nullptr;
                // Past '%', 'b' and the two marks.
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p += 2;
                if (*p != '[') return Fail("missing '[' after '%f' in pattern");
                const char* ep = ClassEnd(p);
                if (!ep) return nullptr;
                // Both edges of the subject count as a zero byte: "%f[%a]" matches at the start of
                // "the", as 0 is no letter and 't' is. Nothing is consumed.
                const int previous = s == mSubject ? 0 : Byte(s - 1);
                const int current = s < mEnd ? Byte(s) : 0;
                if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1)) return nullptr;
                p = ep;
                continue;
            }
            if (IsDigit(Byte(p + 1))) {
                s = MatchCapture(s, Byte(p + 1));
                if (!s) return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single-character class, maybe repeated.
        const char* ep = ClassEnd(p);
        if (!ep) return nullptr;
        // At the end of the subject m is false without a read, yet '?', '*' and '-' can still
        // match nothing.
        const bool m = s < mEnd && SingleMatch(Byte(s), p, ep);
        switch (*ep) {
        case '?':
            if (m) {
                if (const char* res = DoMatch(s + 1, ep + 1)) return res;
                if (mError) return nullptr;
            }
            // Going on without the character needs no new call, as nothing is left to undo.
            p = ep + 1;
            continue;
        case '*':
            return MaxExpand(s, p, ep);
        case '+':
            return m ? MaxExpand(s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(s, p, ep);
        default:
            // A plain character advances within the loop, so a long literal costs steps but no
            // depth.
            if (!m) return nullptr;
            ++s;
            p = ep;
            continue;
        }
    }
}

} // namespace OC50
