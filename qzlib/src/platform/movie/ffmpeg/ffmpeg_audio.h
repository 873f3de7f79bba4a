#pragma once
// A movie's sound decoded on demand (on the reader's thread) and converted by libswresample to
// 16-bit interleaved PCM at the sound's own rate, mono or stereo.

#include "platform/movie/ffmpeg/ffmpeg_decoder.h"

#include <cstdint>
#include <vector>

namespace qzmovie {

class FfmpegAudioStream : public AudioStream {
public:
    explicit FfmpegAudioStream(const FfmpegLibrary& av) : mAv(av), mDecoder(av) {}
    ~FfmpegAudioStream() override;

    // False with the reason in Error(); a movie without sound fails with "no audio stream".
    bool Open(const SourceOpener& opener);
    const std::string& Error() const { return mDecoder.Error(); }

    int SampleRate() const override { return mRate; }
    int Channels() const override { return mChannels; }
    double Duration() const override { return mDuration; }
    std::size_t Read(void* buffer, std::uint64_t position, std::size_t size) override;

private:
    // Decodes the next frame into mPending; false at the end or after an error.
    bool Fill();
    bool Restart();
    // Sets the converter up for the frame's format, rate and layout when they differ from the
    // last frame's.
    bool Configure(const AVFrame& frame);

    const FfmpegLibrary& mAv;
    MovieStreamDecoder mDecoder;
    SwrContext* mConverter = nullptr;
    int mInFormat = -1;
    int mInRate = 0;
    AVChannelLayout mInLayout{};
    int mRate = 0;
    int mChannels = 0;
    double mDuration = 0.0;
    bool mFailed = false;
    std::vector<std::uint8_t> mPending;
    std::size_t mPendingAt = 0;
    // The byte position of mPending[mPendingAt].
    std::uint64_t mPosition = 0;
};

} // namespace qzmovie
