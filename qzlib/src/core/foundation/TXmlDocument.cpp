#include "core/foundation/TXmlDocument.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace OC50 {

namespace {

// Deflate cannot shrink text by more than this factor; a header promising more lies.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::uint32_t GetU32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void LogDamaged(const TString& name, const char* why) {
    WriteLog(TString("XML document ") + name + ": " + why);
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

std::unique_ptr<char[]> AllocatePadded(std::size_t length) {
    return std::unique_ptr<char[]>(new (std::nothrow) char[length + kParsePadding]);
}

// In place: CR LF and lone CR become LF; the text stops at its first NUL; then the padding.
void NormaliseLineEnds(char* buffer, std::size_t length, TPaddedText* text) {
    std::size_t out = 0;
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
    std::memset(buffer + out, 0, length - out + kParsePadding);
    text->length = out;
}

bool Inflate(const unsigned char* packed, std::uint32_t packedLength, char* text, std::uint32_t textLength) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(packed);
    stream.avail_in = packedLength;
    stream.next_out = reinterpret_cast<Bytef*>(text);
    stream.avail_out = textLength;
    const int result = inflate(&stream, Z_FINISH);
    // The stream must end, fill exactly the promised length and use every promised byte.
    const bool ok = result == Z_STREAM_END && stream.total_out == textLength && stream.avail_in == 0;
    inflateEnd(&stream);
    return ok;
}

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
    if (file->Read(magic, 4) == 4 && std::memcmp(magic, "ZXML", 4) == 0) {
        unsigned char lengths[8];
        if (file->Read(lengths, 8) != 8) {
            LogDamaged(name, "compressed header cut short");
            *errorId = 0;
            return false;
        }
        const std::uint32_t packedLength = GetU32(lengths);
        const std::uint32_t textLength = GetU32(lengths + 4);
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
    file->Seek(0, FileSeekStart);
    const unsigned length = static_cast<unsigned>(size);
    std::unique_ptr<char[]> buffer = AllocatePadded(length);
    if (!buffer || file->Read(buffer.get(), length) != length)
        return false;
    NormaliseLineEnds(buffer.get(), length, text);
    text->bytes = std::move(buffer);
    return true;
}

} // namespace

bool TXmlDocument::ReadText(TFile* file, TString* text, int* errorId, const TString& name) {
    TPaddedText padded;
    if (!ReadDocument(file, &padded, errorId, name))
        return false;
    *text = TString(padded.bytes.get(), static_cast<int>(padded.length));
    return true;
}

bool TXmlDocument::LoadFile(const char* name, TiXmlEncoding encoding) {
    SetValue(name ? name : "");
    TFile* file = name ? FileOpen(name, FileModeRead) : nullptr;
    if (!file) {
        ClearError();
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const bool ok = LoadFile(file, encoding);
    FileClose(file);
    return ok;
}

bool TXmlDocument::LoadFile(TFile* file, TiXmlEncoding encoding) {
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
    const auto offset = static_cast<std::size_t>(end - copy.get());
    return p + (offset < length ? offset : length);
}

const char* TXmlDocument::ParsePadded(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) {
    if (encoding == TIXML_ENCODING_UNKNOWN) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            m_writeBom = true;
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
    Accept(&printer);
    FileWrite(file, printer.CStr(), static_cast<unsigned>(printer.Size()));
    return file->IsOpen();
}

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
