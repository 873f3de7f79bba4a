/*
 * Collects the images of an atlas, closes the list and hands the building to TTextureAtlasData.
 * AddFile sorts files into two queues and adds up the expected work; Finish sets the finished flag
 * and requests the load, and DoLoad runs the build over those queues. Files must be added before
 * Finish, because the flag is what keeps the queues from changing under a running build.
 * GetProgress reads atomic counters and takes no lock.
 */
#include "core/render/TTextureAtlas.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/log.h"
#include "core/render/TTextureAtlasData.h"

#include <cinttypes>
#include <cstdio>

namespace OC50 {

namespace {

// The address keeps names of living atlases apart. The longest result on a 64-bit platform is 6
// characters, 16 hex digits and the final zero, well within 40.
TString AtlasAddressName(const void* atlas) {
    char text[40];
    std::snprintf(text, sizeof(text), "atlas:%" PRIxPTR, reinterpret_cast<uintptr_t>(atlas));
    return TString(text);
}

// An asset still to be loaded weighs twice as much as a loaded one: two unloaded files and one
// loaded file make a total of 5.
int32_t WorkOf(const TAsset& asset) { return asset.GetLoadState() == TAsset::kNotLoaded ? 2 : 1; }

}  // namespace

TClassId TTextureAtlas::ClassId() { return reinterpret_cast<TClassId>(&TTextureAtlas::ClassId); }
const char* TTextureAtlas::GetClassName() const { return "TTextureAtlas"; }
bool TTextureAtlas::IsKindOf(TClassId id) const { return id == ClassId() || TAsset::IsKindOf(id); }
bool TTextureAtlas::IsA(TClassId id) const { return IsKindOf(id); }

TTextureAtlas::TTextureAtlas() : mData(std::make_unique<TTextureAtlasData>()) {}

TTextureAtlas::~TTextureAtlas() {
    // A later atlas may be given the same address, so the entry named after this one has to go.
    if (TAssetManager* manager = TAssetManager::GetInstance()) manager->RemoveAsset(AtlasAddressName(this));
    // A build still running holds the data lock; the data goes only after it.
    { TMutexLock lock(&mData->dataLock); }
    mData.reset();
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const TString& name) {
    auto atlas = std::make_shared<TTextureAtlas>();
    // Without an asset manager the atlas is still made and returned, just not registered.
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->RegisterAsset(name.IsEmpty() ? AtlasAddressName(atlas.get()) : name, atlas, false);
    return atlas;
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Make(const TString& name, const std::vector<TString>& files) {
    std::shared_ptr<TTextureAtlas> atlas = Create(name);
    for (const TString& file : files) atlas->AddFile(file);
    atlas->Finish(false);
    return atlas;
}

void TTextureAtlas::AddFile(const TString& file) {
    TTextureAtlasData& data = *mData;
    if (data.finished.load()) {
        // The build may already be reading the queues.
        WriteLog(TString::Format(TString("Warning: TTextureAtlas::AddFile: the atlas is finished, %s is not added"),
                                 file));
        return;
    }
    // The animated reading is tried first; a file becomes a plain image only when that yields
    // nothing.
    if (std::shared_ptr<TAnimatedTextureBase> animated =
            TAnimatedTextureBase::Get(AddAssetOptions(file, TString("slow,alpha,proxyload,keepsurface")), 0)) {
        data.totalWork += WorkOf(*animated);
        data.animatedTextures.push_back(std::move(animated));
        return;
    }
    if (TTexturePtr texture = TTexture::Get(AddAssetOptions(file, TString("slow,proxyload")))) {
        data.totalWork += WorkOf(*texture);
        data.plainTextures.push_back(std::move(texture));
    }
}

void TTextureAtlas::Finish(bool now) {
    TTextureAtlasData& data = *mData;
    // The exchange lets one caller through even if two threads finish the atlas at once, so the
    // build is requested once.
    if (data.finished.exchange(true)) return;
    if (now) {
        for (const TTexturePtr& texture : data.plainTextures)
            if (texture->GetLoadState() == kNotLoaded) texture->LoadNow();
        for (const auto& animated : data.animatedTextures) animated->EnsureLoaded();
    }
    RequestLoad(now);
}

float TTextureAtlas::GetProgress() const {
    const int32_t total = mData->totalWork.load();
    // The zero test also guards the division: an atlas finished without files stays at 0.
    if (!mData->finished.load() || total == 0) return 0.0f;
    return static_cast<float>(mData->workDone.load()) / static_cast<float>(total);
}

void TTextureAtlas::Release() { mData->ReleasePages(); }

void TTextureAtlas::Restore() { mData->RestorePages(); }

bool TTextureAtlas::DoLoad() { return mData->Process(); }

}  // namespace OC50
