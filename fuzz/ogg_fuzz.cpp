// The Ogg reader over arbitrary bytes held as a memory file: opened from its memory image and
// streamed, read whole and at scattered positions. Whatever opens must read within its length.
#include "core/foundation/file_map.h"
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Vorbis packets can expand a thousandfold; past this a run only costs time.
constexpr std::uint32_t kMostDecoded = 1u << 20;

void ReadAround(OC50::TSoundDataSource& source, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> buffer(65536);
    const std::uint64_t length = source.GetLength();
    std::uint32_t total = 0;
    for (std::uint32_t at = 0; total < kMostDecoded;) {
        const std::uint32_t got = source.Read(buffer.data(), at, static_cast<std::uint32_t>(buffer.size()));
        if (got > buffer.size() || at + std::uint64_t{got} > length)
            std::abort();
        if (got < buffer.size())
            break;
        at += got;
        total += got;
    }
    // Positions drawn from the input: inside frames, at and past the end.
    for (std::size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        const std::uint32_t position = static_cast<std::uint32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16) %
                                       static_cast<std::uint32_t>(length + 5);
        const std::uint32_t want = 1 + data[i + 3] * 37u;
        const std::uint32_t got = source.Read(buffer.data(), position, want);
        if (got > want || (got > 0 && position + std::uint64_t{got} > length))
            std::abort();
    }
}

} // namespace

// libvorbisfile 1.3.7 loses its list of stream serial numbers, and for some damaged chains a
// link's headers, when a stream fails to open (inside the library, after it has cleared the
// decoder). The fast unwinder often stops inside libvorbis, so both libraries are named.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    static const std::uint8_t empty = 0;
    OC50::RegisterMemoryFile("fuzz.ogg", size ? data : &empty, static_cast<unsigned>(size));
    for (const bool stream : {false, true}) {
        auto source = std::make_shared<OC50::TOggDataSource>();
        if (!source->Open("fuzz.ogg", stream))
            continue;
        if (source->GetChannels() < 1 || source->GetChannels() > 2 || source->GetLength() > 0xFFFFFFFFull)
            std::abort();
        ReadAround(*source, data, size);
        if (!stream && source->GetLength() <= kMostDecoded) {
            OC50::TMemDataSource decoded(source);
            if (decoded.GetLength() > source->GetLength())
                std::abort();
            ReadAround(decoded, data, size);
        }
    }
    return 0;
}
