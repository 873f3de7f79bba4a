#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace OC50 {

// ---------------------------------------------------------------------------
// UTF-8 helpers. A null text reads as the empty text. None of them reads past
// the terminator, even when the last sequence is cut short.

// Writes the UTF-8 form of a code point to out (room for 4 bytes) and answers
// its byte count; 0 (nothing written) for U+FFFE, U+FEFF, U+FFFF and >= 0x110000.
int Utf8Encode(std::uint32_t codePoint, char* out);
// Code point at p; 0 for the terminator and for a malformed sequence.
std::uint32_t Utf8Decode(const char* p);
// Number of characters of a NUL-terminated text.
int Utf8CharCount(const char* text);
// Bytes spanned by the first n characters of a text (stops at the terminator).
int Utf8ByteCount(const char* text, int n);

// ASCII letters only; every other code point is returned unchanged.
std::uint32_t CharToLower(std::uint32_t codePoint);
bool CharIsDigit(std::uint32_t codePoint);

// The locale collation: a loader that answers the collation function, or null
// when no collation module is present. It is asked once, on the first
// comparison of two non-empty texts, and the answer is kept. Setting a loader
// (null included) makes the next comparison ask again.
using TCollateFunction = int (*)(const char* a, const char* b);
using TCollateLoader = TCollateFunction (*)();
void SetCollationHook(TCollateLoader loader);

// Negative, zero or positive. Through the collation when loaded (the
// ignore-case wish is then not passed on); else ASCII case-insensitive when
// asked, else unsigned bytes.
int CompareText(const char* a, const char* b, bool ignoreCase);

// ---------------------------------------------------------------------------

// Option set of searches and replacements.
class TStringFlags {
public:
    enum {
        IgnoreCase = 1,       // ASCII letters without regard to case
        All = 2,              // Replace acts on every occurrence
        Reverse = 4,          // search towards the beginning
        IndexAfterMatch = 8,  // answer the index just after the match
        AtStartOnly = 16,     // test the start index only
    };

    TStringFlags() = default;
    TStringFlags(int flag) : m_flags(flag) {}  // implicit: one flag reads naturally
    TStringFlags(int a, int b, int c, int d, int e) : m_flags(a | b | c | d | e) {}
    // Keeps only the second value (the first is a tag, not a flag).
    TStringFlags(int, int b) : m_flags(b) {}

    int Value() const { return m_flags; }
    bool Has(int flag) const { return (m_flags & flag) != 0; }

private:
    std::int32_t m_flags = 0;
};

// The shared record behind a TString. Reading operations cache the counts and
// the walk position without a lock, so these are atomics: a record shared
// between threads is never edited (edits detach first), only read.
class TStringData {
public:
    explicit TStringData(int capacity);    // empty text, capacity >= 16
    explicit TStringData(const char* text);  // exact copy; null gives an empty record
    ~TStringData();

    TStringData(const TStringData&) = delete;
    TStringData& operator=(const TStringData&) = delete;

    // Byte offset of a character index, walking from the last position found.
    int ByteOffset(int charIndex);

    // Forget the walk position and the cached shape after an edit.
    void ResetWalk();
    void TextChanged();

    char* m_buffer = nullptr;
    std::atomic<std::int32_t> m_refCount{1};
    std::atomic<std::int32_t> m_charCount{-1};   // -1 = not computed
    std::atomic<std::int32_t> m_byteLength{-1};  // -1 = not computed
    std::int32_t m_capacity = 0;
    // Walk character index (high half) and byte offset (low half), kept as one
    // word so a reader never sees half of a pair.
    std::atomic<std::uint64_t> m_walk{0};
    std::int32_t m_threadIndex = 0;  // thread that made the record
    // Whether every character is a well-formed sequence (-1 = not known);
    // walking backwards is only exact on such text.
    std::atomic<std::int8_t> m_wellFormed{-1};
};

class TStringFormatter;

// UTF-8 text shared copy-on-write; indexes count characters, and a negative
// index counts from the end.
class TString {
public:
    // Start index meaning "the first character" (or the last with Reverse).
    static constexpr int DefaultStart = -100000000;

    TString() = default;
    TString(const char* text);  // implicit: literals convert
    TString(const char* text, int byteCount);
    explicit TString(std::uint32_t codePoint);
    TString(const TString& other);
    TString(TString&& other) noexcept;
    ~TString();

    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* text);
    TString& Assign(const char* text, int byteCount);

    const char* CStr() const;
    int Length() const;
    int ByteLength() const;
    bool IsEmpty() const;
    bool IsNotEmpty() const { return !IsEmpty(); }
    bool IsAscii() const;

    // Code point at a character index; 0 at or past the end.
    std::uint32_t CharAt(int index) const;
    long ToLong(int start = 0, int base = 10) const;
    int ToInt(int start = 0) const;
    float ToFloat(int start = 0) const;

    void MakeLower();
    // A private record of at least the given capacity with the same text.
    void MakeUnique(int capacity);

    TString& operator+=(const TString& other);
    TString& operator+=(std::uint32_t codePoint);
    TString& Append(const char* text, int byteCount);
    TString operator+(const TString& other) const;
    TString operator+(std::uint32_t codePoint) const;

    // A negative count means up to the end.
    void Erase(int start, int count = -1);
    void Insert(int index, TString text);
    TString Substring(int start, int count = -1) const;
    void Replace(TString from, TString to, TStringFlags flags = TStringFlags(),
                 int start = DefaultStart);

    // Character index, or -1.
    int Find(std::uint32_t codePoint, TStringFlags flags = TStringFlags(),
             int start = DefaultStart) const;
    int Find(TString text, TStringFlags flags = TStringFlags(), int start = DefaultStart) const;
    int FindFirstOf(TString set, int start = DefaultStart) const;
    int FindFirstNotOf(TString set, int start = DefaultStart) const;
    int FindCharInSet(TString set, int start, bool wantInSet) const;

    // Only IgnoreCase is looked at. The sign orders this string against other.
    std::int8_t Compare(const TString& other, TStringFlags flags = TStringFlags()) const;

    friend bool operator==(const TString& a, const TString& b) {
        return a.ByteLength() == b.ByteLength() && a.Compare(b) == 0;
    }
    friend bool operator!=(const TString& a, const TString& b) { return a.Compare(b) != 0; }
    friend bool operator<(const TString& a, const TString& b) { return a.Compare(b) < 0; }

    int ResolveIndex(int index) const;
    int ResolveStart(int start, TStringFlags flags) const;

    // Typed formatting: every directive of the format takes its argument converted
    // by the argument's own type (one to twelve arguments).
    template <typename... Args>
    static TString Format(const TString& format, const Args&... args);
    void FormatInto(const TString& format, int value);

    // The C library's printf formatting.
    static TString FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
    static TString FormatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    friend class TStringFormatter;

    explicit TString(TStringData* data) : m_data(data) {}

    void Release();
    // Private record before an edit.
    void Detach();
    // Private record before a walk when the record belongs to another thread.
    void DetachForWalk() const;
    // Private record with room for `bytes` bytes (terminator included).
    bool Reserve(std::int64_t bytes);
    std::uint32_t CharAtWalk(int index) const;

    mutable TStringData* m_data = nullptr;
};

// State of one typed formatting run.
class TStringFormatter {
public:
    enum SpecClass {
        Text = 0,       // s and positional specs
        Character = 1,  // c
        Integer = 2,    // d i o u x X p n
        Floating = 3,   // e E f g G
        FloatingL = 4,  // e E f g G directly after L
    };

    // Moves to the next directive, copying the literal text before it; false when
    // none is left (after copying the rest of the format).
    bool Next(const TString& format);
    bool FindNextSpec(const TString& format, int start);

    // The text of one argument under the current directive.
    TString FormatArg(int value) const;
    TString FormatArg(unsigned int value) const;
    TString FormatArg(long value) const;
    TString FormatArg(unsigned long value) const;
    TString FormatArg(long long value) const;
    TString FormatArg(unsigned long long value) const;
    TString FormatArg(float value) const;
    TString FormatArg(double value) const;
    TString FormatArg(bool value) const;
    TString FormatArg(const TString& value) const;
    TString FormatArg(const char* value) const;
    TString FormatArg(char* value) const;
    TString FormatArg(const void* value) const;

    std::int32_t m_scanPos = 0;
    std::int32_t m_specEnd = -1;
    std::int32_t m_specArg = -1;
    std::int32_t m_nextArg = 1;
    TString m_spec;
    TString m_output;
    SpecClass m_specClass = Text;

private:
    std::int32_t m_specStart = 0;  // index of the directive's percent sign
};

// A copy with every "%%" turned into "%".
TString UnescapePercent(const TString& text);

// The text's bytes (all of them, embedded NULs too) as a standard string.
inline std::string ToStdString(const TString& text) {
    return std::string(text.CStr(), static_cast<std::size_t>(text.ByteLength()));
}

template <typename... Args>
TString TString::Format(const TString& format, const Args&... args) {
    static_assert(sizeof...(Args) >= 1 && sizeof...(Args) <= 12, "Format takes 1 to 12 arguments");
    constexpr int count = static_cast<int>(sizeof...(Args));
    TStringFormatter state;
    while (state.Next(format)) {
        const int number = state.m_specArg;
        const int pick = (number >= 2 && number <= count) ? number - 1 : 0;
        int i = 0;
        TString piece;
        ((i++ == pick ? (void)(piece = state.FormatArg(args)) : (void)0), ...);
        state.m_output += piece;
    }
    return state.m_output;
}

}  // namespace OC50
