#pragma once

// The whole PCM of a sound decoded once into one block: its instances only copy bytes.

#include "core/sound/TSoundDataSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {

class TMemDataSource : public TSoundDataSource {
public:
    // Decodes all of source. The length the source claims is only an upper bound: the block
    // holds what really decoded. A claim above kMaxBytes is refused (logged) and nothing is held.
    explicit TMemDataSource(std::shared_ptr<TSoundDataSource> source);

    std::uint32_t Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) override;
    std::uint64_t GetLength() override { return m_block.size(); }
    std::int32_t GetSampleRate() override { return m_sampleRate; }
    std::int32_t GetChannels() override { return m_channels; }
    double GetDuration() override { return m_duration; }

    // The most PCM one sound may hold in memory: about 25 minutes of 44.1 kHz stereo.
    static constexpr std::uint64_t kMaxBytes = 256ull << 20;

private:
    std::vector<std::uint8_t> m_block;
    std::int32_t m_channels = 0;
    std::int32_t m_sampleRate = 0;
    double m_duration = 0.0;
};

} // namespace OC50
