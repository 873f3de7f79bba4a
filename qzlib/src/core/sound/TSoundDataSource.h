#pragma once

// The decoded view of one sound file: 16-bit signed little-endian PCM, channels interleaved,
// fetched by byte position. One source serves every playing instance of its sound, so each read
// carries its own absolute position.

#include <cstdint>

namespace OC50 {

class TSoundDataSource {
public:
    TSoundDataSource() = default;
    virtual ~TSoundDataSource() = default;
    TSoundDataSource(const TSoundDataSource&) = delete;
    TSoundDataSource& operator=(const TSoundDataSource&) = delete;

    // Copies up to size PCM bytes starting at bytePosition; fewer only at the end of the data
    // or after a decoder error.
    virtual std::uint32_t Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) = 0;
    // Total PCM bytes.
    virtual std::uint64_t GetLength() = 0;
    virtual std::int32_t GetSampleRate() = 0;
    virtual std::int32_t GetChannels() = 0;
    // Seconds, as the decoder reports them.
    virtual double GetDuration() = 0;
};

} // namespace OC50
