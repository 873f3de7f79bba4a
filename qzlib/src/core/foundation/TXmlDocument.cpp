/*
 * Loads, parses and saves XML on top of TinyXML. ReadDocument takes a file that is either plain
 * text or a "ZXML" deflate container, checks its sizes, and leaves normalised text followed by NUL
 * padding. Both loading and Parse then pass through ParsePadded, which has TXmlNestingScan measure
 * the element depth without recursion before TinyXML's recursive parser may see the text. Saving
 * prints the tree to memory and writes it out in one piece, and PrintToString reuses that path.
 */
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/TDataElement.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace OC50 {

namespace {

// Deflate cannot shrink text by more than this factor; a header promising more lies.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Little-endian whatever the host: bytes 2C 01 00 00 give 300. Each byte is widened before its
// shift, so a high b[3] cannot run into an int's sign bit.
std::uint32_t GetU32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void LogDamaged(const TString& name, const char* why) {
    WriteLog(TString("ERROR: XML document ") + name + ": " + why);
}

// TinyXML steps over a whole UTF-8 sequence from its lead byte without looking for the
// terminator, so a text that ends inside a sequence sends it up to three bytes past the end.
// Every text it parses is followed by this many NUL bytes.
constexpr std::size_t kParsePadding = 8;

// A document's text with its line ends made '\n', cut at its first NUL, followed by
// kParsePadding NUL bytes.
struct TPaddedText {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
};

// Answers null instead of throwing when memory runs out, so callers must test it. The bytes start
// uninitialised, padding included; whoever fills the buffer also has to clear the tail.
std::unique_ptr<char[]> AllocatePadded(std::size_t length) {
    return std::unique_ptr<char[]>(new (std::nothrow) char[length + kParsePadding]);
}

// In place: CR LF and lone CR become LF; the text stops at its first NUL; then the padding.
void NormaliseLineEnds(char* buffer, std::size_t length, TPaddedText* text) {
    std::size_t out = 0;
    // The write position never passes the read position, which is what makes working in place
    // possible. The five characters a, CR, LF, CR, b become a, LF, LF, b with a length of 4.
    for (std::size_t in = 0; in < length; ++in) {
        const char c = buffer[in];
        if (c == '\0')
            break;
        if (c == '\r') {
            buffer[out++] = '\n';
            if (in + 1 < length && buffer[in + 1] == '\n')
                ++in;
        } else {
            buffer[out++] = c;
        }
    }
    // Clears what the shortening left behind as well as the padding: with 5 bytes in and 4 out,
    // that is 1 + 8 = 9 bytes.
    std::memset(buffer + out, 0, length - out + kParsePadding);
    text->length = out;
}

bool Inflate(const unsigned char* packed, std::uint32_t packedLength, char* text, std::uint32_t textLength) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib declares next_in without const unless told otherwise, though inflate only reads through
    // it.
    stream.next_in = const_cast<Bytef*>(packed);
    stream.avail_in = packedLength;
    stream.next_out = reinterpret_cast<Bytef*>(text);
    stream.avail_out = textLength;
    // One call with Z_FINISH is enough because the whole input and the whole output buffer are
    // supplied up front.
    const int result = inflate(&stream, Z_FINISH);
    // The stream must end, fill exactly the promised length and use every promised byte.
    const bool ok = result == Z_STREAM_END && stream.total_out == textLength && stream.avail_in == 0;
    inflateEnd(&stream);
    return ok;
}

// Fills text only when it answers true. *errorId is preset to the opening error and is not reset
// on success, so it means something only after a false answer. The file is left open for the
// caller.
bool ReadDocument(TFile* file, TPaddedText* text, int* errorId, const TString& name) {
    *errorId = TiXmlBase::TIXML_ERROR_OPENING_FILE;
    if (!file)
        return false;
    const long size = file->GetSize();
    if (size <= 0) {
        *errorId = TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        return false;
    }

    unsigned char magic[4];
    // A file shorter than four bytes fails the read and is treated as plain text.
    if (file->Read(magic, 4) == 4 && std::memcmp(magic, "ZXML", 4) == 0) {
        unsigned char lengths[8];
        if (file->Read(lengths, 8) != 8) {
            LogDamaged(name, "compressed header cut short");
            *errorId = 0;
            return false;
        }
        const std::uint32_t packedLength = GetU32(lengths);
        const std::uint32_t textLength = GetU32(lengths + 4);
        // The 12 bytes are the magic and the two lengths. All limits are checked before anything
        // is allocated from these numbers, and the ratio product is 64-bit, so it cannot wrap: 100
        // packed bytes may promise at most 103200 bytes of text.
        if (packedLength > static_cast<std::uint64_t>(size) - 12 || packedLength > TXmlDocument::MaxTextLength ||
            textLength > TXmlDocument::MaxTextLength || textLength > packedLength * kMaxInflateRatio) {
            LogDamaged(name, "compressed lengths do not fit the file");
            return false;
        }
        std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[packedLength + 1]);
        std::unique_ptr<char[]> buffer = AllocatePadded(textLength);
        if (!packed || !buffer) {
            LogDamaged(name, "out of memory");
            return false;
        }
        if (file->Read(packed.get(), packedLength) != packedLength) {
            LogDamaged(name, "compressed stream cut short");
            return false;
        }
        if (!Inflate(packed.get(), packedLength, buffer.get(), textLength)) {
            LogDamaged(name, "compressed stream broken or not of the stated length");
            return false;
        }
        packed.reset();
        NormaliseLineEnds(buffer.get(), textLength, text);
        text->bytes = std::move(buffer);
        return true;
    }

    if (static_cast<unsigned long>(size) > TXmlDocument::MaxTextLength) {
        LogDamaged(name, "larger than an XML document may be");
        return false;
    }
    // The magic test has already consumed the first bytes, which belong to the text here.
    file->Seek(0, FileSeekStart);
    const unsigned length = static_cast<unsigned>(size);
    std::unique_ptr<char[]> buffer = AllocatePadded(length);
    if (!buffer || file->Read(buffer.get(), length) != length)
        return false;
    NormaliseLineEnds(buffer.get(), length, text);
    text->bytes = std::move(buffer);
    return true;
}


// Follows TinyXML's own reading of a text (its primitives, the same order of node kinds, its
// encoding choice) without building nodes and without recursion, to find how deep its
// recursive parser would go. Where TinyXML would stop with an error this may read on: it only
// ever counts deeper than TinyXML goes, never shallower.
class TXmlNestingScan : public TiXmlBase {
public:
    // The deepest element nesting, counted no further than limit + 1.
    static int Depth(const char* p, TiXmlEncoding encoding, int limit);

private:
    enum class Kind { None, Declaration, Comment, CData, Unknown, Element };

    // These two only satisfy TiXmlBase's pure virtuals. The class is never instantiated; it
    // derives from TiXmlBase to reach its protected static reading helpers.
    void Print(FILE*, int) const override {}
    const char* Parse(const char*, TiXmlParsingData*, TiXmlEncoding) override { return nullptr; }

    static Kind Identify(const char* p, TiXmlEncoding encoding);
    static const char* SkipAttribute(const char* p, TiXmlEncoding encoding, TIXML_STRING* value);
    static const char* SkipDeclaration(const char* p, TiXmlEncoding encoding, TIXML_STRING* declared);
    static const char* SkipComment(const char* p, TiXmlEncoding encoding);
    static const char* SkipCData(const char* p, TiXmlEncoding encoding);
    static const char* SkipUnknown(const char* p, TiXmlEncoding encoding);
};

// Classifies the node at p without moving the caller's pointer. The order matters: "<!" is also
// the start of a comment and of a CDATA section, so it is tested after both.
TXmlNestingScan::Kind TXmlNestingScan::Identify(const char* p, TiXmlEncoding encoding) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return Kind::None;
    if (StringEqual(p, "<?xml", true, encoding))
        return Kind::Declaration;
    if (StringEqual(p, "<!--", false, encoding))
        return Kind::Comment;
    if (StringEqual(p, "<![CDATA[", false, encoding))
        return Kind::CData;
    if (StringEqual(p, "<!", false, encoding))
        return Kind::Unknown;
    if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
        return Kind::Element;
    return Kind::Unknown;
}

// Reads name, '=' and value, and answers the place after the value, or null when the attribute is
// malformed. value is emptied first, so a failure does not leave an earlier attribute's text in
// it.
const char* TXmlNestingScan::SkipAttribute(const char* p, TiXmlEncoding encoding, TIXML_STRING* value) {
    value->clear();
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p)
        return nullptr;
    TIXML_STRING name;
    p = ReadName(p, &name, encoding);
    if (!p || !*p)
        return nullptr;
    p = SkipWhiteSpace(p, encoding);
    if (!p || *p != '=')
        return nullptr;
    p = SkipWhiteSpace(p + 1, encoding);
    if (!p || !*p)
        return nullptr;
    if (*p == '\'')
        return ReadText(p + 1, value, false, "'", false, encoding);
    if (*p == '"')
        return ReadText(p + 1, value, false, "\"", false, encoding);
    // An unquoted value runs to white space, '/' or '>': in a=12> it is "12" and the answer points
    // at '>'. A quote inside it is an error.
    while (*p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        value->push_back(*p++);
    }
    return p;
}

// Steps past a declaration and stores its encoding attribute, if there is one, in declared. That
// string stays empty when no encoding is named, which Depth takes as UTF-8.
const char* TXmlNestingScan::SkipDeclaration(const char* p, TiXmlEncoding encoding, TIXML_STRING* declared) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || !StringEqual(p, "<?xml", true, encoding))
        return nullptr;
    p += 5;
    TIXML_STRING ignored;
    while (p && *p) {
        if (*p == '>')
            return p + 1;
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return nullptr;
        if (StringEqual(p, "version", true, encoding) || StringEqual(p, "standalone", true, encoding)) {
            p = SkipAttribute(p, encoding, &ignored);
        } else if (StringEqual(p, "encoding", true, encoding)) {
            p = SkipAttribute(p, encoding, declared);
        } else {
            // Passes over unknown words, and also over the '?' that stands before the closing '>'.
            while (*p && *p != '>' && !IsWhiteSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* TXmlNestingScan::SkipComment(const char* p, TiXmlEncoding encoding) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || !StringEqual(p, "<!--", false, encoding))
        return nullptr;
    // The search starts after the opening four characters, so "<!-->" does not close itself. An
    // unterminated comment answers the terminating NUL, which ends the caller's loop.
    p += 4;
    while (*p && !StringEqual(p, "-->", false, encoding))
        ++p;
    return *p ? p + 3 : p;
}

const char* TXmlNestingScan::SkipCData(const char* p, TiXmlEncoding encoding) {
    // Nine is the length of "<![CDATA[". No white space is skipped here because Depth has already
    // done so before identifying the node.
    p += 9;
    while (*p && !StringEqual(p, "]]>", false, encoding))
        ++p;
    TIXML_STRING ignored;
    // p is already at the end mark or at the NUL, so this call serves to step over the mark.
    return ReadText(p, &ignored, false, "]]>", false, encoding);
}

const char* TXmlNestingScan::SkipUnknown(const char* p, TiXmlEncoding encoding) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return nullptr;
    ++p;
    // The first '>' ends the node, even one inside quotes.
    while (*p && *p != '>')
        ++p;
    return *p == '>' ? p + 1 : p;
}

// The vector of open elements takes the place of the call stack. For <a><b/><c></c></a> the answer
// is 2: b and c each count one level below a, although b is never pushed.
int TXmlNestingScan::Depth(const char* p, TiXmlEncoding encoding, int limit) {
    if (!p || !*p)
        return 0;
    // Must come before the first SkipWhiteSpace, which steps over the byte-order mark only when
    // the encoding is UTF-8. Otherwise the mark would look like stray text and the scan would end
    // at depth 0.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
        encoding = TIXML_ENCODING_UTF8;

    // The names of the elements whose content is being read, innermost last.
    std::vector<std::pair<const char*, std::size_t>> open;
    int deepest = 0;
    TIXML_STRING text;
    p = SkipWhiteSpace(p, encoding);
    while (p && *p) {
        Kind kind;
        if (open.empty()) {
            kind = Identify(p, encoding);
        } else {
            // An element's content: text, its end tag or another node.
            const char* withWhiteSpace = p;
            p = SkipWhiteSpace(p, encoding);
            if (!p || !*p)
                break;
            if (*p != '<') {
                p = ReadText(IsWhiteSpaceCondensed() ? p : withWhiteSpace, &text, true, "<", false, encoding);
                // ReadText stops after the '<' it looked for; going back one lets the next round
                // see the tag whole.
                p = p && *p ? p - 1 : nullptr;
                continue;
            }
            if (StringEqual(p, "</", false, encoding)) {
                // Only the innermost element may be closed. The comparison is a prefix match, so
                // with a open, "</ab>" passes it and is turned away by the test for '>' below.
                const std::string endTag = "</" + std::string(open.back().first, open.back().second);
                if (!StringEqual(p, endTag.c_str(), false, encoding))
                    break;
                p = SkipWhiteSpace(p + endTag.size(), encoding);
                if (!p || *p != '>')
                    break;
                ++p;
                open.pop_back();
                if (open.empty())
                    p = SkipWhiteSpace(p, encoding);
                continue;
            }
            kind = Identify(p, encoding);
        }

        switch (kind) {
        case Kind::None:
            return deepest;
        case Kind::Declaration: {
            TIXML_STRING declared;
            p = SkipDeclaration(p, encoding, &declared);
            // Only a declaration outside all elements may choose the encoding, and only while none
            // is known. No name, "UTF-8" or "UTF8" gives UTF-8; "ISO-8859-1" gives the legacy one.
            if (open.empty() && encoding == TIXML_ENCODING_UNKNOWN) {
                const bool utf8 = declared.empty() || StringEqual(declared.c_str(), "UTF-8", true, encoding) ||
                                  StringEqual(declared.c_str(), "UTF8", true, encoding);
                encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
            }
            break;
        }
        case Kind::Comment:
            p = SkipComment(p, encoding);
            break;
        case Kind::CData:
            p = SkipCData(p, encoding);
            break;
        case Kind::Unknown:
            p = SkipUnknown(p, encoding);
            break;
        case Kind::Element: {
            // Counted before the tag is read, so an element whose tag turns out broken still adds
            // its level.
            deepest = std::max(deepest, static_cast<int>(open.size()) + 1);
            if (deepest > limit)
                return deepest;
            p = SkipWhiteSpace(SkipWhiteSpace(p, encoding) + 1, encoding);
            const char* name = p;
            p = p ? ReadName(p, &text, encoding) : nullptr;
            if (!p || !*p)
                return deepest;
            const std::size_t nameLength = static_cast<std::size_t>(p - name);
            // Attributes up to "/>" (no content) or ">" (content follows).
            while (p && *p) {
                p = SkipWhiteSpace(p, encoding);
                if (!p || !*p)
                    return deepest;
                if (*p == '/') {
                    // "/>" closes the element without opening a level. A '/' followed by anything
                    // else sets p to null, which ends the scan.
                    p = p[1] == '>' ? p + 2 : nullptr;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    // The name is kept as a pointer into the text, not as a copy, so the text must
                    // stay in place during the scan.
                    open.emplace_back(name, nameLength);
                    break;
                }
                p = SkipAttribute(p, encoding, &text);
                if (!p || !*p)
                    return deepest;
            }
            break;
        }
        }
        if (p && open.empty())
            p = SkipWhiteSpace(p, encoding);
    }
    return deepest;
}

} // namespace

bool TXmlDocument::ReadText(TFile* file, TString* text, int* errorId, const TString& name) {
    TPaddedText padded;
    if (!ReadDocument(file, &padded, errorId, name))
        return false;
    *text = TString(padded.bytes.get(), static_cast<int>(padded.length));
    return true;
}

TXmlDocument::~TXmlDocument() { TDataReading::DocumentEnds(this); }

void TXmlDocument::Clear() {
    // Comes before the base class frees the nodes, while they still exist; the destructor keeps
    // the same order.
    TDataReading::DocumentEnds(this);
    TiXmlDocument::Clear();
}

bool TXmlDocument::LoadFile(const char* name, TiXmlEncoding encoding) {
    // Set before loading because the other overload takes the document's name for its log lines
    // from Value().
    SetValue(name ? name : "");
    TFile* file = name ? FileOpen(name, FileModeRead) : nullptr;
    if (!file) {
        ClearError();
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const bool ok = LoadFile(file, encoding);
    // Closed here whether or not loading worked, since the overload taking a TFile leaves that to
    // its caller.
    FileClose(file);
    return ok;
}

bool TXmlDocument::LoadFile(TFile* file, TiXmlEncoding encoding) {
    // The old content goes first, so a failed read leaves an empty document rather than the
    // previous one.
    Clear();
    ClearError();
    location.Clear();

    TPaddedText text;
    int errorId = 0;
    if (!ReadDocument(file, &text, &errorId, TString(Value()))) {
        if (errorId != 0)
            SetError(errorId, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    ParsePadded(text.bytes.get(), nullptr, encoding);
    return !Error();
}

const char* TXmlDocument::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) {
    // Null goes straight to the base class; ParsePadded would read its first bytes when the
    // encoding is unknown.
    if (!p)
        return TiXmlDocument::Parse(p, data, encoding);
    // The caller's text has no padding: parse a padded copy and answer the same place in theirs.
    const std::size_t length = std::strlen(p);
    std::unique_ptr<char[]> copy = AllocatePadded(length);
    if (!copy) {
        SetError(TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return nullptr;
    }
    std::memcpy(copy.get(), p, length);
    std::memset(copy.get() + length, 0, kParsePadding);
    const char* end = ParsePadded(copy.get(), data, encoding);
    if (!end)
        return nullptr;
    // The copy dies with this call, so the end is carried over as an offset. It may lie in the
    // padding: for a text of 10 characters, offset 12 is cut to 10.
    const auto offset = static_cast<std::size_t>(end - copy.get());
    return p + (offset < length ? offset : length);
}

const char* TXmlDocument::ParsePadded(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) {
    if (encoding == TIXML_ENCODING_UNKNOWN) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        // The tests stop at the first mismatch. The flag set here makes SaveFile write the mark
        // again.
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            m_writeBom = true;
    }
    // TinyXML's parser recurses once per nested element and would run out of stack.
    if (p && TXmlNestingScan::Depth(p, encoding, MaxNestingDepth) > MaxNestingDepth) {
        // Exactly MaxNestingDepth levels are still accepted; the scan stops counting one level
        // above that.
        WriteLog(TString::FormatPrintf("ERROR: XML document %s: elements nested deeper than %d, not read", Value(),
                                       MaxNestingDepth));
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return nullptr;
    }
    return TiXmlDocument::Parse(p, data, encoding);
}

bool TXmlDocument::SaveFile(TFile* file) const {
    if (!file)
        return false;
    if (m_writeBom) {
        static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
        FileWrite(file, bom, 3);
    }
    TiXmlPrinter printer;
    // The printer collects the whole tree in memory, and the result is written with one call. The
    // file stays open.
    Accept(&printer);
    FileWrite(file, printer.CStr(), static_cast<unsigned>(printer.Size()));
    return file->IsOpen();
}

// Joins the element's direct text children and skips everything else: <t>one<b>x</b>two</t> gives
// "onetwo". A null element gives an empty string.
TString ElementText(const TiXmlElement* element) {
    std::string text;
    for (const TiXmlNode* node = element ? element->FirstChild() : nullptr; node; node = node->NextSibling())
        if (const TiXmlText* piece = node->ToText())
            text += piece->ValueStr();
    return TString(text.c_str(), static_cast<int>(text.size()));
}

// Goes through SaveFile, so the string begins with the byte-order mark when m_writeBom is set.
TString TXmlDocument::PrintToString() const {
    TFile file;
    if (!file.Open("buffer:", FileModeWrite))
        return TString();
    SaveFile(&file);
    const void* bytes = file.GetBuffer();
    const long size = file.GetSize();
    TString result = bytes && size > 0 ? TString(static_cast<const char*>(bytes), static_cast<int>(size)) : TString();
    file.Close();
    return result;
}

} // namespace OC50
