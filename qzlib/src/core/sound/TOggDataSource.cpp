#include "core/sound/TOggDataSource.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace OC50 {
namespace {

// libvorbisfile reads through these. Streamed: the open engine file; otherwise a memory image
// of the whole compressed file, freed by its close callback when the decoder is cleared.

std::size_t FileReadCallback(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* file = static_cast<TFile*>(source);
    if (size == 0 || count == 0)
        return 0;
    const std::size_t wanted = std::min<std::size_t>(count, UINT_MAX / size) * size;
    const unsigned got = FileRead(file, ptr, static_cast<unsigned>(wanted));
    // A partial item is given back, so the next read starts at its first byte.
    const std::size_t partial = got % size;
    if (partial != 0)
        FileSeek(file, -static_cast<long>(partial), FileSeekCurrent);
    return got / size;
}

int FileSeekCallback(void* source, ogg_int64_t offset, int whence) {
    int origin = FileSeekStart;
    if (whence == SEEK_CUR)
        origin = FileSeekCurrent;
    else if (whence == SEEK_END)
        origin = FileSeekEnd;
    FileSeek(static_cast<TFile*>(source), static_cast<long>(offset), origin);
    return 0;
}

int FileCloseCallback(void* source) {
    FileClose(static_cast<TFile*>(source));
    return 0;
}

long FileTellCallback(void* source) { return FileTell(static_cast<TFile*>(source)); }

struct TMemoryImage {
    std::vector<std::uint8_t> data;
    std::int32_t size = 0;
    std::int32_t position = 0;
};

std::size_t MemoryReadCallback(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* image = static_cast<TMemoryImage*>(source);
    if (size == 0 || count == 0)
        return 0;
    const std::size_t wanted = std::min<std::size_t>(count, SIZE_MAX / size) * size;
    const std::size_t bytes = std::min<std::size_t>(wanted, static_cast<std::size_t>(image->size - image->position));
    if (bytes == 0)
        return 0;
    std::memcpy(ptr, image->data.data() + image->position, bytes);
    image->position += static_cast<std::int32_t>(bytes);
    return bytes;
}

int MemorySeekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* image = static_cast<TMemoryImage*>(source);
    // Offsets are clamped before they are added, so no sum can overflow.
    const ogg_int64_t step = std::clamp<ogg_int64_t>(offset, -(ogg_int64_t{1} << 40), ogg_int64_t{1} << 40);
    ogg_int64_t target = 0;
    switch (whence) {
    case SEEK_SET: target = step; break;
    case SEEK_CUR: target = image->position + step; break;
    case SEEK_END: target = image->size + step; break;
    default: return -1;
    }
    image->position = static_cast<std::int32_t>(std::clamp<ogg_int64_t>(target, 0, image->size));
    return 0;
}

int MemoryCloseCallback(void* source) {
    delete static_cast<TMemoryImage*>(source);
    return 0;
}

long MemoryTellCallback(void* source) { return static_cast<TMemoryImage*>(source)->position; }

constexpr ov_callbacks kFileCallbacks = {FileReadCallback, FileSeekCallback, FileCloseCallback, FileTellCallback};
constexpr ov_callbacks kMemoryCallbacks = {MemoryReadCallback, MemorySeekCallback, MemoryCloseCallback,
                                           MemoryTellCallback};

// The whole file in memory, closing the file. Null (logged) when it is too large to hold.
TMemoryImage* ReadImage(TFile* file, const TString& fileName) {
    FileSeek(file, 0, FileSeekEnd);
    const long size = FileTell(file);
    FileSeek(file, 0, FileSeekStart);
    if (size < 0 || size > TOggDataSource::kMaxImageBytes) {
        WriteLog(TString::FormatPrintf("ERROR: OGG file could not be opened: %s is %ld bytes, too large to hold in memory",
                                       fileName.CStr(), size));
        FileClose(file);
        return nullptr;
    }
    auto* image = new TMemoryImage;
    image->data.resize(static_cast<std::size_t>(size));
    // A file that shrank while it was read keeps only what was read.
    image->size = static_cast<std::int32_t>(FileRead(file, image->data.data(), static_cast<unsigned>(size)));
    FileClose(file);
    return image;
}

} // namespace

void TOggDataSource::DecoderDeleter::operator()(OggVorbis_File* file) const {
    // Closes the file or frees the memory image through the close callback.
    ov_clear(file);
    delete file;
}

TOggDataSource::~TOggDataSource() = default;

bool TOggDataSource::Open(TString fileName, bool stream) {
    m_decoder.reset(new OggVorbis_File{});

    auto* file = new TFile;
    if (!file->Open(fileName, FileModeRead) && !file->Open(fileName + ".ogg", FileModeRead)) {
        delete file;
        m_decoder.reset();
        return false;
    }

    int opened = 0;
    if (stream) {
        opened = ov_open_callbacks(file, m_decoder.get(), nullptr, 0, kFileCallbacks);
        // On failure the decoder has let go of its source without closing it.
        if (opened < 0)
            FileClose(file);
    } else {
        TMemoryImage* image = ReadImage(file, fileName);
        if (!image) {
            m_decoder.reset();
            return false;
        }
        opened = ov_open_callbacks(image, m_decoder.get(), nullptr, 0, kMemoryCallbacks);
        if (opened < 0)
            delete image;
    }
    if (opened < 0) {
        WriteLog("OGG file could not be opened");
        m_decoder.reset();
        return false;
    }

    const vorbis_info* info = ov_info(m_decoder.get(), -1);
    const ogg_int64_t frames = ov_pcm_total(m_decoder.get(), -1);
    const double duration = ov_time_total(m_decoder.get(), -1);
    // The playing side holds whole frames of one or two channels in its halves; positions
    // are 32-bit. Anything else would play as noise or end early, so it does not open.
    if (!info || info->channels < 1 || info->channels > 2) {
        WriteLog(TString::FormatPrintf("ERROR: OGG file could not be opened: %s has %d channels (mono and stereo only)",
                                       fileName.CStr(), info ? info->channels : 0));
        m_decoder.reset();
        return false;
    }
    if (frames < 0 || duration < 0.0 ||
        static_cast<std::uint64_t>(frames) > UINT32_MAX / (2u * static_cast<unsigned>(info->channels))) {
        WriteLog(TString::FormatPrintf("ERROR: OGG file could not be opened: %s claims %lld frames",
                                       fileName.CStr(), static_cast<long long>(frames)));
        m_decoder.reset();
        return false;
    }
    m_sampleRate = static_cast<std::int32_t>(info->rate);
    m_channels = info->channels;
    m_duration = duration;
    m_length = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(m_channels) * 2u;
    m_positionKnown = ov_pcm_seek(m_decoder.get(), 0) == 0;
    m_position = 0;
    return true;
}

bool TOggDataSource::SeekTo(std::uint32_t bytePosition) {
    const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(m_channels);
    m_positionKnown = false;
    m_carryCount = 0;
    if (ov_pcm_seek(m_decoder.get(), bytePosition / frameBytes) != 0)
        return false;
    // A position inside a frame: decode that frame and keep the bytes from the position on.
    if (const std::uint32_t skip = bytePosition % frameBytes) {
        if (DecodeFrames(m_carry, frameBytes) != frameBytes)
            return false;
        std::memmove(m_carry, m_carry + skip, frameBytes - skip);
        m_carryCount = frameBytes - skip;
    }
    m_position = bytePosition;
    m_positionKnown = true;
    return true;
}

std::uint32_t TOggDataSource::DecodeFrames(char* out, std::uint32_t size) {
    int bitstream = 0;
    const long got = ov_read(m_decoder.get(), out, static_cast<int>(std::min<std::uint32_t>(size, INT_MAX)), 0, 2, 1,
                             &bitstream);
    if (got == 0)
        return 0;
    // A decoder error, or a chained stream whose next link has another channel count: the
    // decoder no longer stands where this source counts, so the next read seeks afresh.
    const vorbis_info* info = got > 0 ? ov_info(m_decoder.get(), bitstream) : nullptr;
    if (got < 0 || !info || info->channels != m_channels) {
        m_positionKnown = false;
        return 0;
    }
    return static_cast<std::uint32_t>(got);
}

std::uint32_t TOggDataSource::Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) {
    // Past the end there is nothing: a seek there fails and would leave the decoder elsewhere.
    if (!m_decoder || !buffer || size == 0 || bytePosition >= m_length)
        return 0;
    if ((!m_positionKnown || bytePosition != m_position) && !SeekTo(bytePosition))
        return 0;
    // Never more than the stream claims, so every kind of source ends at the same byte.
    size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, m_length - bytePosition));

    const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(m_channels);
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < size && m_positionKnown) {
        if (m_carryCount == 0) {
            const std::uint32_t whole = (size - done) / frameBytes * frameBytes;
            if (whole > 0) {
                const std::uint32_t got = DecodeFrames(out + done, whole);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            m_carryCount = DecodeFrames(m_carry, frameBytes);
            if (m_carryCount == 0)
                break;
        }
        const std::uint32_t take = std::min(m_carryCount, size - done);
        std::memcpy(out + done, m_carry, take);
        std::memmove(m_carry, m_carry + take, m_carryCount - take);
        m_carryCount -= take;
        done += take;
    }
    m_position += done;
    return done;
}

} // namespace OC50
