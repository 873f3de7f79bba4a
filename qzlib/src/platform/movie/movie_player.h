#pragma once
// The movie player layer: what the movie host asks of a player that shows a movie file over the
// game area and talks to it through named properties, methods and movie variables. Back ends:
// "ffmpeg" (video files through FFmpeg's libraries, when the build has them and they load) hands
// its frames and its sound to the host; "none" (no player: not installed). Tests install their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qzmovie {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The bytes of one movie file, read front to back with seeks, as a demuxer reads them.
class Source {
public:
    virtual ~Source() = default;
    // Up to size bytes; 0 at the end, -1 on an error.
    virtual long Read(unsigned char* buffer, int size) = 0;
    // An absolute position; false outside the file (the position is unchanged then).
    virtual bool Seek(std::int64_t position) = 0;
    virtual std::int64_t Tell() = 0;
    // -1 when unknown.
    virtual std::int64_t Size() = 0;
};
// Opens the movie again on each call (picture and sound read it apart); null when it cannot.
using SourceOpener = std::function<std::unique_ptr<Source>()>;
SourceOpener FileOpener(const std::string& path);
// Bytes the caller keeps alive for as long as a control reads them.
SourceOpener MemoryOpener(const void* data, std::size_t size);

// One decoded picture: opaque A8R8G8B8 words, rows packed.
struct Frame {
    int width = 0;
    int height = 0;
    // Seconds from the movie's start when it shows, and for how long.
    double time = 0.0;
    double duration = 0.0;
    std::vector<std::uint32_t> pixels;
};

// A movie's sound as 16-bit signed PCM, channels interleaved, read by byte position (in order,
// except for a rewind to 0) on the engine's sound thread.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int SampleRate() const = 0;
    // 1 or 2.
    virtual int Channels() const = 0;
    // Seconds as the file states them; 0 when it does not.
    virtual double Duration() const = 0;
    // Fewer bytes than asked only at the end of the sound or after a decoding error.
    virtual std::size_t Read(void* buffer, std::uint64_t position, std::size_t size) = 0;
};

// One player showing one movie.
class Control {
public:
    virtual ~Control() = default;
    // The player's version word: bits 16 to 23 are the major version. False when it cannot tell.
    virtual bool FlashVersion(unsigned& version) = 0;
    virtual bool PutText(const std::string& property, const std::string& value) = 0;
    virtual bool PutBool(const std::string& property, bool value) = 0;
    virtual bool GetPlaying(bool& playing) = 0;
    virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
    virtual bool GetVariable(const std::string& name, std::string& value) = 0;

    // What a player that hands its pictures to the host answers besides; a player that shows the
    // movie itself keeps these.
    // Opens a movie from bytes the caller supplies, as the "Movie" property opens a file.
    virtual bool OpenMovie(const SourceOpener& opener) {
        (void)opener;
        return false;
    }
    // The size of the frames it hands out; false when it hands out none.
    virtual bool GetFrameSize(int& width, int& height) {
        (void)width;
        (void)height;
        return false;
    }
    // The newest frame due at time (seconds since the movie started) not handed out yet, swapped
    // into frame (whose pixel storage the player keeps for reuse); frames passed over are dropped.
    // False when no newer frame is due. "Playing" ends once the last frame has had its time.
    virtual bool NextFrame(double time, Frame& frame) {
        (void)time;
        (void)frame;
        return false;
    }
    // A reader of the movie's sound from its start; null when it has none.
    virtual std::shared_ptr<AudioStream> OpenAudio() { return nullptr; }
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool IsInstalled() = 0;
    // A player over the rectangle of the game window; null when none can be made.
    virtual std::unique_ptr<Control> CreateControl(const Rect& area, bool takesInput) = 0;
    // Extensions (with their dot) tried in place of a movie name's own when no file has the name.
    virtual std::vector<std::string> MovieExtensions() const { return {}; }
};

// The current back end; "none" unless one was installed.
Backend& GetBackend();
// Installs a back end; null puts "none" back.
void SetBackend(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> MakeNoneBackend();
// The player this build plays movies with: "ffmpeg" when it was built with FFmpeg, else "none".
std::unique_ptr<Backend> MakePlatformBackend();
// Defined only in builds with FFmpeg (QZ_HAVE_FFMPEG). FFmpeg's libraries are loaded when a movie
// is first asked for; a back end without them is not installed.
std::unique_ptr<Backend> MakeFfmpegBackend();
// The same over libraries of other names, each function taken from whichever has it.
std::unique_ptr<Backend> MakeFfmpegBackend(std::vector<std::string> libraries);

// Where the back ends' lines go (the engine's log); from any thread. Nowhere until one is set.
void SetLogSink(std::function<void(const std::string&)> sink);
void Log(const std::string& line);

} // namespace qzmovie
