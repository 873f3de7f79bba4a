/*
 * Makes textures that hold their image in mData, either created at a given size or read from an
 * image file, and lets them be drawn, copied, locked, cleared and saved. A texture made from a
 * file may stay unloaded until something needs it: methods that depend on the image call
 * LoadIfNotLoaded first, and DoLoad fills mData and works out the padding. Draw turns a draw
 * request into a quad and sends it to the renderer whole or cut into its visible pieces. A
 * successful Lock keeps the renderer lock until Unlock, so the two must be paired; CopyPixels and
 * Save take the same lock for their own duration.
 */
#include "core/render/TSurfaceTexture.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/TThread.h"
#include "core/foundation/log.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"
#include "core/render/image_codecs.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace OC50 {

namespace {

// "softwaretextureculling", read on the first draw: -1 not yet read.
std::atomic<int> gSoftwareCulling{-1};

// The setting is read once and kept as 0 or 1, so a change made after the first call is not
// noticed.
bool SoftwareCulling() {
    int value = gSoftwareCulling.load();
    if (value < 0) {
        value = GetSettingBool(TString("softwaretextureculling")) ? 1 : 0;
        gSoftwareCulling.store(value);
    }
    return value == 1;
}

// Turns the kind given to Create into data flags. Kind 5 combines the flags of kinds 2 and 4; a
// number outside 1 to 5 adds no flag.
uint8_t KindFlags(int kind) {
    switch (kind) {
        case 1: return TTextureData::kRenderTarget;
        case 2: return TTextureData::kDynamic;
        case 3: return TTextureData::kSlow;
        case 4: return TTextureData::kKeepPixels;
        case 5: return TTextureData::kKeepPixels | TTextureData::kDynamic;
        default: return 0;
    }
}

}  // namespace

// The address of this function serves as the class id, which makes it distinct without a central
// list of numbers.
TClassId TSurfaceTexture::ClassId() { return reinterpret_cast<TClassId>(&TSurfaceTexture::ClassId); }
const char* TSurfaceTexture::GetClassName() const { return "TSurfaceTexture"; }
bool TSurfaceTexture::IsKindOf(TClassId id) const { return id == ClassId() || TTexture::IsKindOf(id); }
bool TSurfaceTexture::IsA(TClassId id) const { return IsKindOf(id); }

// Builds the asset key of a texture without a file name: an object at 0x1a2b00 gets
// "1a2b00:tex:r". A 64-bit address needs at most 16 digits, 6 characters of suffix and the
// terminator, 23 in all, so the buffer holds it.
TString TSurfaceTexture::AddressName(const void* object) {
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(object));
    return TString(text);
}

TSurfaceTexture::TSurfaceTexture() : mData(std::make_unique<TDxTextureData>()) {}

TSurfaceTexture::~TSurfaceTexture() {
    if (mData) mData->FreeKeptPixels();
    // A texture destroyed while locked still holds the renderer lock; Unlock gives it back and
    // needs mData, so this comes before the reset below.
    if (mData && (mData->stateFlags & TTextureData::kLocked)) Unlock();
    // An empty data name means the texture was registered under its address. That key has to go,
    // because a later texture may be allocated at the same address.
    if (mData && mData->name.IsEmpty()) {
        if (TAssetManager* manager = TAssetManager::GetInstance()) {
            // Only when the entry is this texture's own (now dead) one.
            const TString key = AddressName(this);
            if (!manager->FindAsset(key)) manager->RemoveAsset(key);
        }
    }
    mData.reset();
}

// The texture is built before it is registered because the manager is handed the shared pointer.
// An unregistered texture, or one made while there is no manager, is known only to its holder.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::New(const TString& name, bool unregistered) {
    auto texture = std::make_shared<TSurfaceTexture>();
    if (!unregistered) {
        if (TAssetManager* manager = TAssetManager::GetInstance())
            manager->RegisterAsset(name.IsEmpty() ? AddressName(texture.get()) : name, texture, false);
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(uint32_t width, uint32_t height, bool alpha, int kind,
                                                         bool unregistered, bool clear) {
    std::shared_ptr<TSurfaceTexture> texture = New(TString(), unregistered);
    TTextureData& data = *texture->mData;
    if (alpha) data.flags |= TTextureData::kAlpha;
    data.flags |= KindFlags(kind);
    // Flags go in before this call, so the data is created with the alpha and kind already chosen.
    if (!data.Create(width, height, clear)) return {};
    texture->UpdateSourceRect();
    texture->OnCreate();
    // There is no file behind this texture; marking it loaded keeps LoadIfNotLoaded from trying to
    // read one.
    texture->SetLoadState(kLoaded);
    return texture;
}

// Answers the name with the extension that was found, or an empty string. Whatever follows '?' is
// left out of the file test and put back on the result: "tile?noqueue" with tile.jpg on disk gives
// "tile.jpg?noqueue".
TString TSurfaceTexture::FindImageFile(const TString& name) {
    const std::string whole = name.CStr();
    const size_t mark = whole.find('?');
    const std::string base = whole.substr(0, mark);
    const std::string options = mark == std::string::npos ? std::string() : whole.substr(mark);
    static const char* const kExtensions[] = {".pvr", ".jpg", ".png", ".jp2"};
    // An existing file is taken only with one of the listed extensions, compared case-sensitively.
    // If "tile.bmp" exists the answer is empty at once, and "tile.bmp.png" is not tried.
    if (!base.empty() && FileExists(TString(base.c_str()))) {
        for (const char* extension : kExtensions)
            if (base.ends_with(extension)) return name;
        return TString();
    }
    // The list order is the preference: with both tile.jpg and tile.png present, "tile" resolves
    // to tile.jpg.
    for (const char* extension : kExtensions) {
        const std::string candidate = base + extension;
        if (FileExists(TString(candidate.c_str()))) return TString((candidate + options).c_str());
    }
    return TString();
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Load(const TString& name, bool wait) {
    // The result serves only as an existence test. The asset key stays the name as given, so
    // "tile" and "tile.png" become two separate textures even when they lead to the same file.
    if (FindImageFile(name).IsEmpty()) return {};
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager != nullptr) {
        if (std::shared_ptr<TAsset> found = manager->FindAsset(name)) {
            // An asset of another class under this name gives an empty result; it is not replaced.
            TTexturePtr texture = TTexture::Cast(found);
            return texture ? Cast(texture.get()) : nullptr;
        }
    }
    const std::string whole = name.CStr();
    const size_t mark = whole.find('?');
    // "noqueue" counts only after the '?'. Such a texture is neither registered nor queued: each
    // call makes a new one, which loads at the first method that needs it.
    const bool unregistered = mark != std::string::npos && whole.find("noqueue", mark) != std::string::npos;
    std::shared_ptr<TSurfaceTexture> texture = New(name, unregistered);
    texture->mData->name = name;
    texture->mData->flags |= TTextureData::kAutoAlpha;
    texture->SetName(name);
    // DoLoad reads the name from mData, so name and flags must be in place before the load is
    // requested.
    if (!unregistered) texture->RequestLoad(wait);
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Load(const TString& name, const TString& mask, bool now) {
    if (FindImageFile(name).IsEmpty() || FindImageFile(mask).IsEmpty()) return {};
    // The mask is part of the key, so one image with two masks gives two textures: "a.png" with
    // "b.png" is kept as "a.png?mask=b.png".
    const TString key = name + TString("?mask=") + mask;
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager != nullptr) {
        if (std::shared_ptr<TAsset> found = manager->FindAsset(key)) {
            TTexturePtr texture = TTexture::Cast(found);
            return texture ? Cast(texture.get()) : nullptr;
        }
    }
    std::shared_ptr<TSurfaceTexture> texture = New(key, false);
    texture->mData->flags |= TTextureData::kAlpha;
    texture->mData->name = name;
    texture->mData->maskName = mask;
    texture->SetName(key);
    // Without now the texture comes back unloaded and loads on first use. With now, a failed load
    // gives an empty pointer. An entry found above is returned as it is, whatever now says.
    if (now) {
        if (texture->GetLoadState() == kNotLoaded) texture->LoadNow();
        if (texture->GetLoadState() == kFailed) return {};
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Cast(TTexture* texture) {
    // The class check is what makes the static cast below valid; null or another class gives an
    // empty pointer.
    if (texture == nullptr || !texture->IsKindOf(ClassId())) return {};
    return std::static_pointer_cast<TSurfaceTexture>(texture->shared_from_this());
}

// Follows proxies, however many are chained, to the surface texture behind them. Empty when the
// chain ends in nothing or in another kind of texture.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Resolve(const TTexturePtr& texture) {
    if (!texture) return {};
    if (auto surface = Cast(texture.get())) return surface;
    if (auto proxy = TProxyTexture::Cast(texture.get())) return Resolve(proxy->GetSourceTexture());
    return {};
}

void TSurfaceTexture::LoadIfNotLoaded() {
    // Only the not-loaded state starts a load, so a texture whose load failed is not tried again
    // on every use.
    if (GetLoadState() == kNotLoaded) LoadNow();
}

// Compares the image size with the size of the surface that stores it. A 100x60 image in a 128x64
// surface is padded, with extents 0.78125 and 0.9375. When the sizes match only the flag is
// cleared; the old extents stay but GetSourceRect does not hand them out.
void TSurfaceTexture::UpdateSourceRect() {
    uint32_t sw = 0, sh = 0;
    mData->GetSurfaceSize(&sw, &sh);
    if (mData->width == sw && mData->height == sh) {
        mData->flags &= static_cast<uint8_t>(~TTextureData::kPadded);
        return;
    }
    mData->flags |= TTextureData::kPadded;
    mData->sourceRect.uExtent = sw == 0 ? 0.0f : static_cast<float>(mData->width) / static_cast<float>(sw);
    mData->sourceRect.vExtent = sh == 0 ? 0.0f : static_cast<float>(mData->height) / static_cast<float>(sh);
}

void TSurfaceTexture::Release() {
    if (mData) mData->Release();
}

void TSurfaceTexture::Restore() {
    if (!mData) return;
    mData->Restore();
    // Pixels that came from a file are fetched again through a new load request. Textures that
    // keep their pixels, and those without a file name, rely on the data's own Restore.
    if (!(mData->flags & TTextureData::kKeepPixels) && mData->name.IsNotEmpty()) RequestLoad(false);
}

bool TSurfaceTexture::DoLoad() {
    // The image size is known only after LoadImage, so the source rectangle is worked out after
    // it. A failure leaves before OnCreate.
    if (!mData || !mData->LoadImage(mData->name, mData->maskName)) return false;
    UpdateSourceRect();
    OnCreate();
    return true;
}

void TSurfaceTexture::Draw(const TDrawSpec& drawSpec) {
    LoadIfNotLoaded();
    TRenderer* renderer = TRenderer::PeekInstance();
    // Outside a 2D block, without a renderer, or for a slow texture, the call draws nothing and
    // reports nothing.
    if (!mData || renderer == nullptr || !renderer->IsIn2d() || IsSlow()) return;
    TVec2 corners[4];
    TVec2 tex[2];
    GetDrawQuad(drawSpec, corners, tex);
    TColorVertex quad[4];
    BuildQuad(quad, corners, tex, drawSpec.alpha, drawSpec.color);
    if (SoftwareCulling()) {
        TRect clip = renderer->GetClipRect();
        // An empty clip rectangle switches the culling off and the quad is drawn.
        if (clip.right > clip.left) {
            const TRect& viewport = renderer->GetViewport();
            // Moves the clip rectangle into the quad's coordinates, which start at the viewport's
            // corner: a clip from 100 to 200 with the viewport at 50 becomes 50 to 150.
            const float cl = static_cast<float>(clip.left - viewport.left);
            const float cr = static_cast<float>(clip.right - viewport.left);
            const float ct = static_cast<float>(clip.top - viewport.top);
            const float cb = static_cast<float>(clip.bottom - viewport.top);
            float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
            for (const TColorVertex& v : quad) {
                minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            }
            // Tests the bounding box, so a rotated quad may pass although no part of it is
            // visible. The comparisons are strict: a quad that just touches the edge is still
            // drawn.
            if (minX > cr || maxX < cl || minY > cb || maxY < ct) return;
        }
    }
    std::shared_ptr<TEffect> effect = renderer->Get2dEffect();
    if (auto basic = std::dynamic_pointer_cast<TBasicEffect>(effect))
        basic->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
    int32_t previous = 0;
    // A blend mode of -1 means the effect's own mode is used. Any other is set for this draw and
    // put back afterwards, since the renderer's 2D effect serves other draws too.
    const bool changeBlend = effect && drawSpec.blendMode != -1;
    if (changeBlend) {
        previous = effect->GetBlendMode();
        effect->SetBlendMode(drawSpec.blendMode);
    }
    // Must come after the blend mode is set, because the choice between pieces and whole quad
    // reads the mode from the effect.
    if (!DrawVisiblePieces(drawSpec, effect.get(), corners, tex, drawSpec.alpha, drawSpec.color))
        renderer->DrawVertices(kTriangleFan, TVertexSet(quad, 4));
    if (changeBlend) effect->SetBlendMode(previous);
}

namespace {

std::atomic<bool> gDrawVisiblePieces{true};

// True when a fragment of texture alpha 0 leaves the target as it was: the alpha reads the
// texture (modulated), and either the alpha test drops it or the blend weighs it by its alpha.
// Clamped addressing: a wrapped read would bring the far edge's pixels in.
bool TransparentDrawsNothing(const TEffect* effect) {
    // Anything but a single TBasicEffect gives false, and so does a chained one: what further
    // effects do with transparent pixels is not known here.
    const auto* basic = dynamic_cast<const TBasicEffect*>(effect);
    if (basic == nullptr || basic->GetNext() || basic->GetAddressU() != 0 || basic->GetAddressV() != 0) return false;
    const int32_t mode = basic->GetBlendMode();
    if (mode == 1 || mode == 3) return false;
    // Mode 0 qualifies by itself; the other modes that get this far need a non-zero alpha test
    // reference. Mode 2 with reference 0 therefore draws the whole quad.
    return basic->GetAlphaTestRef() != 0 || mode == 0;
}

}  // namespace

void TSurfaceTexture::SetDrawVisiblePieces(bool on) { gDrawVisiblePieces.store(on); }

// Draws only the parts of the quad recorded as visible. False means nothing was drawn and the
// caller must draw the whole quad.
bool TSurfaceTexture::DrawVisiblePieces(const TDrawSpec& drawSpec, const TEffect* effect, const TVec2 corners[4],
                                        const TVec2 tex[2], float alpha, const TColor& color) {
    if (!gDrawVisiblePieces.load(std::memory_order_relaxed) || !mData->visible.known ||
        !TransparentDrawsNothing(effect))
        return false;
    // Without an explicit source rectangle the image size is used, not the surface size, so
    // padding is left out.
    const TRect source = (drawSpec.flags & TDrawSpec::kDrawSourceRect)
                             ? drawSpec.sourceRect
                             : TRect(0, 0, static_cast<int32_t>(mData->width), static_cast<int32_t>(mData->height));
    TVec2 pieceCorners[TVisiblePieces::kMaxPieces][4];
    TVec2 pieceTex[TVisiblePieces::kMaxPieces][2];
    const int count = SplitQuadToPieces(mData->visible, source, corners, tex, pieceCorners, pieceTex,
                                        static_cast<int>(TVisiblePieces::kMaxPieces));
    // A negative count falls back to the whole quad. A count of 0 is a success: the source holds
    // nothing visible, so no draw is made and true is returned.
    if (count < 0) return false;
    TRenderer* renderer = TRenderer::PeekInstance();
    for (int i = 0; i < count; ++i) {
        TColorVertex quad[4];
        BuildQuad(quad, pieceCorners[i], pieceTex[i], alpha, color);
        renderer->DrawVertices(kTriangleFan, TVertexSet(quad, 4));
    }
    return true;
}

void TSurfaceTexture::CopyPixels(int x, int y, const TRect* source, TTexturePtr destination) {
    LoadIfNotLoaded();
    if (!mData) return;
    TMutexLock lock(TRenderer::GetRendererLock());
    std::shared_ptr<TSurfaceTexture> target = Resolve(destination);
    if (!target) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // While a frame is being drawn, a call on thread 0 copies nothing.
    if (renderer != nullptr && renderer->IsDrawing() && GetThreadIndex() == 0) return;
    TRect rect = source != nullptr ? *source : TRect(0, 0, static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()));
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    // Compared in 64 bits because the rectangle is signed and the size unsigned: a right edge of
    // -1 stays negative and ends in the empty test below, where an unsigned comparison would turn
    // it into a huge number.
    rect.right = static_cast<int32_t>(std::min<int64_t>(rect.right, mData->width));
    rect.bottom = static_cast<int32_t>(std::min<int64_t>(rect.bottom, mData->height));
    // The data clips the rest against both textures; an empty or inverted rectangle copies nothing.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    mData->CopyToTexture(x, y, &rect, target);
}

bool TSurfaceTexture::Lock(void** bits, int* pitch, int mode) {
    // Locks do not nest: a second Lock fails until Unlock has been called, which is why Save fails
    // on a texture that is already locked.
    if (IsLocked()) return false;
    // Only thread 0 loads on demand here; other threads lock the data in the state it is in.
    if (GetThreadIndex() == 0) LoadIfNotLoaded();
    if (!mData) return false;
    // A render target can be locked only in mode 1, the mode Save uses to read pixels.
    if ((mData->flags & TTextureData::kRenderTarget) && mode != 1) return false;
    // Held from a successful lock to Unlock: nobody draws or loads into a texture being written.
    TMutex* rendererLock = TRenderer::GetRendererLock();
    // Save already holds this lock when it gets here, so the same thread must be able to take it
    // twice.
    if (rendererLock != nullptr) rendererLock->Lock();
    const bool locked = mData->Lock(bits, pitch, mode);
    if (locked) {
        mData->stateFlags |= TTextureData::kLocked;
    } else if (rendererLock != nullptr) {
        rendererLock->Unlock();
    }
    return locked;
}

void TSurfaceTexture::Unlock() {
    // Lets only a successful Lock be undone, so the renderer lock is released exactly once for
    // each. It is released last, after the data has finished with the pixels.
    if (!IsLocked()) return;
    mData->stateFlags &= static_cast<uint8_t>(~TTextureData::kLocked);
    mData->Unlock();
    if (TMutex* rendererLock = TRenderer::GetRendererLock()) rendererLock->Unlock();
}

bool TSurfaceTexture::IsLocked() { return mData && (mData->stateFlags & TTextureData::kLocked) != 0; }

uint32_t TSurfaceTexture::GetWidth() {
    if (!mData) return 0;
    // A size of 0 stands for not known yet and triggers the load. Once the size is known, asking
    // for it no longer does.
    if (mData->width == 0) LoadIfNotLoaded();
    return mData->width;
}

uint32_t TSurfaceTexture::GetHeight() {
    if (!mData) return 0;
    if (mData->height == 0) LoadIfNotLoaded();
    return mData->height;
}

bool TSurfaceTexture::IsSlow() {
    LoadIfNotLoaded();
    return mData && (mData->flags & TTextureData::kSlow) != 0;
}

bool TSurfaceTexture::IsRenderTarget() { return mData && (mData->flags & TTextureData::kRenderTarget) != 0; }

bool TSurfaceTexture::HasAlpha() {
    LoadIfNotLoaded();
    return mData && (mData->flags & TTextureData::kAlpha) != 0;
}

void TSurfaceTexture::Clear() {
    LoadIfNotLoaded();
    if (!mData) return;
    // A render target is cleared by the renderer with transparent black. The fill covers the whole
    // surface, padding included; without a renderer nothing happens.
    if (mData->flags & TTextureData::kRenderTarget) {
        uint32_t sw = 0, sh = 0;
        mData->GetSurfaceSize(&sw, &sh);
        if (TRenderer* renderer = TRenderer::PeekInstance())
            renderer->FillRect(TRect(0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)), TColor(0, 0, 0, 0),
                               std::static_pointer_cast<TTexture>(shared_from_this()));
        return;
    }
    mData->Clear();
}

bool TSurfaceTexture::Save(const TString& fileName, float quality) {
    TMutexLock lock(TRenderer::GetRendererLock());
    LoadIfNotLoaded();
    const std::string file = fileName.CStr();
    if (file.find(".jpg") == std::string::npos && file.find(".png") == std::string::npos) {
        WriteLog(TString("TSurfaceTexture::Save only supports .jpg and .png files"));
        return false;
    }
    // The extension at the end decides where there is one, so the engine reads the file back;
    // otherwise a name containing ".jpg" is a JPEG.
    const TImageKind kind = ImageKindOf(file.c_str());
    // "a.jpg.png" is written as PNG because its ending decides, while "a.jpg.bak" has no image
    // ending and becomes a JPEG because of the ".jpg" inside it.
    const bool jpeg = kind == TImageKind::Jpeg || (kind != TImageKind::Png && file.find(".jpg") != std::string::npos);
    void* bits = nullptr;
    int pitch = 0;
    if (!Lock(&bits, &pitch, 1)) return false;
    // The pitch counts pixels and the writers take bytes, 4 to a pixel: a pitch of 128 gives a
    // stride of 512.
    const uint32_t stride = static_cast<uint32_t>(pitch) * 4;
    const auto* pixels = static_cast<const TColor32*>(bits);
    const bool saved = jpeg ? SaveJpeg(file.c_str(), quality, GetWidth(), GetHeight(), stride, pixels)
                            : SavePng(file.c_str(), quality, GetWidth(), GetHeight(), stride, pixels);
    Unlock();
    return saved;
}

bool TSurfaceTexture::IsNoRotate() { return mData && (mData->stateFlags & TTextureData::kNoRotate) != 0; }

bool TSurfaceTexture::GetSourceRect(TTextureSourceRect* out, bool* rotated) {
    // False means the image fills its surface and out is left untouched. Either pointer may be
    // null.
    if (!mData || !(mData->flags & TTextureData::kPadded)) return false;
    if (out != nullptr) *out = mData->sourceRect;
    if (rotated != nullptr) *rotated = false;
    return true;
}

// Does not load the image first, unlike GetSurfaceSize below.
qzgpu::TexturePtr TSurfaceTexture::GetDeviceTexture() { return mData ? mData->GetDeviceTexture() : nullptr; }

void TSurfaceTexture::GetSurfaceSize(uint32_t* surfaceWidth, uint32_t* surfaceHeight) {
    // Both pointers are written without a test and must not be null; without data both sizes are
    // 0.
    LoadIfNotLoaded();
    *surfaceWidth = *surfaceHeight = 0;
    if (mData) mData->GetSurfaceSize(surfaceWidth, surfaceHeight);
}

}  // namespace OC50
