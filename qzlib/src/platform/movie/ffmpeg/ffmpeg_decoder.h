#pragma once
// One stream of a movie file decoded through libavformat and libavcodec, over the layer's byte
// source. The picture and the sound each open their own, so neither waits for the other.

#include "platform/movie/ffmpeg/ffmpeg_library.h"
#include "platform/movie/movie_player.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace qzmovie {

// Frames larger than this on either side are refused before anything is allocated for them.
constexpr int kMaxMovieSide = 4096;

class MovieStreamDecoder {
public:
    explicit MovieStreamDecoder(const FfmpegLibrary& av);
    ~MovieStreamDecoder();
    MovieStreamDecoder(const MovieStreamDecoder&) = delete;
    MovieStreamDecoder& operator=(const MovieStreamDecoder&) = delete;

    // Opens the file's best stream of that kind and its decoder. False with the reason in
    // Error(); cancel (may be null) ends a read that is under way.
    bool Open(const SourceOpener& opener, AVMediaType kind, const std::atomic<bool>* cancel);
    // The next decoded frame into Frame(); false at the end of the stream or after an error.
    bool Next();
    // Back to the stream's start.
    bool Rewind();

    const std::string& Error() const { return mError; }
    AVFrame* Frame() const { return mFrame; }
    AVCodecContext* Codec() const { return mCodec; }
    AVStream* Stream() const;
    // Seconds as the file states them; 0 when it does not.
    double Duration() const;
    // Seconds the reading of a frame may take, counted from each call of Open and Next.
    void SetDeadline(double seconds) { mDeadlineSeconds = seconds; }
    bool IsInterrupted() const;

private:
    static int Interrupt(void* self);
    void Fail(const std::string& what, int code);
    // The text of a libav error code.
    std::string ErrorText(int code) const;
    // Starts the time a read may take.
    void Arm();
    void Close();

    const FfmpegLibrary& mAv;
    std::unique_ptr<Source> mSource;
    AVIOContext* mIo = nullptr;
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    int mStream = -1;
    bool mDraining = false;
    std::string mError;
    const std::atomic<bool>* mCancel = nullptr;
    double mDeadlineSeconds = 10.0;
    std::chrono::steady_clock::time_point mDeadline{};
};

} // namespace qzmovie
