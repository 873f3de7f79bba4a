// Atlas packing: how much of a page the packer fills (placed area over page area, as counters)
// and how long it takes, on a fixed seeded set of rectangles and on the sample tree's images;
// and whole atlas builds of the same sets on the null device (pages sized by the build's own
// search, so the occupancy there is image area over the area of every page made).
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/render/TDrawCache.h"
#include "core/render/TPackNode.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererData.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "platform/gpu/gpu_device.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace OC50;

struct Size {
    int w, h;
    bool noRotate;
};

// 400 rectangles from 4 to 96 pixels a side, one in ten no-rotate; the same on every run.
std::vector<Size> SeededSizes() {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> side(4, 96), tenth(0, 9);
    std::vector<Size> sizes;
    for (int i = 0; i < 400; ++i) sizes.push_back({side(random), side(random), tenth(random) == 0});
    return sizes;
}

// The sizes in the sample tree's image recipe.
std::vector<Size> SampleSizes() {
    std::vector<Size> sizes;
    std::ifstream recipe(QZ_SAMPLE_IMAGE_RECIPE);
    for (std::string line; std::getline(recipe, line);) {
        std::istringstream words(line);
        std::string path;
        Size size{0, 0, false};
        if (!(words >> path) || path[0] == '#' || !(words >> size.w >> size.h)) continue;
        size.noRotate = path.find("mast") != std::string::npos;  // as the sample list flags it
        sizes.push_back(size);
    }
    return sizes;
}

const std::vector<Size>& SetOf(int which) {
    static const std::vector<Size> seeded = SeededSizes(), samples = SampleSizes();
    return which == 0 ? seeded : samples;
}

void BM_PackOnePage(benchmark::State& state) {
    const std::vector<Size>& sizes = SetOf(static_cast<int>(state.range(0)));
    const int page = static_cast<int>(state.range(1));
    std::vector<TImageInfo> items(sizes.size());
    std::vector<TImageInfo*> list;
    int placed = 0;
    for (auto _ : state) {
        list.clear();
        for (size_t i = 0; i < sizes.size(); ++i) {
            items[i].rect = TRect(0, 0, sizes[i].w, sizes[i].h);
            items[i].rotated = false;
            items[i].noRotate = sizes[i].noRotate;
            list.push_back(&items[i]);
        }
        placed = PackImages(TRect(0, 0, page, page), list);
        benchmark::DoNotOptimize(list.data());
    }
    double area = 0;
    for (int i = 0; i < placed; ++i) area += static_cast<double>(list[i]->rect.GetWidth()) * list[i]->rect.GetHeight();
    state.counters["placed"] = placed;
    state.counters["images"] = static_cast<double>(sizes.size());
    state.counters["occupancy"] = area / (static_cast<double>(page) * page);
}
BENCHMARK(BM_PackOnePage)->Args({0, 1024})->Args({0, 512})->Args({1, 256})->ArgNames({"samples", "page"});

struct Scene {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> assets = std::make_unique<TAssetManager>();

    bool Start() {
        if (qzgpu::Failed(qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{640, 480, false, 0}, device)))
            return false;
        renderer = TRenderer::GetInstance();
        TRendererImpl* impl = renderer->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(640, 480);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);
        assets->Update();  // the loader
        return true;
    }
    ~Scene() {
        assets.reset();  // the loader stops before the renderer goes
        if (renderer != nullptr) {
            renderer->GetImpl()->SetDevice(nullptr);
            TRenderer::Destroy();
        }
    }
};

// Images made in memory under the names the atlas looks up, then whole builds of them.
void BM_AtlasBuild(benchmark::State& state) {
    const std::vector<Size>& sizes = SetOf(static_cast<int>(state.range(0)));
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<std::shared_ptr<TSurfaceTexture>> images;
    std::vector<TString> files;
    double imageArea = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto image = std::make_shared<TSurfaceTexture>();
        image->GetData()->flags |= TTextureData::kSlow | TTextureData::kAlpha;
        if (!image->GetData()->Create(static_cast<uint32_t>(sizes[i].w), static_cast<uint32_t>(sizes[i].h), true)) {
            state.SkipWithError("no image");
            return;
        }
        if (sizes[i].noRotate) image->GetData()->stateFlags |= TTextureData::kNoRotate;
        image->SetLoadState(TAsset::kLoaded);
        files.push_back(TString::Format(TString("bench/%d.png"), static_cast<int>(i)));
        const TString name = AddAssetOptions(files.back(), TString("slow,proxyload"));
        image->SetName(name);
        scene.assets->RegisterAsset(name, image, false);
        images.push_back(image);
        imageArea += static_cast<double>(sizes[i].w) * sizes[i].h;
    }
    double pageArea = 0;
    size_t pages = 0;
    for (auto _ : state) {
        auto atlas = TTextureAtlas::Make(TString(), files);
        while (atlas->GetLoadState() == TAsset::kNotLoaded) std::this_thread::yield();
        state.PauseTiming();
        pageArea = 0;
        const std::vector<TTexturePtr> made = atlas->GetData()->GetPages();
        pages = made.size();
        for (const TTexturePtr& page : made) pageArea += static_cast<double>(page->GetWidth()) * page->GetHeight();
        atlas.reset();
        scene.assets->Update();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["occupancy"] = pageArea > 0 ? imageArea / pageArea : 0;
}
BENCHMARK(BM_AtlasBuild)->Arg(0)->Arg(1)->ArgName("samples")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
