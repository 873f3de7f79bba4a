/*
 * Reads a container through callbacks on a Source and decodes one chosen stream, frame by frame.
 * Open builds the chain of source, I/O context, demuxer and codec, checking picture sizes along
 * the way; Next moves packets from the demuxer to the codec until a frame comes out; Rewind seeks
 * back and clears the codec. Open, Next and Rewind each restart the deadline that the interrupt
 * callback polls during blocking reads. Close takes the chain down in reverse, and a new Open
 * begins with it.
 */
#include "platform/movie/ffmpeg/ffmpeg_decoder.h"

#include <cstdio>
#include <vector>

namespace qzmovie {

namespace {

// The containers of the video files played (".webm", ".ogv", ".mp4"). Anything else, a text
// file named ".webm" included, is no movie; and no playlist-like format can send the reader to
// another file.
constexpr const char* kMovieFormats = "matroska,webm,ogg,mov,mp4";
constexpr int kMovieIoBuffer = 1 << 16;
// Damaged packets in a row that a stream survives; past them it is beyond repair.
constexpr int kMostBadPackets = 256;

int ReadMovieBytes(void* opaque, std::uint8_t* buffer, int size) {
    auto* source = static_cast<Source*>(opaque);
    const long got = source->Read(buffer, size);
    if (got < 0) return AVERROR(EIO);
    // libavformat wants the end reported as an error code, not as a count of zero.
    if (got == 0) return AVERROR_EOF;
    return static_cast<int>(got);
}

std::int64_t SeekMovieBytes(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    // This request asks for the size and must not move the read position; a negative size means it
    // is unknown.
    if (whence & AVSEEK_SIZE) return source->Size() >= 0 ? source->Size() : AVERROR(ENOSYS);
    // The force flag is only a hint mixed into whence; it has to go before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    std::int64_t target = offset;
    if (whence == SEEK_CUR)
        target = source->Tell() + offset;
    else if (whence == SEEK_END) {
        if (source->Size() < 0) return AVERROR(ENOSYS);
        target = source->Size() + offset;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    return source->Seek(target) ? target : AVERROR(EINVAL);
}

// Installed as io_open, so a demuxer that asks for a further input gets a permission error.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// A side of 4096 passes and 4097 does not; negative sizes are refused as well.
bool TooLarge(int width, int height) { return width > kMaxMovieSide || height > kMaxMovieSide || width < 0 || height < 0; }

} // namespace

MovieStreamDecoder::MovieStreamDecoder(const FfmpegLibrary& av)
    : mAv(av), mPacket(av.av_packet_alloc()), mFrame(av.av_frame_alloc()) {}

std::string MovieStreamDecoder::ErrorText(int code) const {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    mAv.av_strerror(code, text, sizeof text);
    return text;
}

MovieStreamDecoder::~MovieStreamDecoder() {
    Close();
    mAv.av_packet_free(&mPacket);
    mAv.av_frame_free(&mFrame);
}

void MovieStreamDecoder::Close() {
    // The order matters: the demuxer reads through mIo, and mIo reads from mSource, so each user
    // goes before what it uses.
    mAv.avcodec_free_context(&mCodec);
    if (mFormat) mAv.avformat_close_input(&mFormat);
    if (mIo) {
        // The buffer is freed through the context because libavformat may have replaced the one
        // given at creation.
        mAv.av_freep(&mIo->buffer);
        mAv.avio_context_free(&mIo);
    }
    mSource.reset();
    mStream = -1;
    mDraining = false;
}

void MovieStreamDecoder::Fail(const std::string& what, int code) {
    // A code of 0 means that no library error lies behind the failure, so the text stands alone.
    mError = code < 0 ? what + " (" + ErrorText(code) + ")" : what;
}

int MovieStreamDecoder::Interrupt(void* self) {
    return static_cast<MovieStreamDecoder*>(self)->IsInterrupted() ? 1 : 0;
}

void MovieStreamDecoder::Arm() {
    mDeadline = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(mDeadlineSeconds));
}

bool MovieStreamDecoder::IsInterrupted() const {
    // Either condition is enough: the caller's cancel flag, or a read that has outlasted the
    // deadline set by Arm.
    return (mCancel && mCancel->load()) || std::chrono::steady_clock::now() > mDeadline;
}

AVStream* MovieStreamDecoder::Stream() const {
    return mFormat && mStream >= 0 ? mFormat->streams[mStream] : nullptr;
}

double MovieStreamDecoder::Duration() const {
    const AVStream* stream = Stream();
    // The stream's own length is preferred and counts in its time base: 5000 at 1/1000 is 5.0
    // seconds. The container's length, used next, counts in AV_TIME_BASE units.
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (mFormat && mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
        return static_cast<double>(mFormat->duration) / AV_TIME_BASE;
    return 0.0;
}

bool MovieStreamDecoder::Open(const SourceOpener& opener, AVMediaType kind, const std::atomic<bool>* cancel) {
    Close();
    mError.clear();
    mCancel = cancel;
    Arm();
    if (!mPacket || !mFrame) {
        Fail("out of memory", 0);
        return false;
    }
    mSource = opener ? opener() : nullptr;
    if (!mSource) {
        Fail("the file cannot be opened", 0);
        return false;
    }
    // Only a size of exactly 0 is refused here; a negative, unknown size goes on to the demuxer.
    if (mSource->Size() == 0) {
        Fail("the file is empty", 0);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(mAv.av_malloc(kMovieIoBuffer));
    mIo = buffer ? mAv.avio_alloc_context(buffer, kMovieIoBuffer, 0, mSource.get(), &ReadMovieBytes, nullptr, &SeekMovieBytes)
                 : nullptr;
    mFormat = mAv.avformat_alloc_context();
    if (!mIo || !mFormat) {
        // Without an I/O context nothing else owns the buffer. Whatever else was made stays in the
        // members for the next Close.
        if (!mIo) mAv.av_free(buffer);
        Fail("out of memory", 0);
        return false;
    }
    mFormat->pb = mIo;
    // Marks pb as the caller's, so closing the demuxer leaves mIo for Close to free.
    mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    mFormat->interrupt_callback.callback = &Interrupt;
    mFormat->interrupt_callback.opaque = this;
    mFormat->io_open = &RefuseNestedOpen;
    AVDictionary* options = nullptr;
    mAv.av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    // No file name is given, since the bytes come from pb, which must be set before this call.
    int result = mAv.avformat_open_input(&mFormat, nullptr, nullptr, &options);
    mAv.av_dict_free(&options);
    if (result < 0) {
        mFormat = nullptr;  // freed by the failed open
        Fail("not a movie file", result);
        return false;
    }
    // What the header states is checked before any frame is decoded.
    for (unsigned i = 0; i < mFormat->nb_streams; ++i) {
        const AVCodecParameters* p = mFormat->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && TooLarge(p->width, p->height)) {
            Fail("frames of " + std::to_string(p->width) + "x" + std::to_string(p->height) + " are too large", 0);
            return false;
        }
    }
    // The stream probe decodes a little too: the same pixel limit holds there.
    std::vector<AVDictionary*> probeOptions(mFormat->nb_streams, nullptr);
    // The probe takes an array with one dictionary per stream. The limit is 4096 * 4096 = 16777216
    // pixels.
    for (AVDictionary*& d : probeOptions)
        mAv.av_dict_set_int(&d, "max_pixels", static_cast<std::int64_t>(kMaxMovieSide) * kMaxMovieSide, 0);
    result = mAv.avformat_find_stream_info(mFormat, probeOptions.empty() ? nullptr : probeOptions.data());
    for (AVDictionary*& d : probeOptions)
        mAv.av_dict_free(&d);
    if (result < 0) {
        Fail("its streams cannot be read", result);
        return false;
    }
    const AVCodec* codec = nullptr;
    mStream = mAv.av_find_best_stream(mFormat, kind, -1, -1, &codec, 0);
    if (mStream < 0 || !codec) {
        Fail(mStream == AVERROR_DECODER_NOT_FOUND ? std::string("no decoder for its ") + mAv.av_get_media_type_string(kind) + " stream"
                                                   : std::string("no ") + mAv.av_get_media_type_string(kind) + " stream",
             0);
        // The failed search left a negative error code here; -1 is the value for no stream.
        mStream = -1;
        return false;
    }
    const AVCodecParameters* parameters = mFormat->streams[mStream]->codecpar;
    // Checked again for the chosen stream, because the probe may have filled in or changed the
    // size the header gave.
    if (kind == AVMEDIA_TYPE_VIDEO && TooLarge(parameters->width, parameters->height)) {
        Fail("frames of " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
                 " are too large",
             0);
        return false;
    }
    // The demuxer can then drop packets of the other streams instead of returning them to Next.
    for (unsigned i = 0; i < mFormat->nb_streams; ++i)
        mFormat->streams[i]->discard = static_cast<int>(i) == mStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    mCodec = mAv.avcodec_alloc_context3(codec);
    if (!mCodec) {
        Fail("out of memory", 0);
        return false;
    }
    result = mAv.avcodec_parameters_to_context(mCodec, parameters);
    if (result >= 0) {
        // One thread keeps the decoding on the caller's thread.
        mCodec->thread_count = 1;
        mCodec->max_pixels = static_cast<std::int64_t>(kMaxMovieSide) * kMaxMovieSide;
        // Gives the decoder the unit in which the packets' timestamps count.
        mCodec->pkt_timebase = mFormat->streams[mStream]->time_base;
        result = mAv.avcodec_open2(mCodec, codec, nullptr);
    }
    if (result < 0) {
        Fail(std::string("its ") + codec->name + " decoder cannot start", result);
        return false;
    }
    return true;
}

bool MovieStreamDecoder::Next() {
    if (!mCodec) return false;
    Arm();
    int badPackets = 0;
    for (;;) {
        // The decoder is asked first because one packet can yield several frames; EAGAIN means
        // that it needs another packet.
        int result = mAv.avcodec_receive_frame(mCodec, mFrame);
        if (result >= 0) return true;
        if (result == AVERROR_EOF) return false;
        if (result != AVERROR(EAGAIN)) {
            Fail("decoding failed", result);
            return false;
        }
        if (mDraining) return false;
        result = mAv.av_read_frame(mFormat, mPacket);
        if (result < 0) {
            // A cancelled or overdue read ends with an error, while other read failures are
            // treated like the end of the file.
            if (result != AVERROR_EOF && IsInterrupted()) {
                Fail("reading stopped", result);
                return false;
            }
            // The end of the file, or a read error: what the decoder holds still comes out.
            mAv.avcodec_send_packet(mCodec, nullptr);
            // The null packet starts draining: later rounds collect the remaining frames until
            // AVERROR_EOF, and nothing more is read from the file.
            mDraining = true;
            continue;
        }
        if (mPacket->stream_index != mStream) {
            mAv.av_packet_unref(mPacket);
            continue;
        }
        result = mAv.avcodec_send_packet(mCodec, mPacket);
        // The packet is reused for each read, so its data is released whether or not the decoder
        // took it.
        mAv.av_packet_unref(mPacket);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            // The count starts at 0 in each call and a good packet resets it; 256 bad ones in a
            // row are passed over and the 257th ends the call.
            if (++badPackets > kMostBadPackets) {
                Fail("too many damaged packets", result);
                return false;
            }
        } else {
            badPackets = 0;
        }
    }
}

bool MovieStreamDecoder::Rewind() {
    if (!mCodec) return false;
    // Seeking reads from the source too, so it needs a fresh deadline.
    Arm();
    const AVStream* stream = Stream();
    // A stream's first timestamp need not be 0. The backward flag allows landing on a key frame at
    // or before it.
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (mAv.av_seek_frame(mFormat, mStream, start, AVSEEK_FLAG_BACKWARD) < 0) {
        // Formats without an index: back to the first byte after the header.
        if (mAv.avformat_seek_file(mFormat, -1, INT64_MIN, 0, 0, 0) < 0) {
            Fail("it cannot go back to its start", 0);
            return false;
        }
    }
    // Drops frames from the old position and ends draining; a drained decoder takes no packets
    // until it is flushed.
    mAv.avcodec_flush_buffers(mCodec);
    mDraining = false;
    return true;
}

} // namespace qzmovie
