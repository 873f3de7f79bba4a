// The "ffmpeg" movie player over arbitrary bytes held in memory: opened as a movie, a few frames
// taken at times a second apart, and a little of its sound read. Whatever opens must hand out
// frames of the size it states, end, and never take longer than its deadlines.
#include "platform/movie/movie_player.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef QZ_HAVE_FFMPEG
    static const std::unique_ptr<qzmovie::Backend> backend = qzmovie::MakeFfmpegBackend();
    std::unique_ptr<qzmovie::Control> control = backend->CreateControl(qzmovie::Rect{0, 0, 640, 480}, false);
    if (!control->OpenMovie(qzmovie::MemoryOpener(data, size))) return 0;
    int width = 0, height = 0;
    if (!control->GetFrameSize(width, height) || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        std::abort();
    qzmovie::Frame frame;
    double time = 0.0;
    for (int taken = 0; taken < 4; ++taken, time += 1.0) {
        // The decoding thread is given a moment for each frame.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        bool playing = true;
        while (!control->NextFrame(time, frame) && control->GetPlaying(playing) && playing &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!frame.pixels.empty() &&
            (frame.width != width || frame.height != height ||
             frame.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
            std::abort();
        if (!playing) break;
    }
    if (std::shared_ptr<qzmovie::AudioStream> sound = control->OpenAudio()) {
        if (sound->SampleRate() <= 0 || sound->Channels() < 1 || sound->Channels() > 2) std::abort();
        std::vector<std::uint8_t> buffer(16384);
        std::uint64_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t got = sound->Read(buffer.data(), at, buffer.size());
            if (got > buffer.size()) std::abort();
            if (got < buffer.size()) break;
            at += got;
        }
    }
#else
    (void)data;
    (void)size;
#endif
    return 0;
}
