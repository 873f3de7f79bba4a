#pragma once

// An Ogg Vorbis file decoded through libvorbisfile as it is read. The file comes through the
// engine's file API, so sounds load from the asset folder and from ".qzp" containers alike:
// streamed from the open file, or from a memory image of the whole compressed file.

#include "core/foundation/TString.h"
#include "core/sound/TSoundDataSource.h"

#include <cstdint>
#include <memory>

struct OggVorbis_File;

namespace OC50 {

class TOggDataSource : public TSoundDataSource {
public:
    TOggDataSource() = default;
    ~TOggDataSource() override;

    // Opens the file (or, failing that, the name + ".ogg") once. Without stream the whole
    // compressed file is read into memory first. False on failure: no file is silent, anything
    // else is logged.
    bool Open(TString fileName, bool stream);

    std::uint32_t Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) override;
    std::uint64_t GetLength() override { return m_length; }
    std::int32_t GetSampleRate() override { return m_sampleRate; }
    std::int32_t GetChannels() override { return m_channels; }
    double GetDuration() override { return m_duration; }

    // The largest compressed file read whole into memory; a longer one must stream.
    static constexpr long kMaxImageBytes = 64L << 20;

private:
    struct DecoderDeleter {
        void operator()(OggVorbis_File* file) const;
    };
    // Positions the decoder so that the next byte delivered is bytePosition.
    bool SeekTo(std::uint32_t bytePosition);
    // Decodes whole frames, at most size bytes; 0 at the end or after a decoder error.
    std::uint32_t DecodeFrames(char* out, std::uint32_t size);

    std::int32_t m_sampleRate = 0;
    std::int32_t m_channels = 0;
    double m_duration = 0.0;
    std::uint64_t m_length = 0;
    std::unique_ptr<OggVorbis_File, DecoderDeleter> m_decoder;
    std::uint32_t m_position = 0;
    // False after a failed seek: the next read seeks again whatever its position.
    bool m_positionKnown = false;
    // The decoder gives whole frames only: the rest of a frame that a read ended inside of,
    // the bytes at m_position onward.
    char m_carry[4] = {};
    std::uint32_t m_carryCount = 0;
};

} // namespace OC50
