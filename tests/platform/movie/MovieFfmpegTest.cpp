// The "ffmpeg" movie player over the generated test movies: the frames it hands out at chosen
// times are the frames moviegen drew for them, "Playing" ends with the last frame, the sound
// comes out at its pitch and rate, and damaged or hostile files fail with a log line, at once.
#include "platform/movie/movie_player.h"
#include "support/MovieFrameMatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef QZ_HAVE_FFMPEG

namespace {

std::string MovieFile(const std::string& name) { return std::string(QZ_MOVIE_TESTDATA_DIR) + "/" + name; }

// A file that cannot be opened gives an empty string, not an error; the tests notice it when a
// later search or open of those bytes fails.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// player can open the path straight after. Truncating matters where a test writes the same path
// twice.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own backend, log and temporary folder. The log sink gathers lines that Logged
// joins, one newline after each, so a test can compare the whole log, its start or its number of
// lines. FrameAt and Playing hide that frames are decoded on another thread.
class MovieFfmpegTest : public testing::Test {
protected:
    void SetUp() override {
        backend = qzmovie::MakeFfmpegBackend();
        qzmovie::SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        });
    }
    // The sink holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { qzmovie::SetLogSink(nullptr); }

    // Gives null when the movie is refused, so callers assert on the pointer and print Logged()
    // for the reason.
    std::unique_ptr<qzmovie::Control> Open(const std::string& path) {
        auto control = backend->CreateControl(qzmovie::Rect{0, 0, 640, 480}, false);
        if (!control->PutText("Movie", path)) return nullptr;
        return control;
    }
    std::string Logged() {
        std::lock_guard<std::mutex> guard(lock);
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }

    // Asks for the frame due at time until the decoding thread has it (the frame showing then
    // lasts past time), as the host does frame after frame.
    static bool FrameAt(qzmovie::Control& control, double time, qzmovie::Frame& frame) {
        // The same time is asked again each millisecond until the frame held ends after it. When
        // playing stops first, the result only says whether frame holds pixels, and these may be
        // left from an earlier call if the caller reuses frame.
        for (;;) {
            control.NextFrame(time, frame);
            if (!frame.pixels.empty() && frame.time + frame.duration > time) return true;
            bool playing = false;
            if (!control.GetPlaying(playing) || !playing) return !frame.pixels.empty();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool Playing(qzmovie::Control& control) {
        bool playing = false;
        return control.GetPlaying(playing) && playing;
    }

    std::unique_ptr<qzmovie::Backend> backend;
    // Guards lines, which the sink fills from whichever thread logs while the test's thread reads
    // or clears it.
    std::mutex lock;
    std::vector<std::string> lines;
    qztest::TempDir root{"qzmovie"};
};

} // namespace

TEST_F(MovieFfmpegTest, HandsOutTheGeneratedFrameForEachTimeAndStopsPlayingAfterTheLast) {
    for (const char* name : {"short.webm", "wide.ogv"}) {
        SCOPED_TRACE(name);
        auto control = Open(MovieFile(name));
        ASSERT_NE(control, nullptr) << Logged();
        int width = 0, height = 0;
        ASSERT_TRUE(control->GetFrameSize(width, height));
        // The two movies differ in size and length: 160x120 with 10 frames, and 320x180 with 12.
        // The last time asked for is therefore 0.95 s in one and 1.15 s in the other, the middle
        // of the last frame.
        const bool wide = std::string(name) == "wide.ogv";
        EXPECT_EQ(wide ? 320 : 160, width);
        EXPECT_EQ(wide ? 180 : 120, height);
        const int frames = wide ? 12 : 10;
        qzmovie::Frame frame;
        // 10 frames a second: frame n shows from n/10 s.
        for (const double time : {0.0, 0.25, 0.55, 0.61, (frames - 1) / 10.0 + 0.05}) {
            ASSERT_TRUE(FrameAt(*control, time, frame)) << time;
            EXPECT_EQ(width, frame.width);
            EXPECT_NEAR(0.1, frame.duration, 1e-6);
            // The frame number is the time in tenths, rounded down: 0.25 gives 2 and 0.61 gives 6.
            // The small addend keeps a product that lands a hair below a whole number from falling
            // to the frame before.
            EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, width, height, static_cast<int>(std::floor(time * 10.0 + 1e-9))))
                << "at " << time;
            EXPECT_TRUE(Playing(*control)) << time;
        }
        // The last frame has had its time.
        control->NextFrame(frames / 10.0, frame);
        EXPECT_FALSE(Playing(*control));
        EXPECT_FALSE(control->NextFrame(100.0, frame));
    }
    EXPECT_EQ("", Logged());
}

TEST_F(MovieFfmpegTest, FramesFromMemoryAreTheFileFrames) {
    // Declared before the control, so the bytes outlive the player that reads from them.
    const std::string bytes = ReadBytes(MovieFile("short.webm"));
    auto control = backend->CreateControl(qzmovie::Rect{}, false);
    ASSERT_TRUE(control->OpenMovie(qzmovie::MemoryOpener(bytes.data(), bytes.size())));
    qzmovie::Frame frame;
    ASSERT_TRUE(FrameAt(*control, 0.35, frame));
    EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, 3));
    auto sound = control->OpenAudio();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(44100, sound->SampleRate());
}

TEST_F(MovieFfmpegTest, OneFrameLoopsAndAMovieOpenedAgain) {
    auto control = Open(MovieFile("oneframe.webm"));
    ASSERT_NE(control, nullptr) << Logged();
    qzmovie::Frame frame;
    ASSERT_TRUE(FrameAt(*control, 0.0, frame));
    EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, 0));
    // The only frame lasts 0.1 s: at 0.05 the movie still plays, at exactly 0.1 it has ended. The
    // file has no sound, which shows as a null reader.
    control->NextFrame(0.05, frame);
    EXPECT_TRUE(Playing(*control));
    control->NextFrame(0.1, frame);
    EXPECT_FALSE(Playing(*control));
    EXPECT_EQ(nullptr, control->OpenAudio());

    // Looping, the next pass follows the last frame; a second "Movie" replaces the first.
    ASSERT_TRUE(control->PutBool("Loop", true));
    ASSERT_TRUE(control->PutText("Movie", MovieFile("short.webm")));
    // Time runs on across passes and does not return to zero. The movie lasts 1 s, so 1.25 falls
    // 0.25 s into the second pass: frame 2 is shown, and its time is 1.2, not 0.2.
    ASSERT_TRUE(FrameAt(*control, 1.25, frame));
    EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, 2));
    EXPECT_NEAR(1.2, frame.time, 1e-6);
    EXPECT_TRUE(Playing(*control));
    // And round again after that, pass after pass.
    for (const double time : {2.55, 5.05}) {
        ASSERT_TRUE(FrameAt(*control, time, frame)) << time;
        // The remainder by 10 takes off the whole passes: 2.55 is frame 25 overall and so picture
        // 5, while 5.05 is frame 50, picture 0 of the sixth pass.
        EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, static_cast<int>(std::floor(time * 10.0)) % 10)) << time;
        EXPECT_TRUE(Playing(*control));
    }
}

TEST_F(MovieFfmpegTest, TheSoundComesOutAtItsRateAndPitchAndReadsAgainFromTheStart) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        double pitch;
        double seconds;
    };
    // The two cases differ in rate, channel count, pitch and length, so a reader that assumed one
    // fixed format would fail one of them.
    for (const Case& c : {Case{"short.webm", 44100, 2, 1000.0, 1.0}, Case{"longsound.webm", 48000, 1, 440.0, 2.0}}) {
        SCOPED_TRACE(c.name);
        auto control = Open(MovieFile(c.name));
        ASSERT_NE(control, nullptr) << Logged();
        auto sound = control->OpenAudio();
        ASSERT_NE(sound, nullptr) << Logged();
        EXPECT_EQ(c.rate, sound->SampleRate());
        EXPECT_EQ(c.channels, sound->Channels());
        EXPECT_NEAR(c.seconds, sound->Duration(), 0.05);
        // Read in the spooler's way: chunk after chunk until a short read.
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> chunk(4096);
        // Offsets and sizes passed to Read are in bytes while the vectors count 16-bit samples,
        // hence the factors of 2: a full chunk is 4096 samples or 8192 bytes. Sound that ends
        // exactly on a chunk costs one more read, which returns 0 and ends the loop.
        for (std::uint64_t at = 0;;) {
            const std::size_t got = sound->Read(chunk.data(), at, chunk.size() * 2);
            all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got / 2));
            at += got;
            if (got < chunk.size() * 2) break;
        }
        const std::size_t frames = all.size() / static_cast<std::size_t>(c.channels);
        // The length is measured from the samples really read, apart from the Duration the reader
        // states. A frame here is one sample for each channel, so stereo samples are halved first.
        EXPECT_NEAR(c.seconds, static_cast<double>(frames) / c.rate, 0.03);
        EXPECT_NEAR(c.pitch, qztest::MeasuredPitch(all.data(), frames, c.channels, c.rate), c.pitch * 0.005);
        // Back to the start, and on from a later position, the same samples come again.
        std::vector<std::int16_t> again(2048);
        // The reader stands at the end of the sound by now, so this read makes it go back. The
        // next one jumps ahead over bytes never asked for since: byte 20000 is sample 10000, which
        // in stereo starts frame 5000.
        ASSERT_EQ(again.size() * 2, sound->Read(again.data(), 0, again.size() * 2));
        EXPECT_TRUE(std::equal(again.begin(), again.end(), all.begin()));
        ASSERT_EQ(again.size() * 2, sound->Read(again.data(), 20000, again.size() * 2));
        EXPECT_TRUE(std::equal(again.begin(), again.end(), all.begin() + 10000));
    }
    // Its picture ends after half a second while the sound goes on for two.
    auto control = Open(MovieFile("longsound.webm"));
    ASSERT_NE(control, nullptr);
    qzmovie::Frame frame;
    ASSERT_TRUE(FrameAt(*control, 0.45, frame));
    EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, 4));
    control->NextFrame(0.5, frame);
    EXPECT_FALSE(Playing(*control));
}

TEST_F(MovieFfmpegTest, BadFilesFailAtOnceWithALogLine) {
    const std::string shortMovie = ReadBytes(MovieFile("short.webm"));
    std::string sized = ReadBytes(MovieFile("sized.webm"));
    // Finds the places to patch in the movie's bytes. The second pattern ends in a zero byte, so
    // its length is given; as a plain C string it would stop one byte short. The assertions below
    // keep a changed test movie from being patched at a wrong place.
    const size_t pixelWidth = sized.find("\xB0\x82\x01\x40");
    const size_t pixelHeight = sized.find(std::string("\xBA\x82\x01\x00", 4));
    const size_t keyFrame = sized.find("\x9D\x01\x2A");
    ASSERT_NE(std::string::npos, pixelWidth);
    ASSERT_NE(std::string::npos, pixelHeight);
    ASSERT_NE(std::string::npos, keyFrame);
    // 8000 by 8000: once as the header states it, once as the first frame codes it.
    std::string hugeHeader = sized;
    // 8000 is 0x1F40, written here with the high byte first, while the frame below takes the low
    // byte first, as 40 1F. Each patch swaps bytes for as many others, so the file keeps its
    // length and the offsets found before still hold.
    hugeHeader.replace(pixelWidth + 2, 2, "\x1F\x40");
    hugeHeader.replace(pixelHeight + 2, 2, "\x1F\x40");
    std::string hugeFrame = sized;
    hugeFrame.replace(keyFrame + 3, 4, std::string("\x40\x1F\x40\x1F", 4));

    struct Case {
        const char* name;
        std::string bytes;  // written to the file unless it is "missing"
        const char* logged;
    };
    const Case cases[] = {
        {"missing.webm", "", "the file cannot be opened"},
        {"folder.webm", "", "the file cannot be opened"},
        {"fifo.webm", "", "the file cannot be opened"},
        {"empty.webm", "", "the file is empty"},
        {"text.webm", "This is no movie, only a text file named like one.\n", "not a movie file"},
        {"header.webm", shortMovie.substr(0, 200), "cannot be played"},
        {"soundonly.webm", ReadBytes(MovieFile("soundonly.webm")), "no video stream"},
        {"hugeheader.webm", hugeHeader, "frames of 8000x8000 are too large"},
        {"hugeframe.webm", hugeFrame, "cannot be played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The log is emptied for each case because the check at the end wants this case's
            // message at the very start.
            std::lock_guard<std::mutex> guard(lock);
            lines.clear();
        }
        const std::string path = root.File(c.name);
        const std::string name = c.name;
        if (name == "folder.webm")
            std::filesystem::create_directory(path);
        else if (name == "fifo.webm")
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        else if (name != "missing.webm")
            WriteBytes(path, c.bytes);
        // A player that opened the pipe would wait for a writer that never comes: the runner's
        // limit on the test names that hang.
        auto control = backend->CreateControl(qzmovie::Rect{}, false);
        // After a refused movie the control must still answer: it is not playing, and it has no
        // frame size and no sound.
        EXPECT_FALSE(control->PutText("Movie", path));
        EXPECT_FALSE(Playing(*control));
        int width = 0, height = 0;
        EXPECT_FALSE(control->GetFrameSize(width, height));
        EXPECT_EQ(nullptr, control->OpenAudio());
        const std::string logged = Logged();
        EXPECT_NE(std::string::npos, logged.find(c.logged)) << logged;
        // A result of 0 means the log begins with this text, so nothing was logged ahead of the
        // refusal. Where the expected text is just "cannot be played", this opening already
        // contains it and the reason given is left open.
        EXPECT_EQ(0u, logged.find("Movie " + path + " cannot be played: ")) << logged;
    }
}

TEST_F(MovieFfmpegTest, ATruncatedMoviePlaysWhatItHasAndEnds) {
    const std::string bytes = ReadBytes(MovieFile("short.webm"));
    // Both cuts go to the same path. The control is local to the loop body, so the first movie is
    // closed before its file is written anew.
    for (const size_t keep : {bytes.size() / 2, bytes.size() * 3 / 4}) {
        SCOPED_TRACE(keep);
        const std::string path = root.File("cut.webm");
        WriteBytes(path, bytes.substr(0, keep));
        auto control = Open(path);
        ASSERT_NE(control, nullptr) << Logged();
        qzmovie::Frame frame;
        ASSERT_TRUE(FrameAt(*control, 0.0, frame));
        EXPECT_TRUE(qztest::ShowsMovieFrame(frame.pixels, 160, 120, 0));
        // However much is left, the last frame comes and its time passes.
        while (Playing(*control)) {
            control->NextFrame(2.0, frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(Playing(*control));
        EXPECT_LT(frame.time, 1.0);
        // The sound reader ends where the file does.
        if (auto sound = control->OpenAudio()) {
            std::vector<char> buffer(1 << 20);
            EXPECT_LT(sound->Read(buffer.data(), 0, buffer.size()), 44100u * 4u);
        }
    }
}

TEST_F(MovieFfmpegTest, AutomationOfAVideoFile) {
    auto control = Open(MovieFile("short.webm"));
    ASSERT_NE(control, nullptr);
    unsigned version = 0;
    ASSERT_TRUE(control->FlashVersion(version));
    // The major version sits in bits 16 to 23: 0x00090000 gives 9.
    EXPECT_GE((version >> 16) & 0xFF, 9u);
    EXPECT_TRUE(control->PutText("FlashVars", "play=Play%20Game"));
    EXPECT_TRUE(control->SetVariable("lang", "en"));
    // Starts non-empty, so the check for an empty answer shows that GetVariable really wrote to
    // it.
    std::string value = "x";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(control->GetVariable("score", value));
        EXPECT_EQ("", value);
    }
    EXPECT_TRUE(control->GetVariable("level", value));
    const std::string logged = Logged();
    // The whole log is compared. Score was asked twice but appears once, so a name is reported
    // only the first time, and setting FlashVars or a variable logs nothing.
    EXPECT_EQ(logged,
              "Movie variable score asked of a video file: it has none, the answer is empty\n"
              "Movie variable level asked of a video file: it has none, the answer is empty\n");
    const std::vector<std::string> extensions = backend->MovieExtensions();
    EXPECT_EQ((std::vector<std::string>{".webm", ".ogv", ".mp4"}), extensions);
}

TEST_F(MovieFfmpegTest, MissingLibraryOrFunctionLeavesThePlayerNotInstalled) {
    // The message is checked by its start and end, because the loader's own reason, which differs
    // between systems, may stand between them.
    struct Case {
        std::vector<std::string> libraries;
        std::string start;
        std::string end;
    };
    const Case cases[] = {
        {{"libz.so.1", "libqz-no-such-player.so.1"}, "FFmpeg library libqz-no-such-player.so.1 cannot be loaded (",
         "): movies are not played\n"},
        // A library that loads but is not FFmpeg: the first function looked for is named.
        {{"libz.so.1"}, "FFmpeg function av_channel_layout_check is missing from libz.so.1", ": movies are not played\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        {
            std::lock_guard<std::mutex> guard(lock);
            lines.clear();
        }
        // The libraries named here replace the usual ones for this backend alone. In the first
        // case libz loads and the second name fails, so the message must name the library that
        // failed and not the first in the list.
        auto missing = qzmovie::MakeFfmpegBackend(c.libraries);
        EXPECT_STREQ("ffmpeg", missing->Name());
        EXPECT_FALSE(missing->IsInstalled());
        EXPECT_EQ(nullptr, missing->CreateControl(qzmovie::Rect{0, 0, 640, 480}, false));
        // Asked again after the failed CreateControl, to show that the answer stays the same and
        // adds no second line to the log.
        EXPECT_FALSE(missing->IsInstalled());
        // One line, however often the player is asked for.
        const std::string logged = Logged();
        EXPECT_EQ(0u, logged.find(c.start)) << logged;
        ASSERT_GE(logged.size(), c.end.size());
        EXPECT_EQ(c.end, logged.substr(logged.size() - c.end.size())) << logged;
        EXPECT_EQ(1, std::count(logged.begin(), logged.end(), '\n')) << logged;
    }
    // The system's FFmpeg is untouched by the refusals.
    EXPECT_TRUE(backend->IsInstalled());
    // Opening a real movie shows that the fixture's own backend, made before these, still works.
    EXPECT_NE(nullptr, Open(MovieFile("short.webm")));
}

#else

// A plain TEST, as the fixture class is only compiled with FFmpeg. The suite then shows up as
// skipped in such a build and does not vanish from the results.
TEST(MovieFfmpegTest, NotBuilt) { GTEST_SKIP() << "built without FFmpeg's libraries"; }

#endif
