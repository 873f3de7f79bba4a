// Decoding a 1024 x 1024 image of each format from a disk file: JPEG (baseline and
// progressive, made by cjpeg), PNG (8-bit RGBA) and JPEG 2000 (lossless and lossy), made by
// opj_compress and opj_decompress.
#include "core/render/image_codecs.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace OC50;

namespace {

// Five registrations share one function, each passing a codec and a file name. Each iteration
// decodes the named file afresh, checks its size and frees the pixels, so the time covers loading
// and freeing as well as decoding.
const std::string kFolder = "::" QZ_IMAGE_BENCHDATA_DIR "/";

enum class Codec { Jpeg, Png, Jpeg2000 };

void BM_Decode(benchmark::State& state, Codec codec, const char* file) {
    const std::string name = kFolder + file;
    for (auto _ : state) {
        TColor32* pixels = nullptr;
        uint32_t width = 0, height = 0, hasAlpha = 0;
        bool ok = false;
        switch (codec) {
        case Codec::Jpeg:
            // This loader has no alpha output, so hasAlpha keeps its 0 for both JPEG runs.
            ok = LoadJpeg(name.c_str(), &pixels, &width, &height);
            break;
        case Codec::Png:
            ok = LoadPng(name.c_str(), &pixels, &width, &height, &hasAlpha);
            break;
        case Codec::Jpeg2000:
            ok = LoadJpeg2000(name.c_str(), &pixels, &width, &height, &hasAlpha);
            break;
        }
        if (!ok || width != 1024 || height != 1024) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop,
            // before pixels is read.
            state.SkipWithError("the image is missing (cjpeg or opj_compress not installed?)");
            break;
        }
        benchmark::DoNotOptimize(pixels[0].argb);
        FreeImagePixels(pixels, file);
    }
    // An item is one pixel: 1,048,576 per iteration, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

BENCHMARK_CAPTURE(BM_Decode, jpeg_baseline, Codec::Jpeg, "base.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg_progressive, Codec::Jpeg, "progressive.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_rgba, Codec::Png, "rgba.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg2000_lossless, Codec::Jpeg2000, "rgb.jp2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg2000_lossy, Codec::Jpeg2000, "lossy.jp2")->Unit(benchmark::kMillisecond);

} // namespace
