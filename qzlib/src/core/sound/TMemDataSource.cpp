/*
 * Drains another sound source into a byte block during construction, after which Read copies from
 * the block and the source is no longer needed. A null source or a refused length leaves the block
 * empty, so Read then gives 0.
 */
#include "core/sound/TMemDataSource.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

TMemDataSource::TMemDataSource(std::shared_ptr<TSoundDataSource> source) {
    if (!source)
        return;
    m_sampleRate = source->GetSampleRate();
    m_channels = source->GetChannels();
    // Stays as the source states it, even when decoding ends early.
    m_duration = source->GetDuration();
    const std::uint64_t length = source->GetLength();
    if (length > kMaxBytes) {
        WriteLog(TString::FormatPrintf("Warning: Sound of %llu PCM bytes is too long to decode into memory",
                                       static_cast<unsigned long long>(length)));
        return;
    }
    // A header may claim far more than the file holds: the block grows with what decodes,
    // rather than being allocated at the claimed size.
    constexpr std::uint32_t kStep = 1u << 20;
    m_block.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, 16u * kStep)));
    // A length of 2.5 MiB is asked for in steps of 1, 1 and 0.5 MiB.
    while (m_block.size() < length) {
        const std::uint32_t at = static_cast<std::uint32_t>(m_block.size());
        const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kStep, length - at));
        m_block.resize(at + static_cast<std::size_t>(want));
        const std::uint32_t got = source->Read(m_block.data() + at, at, want);
        // Drops the unfilled tail; the min keeps a source that reports more than was asked from
        // growing the block.
        m_block.resize(at + static_cast<std::size_t>(std::min(got, want)));
        if (got < want)
            break;
    }
    if (m_block.size() < length)
        m_block.shrink_to_fit();
}

std::uint32_t TMemDataSource::Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) {
    if (!buffer || bytePosition >= m_block.size())
        return 0;
    // The position check above keeps this subtraction from wrapping: 100 bytes asked at 950 of
    // 1000 give 50.
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(size, m_block.size() - bytePosition));
    std::memcpy(buffer, m_block.data() + bytePosition, count);
    return count;
}

} // namespace OC50
