/*
 * Presents a sheet of frames as a texture that shows one current frame at a time. The lookup
 * functions search the registered assets by name, and Create registers a new texture and reads the
 * options after '?'. Loading reads the description, then either loads the page image and cuts it
 * into proxy textures or picks up frames an atlas has registered. Frame queries trigger that load
 * on first use through Settled. Drawing uses the current frame's texture, while locking, clearing
 * and saving prefer the whole page. The list of frame textures is built aside and put in place
 * under mFrameLock.
 */
#include "core/sprites/TAnimatedTexture.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/sprites/TAnimation.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace OC50 {

namespace {

// The '?' stays in the result, so it can be appended to a file name as it is: "hero?norotate"
// gives "?norotate", and a name without options gives an empty string.
std::string OptionPart(const TString& name) {
    const std::string whole = name.CStr();
    const size_t mark = whole.find('?');
    return mark == std::string::npos ? std::string() : whole.substr(mark);
}

bool HasOption(const TString& name, const char* word) { return OptionPart(name).find(word) != std::string::npos; }

// The value after "key" up to the next ',' or '?'; found tells whether the key is there.
std::string OptionValue(const TString& name, const char* key, bool* found) {
    const std::string options = OptionPart(name);
    const size_t at = options.find(key);
    *found = at != std::string::npos;
    if (!*found) return {};
    // In "?mask=a,image=b" the key "image=" is found at 8 and is 6 long, so the value starts at 14
    // and runs to the end: "b". For "mask=" the value starts at 6 and stops at the comma at 7:
    // "a".
    const size_t start = at + std::char_traits<char>::length(key);
    const size_t end = options.find_first_of(",?", start);
    return options.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Just the text is lowered, so the tail has to be given in lower case. The length test comes first
// because the unsigned subtraction in the loop would wrap for a shorter text.
bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

// Frame 2 of "hero?norotate" is named "hero[2]". Proxies are created and atlas frames looked up
// under this form, so changing it here alone would leave the atlas frames unfound.
TString FrameName(const TString& assetName, int index) {
    return StripAssetOptions(assetName) + TString::Format(TString("[%d]"), index);
}

}  // namespace

TString GetAssetFolder(const TString& name) {
    const std::string proper = StripAssetOptions(name).CStr();
    // The options are stripped first, so a slash inside an option value is not taken for the
    // folder's. The last slash is kept: "art/hero" gives "art/", ready to be put before a file
    // name.
    const size_t slash = proper.find_last_of("/\\");
    return slash == std::string::npos ? TString() : TString(proper.substr(0, slash + 1).c_str());
}

TAnimatedTexture::TAnimatedTexture(const TString& name) : mData(std::make_unique<TAnimatedTextureData>()) {
    mData->assetName = name;
    SetName(name);
}

TAnimatedTexture::~TAnimatedTexture() = default;

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Cast(TTexture* texture) {
    if (texture == nullptr || !texture->IsKindOf(ClassId())) return {};
    // Needs a texture owned by a shared pointer: shared_from_this throws std::bad_weak_ptr for
    // another, where Self answers empty.
    return std::dynamic_pointer_cast<TAnimatedTexture>(texture->shared_from_this());
}

TString TAnimatedTexture::FindDescriptionFile(const TString& name) {
    std::string proper = StripAssetOptions(name).CStr();
    // Only the file name is lowered; the options are added back below in their own case.
    // "Art/Hero?image=Big" becomes "art/hero.xml?image=Big" if art/hero.xml exists.
    for (char& c : proper) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!EndsWithNoCase(proper, ".xml")) proper += ".xml";
    if (!FileExists(TString(proper.c_str()))) return TString();
    return TString((proper + OptionPart(name)).c_str());
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::FindRegistered(const TString& name) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager == nullptr) return {};
    const std::shared_ptr<TAsset> found = manager->FindAsset(name);
    // A name taken by another kind of asset is no animated texture.
    return std::dynamic_pointer_cast<TAnimatedTexture>(found);
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, bool load) {
    // Tested before the registry, so a name without a description file gets an empty answer here
    // even when an asset is registered under it.
    if (FindDescriptionFile(name).IsEmpty()) return {};
    if (TAssetManager* manager = TAssetManager::GetInstance())
        if (const std::shared_ptr<TAsset> found = manager->FindAsset(name))
            return std::dynamic_pointer_cast<TAnimatedTexture>(found);
    bool hasMask = false;
    const std::string mask = OptionValue(name, "mask=", &hasMask);
    // Has to come before Create, which registers the texture: a missing mask image then leaves no
    // entry under the name.
    if (hasMask && TSurfaceTexture::FindImageFile(TString(mask.c_str())).IsEmpty()) return {};
    std::shared_ptr<TAnimatedTexture> texture = Create(name, load);
    // Create makes no load request for a "proxyload" name, so this call is what loads such a
    // texture when the caller asked for it.
    if (load) texture->EnsureLoaded();
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::GetForFile(const TString& name, bool load) {
    if (std::shared_ptr<TAnimatedTexture> texture = Get(name, load)) return texture;
    const std::string proper = StripAssetOptions(name).CStr();
    if (!EndsWithNoCase(proper, ".anm") || !ReadOldScript() || !FileExists(TString(proper.c_str()))) return {};
    // Looked up again here because Get returns before its own lookup when the name has no
    // description file, as with an old script.
    if (TAssetManager* manager = TAssetManager::GetInstance())
        if (const std::shared_ptr<TAsset> found = manager->FindAsset(name))
            return std::dynamic_pointer_cast<TAnimatedTexture>(found);
    return Create(name, load);
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const TString& name, bool load) {
    auto texture = std::make_shared<TAnimatedTexture>(name);
    // Registered before the options are read and a load is requested, so a lookup of the same name
    // during loading can find this texture.
    if (TAssetManager* manager = TAssetManager::GetInstance()) manager->RegisterAsset(name, texture, true);
    bool proxyLoad = false;
    if (!OptionPart(name).empty()) {
        texture->mData->keepSurface = HasOption(name, "keepsurface");
        proxyLoad = HasOption(name, "proxyload");
        texture->mData->noRotate = HasOption(name, "norotate");
        bool hasImage = false;
        const std::string image = OptionValue(name, "image=", &hasImage);
        if (hasImage) texture->mData->imageName = TString(image.c_str());
    }
    // Without the request the texture stays unloaded until the first query that goes through
    // Settled.
    if (!proxyLoad) texture->RequestLoad(load);
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Self() {
    // Empty for a texture outside a shared pointer (a reader run on its own).
    return std::static_pointer_cast<TAnimatedTexture>(weak_from_this().lock());
}

// The order matters: the page is found by the image and mask names handed to ReadDescription, and
// both ways of building the frame textures walk the frame records. The first failing step ends the
// load with false.
bool TAnimatedTexture::DoLoad() {
    if (!ReadDescription(mData->imageName, mData->maskName)) return false;
    if (!LoadPageTexture()) return false;
    if (!mData->pageTexture) {
        // Its frames were copied into an atlas before it loaded.
        LoadFramesFromAtlas();
    } else if (!HasOption(mData->assetName, "proxyload")) {
        CreateFrameProxies();
    }
    return true;
}

bool TAnimatedTexture::LoadPageTexture() {
    if (TAssetManager* manager = TAssetManager::GetInstance())
        // The atlas registers frames under the name without options.
        if (manager->FindAsset(FrameName(mData->assetName, 0))) return true;
    std::string image = mData->imageName.CStr();
    std::string tail;
    const size_t mark = image.find('?');
    if (mark != std::string::npos) {
        // The image's own options are turned into a continuation of the ones added below:
        // "sheet?x" is split into "sheet" and ",x" and is requested as "sheet?noqueue,x".
        tail = "," + image.substr(mark + 1);
        image.resize(mark);
    }
    const std::string folder = mData->folder.CStr();
    std::shared_ptr<TSurfaceTexture> page;
    if (mData->maskName.IsNotEmpty()) {
        const std::string mask = mData->maskName.CStr();
        page = TSurfaceTexture::Load(TString((folder + image + "?alpha,noqueue" + tail).c_str()),
                                     TString((folder + mask).c_str()), false);
        if (!page)
            page = TSurfaceTexture::Load(TString((image + "?alpha,noqueue" + tail).c_str()), TString(mask.c_str()),
                                         false);
    } else {
        // Tried beside the description first, then under the image name as written. The masked
        // branch above follows the same order.
        page = TSurfaceTexture::Load(TString((folder + image + "?noqueue" + tail).c_str()), false);
        if (!page) page = TSurfaceTexture::Load(TString((image + "?noqueue" + tail).c_str()), false);
    }
    if (!page) return false;
    // The page can come back not loaded yet. It is loaded on the spot, and its state is set by
    // hand because DoLoad is called directly.
    if (page->GetLoadState() != kLoaded) {
        if (!page->DoLoad()) return false;
        page->SetLoadState(kLoaded);
    }
    mData->pageTexture = page;
    // Kept separately so that HasAlpha still has an answer after ClearSheet has dropped the page.
    mData->hasAlpha = page->HasAlpha();
    return true;
}

void TAnimatedTexture::CreateFrameProxies() {
    std::vector<TTexturePtr> textures;
    textures.reserve(mData->frames.size());
    for (size_t i = 0; i < mData->frames.size(); ++i) {
        const TAnimatedTextureFrame& f = mData->frames[i];
        // Right and bottom are position plus size: a 32 by 48 frame at 64, 0 gives 64, 0, 96, 48.
        const TRect rect(f.x, f.y, f.x + f.w, f.y + f.h);
        // A frame of no size has no texture, but keeps its place.
        TTexturePtr proxy;
        if (f.w > 0 && f.h > 0)
            proxy = TProxyTexture::Create(FrameName(mData->assetName, static_cast<int>(i)), rect, mData->pageTexture,
                                          false);
        textures.push_back(std::move(proxy));
    }
    // The lock covers the exchange alone, so FrameTexture sees either the old list or the complete
    // new one and does not wait while proxies are made.
    std::lock_guard<std::mutex> lock(mFrameLock);
    mData->frameTextures = std::move(textures);
}

void TAnimatedTexture::LoadFramesFromAtlas() {
    std::vector<TTexturePtr> textures;
    textures.reserve(mData->frames.size());
    // One entry is added for each frame record, found or not, so positions in the list stay equal
    // to frame indices.
    for (size_t i = 0; i < mData->frames.size(); ++i)
        textures.push_back(TTexture::Find(FrameName(mData->assetName, static_cast<int>(i))));
    std::lock_guard<std::mutex> lock(mFrameLock);
    mData->frameTextures = std::move(textures);
}

bool TAnimatedTexture::Settled() {
    // The state is asked again after the attempt. If a failed load leaves it at kNotLoaded, the
    // next query tries again; any other state counts as settled.
    if (GetLoadState() == kNotLoaded) LoadNow();
    return GetLoadState() != kNotLoaded;
}

void TAnimatedTexture::EnsureLoaded() {
    if (GetLoadState() == kNotLoaded) LoadNow();
}

TTexturePtr TAnimatedTexture::FrameTexture(int index) {
    if (!ValidFrame(index)) return {};
    std::lock_guard<std::mutex> lock(mFrameLock);
    // The index was checked against the frame records, but the list of textures can be shorter,
    // for instance when no proxies were made. A shared pointer is returned, so the texture
    // outlives a later exchange of the list.
    return static_cast<size_t>(index) < mData->frameTextures.size() ? mData->frameTextures[static_cast<size_t>(index)]
                                                                      : TTexturePtr();
}

int TAnimatedTexture::GetFrameCount() {
    return Settled() ? static_cast<int>(mData->frames.size()) : 0;
}

void TAnimatedTexture::SetFrame(int index) {
    if (!Settled()) return;
    // The cast keeps the comparison signed; against a size_t, -1 would become a huge number and be
    // refused. With 5 frames, -1 to 4 are taken and 5 leaves the current frame alone.
    if (index >= -1 && index < static_cast<int>(mData->frames.size())) mData->currentFrame = index;
}

TRect TAnimatedTexture::GetFrameRect(int index) {
    if (!Settled() || !ValidFrame(index)) return TRect();
    const TAnimatedTextureFrame& f = mData->frames[static_cast<size_t>(index)];
    return TRect(f.x, f.y, f.x + f.w, f.y + f.h);
}

TPoint TAnimatedTexture::GetFrameRegPoint(int index) {
    if (!Settled() || !ValidFrame(index)) return TPoint(0, 0);
    const TAnimatedTextureFrame& f = mData->frames[static_cast<size_t>(index)];
    return TPoint(f.regx, f.regy);
}

const TAnimatedTextureFrame* TAnimatedTexture::GetFrame(int index) {
    if (!Settled() || !ValidFrame(index)) return nullptr;
    // Points into the frame vector, so use it at once: it dangles if the vector is rebuilt.
    return &mData->frames[static_cast<size_t>(index)];
}

TTexturePtr TAnimatedTexture::GetCurrentFrameTexture() {
    if (!Settled()) return {};
    return FrameTexture(mData->currentFrame);
}

std::shared_ptr<TAnimation> TAnimatedTexture::GetAnimation(const TString& name) {
    if (!Settled()) return {};
    const auto found = mData->animations.find(name);
    return found == mData->animations.end() ? nullptr : found->second;
}

TTexturePtr TAnimatedTexture::GetSheet() { return mData->pageTexture; }
// From here on Lock, Clear and Save fall back to the current frame's texture, and Release and
// Restore do nothing.
void TAnimatedTexture::ClearSheet() { mData->pageTexture.reset(); }

uint32_t TAnimatedTexture::GetWidth() {
    if (!Settled() || !ValidFrame(mData->currentFrame)) return 0;
    // A negative width is raised to 0 first, as the unsigned cast would turn -1 into 4294967295.
    return static_cast<uint32_t>(std::max(0, mData->frames[static_cast<size_t>(mData->currentFrame)].w));
}

uint32_t TAnimatedTexture::GetHeight() {
    if (!Settled() || !ValidFrame(mData->currentFrame)) return 0;
    return static_cast<uint32_t>(std::max(0, mData->frames[static_cast<size_t>(mData->currentFrame)].h));
}

void TAnimatedTexture::Draw(const TDrawSpec& drawSpec) {
    if (mData->currentFrame == -1) return;
    // Has to come before the frame record is read: it loads the texture if needed and answers
    // empty for an invalid index, so past the next test the index is good.
    const TTexturePtr texture = GetCurrentFrameTexture();
    if (!texture) return;
    const TAnimatedTextureFrame& frame = mData->frames[static_cast<size_t>(mData->currentFrame)];
    TDrawSpec drawState = drawSpec;
    // A pivot given by the caller wins over the registration point. The flag is set together with
    // the offset so that the frame's texture applies it.
    if (!(drawState.flags & TDrawSpec::kDrawPivotOffset)) {
        drawState.offset = TVec2(static_cast<float>(frame.regx), static_cast<float>(frame.regy));
        drawState.flags |= TDrawSpec::kDrawPivotOffset;
    }
    if (frame.HasTransform()) {
        const float* x = frame.xform;
        drawState.matrix = TMat3(x[0], x[1], 0, x[2], x[3], 0, x[4], x[5], 1) * drawState.matrix;
    }
    // The two fade together: 0.5 from the caller and 0.5 from the frame draw at 0.25.
    drawState.alpha *= frame.alpha;
    texture->Draw(drawState);
}

void TAnimatedTexture::DrawSprite(float x, float y, float alpha, float scale, float angle, uint32_t flags) {
    TDrawSpec drawState(TVec2(x, y), alpha, scale, flags);
    drawState.matrix.Rotate(angle);
    Draw(drawState);
}

// With a page the forwarded calls act on the whole sheet; frames taken from an atlas have no page
// here, so just the current one is reached.
TTexturePtr TAnimatedTexture::ForwardTarget() {
    if (mData->pageTexture) return mData->pageTexture;
    return GetCurrentFrameTexture();
}

void TAnimatedTexture::Release() {
    if (mData->pageTexture) mData->pageTexture->Release();
}

void TAnimatedTexture::Restore() {
    if (mData->pageTexture) mData->pageTexture->Restore();
}

void TAnimatedTexture::CopyPixels(int x, int y, const TRect* source, TTexturePtr destination) {
    if (const TTexturePtr texture = GetCurrentFrameTexture()) texture->CopyPixels(x, y, source, std::move(destination));
}

bool TAnimatedTexture::Lock(void** bits, int* pitch, int mode) {
    const TTexturePtr target = ForwardTarget();
    if (!target || !target->Lock(bits, pitch, mode)) return false;
    // Unlock goes to what was locked, though the current frame may change in between.
    mLocked = target;
    return true;
}

void TAnimatedTexture::Unlock() {
    if (!mLocked) return;
    // Moving empties mLocked before the call, so a second Unlock does nothing, and the local
    // pointer keeps the texture alive until it is unlocked.
    const TTexturePtr locked = std::move(mLocked);
    locked->Unlock();
}

bool TAnimatedTexture::IsSlow() { return mData->pageTexture ? mData->pageTexture->IsSlow() : false; }
bool TAnimatedTexture::IsRenderTarget() {
    return mData->pageTexture ? mData->pageTexture->IsRenderTarget() : false;
}
bool TAnimatedTexture::HasAlpha() { return mData->pageTexture ? mData->pageTexture->HasAlpha() : mData->hasAlpha; }

void TAnimatedTexture::Clear() {
    if (const TTexturePtr target = ForwardTarget()) target->Clear();
}

bool TAnimatedTexture::Save(const TString& fileName, float quality) {
    const TTexturePtr target = ForwardTarget();
    return target ? target->Save(fileName, quality) : false;
}

bool TAnimatedTexture::IsRotated() {
    const TTexturePtr texture = GetCurrentFrameTexture();
    return texture ? texture->IsRotated() : false;
}

// Both entry points go through GetForFile and so accept descriptions and old scripts alike. The
// getter loads at once for nonzero flags; the factory passes false and leaves loading to Create's
// request or the first query.
void TAnimatedTexture::Install(TAssetManager& assets) {
    TAnimatedTextureBase::SetGetter([](const TString& name, int flags) -> std::shared_ptr<TAnimatedTextureBase> {
        return GetForFile(name, flags != 0);
    });
    assets.SetFactory(TAssetKind::AnimatedTexture, [](const TString& name) -> std::shared_ptr<TAsset> {
        return GetForFile(name, false);
    });
}

}  // namespace OC50
