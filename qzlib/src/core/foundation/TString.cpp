/*
 * Implements a reference-counted UTF-8 string whose copies share one heap record until one of them
 * is edited. Callers index by character, while the record stores bytes, so each record remembers
 * the last character position it walked to and the next lookup continues from there. Character
 * count, byte length and well-formedness are cached beside the text, with -1 meaning not known
 * yet. An edit first makes the record its own, then changes the bytes, and finally updates these
 * caches. Comparison goes through a replaceable collation function, or plain byte order when there
 * is none.
 */
#include "core/foundation/TString.h"

#include "core/foundation/TThread.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace OC50 {

namespace {

// CStr answers this when a string has no record, so readers can scan up to a terminator without
// testing for null.
const char kEmptyText[1] = {0};

// Largest text a record holds: lengths are 32-bit.
constexpr std::int64_t kMaxBytes = INT_MAX - 8;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A stray continuation byte (0x80 to 0xBF) counts as one character of its own, so a walk over
// malformed text still advances. Everything from 0xF0 up counts as four bytes.
int LeadLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Bytes of the character at p by the lead-byte rule, never past the terminator.
int StepLength(const char* p) {
    // The first byte is taken without a test, so the answer is at least 1 even at the terminator;
    // callers check for the end before stepping. A cut-off sequence such as E2 82 00 gives 2
    // rather than 3.
    const int n = LeadLength(static_cast<unsigned char>(p[0]));
    int i = 1;
    while (i < n && p[i] != 0) ++i;
    return i;
}

std::uint64_t PackWalk(int charIndex, int byteOffset) {
    // Character index in the high half, byte offset in the low half: index 3 at offset 7 packs to
    // 0x0000000300000007. Going through uint32_t keeps a sign from spreading into the other half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(charIndex)) << 32) |
           static_cast<std::uint32_t>(byteOffset);
}
int WalkIndex(std::uint64_t walk) { return static_cast<int>(walk >> 32); }
int WalkOffset(std::uint64_t walk) { return static_cast<int>(walk & 0xFFFFFFFFu); }

// Each lead byte is followed by exactly the continuation bytes its length
// asks for, so character boundaries are the non-continuation bytes.
bool WellFormed(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        if (IsContinuation(*p)) return false;
        const int n = LeadLength(*p);
        for (int i = 1; i < n; ++i) {
            if (!IsContinuation(p[i])) return false;  // also stops at the terminator
        }
        p += n;
    }
    return true;
}

// Buffers come from malloc because Reserve grows them with realloc and the record's destructor
// frees them; new[] would not fit either.
char* AllocBuffer(std::int64_t bytes) {
    return static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes)));
}

// --- Collation hook --------------------------------------------------------

std::mutex g_collateMutex;
std::atomic<TCollateLoader> g_collateLoader{nullptr};
// Set once the loader has been asked, even if it answered null, so that a missing collation is not
// looked up again on each comparison.
std::atomic<bool> g_collateAsked{false};
std::atomic<TCollateFunction> g_collate{nullptr};

TCollateFunction Collation() {
    // Double-checked: once the flag is set, comparisons skip the mutex, and the acquire load pairs
    // with the release store below so that g_collate is seen filled in. The loader runs with the
    // mutex held, so it must not call SetCollationHook or compare two non-empty texts itself.
    if (!g_collateAsked.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_collateMutex);
        if (!g_collateAsked.load(std::memory_order_relaxed)) {
            const TCollateLoader loader = g_collateLoader.load(std::memory_order_relaxed);
            g_collate.store(loader ? loader() : nullptr, std::memory_order_relaxed);
            g_collateAsked.store(true, std::memory_order_release);
        }
    }
    return g_collate.load(std::memory_order_relaxed);
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8 helpers

int Utf8Encode(std::uint32_t c, char* out) {
    // Refused code points give 0 and leave out untouched; otherwise up to 4 bytes are written,
    // without a terminator. For example 0x20AC becomes E2 82 AC. Code point 0 would come out as a
    // single zero byte, which is why the string methods filter it before calling.
    if (c == 0xFFFE || c == 0xFEFF || c == 0xFFFF || c >= 0x110000) return 0;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::uint32_t Utf8Decode(const char* text) {
    // Each entry is what the marker bits of the lead and continuation bytes add up to, so one
    // subtraction replaces masking every byte. C3 A9 gives (0xC3 << 6) + 0xA9 = 0x3169, and less
    // 0x3080 that is 0xE9.
    static const std::uint32_t kOffsets[4] = {0, 0x3080, 0xE2080, 0x3C82080};
    if (!text) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const int n = LeadLength(p[0]);
    // A lone continuation byte decodes to 0, the same answer as the terminator, so callers cannot
    // tell the two apart by the value alone.
    if (n == 1) return p[0] < 0x80 ? p[0] : 0;
    std::uint32_t c = p[0];
    for (int i = 1; i < n; ++i) {
        if (p[i] < 0x80) return 0;  // the terminator included: nothing after it is read
        c = (c << 6) + p[i];
    }
    return c - kOffsets[n - 1];
}

int Utf8CharCount(const char* text) {
    if (!text) return 0;
    int count = 0;
    while (*text != 0) {
        text += StepLength(text);
        ++count;
    }
    return count;
}

int Utf8ByteCount(const char* text, int n) {
    if (!text) return 0;
    const char* p = text;
    // Stops at the terminator when n exceeds the text, and a zero or negative n gives 0 bytes.
    for (int i = 0; i < n && *p != 0; ++i) p += StepLength(p);
    return static_cast<int>(p - text);
}

// Folds ASCII letters only. That makes it usable on single bytes too, as CompareText does, since
// bytes from 0x80 up pass through unchanged.
std::uint32_t CharToLower(std::uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool CharIsDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }

void SetCollationHook(TCollateLoader loader) {
    // Forgets the earlier answer as well as replacing the loader, so the next comparison that
    // needs collation asks the new one. The flag is cleared last, with release order, after both
    // pointers are in place.
    std::lock_guard<std::mutex> lock(g_collateMutex);
    g_collateLoader.store(loader, std::memory_order_relaxed);
    g_collate.store(nullptr, std::memory_order_relaxed);
    g_collateAsked.store(false, std::memory_order_release);
}

int CompareText(const char* a, const char* b, bool ignoreCase) {
    if (!a) a = kEmptyText;
    if (!b) b = kEmptyText;
    // An empty text sorts before any other and equals another empty one; this is settled here, so
    // the collation function is not called with an empty text.
    if (a[0] == 0 || b[0] == 0) return (a[0] != 0) - (b[0] != 0);
    if (const TCollateFunction collate = Collation()) {
        // A module may answer any int: only its sign survives the 8-bit answer of Compare.
        const int order = collate(a, b);
        return (order > 0) - (order < 0);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    // Our own answers are -1, 0 or 1 so that keeping the low byte keeps the sign.
    for (;; ++p, ++q) {
        // Bytes are compared unsigned, so 0xC3 sorts after 'z' whatever the sign of char. For
        // well-formed UTF-8 this is also code point order.
        std::uint32_t x = *p;
        std::uint32_t y = *q;
        if (ignoreCase) {
            x = CharToLower(x);
            y = CharToLower(y);
        }
        // Stops at the first difference or when both texts end together; if only one has ended,
        // its 0 is the smaller value, so a prefix sorts first.
        if (x != y || x == 0) return Sign(static_cast<int>(x) - static_cast<int>(y));
    }
}

// ---------------------------------------------------------------------------
// TStringData

TStringData::TStringData(int capacity) : m_capacity(std::max(capacity, 16)), m_threadIndex(GetThreadIndex()) {
    // A throw here leaves nothing to free, as the destructor does not run for a half-built record.
    // The thread index noted above is what DetachForWalk later compares.
    m_buffer = AllocBuffer(m_capacity);
    if (!m_buffer) throw std::bad_alloc();
    m_buffer[0] = 0;
}

TStringData::TStringData(const char* text) : m_threadIndex(GetThreadIndex()) {
    if (!text) {
        m_capacity = 16;
        m_buffer = AllocBuffer(m_capacity);
        if (!m_buffer) throw std::bad_alloc();
        m_buffer[0] = 0;
        m_charCount.store(0, std::memory_order_relaxed);
        m_byteLength.store(0, std::memory_order_relaxed);
        return;
    }
    const std::size_t length = std::strlen(text);
    if (static_cast<std::int64_t>(length) > kMaxBytes) throw std::bad_alloc();
    m_capacity = static_cast<int>(length) + 1;
    m_buffer = AllocBuffer(m_capacity);
    if (!m_buffer) throw std::bad_alloc();
    std::memcpy(m_buffer, text, length + 1);
    m_byteLength.store(static_cast<int>(length), std::memory_order_relaxed);
    // Zero or one byte settles the character count at once; anything longer is stored as -1 and
    // counted when Length first asks.
    m_charCount.store(length == 0 ? 0 : (length == 1 ? 1 : -1), std::memory_order_relaxed);
}

TStringData::~TStringData() { std::free(m_buffer); }

// Index 0 at offset 0 is valid for any text, so this is the position to fall back to after an edit
// in front of the remembered one.
void TStringData::ResetWalk() { m_walk.store(0, std::memory_order_relaxed); }

// Puts the well-formedness answer back to unknown; ByteOffset checks the text again only if it
// wants to walk backwards.
void TStringData::TextChanged() { m_wellFormed.store(-1, std::memory_order_relaxed); }

int TStringData::ByteOffset(int charIndex) {
    if (charIndex <= 0) return 0;
    // Index and offset are loaded as one 64-bit value, so a reader cannot combine the index of one
    // walk with the offset of another.
    const std::uint64_t walk = m_walk.load(std::memory_order_relaxed);
    int index = WalkIndex(walk);
    int offset = WalkOffset(walk);
    const char* text = m_buffer;

    // Going back pays off only when the target is nearer to the remembered position than to the
    // start. From index 100, character 60 is 40 steps back and is walked backwards; character 40
    // is reached faster from the beginning.
    bool backwards = charIndex < index && charIndex > index / 2;
    if (backwards) {
        // Backward steps look for non-continuation bytes while forward steps trust the lead byte,
        // and the two agree only on well-formed text. C3 41 is one character going forward but
        // shows two boundaries going back, so malformed text is walked from the start.
        std::int8_t wf = m_wellFormed.load(std::memory_order_relaxed);
        if (wf < 0) {
            wf = WellFormed(text) ? 1 : 0;
            m_wellFormed.store(wf, std::memory_order_relaxed);
        }
        backwards = wf == 1;
    }
    if (backwards) {
        while (index > charIndex && offset > 0) {
            --offset;
            while (offset > 0 && IsContinuation(static_cast<unsigned char>(text[offset]))) --offset;
            --index;
        }
    } else {
        if (charIndex < index) {
            index = 0;
            offset = 0;
        }
        // An index past the end stops at the terminator, and the position stored below is the one
        // actually reached, not the one asked for.
        while (index < charIndex && text[offset] != 0) {
            offset += StepLength(text + offset);
            ++index;
        }
    }
    m_walk.store(PackWalk(index, offset), std::memory_order_relaxed);
    return offset;
}

// ---------------------------------------------------------------------------
// TString: life cycle

TString::TString(const char* text) : m_data(new TStringData(text)) {}

TString::TString(const char* text, int byteCount) {
    // An embedded terminator ends the text: a record never holds a NUL.
    std::size_t n = 0;
    if (text && byteCount > 0) {
        // The search covers byteCount bytes at most, so the text needs no terminator of its own. A
        // null text or a count of zero or less gives an empty string.
        const void* nul = std::memchr(text, 0, static_cast<std::size_t>(byteCount));
        n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                : static_cast<std::size_t>(byteCount);
    }
    m_data = new TStringData(static_cast<int>(n) + 1);
    if (n) std::memcpy(m_data->m_buffer, text, n);
    m_data->m_buffer[n] = 0;
    m_data->m_byteLength.store(static_cast<int>(n), std::memory_order_relaxed);
}

TString::TString(std::uint32_t codePoint) {
    char bytes[4];
    const int n = codePoint == 0 ? 0 : Utf8Encode(codePoint, bytes);
    // Code point 0 and those Utf8Encode refuses make no record, leaving an empty string.
    if (n == 0) return;
    m_data = new TStringData(n + 1);
    std::memcpy(m_data->m_buffer, bytes, static_cast<std::size_t>(n));
    m_data->m_buffer[n] = 0;
    m_data->m_byteLength.store(n, std::memory_order_relaxed);
    m_data->m_charCount.store(1, std::memory_order_relaxed);
}

TString::TString(const TString& other) : m_data(other.m_data) {
    // Relaxed is enough for taking a reference: the one held by other already keeps the record
    // alive.
    if (m_data) m_data->m_refCount.fetch_add(1, std::memory_order_relaxed);
}

TString::TString(TString&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }

TString::~TString() { Release(); }

void TString::Release() {
    // Whoever drops the last reference deletes the record; acquire-release order makes the other
    // holders' earlier accesses complete before that happens.
    if (m_data && m_data->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_data;
    m_data = nullptr;
}

TString& TString::operator=(const TString& other) {
    // Strings that already share a record have nothing to exchange, and leaving early keeps the
    // count untouched.
    if (this == &other || m_data == other.m_data) return *this;
    if (other.m_data) other.m_data->m_refCount.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_data = other.m_data;
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this != &other) {
        Release();
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text) {
    // The new text is copied before the old record is released, so text may point into this
    // string's own buffer, as in s = s.CStr() + 3. Assign relies on the same order.
    TString fresh(text);
    return *this = std::move(fresh);
}

TString& TString::Assign(const char* text, int byteCount) {
    TString fresh(text, byteCount);
    return *this = std::move(fresh);
}

void TString::MakeUnique(int capacity) {
    const int length = ByteLength();
    // The copy belongs to the calling thread and has room for the text and its terminator even if
    // capacity asks for less. Count and well-formedness carry over because the bytes are the same;
    // the remembered position does not.
    TStringData* fresh = new TStringData(std::max(capacity, length + 1));
    if (m_data) {
        std::memcpy(fresh->m_buffer, m_data->m_buffer, static_cast<std::size_t>(length) + 1);
        fresh->m_charCount.store(m_data->m_charCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        fresh->m_wellFormed.store(m_data->m_wellFormed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    } else {
        fresh->m_charCount.store(0, std::memory_order_relaxed);
    }
    fresh->m_byteLength.store(length, std::memory_order_relaxed);
    // Dropped only after the copy, since this may be the last reference to the bytes being copied.
    Release();
    m_data = fresh;
}

void TString::Detach() {
    // Has to run before any write to the buffer, or the edit would show up in every string sharing
    // the record. Pointers into the buffer taken earlier may belong to the old record afterwards.
    if (m_data && m_data->m_refCount.load(std::memory_order_acquire) > 1) MakeUnique(m_data->m_capacity);
}

void TString::DetachForWalk() const {
    // The walk position is written while reading: a record another thread
    // made and still shares is copied rather than walked in place.
    if (m_data && m_data->m_refCount.load(std::memory_order_acquire) > 1 &&
        m_data->m_threadIndex != GetThreadIndex()) {
        // The text stays equal, which is why a const method may do this, but m_data moves to a new
        // record. A pointer from an earlier CStr() then lives only as long as the other holders
        // keep the old one.
        const_cast<TString*>(this)->MakeUnique(m_data->m_capacity);
    }
}

// The size includes the terminator. True means the record is unshared and large enough; the buffer
// may have moved, so callers fetch pointers and offsets afterwards.
bool TString::Reserve(std::int64_t bytes) {
    if (bytes > kMaxBytes) return false;
    if (!m_data) {
        m_data = new TStringData(static_cast<int>(bytes));
        m_data->m_charCount.store(0, std::memory_order_relaxed);
        m_data->m_byteLength.store(0, std::memory_order_relaxed);
        return true;
    }
    Detach();
    if (m_data->m_capacity >= bytes) return true;
    // Grows by half so that repeated appends do not reallocate each time: with capacity 100, a
    // request for 101 gives 150 and one for 400 gives 400.
    const std::int64_t grown = std::min<std::int64_t>(
        kMaxBytes, std::max<std::int64_t>(bytes, m_data->m_capacity + m_data->m_capacity / 2));
    char* buffer = static_cast<char*>(std::realloc(m_data->m_buffer, static_cast<std::size_t>(grown)));
    // A failed realloc leaves the old buffer valid, so the string keeps its text and the calling
    // edit simply gives up.
    if (!buffer) return false;
    m_data->m_buffer = buffer;
    m_data->m_capacity = static_cast<int>(grown);
    return true;
}

// ---------------------------------------------------------------------------
// TString: access

const char* TString::CStr() const { return (m_data && m_data->m_buffer) ? m_data->m_buffer : kEmptyText; }

int TString::Length() const {
    if (!m_data) return 0;
    int count = m_data->m_charCount.load(std::memory_order_relaxed);
    if (count < 0) {
        // Counting is linear in the text, so the result is kept in the record, where all strings
        // sharing it benefit.
        count = Utf8CharCount(m_data->m_buffer);
        m_data->m_charCount.store(count, std::memory_order_relaxed);
    }
    return count;
}

int TString::ByteLength() const {
    if (!m_data) return 0;
    int length = m_data->m_byteLength.load(std::memory_order_relaxed);
    if (length < 0) {
        length = static_cast<int>(std::strlen(m_data->m_buffer));
        m_data->m_byteLength.store(length, std::memory_order_relaxed);
    }
    return length;
}

bool TString::IsEmpty() const { return !m_data || !m_data->m_buffer || m_data->m_buffer[0] == 0; }

bool TString::IsAscii() const {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(CStr()); *p; ++p) {
        if (*p >= 0x80) return false;
    }
    return true;
}

int TString::ResolveIndex(int index) const {
    if (index >= 0) return index;
    // Negative indexes count from the end and clamp at the start: in a three-character text -1
    // becomes 2 and -5 becomes 0.
    const std::int64_t resolved = static_cast<std::int64_t>(Length()) + index;
    return resolved < 0 ? 0 : static_cast<int>(resolved);
}

int TString::ResolveStart(int start, TStringFlags flags) const {
    // The default start depends on direction: the last character for a reverse search, the first
    // otherwise. An explicit start beyond the end is cut to Length(), which the searches then
    // handle themselves.
    if (start == DefaultStart) return flags.Has(TStringFlags::Reverse) ? Length() - 1 : 0;
    return std::min(ResolveIndex(start), Length());
}

// Walk without the detach check: callers have already made it.
std::uint32_t TString::CharAtWalk(int index) const {
    if (!m_data) return 0;
    return Utf8Decode(m_data->m_buffer + m_data->ByteOffset(index));
}

std::uint32_t TString::CharAt(int index) const {
    if (index >= Length()) return 0;
    index = ResolveIndex(index);
    // The first character needs no walk, so a record shared with another thread is read without
    // copying it.
    if (index == 0) return Utf8Decode(CStr());
    DetachForWalk();
    return CharAtWalk(index);
}

long TString::ToLong(int start, int base) const {
    if (IsEmpty()) return 0;
    start = ResolveIndex(start);
    if (start >= Length()) return 0;
    DetachForWalk();
    // Parsing stops at the first character that does not fit the base, and text without a leading
    // number gives 0.
    return std::strtol(m_data->m_buffer + m_data->ByteOffset(start), nullptr, base);
}

int TString::ToInt(int start) const {
    if (IsEmpty()) return 0;
    start = ResolveIndex(start);
    if (start >= Length()) return 0;
    DetachForWalk();
    // atoi without its undefined overflow: the low 32 bits, as the C library gives.
    return static_cast<int>(std::strtol(m_data->m_buffer + m_data->ByteOffset(start), nullptr, 10));
}

float TString::ToFloat(int start) const {
    if (IsEmpty()) return 0.0f;
    start = ResolveIndex(start);
    if (start >= Length()) return 0.0f;
    DetachForWalk();
    const double value = std::strtod(m_data->m_buffer + m_data->ByteOffset(start), nullptr);
    // A finite double beyond the largest float is turned into infinity explicitly, because
    // converting it by a cast is undefined in C++.
    if (std::isfinite(value) && std::fabs(value) > 3.4028234663852886e38)
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

// ---------------------------------------------------------------------------
// TString: editing

void TString::MakeLower() {
    if (IsEmpty()) return;
    Detach();
    // Swaps single ASCII bytes in place, so lengths, character boundaries and the remembered
    // position all stay valid.
    for (char* p = m_data->m_buffer; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
    }
}

TString& TString::operator+=(const TString& other) {
    if (!other.m_data) return *this;
    // Appending to an empty string just shares the other record, with no bytes copied.
    if (IsEmpty()) return *this = other;
    const TString keep(other);  // survives our detach when other is this string
    const int add = keep.ByteLength();
    const int otherChars = keep.m_data->m_charCount.load(std::memory_order_relaxed);
    const int length = ByteLength();
    // When the result would be too long or memory runs out, the string is left as it was and the
    // caller gets no signal.
    if (!Reserve(static_cast<std::int64_t>(length) + add + 1)) return *this;
    std::memcpy(m_data->m_buffer + length, keep.CStr(), static_cast<std::size_t>(add) + 1);
    const int chars = m_data->m_charCount.load(std::memory_order_relaxed);
    m_data->m_byteLength.store(length + add, std::memory_order_relaxed);
    // A sum is stored only if both counts are known; otherwise -1 leaves the counting to the next
    // Length call.
    m_data->m_charCount.store((chars >= 0 && otherChars >= 0) ? chars + otherChars : -1,
                              std::memory_order_relaxed);
    // The remembered position is kept, because the bytes in front of it have not moved.
    m_data->TextChanged();
    return *this;
}

TString& TString::operator+=(std::uint32_t codePoint) {
    char bytes[4];
    const int n = codePoint == 0 ? 0 : Utf8Encode(codePoint, bytes);
    if (n == 0) return *this;
    const int length = ByteLength();
    if (!Reserve(static_cast<std::int64_t>(length) + 5 + 1)) return *this;
    std::memcpy(m_data->m_buffer + length, bytes, static_cast<std::size_t>(n));
    m_data->m_buffer[length + n] = 0;
    m_data->m_byteLength.store(length + n, std::memory_order_relaxed);
    const int chars = m_data->m_charCount.load(std::memory_order_relaxed);
    if (chars >= 0) m_data->m_charCount.store(chars + 1, std::memory_order_relaxed);
    m_data->TextChanged();
    return *this;
}

TString& TString::Append(const char* text, int byteCount) { return *this += TString(text, byteCount); }

TString TString::operator+(const TString& other) const {
    const int a = ByteLength();
    const int b = other.ByteLength();
    const std::int64_t total = static_cast<std::int64_t>(a) + b;
    if (total > kMaxBytes) return *this;
    TStringData* data = new TStringData(static_cast<int>(total) + 1);
    std::memcpy(data->m_buffer, CStr(), static_cast<std::size_t>(a));
    // Copies b + 1 bytes so that the terminator comes along; it also works without a record, since
    // CStr then points at an empty text.
    std::memcpy(data->m_buffer + a, other.CStr(), static_cast<std::size_t>(b) + 1);
    data->m_byteLength.store(static_cast<int>(total), std::memory_order_relaxed);
    const int ca = m_data ? m_data->m_charCount.load(std::memory_order_relaxed) : 0;
    const int cb = other.m_data ? other.m_data->m_charCount.load(std::memory_order_relaxed) : 0;
    data->m_charCount.store((ca >= 0 && cb >= 0) ? ca + cb : -1, std::memory_order_relaxed);
    return TString(data);
}

TString TString::operator+(std::uint32_t codePoint) const {
    TString result(*this);
    result += codePoint;
    return result;
}

void TString::Erase(int start, int count) {
    Detach();
    if (IsEmpty()) return;
    const int length = Length();
    if (start < 0) {
        start += length;
        if (start < 0) return;  // before the first character: nothing to erase
    }
    if (start >= length) return;
    if (count < 0) count = length - start;
    const int bytes = ByteLength();
    char* buffer = m_data->m_buffer;
    const int from = m_data->ByteOffset(start);
    // Compared in 64 bits, as start + count could overflow int for a large count. For "hello" with
    // start 1 and count 2, from is 1 and to is 3, so "lo" and its terminator move down and "hlo"
    // remains.
    if (static_cast<std::int64_t>(start) + count < length) {
        const int to = m_data->ByteOffset(start + count);
        std::memmove(buffer + from, buffer + to, static_cast<std::size_t>(bytes - to) + 1);
        m_data->m_byteLength.store(bytes - (to - from), std::memory_order_relaxed);
        m_data->m_charCount.store(length - count, std::memory_order_relaxed);
    } else {
        buffer[from] = 0;
        m_data->m_byteLength.store(from, std::memory_order_relaxed);
        m_data->m_charCount.store(start, std::memory_order_relaxed);
    }
    // Finding the end of the range may have left the remembered position behind start, where the
    // offsets no longer hold.
    if (WalkIndex(m_data->m_walk.load(std::memory_order_relaxed)) > start) m_data->ResetWalk();
    m_data->TextChanged();
}

void TString::Insert(int index, TString text) {
    if (text.IsEmpty()) return;
    index = ResolveIndex(index);
    if (index == 0) {
        *this = text + *this;
        return;
    }
    if (!m_data || index >= Length()) {
        *this += text;
        return;
    }
    const int bytes = ByteLength();
    const int add = text.ByteLength();
    if (!Reserve(static_cast<std::int64_t>(bytes) + add + 1)) return;
    // Taken after Reserve, which may have moved the buffer or switched to another record.
    char* buffer = m_data->m_buffer;
    const int at = m_data->ByteOffset(index);
    std::memmove(buffer + at + add, buffer + at, static_cast<std::size_t>(bytes - at) + 1);
    // The source cannot overlap the gap: text is a by-value copy, so had it shared this record,
    // Reserve would have detached first.
    std::memcpy(buffer + at, text.CStr(), static_cast<std::size_t>(add));
    const int chars = m_data->m_charCount.load(std::memory_order_relaxed);
    const int textChars = text.m_data->m_charCount.load(std::memory_order_relaxed);
    m_data->m_byteLength.store(bytes + add, std::memory_order_relaxed);
    m_data->m_charCount.store((chars >= 0 && textChars >= 0) ? chars + textChars : -1,
                              std::memory_order_relaxed);
    if (WalkIndex(m_data->m_walk.load(std::memory_order_relaxed)) > index) m_data->ResetWalk();
    m_data->TextChanged();
}

TString TString::Substring(int start, int count) const {
    if (IsEmpty()) return TString();
    start = ResolveIndex(start);
    const int length = Length();
    if (start >= length) return TString();
    // A count of -1 means up to the end, and one reaching too far is shortened; other negative
    // counts give an empty string. Substring(-3, 2) of "hello" starts at 2 and gives "ll".
    if (count == -1 || static_cast<std::int64_t>(start) + count > length) count = length - start;
    if (count <= 0) return TString();
    DetachForWalk();
    const int from = m_data->ByteOffset(start);
    // Continues from the position the previous call stored, so only the characters of the
    // substring itself are walked.
    const int to = m_data->ByteOffset(start + count);
    TString result(m_data->m_buffer + from, to - from);
    result.m_data->m_charCount.store(count, std::memory_order_relaxed);
    return result;
}

void TString::Replace(TString from, TString to, TStringFlags flags, int start) {
    // from and to are copies holding their own references, so either may be this very string;
    // detaching here leaves their text unchanged while this one is edited.
    Detach();
    if (IsEmpty() || from.IsEmpty()) return;  // an empty pattern would match forever
    // The match index must be where the occurrence starts.
    const TStringFlags searchFlags(0, flags.Value() & ~TStringFlags::IndexAfterMatch);
    const bool reverse = flags.Has(TStringFlags::Reverse);
    const int fromChars = from.Length();
    const int toChars = to.Length();
    const int toBytes = to.ByteLength();
    int next = start;
    for (;;) {
        const int match = Find(from, searchFlags, next);
        if (match < 0) break;
        const int bytes = ByteLength();
        const int at = m_data->ByteOffset(match);
        // Measured in this text: an ignore-case match need not have the pattern's bytes.
        const int end = m_data->ByteOffset(match + fromChars);
        // The new byte length, without the terminator: 10 bytes with a 3-byte match replaced by 5
        // gives 12, so a capacity of 13 is needed.
        const std::int64_t grown = static_cast<std::int64_t>(bytes) + toBytes - (end - at);
        if (grown + 1 > m_data->m_capacity && !Reserve(grown + 1)) break;
        char* buffer = m_data->m_buffer;
        if (end - at != toBytes)
            std::memmove(buffer + at + toBytes, buffer + end, static_cast<std::size_t>(bytes - end) + 1);
        std::memcpy(buffer + at, to.CStr(), static_cast<std::size_t>(toBytes));
        if (WalkIndex(m_data->m_walk.load(std::memory_order_relaxed)) > match) m_data->ResetWalk();
        m_data->m_byteLength.store(static_cast<int>(grown), std::memory_order_relaxed);
        const int chars = m_data->m_charCount.load(std::memory_order_relaxed);
        if (chars >= 0) m_data->m_charCount.store(chars + toChars - fromChars, std::memory_order_relaxed);
        m_data->TextChanged();
        if (!flags.Has(TStringFlags::All)) break;
        if (reverse) {
            next = match - 1;
            if (next < 0) break;  // -1 would restart at the last character
        } else {
            // Continues behind the inserted text, so a replacement that contains the pattern is
            // not matched again: "a" to "aa" turns "aba" into "aabaa" and ends.
            next = match + toChars;
        }
    }
}

// ---------------------------------------------------------------------------
// TString: searching

int TString::Find(std::uint32_t codePoint, TStringFlags flags, int start) const {
    if (IsEmpty()) return -1;
    const int length = Length();
    const bool reverse = flags.Has(TStringFlags::Reverse);
    int index = ResolveStart(start, flags);
    if (index >= length) {
        if (!reverse) return -1;
        // A reverse search starting beyond the end begins at the last character, whereas a forward
        // one has nothing left to look at.
        index = length - 1;
    }
    const bool ignoreCase = flags.Has(TStringFlags::IgnoreCase);
    if (ignoreCase && codePoint < 128) codePoint = CharToLower(codePoint);
    const int after = flags.Has(TStringFlags::IndexAfterMatch) ? 1 : 0;
    DetachForWalk();
    for (; index >= 0; index += reverse ? -1 : 1) {
        std::uint32_t c = CharAtWalk(index);
        // A character that decodes to 0, such as a stray continuation byte, ends the search even
        // if more text follows.
        if (c == 0) return -1;
        if (ignoreCase && c < 128) c = CharToLower(c);
        if (c == codePoint) return index + after;
        if (flags.Has(TStringFlags::AtStartOnly)) return -1;
    }
    return -1;
}

int TString::Find(TString text, TStringFlags flags, int start) const {
    if (IsEmpty()) return -1;
    DetachForWalk();
    const int length = Length();
    const bool reverse = flags.Has(TStringFlags::Reverse);
    int index = ResolveStart(start, flags);
    if (index >= length) {
        if (!reverse) return -1;
        index = length - 1;
    }
    const int textChars = text.Length();
    const int textBytes = text.ByteLength();
    const int after = flags.Has(TStringFlags::IndexAfterMatch) ? textChars : 0;
    const bool ignoreCase = flags.Has(TStringFlags::IgnoreCase);
    std::vector<std::uint32_t> sought;
    if (ignoreCase) {
        // text is a by-value copy and MakeLower detaches it, so the caller's string keeps its
        // case. Decoding it once up front spares doing so at each position.
        text.MakeLower();
        sought.reserve(static_cast<std::size_t>(textChars));
        for (const char* p = text.CStr(); *p; p += StepLength(p)) sought.push_back(Utf8Decode(p));
    }
    // The last index where the sought text still fits: 3 characters in 10 gives 7. Only the
    // forward loop needs it; in reverse, a start beyond it fails to match and moves down.
    const int last = length - textChars;
    if (!reverse && index > last) return -1;
    for (; reverse ? index >= 0 : index <= last; index += reverse ? -1 : 1) {
        const char* here = m_data->m_buffer + m_data->ByteOffset(index);
        if (Utf8Decode(here) == 0) return -1;
        bool match;
        if (ignoreCase) {
            match = true;
            const char* p = here;
            for (std::size_t k = 0; k < sought.size(); ++k) {
                std::uint32_t c = Utf8Decode(p);
                if (c < 128) c = CharToLower(c);
                if (*p == 0 || c != sought[k]) {
                    match = false;
                    break;
                }
                p += StepLength(p);
            }
        } else {
            // strncmp stops at the terminator, so a candidate near the end is not read past the
            // buffer. An empty sought text compares zero bytes and matches at the first position
            // tried.
            match = std::strncmp(here, text.CStr(), static_cast<std::size_t>(textBytes)) == 0;
        }
        if (match) return index + after;
        if (flags.Has(TStringFlags::AtStartOnly)) return -1;
    }
    return -1;
}

int TString::FindCharInSet(TString set, int start, bool wantInSet) const {
    if (IsEmpty() || set.IsEmpty()) return -1;
    int index = ResolveStart(start, TStringFlags());
    const int length = Length();
    if (index >= length) return -1;
    // Sets are a few characters, mostly ASCII: those go in a bitmap, the others in a short list
    // searched in turn. Formatting looks for its conversion letters this way on every call.
    std::uint64_t ascii[2] = {0, 0};
    std::vector<std::uint32_t> others;
    // Splits the set once: 'a' is 97, so it sets bit 33 of ascii[1], and testing a character then
    // costs one shift instead of a search.
    for (const char* p = set.CStr(); *p; p += StepLength(p)) {
        const std::uint32_t c = Utf8Decode(p);
        if (c < 128)
            ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
        else
            others.push_back(c);
    }
    DetachForWalk();
    for (; index < length; ++index) {
        const std::uint32_t c = CharAtWalk(index);
        const bool inSet = c < 128 ? ((ascii[c >> 6] >> (c & 63)) & 1) != 0
                                   : std::find(others.begin(), others.end(), c) != others.end();
        // One loop serves both directions of the question: FindFirstOf stops at the first member,
        // FindFirstNotOf at the first character outside the set.
        if (inSet == wantInSet) return index;
    }
    return -1;
}

int TString::FindFirstOf(TString set, int start) const { return FindCharInSet(std::move(set), start, true); }

int TString::FindFirstNotOf(TString set, int start) const {
    return FindCharInSet(std::move(set), start, false);
}

// ---------------------------------------------------------------------------
// TString: comparison

std::int8_t TString::Compare(const TString& other, TStringFlags flags) const {
    // Strings sharing a record are equal without reading the text or asking the collation
    // function.
    if (m_data == other.m_data) return 0;
    // CompareText answers -1, 0 or 1, which the low byte keeps.
    return static_cast<std::int8_t>(
        CompareText(CStr(), other.CStr(), flags.Has(TStringFlags::IgnoreCase)));
}

}  // namespace OC50
