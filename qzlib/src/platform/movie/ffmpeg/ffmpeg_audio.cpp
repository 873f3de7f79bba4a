/*
 * Serves a movie's sound as one run of PCM bytes addressed by position. Read hands out bytes from
 * mPending and calls Fill when they run out; Fill takes a frame from the decoder, has Configure
 * fit the converter to it, and converts it. mPendingAt and mPosition move forward together, and a
 * read behind mPosition decodes again from the start. Open has to succeed before Read gives data,
 * and once mFailed is set it stays set and Read returns 0.
 */
#include "platform/movie/ffmpeg/ffmpeg_audio.h"

#include <algorithm>
#include <cstring>

namespace qzmovie {

namespace {

// What the engine's sound buffers take, with room on either side.
constexpr int kLowestMovieRate = 8000;
constexpr int kHighestMovieRate = 192000;

} // namespace

FfmpegAudioStream::~FfmpegAudioStream() {
    mAv.swr_free(&mConverter);
    mAv.av_channel_layout_uninit(&mInLayout);
}

bool FfmpegAudioStream::Open(const SourceOpener& opener) {
    if (!mDecoder.Open(opener, AVMEDIA_TYPE_AUDIO, nullptr)) return false;
    const AVCodecContext* codec = mDecoder.Codec();
    if (codec->sample_rate < kLowestMovieRate || codec->sample_rate > kHighestMovieRate ||
        codec->ch_layout.nb_channels < 1) {
        mFailed = true;
        return false;
    }
    mRate = codec->sample_rate;
    // Sound with more than two channels is mixed down by the converter: 6 channels give min(6, 2)
    // = 2, while mono stays 1.
    mChannels = std::min(codec->ch_layout.nb_channels, 2);
    mDuration = mDecoder.Duration();
    return true;
}

bool FfmpegAudioStream::Configure(const AVFrame& frame) {
    AVChannelLayout layout{};
    // A layout without a channel order, or one that fails the check, is replaced by the default
    // for its channel count, so the converter gets a definite speaker order.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || mAv.av_channel_layout_check(&frame.ch_layout) == 0)
        mAv.av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    else if (mAv.av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
        return false;
    if (mConverter && frame.format == mInFormat && frame.sample_rate == mInRate &&
        mAv.av_channel_layout_compare(&layout, &mInLayout) == 0) {
        // The converter is kept, so only the local copy of the layout has to be released.
        mAv.av_channel_layout_uninit(&layout);
        return true;
    }
    mAv.swr_free(&mConverter);
    mAv.av_channel_layout_uninit(&mInLayout);
    // Ownership of the copy passes to mInLayout, which the next change of format or the destructor
    // releases, even when a step below fails.
    mInLayout = layout;
    mInFormat = frame.format;
    mInRate = frame.sample_rate;
    if (layout.nb_channels < 1 || frame.sample_rate <= 0 || frame.format < 0) return false;
    AVChannelLayout out{};
    mAv.av_channel_layout_default(&out, mChannels);
    const int result = mAv.swr_alloc_set_opts2(&mConverter, &out, AV_SAMPLE_FMT_S16, mRate, &mInLayout,
                                           static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    mAv.av_channel_layout_uninit(&out);
    if (result < 0 || mAv.swr_init(mConverter) < 0) {
        mAv.swr_free(&mConverter);
        return false;
    }
    return true;
}

bool FfmpegAudioStream::Fill() {
    while (!mFailed) {
        if (!mDecoder.Next()) return false;
        const AVFrame& frame = *mDecoder.Frame();
        if (frame.nb_samples <= 0) continue;
        if (!Configure(frame)) {
            mFailed = true;
            return false;
        }
        // An upper bound that includes samples still held in the converter; the buffer is cut to
        // the real count after the conversion.
        const int room = mAv.swr_get_out_samples(mConverter, frame.nb_samples);
        if (room <= 0) continue;
        // A 16-bit sample takes two bytes, so a stereo sample frame takes 4 and a mono one 2.
        const std::size_t frameBytes = static_cast<std::size_t>(mChannels) * 2;
        mPending.resize(static_cast<std::size_t>(room) * frameBytes);
        mPendingAt = 0;
        std::uint8_t* out = mPending.data();
        const int made = mAv.swr_convert(mConverter, &out, room, const_cast<const std::uint8_t**>(frame.extended_data),
                                     frame.nb_samples);
        if (made < 0) {
            mFailed = true;
            return false;
        }
        mPending.resize(static_cast<std::size_t>(made) * frameBytes);
        // The resampler may keep a short frame's samples and give nothing yet; then the next frame
        // is decoded.
        if (made > 0) return true;
    }
    return false;
}

bool FfmpegAudioStream::Restart() {
    mPending.clear();
    mPendingAt = 0;
    mPosition = 0;
    // Dropping the converter discards samples it still holds from the old position; Configure sees
    // null and builds a new one.
    mAv.swr_free(&mConverter);
    if (!mDecoder.Rewind()) {
        mFailed = true;
        return false;
    }
    return true;
}

std::size_t FfmpegAudioStream::Read(void* buffer, std::uint64_t position, std::size_t size) {
    if (mFailed || mRate == 0) return 0;
    // With mPosition at 1000, a read at 400 restarts at 0, and the loop below then skips 400
    // bytes.
    if (position < mPosition && !Restart()) return 0;
    // The spooler reads in order; a later position is reached by decoding up to it.
    while (mPosition < position) {
        if (mPendingAt == mPending.size() && !Fill()) return 0;
        const std::size_t skip =
            static_cast<std::size_t>(std::min<std::uint64_t>(mPending.size() - mPendingAt, position - mPosition));
        mPendingAt += skip;
        mPosition += skip;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t written = 0;
    while (written < size) {
        // At the end or after an error the bytes already copied still count, so the result may be
        // shorter than size.
        if (mPendingAt == mPending.size() && !Fill()) break;
        const std::size_t n = std::min(size - written, mPending.size() - mPendingAt);
        std::memcpy(out + written, mPending.data() + mPendingAt, n);
        mPendingAt += n;
        mPosition += n;
        written += n;
    }
    return written;
}

} // namespace qzmovie
