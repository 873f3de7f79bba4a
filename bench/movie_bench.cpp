// Movies: one 1024 by 768 frame of a VP8 movie decoded by the "ffmpeg" player's thread,
// converted to the engine's pixels, taken by the host and uploaded into the movie texture on the
// gl device (SDL's offscreen driver where there is no display). The movie loops, so the
// decoding thread never runs dry; wait_ms is the time spent waiting for the next frame, upload_ms
// the upload's.
#include "BenchRenderer.h"
#include "core/foundation/TAssetManager.h"
#include "core/windows/TMovieTexture.h"
#include "platform/movie/movie_player.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace OC50;

void BM_MovieFrameDecodeAndUpload1024(benchmark::State& state) {
#ifdef QZ_HAVE_FFMPEG
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TAssetManager assets;
    if (!qzbench::StartRenderer("gl", 1024, 768, device, renderer)) {
        state.SkipWithError("no OpenGL context here");
        return;
    }
    {
        const std::unique_ptr<qzmovie::Backend> backend = qzmovie::MakeFfmpegBackend();
        std::unique_ptr<qzmovie::Control> control = backend->CreateControl(qzmovie::Rect{0, 0, 1024, 768}, false);
        control->PutBool("Loop", true);
        if (!control->PutText("Movie", std::string(QZ_MOVIE_TESTDATA_DIR) + "/frame1024.webm")) {
            state.SkipWithError("no movie");
            qzbench::StopRenderer(renderer);
            return;
        }
        TMovieTexture picture;
        double wait = 0.0, upload = 0.0;
        for (auto _ : state) {
            // Each time asked for is the next frame's: where the frame shown ends.
            const qzmovie::Frame& shown = picture.GetFrame();
            const double time = shown.pixels.empty() ? 0.0 : shown.time + shown.duration + 1e-6;
            const auto start = std::chrono::steady_clock::now();
            const auto giveUp = start + std::chrono::seconds(5);
            bool took = false;
            while (!(took = control->NextFrame(time, picture.GetFrame())) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (!took) {
                state.SkipWithError("the movie stopped handing out frames");
                break;
            }
            const auto taken = std::chrono::steady_clock::now();
            picture.MarkChanged();
            if (!picture.Upload()) {
                state.SkipWithError("upload failed");
                break;
            }
            wait += std::chrono::duration<double>(taken - start).count();
            upload += std::chrono::duration<double>(std::chrono::steady_clock::now() - taken).count();
        }
        state.counters["wait_ms"] = benchmark::Counter(wait * 1000, benchmark::Counter::kAvgIterations);
        state.counters["upload_ms"] = benchmark::Counter(upload * 1000, benchmark::Counter::kAvgIterations);
    }
    qzbench::StopRenderer(renderer);
#else
    state.SkipWithError("built without FFmpeg's libraries");
#endif
}
BENCHMARK(BM_MovieFrameDecodeAndUpload1024)->Unit(benchmark::kMillisecond);

} // namespace
