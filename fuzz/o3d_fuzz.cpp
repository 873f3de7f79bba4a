// Model files: bytes parsed as one O3dFile with the format's limits; whatever parses must write
// bytes that parse again and write the same bytes. Then the bytes are loaded as a file into an
// O3d scene container, and its models are drawn once on the null device, posed by the file's
// animations.
#include "core/3d/o3d_parse.h"
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TInkingEffect.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/3d/scene/TToonShadingEffect.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/file_map.h"
#include "core/sprites/TAnimation.h"
#include "core/sprites/TAnimationInstance.h"
#include "null_renderer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Poses by this many of the file's animations at most; each one samples every bone.
constexpr size_t kFuzzPosingAnimations = 4;

OC50::TAssetManager* gFuzzAssets = nullptr;

void LoadAndDraw(const uint8_t* data, size_t size) {
    OC50::RegisterMemoryFile("fuzz.o3d", data, static_cast<unsigned>(size));
    {
        auto container = std::make_shared<OC50::TO3dFile>(OC50::TString("fuzz.o3d"));
        container->DoLoad();
        OC50::TModel::TInstanceList instances;
        const auto clock = OC50::TClock::Create();
        OC50::WalkSceneList(container->GetAnimations(), [&](const std::shared_ptr<OC50::TAnimation>& animation) {
            instances.push_back(std::make_shared<OC50::TAnimationInstance>(animation, clock));
            return instances.size() >= kFuzzPosingAnimations;
        });
        // A still clock: every instance 0.7 s in.
        clock->SetTime(700);
        OC50::TRenderer* renderer = NullRenderer();
        if (renderer != nullptr && renderer->BeginDraw()) {
            if (renderer->Begin3d()) {
                OC50::WalkSceneList(container->GetModels(), [&](const std::shared_ptr<OC50::TModel>& model) {
                    model->Draw(model->GetMeshes(), instances, OC50::TMat4());
                    return false;
                });
                renderer->End3d();
            }
            renderer->EndDraw(1);
        }
    }
    // The objects died with the container: their registry entries go too, so names from
    // earlier inputs do not pile up.
    gFuzzAssets->ReleaseAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NullRenderer();
    gFuzzAssets = new OC50::TAssetManager();
    gFuzzAssets->Update();
    // The effects of the models' parts, as the engine's start-up registers them.
    OC50::TEffect::RegisterCreator(OC50::TEffect::TMessagePart::Effect3d, [] { return OC50::T3dEffect::Create(); });
    OC50::TEffect::RegisterCreator(OC50::TEffect::TMessagePart::ToonShading,
                                   [] { return OC50::TToonShadingEffect::Create(); });
    OC50::TEffect::RegisterCreator(OC50::TEffect::TMessagePart::Inking, [] { return OC50::TInkingEffect::Create(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OcProtoBuf::O3dFile file;
    if (!OC50::ParseO3dMessage(data, size, file)) {
        LoadAndDraw(data, size);
        return 0;
    }
    const std::string first = file.SerializeAsString();
    OcProtoBuf::O3dFile again;
    // Writing may lengthen a value (a 5-byte negative int32 becomes 10 bytes), so only past the
    // size limit may the written form be refused.
    if (!OC50::ParseO3dMessage(first.data(), first.size(), again)) {
        if (first.size() > OC50::kO3dMaxBytes) return 0;
        std::abort();
    }
    if (again.SerializeAsString() != first) std::abort();
    LoadAndDraw(data, size);
    return 0;
}
