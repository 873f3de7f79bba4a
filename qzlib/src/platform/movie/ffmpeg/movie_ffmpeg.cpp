// Video files through FFmpeg's libraries: a thread of the control decodes the picture ahead into a
// short frame queue, converted to the engine's pixels by libswscale; the host takes the frame due
// at its clock. The sound is a reader of its own (FfmpegAudioStream) that the engine's sound
// thread pulls. The Flash-style automation maps as far as a video allows.
#include "platform/movie/ffmpeg/ffmpeg_audio.h"
#include "platform/movie/ffmpeg/ffmpeg_decoder.h"
#include "platform/movie/ffmpeg/ffmpeg_library.h"
#include "platform/movie/movie_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace qzmovie {

namespace {

// Frames decoded ahead of the one showing.
constexpr std::size_t kFramesAhead = 3;
// The largest texture the engine makes: bigger movies are scaled down to fit.
constexpr int kLargestShownSide = 2048;
// A timestamp this far past the last frame's is damage, not a pause.
constexpr double kLongestGap = 60.0;

class FfmpegControl : public Control {
public:
    explicit FfmpegControl(const FfmpegLibrary& av) : mAv(av) {}
    ~FfmpegControl() override { StopDecoding(); }

    bool FlashVersion(unsigned& version) override {
        // Video files need no particular player version: the libraries' own major version.
        version = mAv.avformat_version() & 0x00FF0000u;
        return true;
    }
    bool PutText(const std::string& property, const std::string& value) override {
        if (property == "Movie") return Open(FileOpener(value), value);
        // "FlashVars" and the rest have nothing to set in a video file.
        return true;
    }
    bool PutBool(const std::string& property, bool value) override {
        if (property == "Loop") mLoop = value;
        return true;
    }
    bool GetPlaying(bool& playing) override {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mOpened) return false;
        playing = !Finished();
        return true;
    }
    bool SetVariable(const std::string&, const std::string&) override { return true; }
    bool GetVariable(const std::string& name, std::string& value) override {
        if (mAskedVariables.insert(name).second)
            Log("Movie variable " + name + " asked of a video file: it has none, the answer is empty");
        value.clear();
        return true;
    }

    bool OpenMovie(const SourceOpener& opener) override { return Open(opener, "movie"); }

    bool GetFrameSize(int& width, int& height) override {
        if (!mOpened) return false;
        width = mWidth;
        height = mHeight;
        return true;
    }

    bool NextFrame(double time, Frame& frame) override {
        std::lock_guard<std::mutex> guard(mLock);
        mClock = time;
        bool took = false;
        // The newest frame waits for the next one, which fixes how long it shows.
        while (mQueue.size() > (mEnded ? 0u : 1u) && mQueue.front().time <= time) {
            std::swap(frame, mQueue.front());
            if (!mQueue.front().pixels.empty()) mSpare.push_back(std::move(mQueue.front().pixels));
            mQueue.pop_front();
            took = true;
        }
        if (took) {
            mShownEnd = frame.time + frame.duration;
            mHandedOut = true;
            mRoom.notify_one();
        }
        return took;
    }

    std::shared_ptr<AudioStream> OpenAudio() override {
        if (!mOpened) return nullptr;
        auto audio = std::make_shared<FfmpegAudioStream>(mAv);
        if (!audio->Open(mOpener)) {
            if (audio->Error() != "no audio stream") Log("Movie " + mName + ": its sound is not played: " + audio->Error());
            return nullptr;
        }
        return audio;
    }

private:
    // The last frame has been handed out and has had its time.
    // Timestamps count in milliseconds at best: a frame's end is not finer than that.
    bool Finished() const { return mEnded && mQueue.empty() && mHandedOut && mClock + 0.0005 >= mShownEnd; }

    bool Open(const SourceOpener& opener, const std::string& name) {
        StopDecoding();
        // The flag also interrupts the demuxer's reads: the new movie's must run.
        mStop = false;
        mOpened = false;
        mWidth = mHeight = 0;
        mTimed = false;
        mFirstPts = NAN;
        mPassStart = 0.0;
        mName = name;
        mOpener = opener;
        mDecoder = std::make_unique<MovieStreamDecoder>(mAv);
        if (!mDecoder->Open(opener, AVMEDIA_TYPE_VIDEO, &mStop)) {
            Log("Movie " + name + " cannot be played: " + mDecoder->Error());
            mDecoder.reset();
            return false;
        }
        const AVStream* stream = mDecoder->Stream();
        mTimeBase = av_q2d(stream->time_base);
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        mFrameSeconds = fps >= 1.0 && fps <= 240.0 ? 1.0 / fps : 1.0 / 25.0;
        // The first picture decodes now: a file that yields none takes the no-movie path.
        Frame first;
        if (!Decode(first)) {
            Log("Movie " + name + " cannot be played: " +
                (mDecoder->Error().empty() ? std::string("it has no picture") : mDecoder->Error()));
            mDecoder.reset();
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(mLock);
            mQueue.clear();
            mQueue.push_back(std::move(first));
            mEnded = false;
            mHandedOut = false;
            mClock = 0.0;
            mShownEnd = 0.0;
            mLastGap = 0.0;
            mOpened = true;
        }
        mThread = std::thread([this] { DecodeAhead(); });
        return true;
    }

    void StopDecoding() {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mStop = true;
        }
        mRoom.notify_all();
        if (mThread.joinable()) mThread.join();
        mAv.sws_freeContext(mScaler);
        mScaler = nullptr;
    }

    void DecodeAhead() {
        int framesThisPass = 1;
        for (;;) {
            Frame frame;
            {
                std::unique_lock<std::mutex> lock(mLock);
                mRoom.wait(lock, [this] { return mStop.load() || mQueue.size() < kFramesAhead; });
                if (mStop) return;
                if (!mSpare.empty()) {
                    frame.pixels = std::move(mSpare.back());
                    mSpare.pop_back();
                }
            }
            bool decoded = Decode(frame);
            if (!decoded && mLoop && framesThisPass > 0 && mDecoder->Error().empty() && !mStop) {
                // Round again, the next pass after the last frame of this one.
                framesThisPass = 0;
                mPassStart = mLastTime + (mLastGap > 0.0 ? mLastGap : mLastDuration);
                mFirstPts = NAN;
                if (mDecoder->Rewind()) decoded = Decode(frame);
            }
            if (!decoded) {
                if (!mDecoder->Error().empty() && !mStop) Log("Movie " + mName + " ends early: " + mDecoder->Error());
                std::lock_guard<std::mutex> guard(mLock);
                // The last frame shows as long as the one before it did.
                if (mLastGap > 0.0 && !mQueue.empty()) mQueue.back().duration = mLastGap;
                mEnded = true;
                return;
            }
            ++framesThisPass;
            std::lock_guard<std::mutex> guard(mLock);
            // A frame lasts until the next one.
            if (!mQueue.empty() && frame.time > mQueue.back().time) {
                mLastGap = frame.time - mQueue.back().time;
                mQueue.back().duration = mLastGap;
            }
            mQueue.push_back(std::move(frame));
        }
    }

    // The next picture, converted and timed; false at the end of the picture stream.
    bool Decode(Frame& frame) {
        if (!mDecoder->Next()) return false;
        const AVFrame& picture = *mDecoder->Frame();
        if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxMovieSide ||
            picture.height > kMaxMovieSide || picture.format < 0)
            return false;
        if (mWidth == 0) {
            // The first picture fixes the size every frame is shown at.
            const double fit = std::min(1.0, static_cast<double>(kLargestShownSide) / std::max(picture.width, picture.height));
            mWidth = std::max(1, static_cast<int>(picture.width * fit));
            mHeight = std::max(1, static_cast<int>(picture.height * fit));
        }
        mScaler = mAv.sws_getCachedContext(mScaler, picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
                                       mWidth, mHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                       nullptr, nullptr);
        if (!mScaler) return false;
        const int* matrix = mAv.sws_getCoefficients(picture.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        mAv.sws_setColorspaceDetails(mScaler, matrix, picture.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 mAv.sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        frame.width = mWidth;
        frame.height = mHeight;
        frame.pixels.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight));
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {mWidth * 4, 0, 0, 0};
        if (mAv.sws_scale(mScaler, picture.data, picture.linesize, 0, picture.height, planes, strides) <= 0) return false;
        Time(picture, frame);
        return true;
    }

    void Time(const AVFrame& picture, Frame& frame) {
        // Files state frame durations badly (WebM often not at all): a frame lasts until the
        // next one, the last one for the stream's frame time.
        const double duration = mFrameSeconds;
        double time = NAN;
        if (picture.best_effort_timestamp != AV_NOPTS_VALUE) {
            const double seconds = static_cast<double>(picture.best_effort_timestamp) * mTimeBase;
            if (std::isnan(mFirstPts)) mFirstPts = seconds;
            time = mPassStart + seconds - mFirstPts;
        }
        const bool first = !mTimed;
        const double expected = first ? 0.0 : mLastTime + mLastDuration;
        if (!std::isfinite(time) || (!first && (time < mLastTime || time > mLastTime + kLongestGap)) || time < 0.0)
            time = expected;
        mTimed = true;
        mLastTime = time;
        mLastDuration = duration;
        frame.time = time;
        frame.duration = duration;
    }

    const FfmpegLibrary& mAv;
    std::string mName;
    SourceOpener mOpener;
    std::unique_ptr<MovieStreamDecoder> mDecoder;
    SwsContext* mScaler = nullptr;
    std::atomic<bool> mLoop{false};
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::set<std::string> mAskedVariables;
    int mWidth = 0;
    int mHeight = 0;
    double mTimeBase = 0.0;
    double mFrameSeconds = 1.0 / 25.0;
    // Timing, on whichever thread decodes.
    double mFirstPts = NAN;
    double mPassStart = 0.0;
    double mLastTime = 0.0;
    double mLastDuration = 0.0;
    bool mTimed = false;

    // Shared with the decoding thread.
    std::mutex mLock;
    std::condition_variable mRoom;
    std::deque<Frame> mQueue;
    std::vector<std::vector<std::uint32_t>> mSpare;
    bool mOpened = false;
    bool mEnded = false;
    bool mHandedOut = false;
    double mClock = 0.0;
    double mShownEnd = 0.0;
    double mLastGap = 0.0;
};

class FfmpegBackend : public Backend {
public:
    FfmpegBackend() = default;
    // Libraries of other names, owned by this back end (its controls must not outlive it).
    explicit FfmpegBackend(std::vector<std::string> sonames) : mSonames(std::move(sonames)), mOwnLibraries(true) {}

    const char* Name() const override { return "ffmpeg"; }
    bool IsInstalled() override { return Library() != nullptr; }
    std::unique_ptr<Control> CreateControl(const Rect&, bool) override {
        const FfmpegLibrary* av = Library();
        if (!av) return nullptr;
        return std::make_unique<FfmpegControl>(*av);
    }
    std::vector<std::string> MovieExtensions() const override { return {".webm", ".ogv", ".mp4"}; }

private:
    // Loaded on first need: most processes never play a movie.
    const FfmpegLibrary* Library() {
        std::call_once(mLoadOnce, [this] {
            if (!mOwnLibraries) {
                mLibrary = SystemFfmpeg();
                return;
            }
            mOwned = LoadFfmpeg(mSonames);
            mLibrary = mOwned.get();
        });
        return mLibrary;
    }

    std::vector<std::string> mSonames;
    bool mOwnLibraries = false;
    std::once_flag mLoadOnce;
    std::unique_ptr<FfmpegLibrary> mOwned;
    const FfmpegLibrary* mLibrary = nullptr;
};

} // namespace

std::unique_ptr<Backend> MakeFfmpegBackend() {
    return std::make_unique<FfmpegBackend>();
}

std::unique_ptr<Backend> MakeFfmpegBackend(std::vector<std::string> libraries) {
    return std::make_unique<FfmpegBackend>(std::move(libraries));
}

} // namespace qzmovie
