/*
 * Keeps each image in one device texture, whose storage may be larger than the image.
 * ChooseFormats has to run before textures are made, because creation reads the program-wide
 * formats it stores. Creation sizes the storage, makes the device texture under the renderer lock,
 * then converts the pixels into it or hands the caller's buffer over whole. Lock deals in 32-bit
 * pixels, either the texture's own memory or a copy that Unlock converts back. While the device is
 * not ready, creation only records sizes; Release keeps those sizes, and Restore rebuilds from
 * them.
 */
#include "core/render/TDxTextureData.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatform.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace OC50 {

using qzgpu::Format;

namespace {

constexpr const char* kErrorFile = "dxtexturedata";

// Unknown until ChooseFormats has stored its choice. Atomic because textures can be created on the
// loader thread while another thread sets these.
std::atomic<Format> gAlphaFormat{Format::Unknown};
std::atomic<Format> gRenderTargetFormat{Format::Unknown};
std::atomic<Format> gOpaqueFormat{Format::Unknown};

// Preference lists; formats the device layer does not offer are left out.
constexpr Format kAlphaFormats[] = {Format::A8R8G8B8, Format::A1R5G5B5, Format::A4R4G4B4};
constexpr Format kOpaqueFormats[] = {Format::X8R8G8B8, Format::R5G6B5};

// The line comes from __LINE__ at the call, so the log points at the failing step. Running out of
// video memory is also reported to the platform, if there is one, before the log is written.
void LogResult(qzgpu::Result r, int line) {
    if (r == qzgpu::kErrOutOfVideoMemory) {
        if (TPlatform* platform = TPlatform::GetInstance()) platform->OnOutOfVideoMemory();
    }
    WriteLog(DXErrorLine(r, kErrorFile, line));
}

// A load running on the loader during a reset must not touch the device.
bool OnSuspendedLoader() {
    TLoader* loader = TLoader::GetInstance();
    return loader != nullptr && loader->IsSuspendedOnLoaderThread();
}

qzgpu::Device* GetDevice() {
    TRendererImpl* impl = TRendererImpl::GetInstance();
    return impl != nullptr ? impl->GetDevice() : nullptr;
}

// No device yet (a texture asked for during the game's start-up, perhaps on the loader thread) is
// treated as a lost one: the first reset restores what was asked for meanwhile.
bool IsDeviceReady() {
    TRendererImpl* impl = TRendererImpl::GetInstance();
    return impl != nullptr && impl->GetDevice() != nullptr && impl->IsDeviceReady();
}

// The list's order is the preference, so the first success ends the search. Unknown means that
// nothing matched, and ChooseFormats turns that into its false.
Format FirstOffered(const qzgpu::Device& device, const Format* list, size_t count, uint32_t usage) {
    for (size_t i = 0; i < count; ++i)
        if (qzgpu::Succeeded(device.CheckTextureFormat(list[i], usage))) return list[i];
    return Format::Unknown;
}

// How far a channel's field lies from an 8-bit value at the bottom (read out: positive shifts
// right; written: positive shifts left).
int ChannelShift(uint32_t mask) {
    // A missing channel has no field to place, so its shift is 0. For R5G6B5, red 0xF800 gives 11
    // + 5 - 8 = 8, green 0x07E0 gives 5 + 6 - 8 = 3 and blue 0x001F gives 0 + 5 - 8 = -3.
    if (mask == 0) return 0;
    return std::countr_zero(mask) + std::popcount(mask) - 8;
}

// A channel's field read out as an 8-bit value.
struct ChannelTake {
    uint32_t mask;
    int shift;
    explicit ChannelTake(uint32_t m) : mask(m), shift(ChannelShift(m)) {}
    uint32_t operator()(uint32_t pixel) const {
        // The field ends up at the top of the byte with zeros below it: a full 5-bit blue, 0x1F
        // with shift -3, reads as 0xF8. A zero mask reads as 0.
        const uint32_t v = pixel & mask;
        return (shift >= 0 ? v >> shift : v << -shift) & 0xFFu;
    }
};

}  // namespace

Format TDxTextureData::GetAlphaFormat() { return gAlphaFormat.load(); }
Format TDxTextureData::GetRenderTargetFormat() { return gRenderTargetFormat.load(); }
Format TDxTextureData::GetOpaqueFormat() { return gOpaqueFormat.load(); }

// Render targets choose from the same list as alpha textures but are asked for with their own
// usage, so the two formats can differ. All three results are stored even when one is Unknown and
// the answer is false.
bool TDxTextureData::ChooseFormats(const qzgpu::Device& device) {
    gAlphaFormat = FirstOffered(device, kAlphaFormats, std::size(kAlphaFormats), 0);
    gRenderTargetFormat = FirstOffered(device, kAlphaFormats, std::size(kAlphaFormats), qzgpu::kUsageRenderTarget);
    gOpaqueFormat = FirstOffered(device, kOpaqueFormats, std::size(kOpaqueFormats), 0);
    return gAlphaFormat != Format::Unknown && gRenderTargetFormat != Format::Unknown &&
           gOpaqueFormat != Format::Unknown;
}

// All four outputs are written for every format. An unknown one gets zero masks and 0 bits, which
// callers test before using the masks. X8R8G8B8 has 32 bits but a zero alpha mask, and that is how
// callers recognise an unused alpha field.
uint32_t TDxTextureData::GetFormatMasks(Format format, uint32_t* red, uint32_t* green, uint32_t* blue,
                                        uint32_t* alpha) {
    uint32_t r = 0, g = 0, b = 0, a = 0, bits = 0;
    switch (format) {
        case Format::A8R8G8B8: bits = 32, r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF, a = 0xFF000000; break;
        case Format::X8R8G8B8: bits = 32, r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF; break;
        case Format::R5G6B5: bits = 16, r = 0xF800, g = 0x07E0, b = 0x001F; break;
        case Format::A1R5G5B5: bits = 16, r = 0x7C00, g = 0x03E0, b = 0x001F, a = 0x8000; break;
        case Format::A4R4G4B4: bits = 16, r = 0x0F00, g = 0x00F0, b = 0x000F, a = 0xF000; break;
        default: break;
    }
    *red = r, *green = g, *blue = b, *alpha = a;
    return bits;
}

namespace {

// Where each 8-bit channel goes in a pixel of a format: worked out once per format, not per pixel.
struct ChannelPlaces {
    // One channel's field. The final mask drops the low bits that a narrow field cannot hold:
    // green 0xFF in R5G6B5 becomes 0x7F8 after the shift and 0x7E0 after the mask.
    struct Place {
        uint32_t mask = 0;
        int shift = 0;  // positive shifts left
        uint32_t Put(uint32_t value8) const {
            if (mask == 0) return 0;
            return (shift >= 0 ? value8 << shift : value8 >> -shift) & mask;
        }
    };
    Place red, green, blue, alpha;
    uint32_t fixedAlpha = 0;  // what goes into the alpha field when the image's alpha is not taken
    bool takeAlpha = false;

    ChannelPlaces(uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am, bool hasAlpha) {
        red = {rm, ChannelShift(rm)};
        green = {gm, ChannelShift(gm)};
        blue = {bm, ChannelShift(bm)};
        alpha = {am, ChannelShift(am)};
        takeAlpha = hasAlpha;
        // Every alpha bit is set, so an image without alpha is opaque in a format that has the
        // field. Without the field this is 0.
        fixedAlpha = am;
    }
    // In R5G6B5, 0xFF80FF40 gives red 0x8000, green 0x07E0 and blue 0x0008, together 0x87E8. A
    // one-bit alpha is set from 128 upwards, since only then does the shifted value reach bit 15.
    uint32_t Convert(uint32_t argb) const {
        const uint32_t a = takeAlpha ? alpha.Put(argb >> 24) : fixedAlpha;
        return red.Put((argb >> 16) & 0xFF) | green.Put((argb >> 8) & 0xFF) | blue.Put(argb & 0xFF) | a;
    }
};

}  // namespace

// The source rows are packed at width pixels, while the destination rows are pitch bytes apart.
// The caller holds the lock on bits. True can also mean that nothing was written, for an empty
// image or an unknown format.
bool TDxTextureData::ConvertPixels(Format format, uint8_t* bits, int32_t pitch, uint32_t surfaceWidth,
                                   uint32_t surfaceHeight, uint32_t width, uint32_t height, bool hasAlpha,
                                   const TColor32* pixels) {
    if (width > surfaceWidth || height > surfaceHeight || bits == nullptr) return false;
    // An empty image has no last column or row to repeat; going on would make width - 1 or height
    // - 1 wrap around.
    if (width == 0 || height == 0) return true;
    uint32_t rm, gm, bm, am;
    const uint32_t bitCount = GetFormatMasks(format, &rm, &gm, &bm, &am);
    if (bitCount != 16 && bitCount != 32) return true;  // nothing is written into unknown formats
    const uint32_t bytes = bitCount / 8;
    const ChannelPlaces places(rm, gm, bm, am, hasAlpha);
    // The 32-bit formats keep every channel where the image has it: a copy of the words, the
    // alpha field taken from the image, set or cleared.
    const bool sameLayout = bitCount == 32 && rm == 0x00FF0000u && gm == 0x0000FF00u && bm == 0x000000FFu &&
                            (am == 0xFF000000u || am == 0);
    const bool plainCopy = sameLayout && am != 0 && hasAlpha;
    // With keep and set, 0x80102030 stays as it is for an alpha image in A8R8G8B8, becomes
    // 0xFF102030 there without alpha, and becomes 0x00102030 in X8R8G8B8.
    const uint32_t keep = sameLayout ? (am != 0 && hasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu) : 0;
    const uint32_t set = sameLayout && am != 0 && !hasAlpha ? 0xFF000000u : 0;
    auto convert = [&](TColor32 c) -> uint32_t { return sameLayout ? (c.argb & keep) | set : places.Convert(c.argb); };
    // Writes the single padding texel of a row. memcpy avoids assuming that the byte row is
    // aligned for 16-bit or 32-bit access.
    auto put = [&](uint8_t* row, uint32_t column, uint32_t value) {
        if (bytes == 2) {
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(row + column * 2, &v, 2);
        } else {
            std::memcpy(row + column * 4, &value, 4);
        }
    };
    // The layout is tested once per row, not once per pixel, and each branch has its own tight
    // loop. All branches write exactly width pixels, so the padding column is left to the caller.
    auto writeRow = [&](uint32_t destRow, const TColor32* source) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(destRow) * pitch;
        if (plainCopy) {
            std::memcpy(row, source, size_t{width} * 4);
        } else if (sameLayout) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = (source[x].argb & keep) | set;
                std::memcpy(row + x * 4, &v, 4);
            }
        } else if (bytes == 2) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint16_t v = static_cast<uint16_t>(places.Convert(source[x].argb));
                std::memcpy(row + x * 2, &v, 2);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = places.Convert(source[x].argb);
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    };
    for (uint32_t y = 0; y < height; ++y) {
        const TColor32* source = pixels + static_cast<size_t>(y) * width;
        writeRow(y, source);
        // Filtering at the image's edge samples one texel beyond it.
        if (width < surfaceWidth) put(bits + static_cast<ptrdiff_t>(y) * pitch, width, convert(source[width - 1]));
    }
    // The last image row is repeated below the image. A 100x30 image in 128x32 storage fills
    // column 100 beside its rows and then row 30; the storage beyond that keeps what it had.
    if (height < surfaceHeight) writeRow(height, pixels + static_cast<size_t>(height - 1) * width);
    // Counts the image's own bytes, without the repeated edge.
    qzgpu::GetPixelTraffic().copied += uint64_t{width} * height * bytes;
    return true;
}

// The reverse of ConvertPixels, used by Lock to make its copy. The destination must hold width *
// height words, and bits must be readable for height rows of pitch bytes.
bool TDxTextureData::ExtractSurface(Format format, uint32_t width, uint32_t height, bool hasAlpha,
                                    TColor32* destination, const uint8_t* bits, int32_t pitch) {
    uint32_t rm, gm, bm, am;
    const uint32_t bitCount = GetFormatMasks(format, &rm, &gm, &bm, &am);
    if (bitCount == 0) {
        WriteLog(TString::Format(TString("ExtractSurface Encountered unknown format: %d"), static_cast<int>(format)));
        return false;
    }
    if (bitCount != 16 && bitCount != 32) return false;
    const uint32_t bytes = bitCount / 8;
    const ChannelTake red(rm), green(gm), blue(bm), alpha(am);
    // Alpha reads as 255 when the image is not flagged as having any or the format has no field
    // for it. Without this a missing field would read as 0, fully transparent.
    const bool takeAlpha = hasAlpha && am != 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        TColor32* out = destination + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = 0;
            if (bytes == 2) {
                uint16_t v;
                std::memcpy(&v, row + x * 2, 2);
                p = v;
            } else {
                std::memcpy(&p, row + x * 4, 4);
            }
            const uint32_t a = takeAlpha ? alpha(p) : 255u;
            out[x] = TColor32(static_cast<uint8_t>(red(p)), static_cast<uint8_t>(green(p)),
                              static_cast<uint8_t>(blue(p)), static_cast<uint8_t>(a));
        }
    }
    return true;
}

TDxTextureData::~TDxTextureData() {
    mLockBuffer.clear();
    Release();
}

// The size is recorded before the device is looked at, so a texture asked for too early still has
// the dimensions that Restore needs. True therefore does not promise that a device texture exists.
bool TDxTextureData::Create(uint32_t w, uint32_t h, bool clear) {
    visible = {};
    if (!SizeStorage(w, h)) return false;
    if (!IsDeviceReady()) return true;  // Restore makes it once the device is back
    const Format format = StorageFormat();
    if (!CreateDeviceTexture(format)) return false;
    // Render targets are left out because their lock is only a read-back, so Clear could not write
    // to them.
    if (clear && !(flags & kRenderTarget)) Clear();
    return true;
}

// The render-target flag wins over the alpha flag. The answer is whatever ChooseFormats stored
// last.
Format TDxTextureData::StorageFormat() const {
    if (flags & kRenderTarget) return GetRenderTargetFormat();
    return (flags & kAlpha) ? GetAlphaFormat() : GetOpaqueFormat();
}

// The caller's pointer comes back null when the device has taken the buffer; otherwise the buffer
// is still the caller's to free. Without pixels the base class does the work.
bool TDxTextureData::CreateWithPixels(uint32_t w, uint32_t h, TColor32*& pixels) {
    visible = {};
    if (pixels == nullptr) return TTextureData::CreateWithPixels(w, h, pixels);
    if (!SizeStorage(w, h)) return false;
    if (!IsDeviceReady()) return true;
    const Format format = StorageFormat();
    // The image's own buffer is the storage when its words are the storage's as they are (or
    // with the unused alpha field cleared) and nothing pads it. A load on the loader during a
    // reset must leave the device alone and goes the long way, which refuses it.
    const bool asIs = !(flags & kRenderTarget) && mSurfaceWidth == w && mSurfaceHeight == h &&
                      ((format == Format::A8R8G8B8 && (flags & kAlpha)) || format == Format::X8R8G8B8) &&
                      !OnSuspendedLoader();
    // The pixels are copied into new storage here, so the pointer is left alone and the caller
    // keeps the buffer.
    if (!asIs) {
        if (!CreateDeviceTexture(format)) return false;
        UploadPixels(w, h, pixels);
        return true;
    }
    // Clears the unused top byte in place, so that adopted storage holds the same words
    // ConvertPixels would have written: 0xFF102030 becomes 0x00102030.
    if (format == Format::X8R8G8B8) {
        const size_t count = size_t{w} * h;
        for (size_t i = 0; i < count; ++i) pixels[i].argb &= 0x00FFFFFFu;
    }
    return CreateDeviceTexture(format, &pixels);
}

// A render target is never also marked dynamic, whatever its flags say.
uint32_t TDxTextureData::Usage() const {
    uint32_t usage = (flags & kMipmap) ? qzgpu::kUsageAutoMipmap : 0u;
    if (flags & kRenderTarget)
        usage |= qzgpu::kUsageRenderTarget;
    else if (flags & kDynamic)
        usage |= qzgpu::kUsageDynamic;
    // This assigns instead of adding, so a slow texture loses its mipmap and dynamic usage as
    // well.
    if ((flags & kSlow) && !(flags & kRenderTarget)) usage = qzgpu::kUsageScratch;
    return usage;
}

bool TDxTextureData::SizeStorage(uint32_t w, uint32_t h) {
    // Refused before rounding: past 2^31 the doubling below never ends.
    qzgpu::Device* device = GetDevice();
    const uint32_t maxW = device != nullptr ? std::min(device->GetCaps().maxTextureWidth, qzgpu::kMaxTextureSide)
                                            : qzgpu::kMaxTextureSide;
    const uint32_t maxH = device != nullptr ? std::min(device->GetCaps().maxTextureHeight, qzgpu::kMaxTextureSide)
                                            : qzgpu::kMaxTextureSide;
    // The limit is the smaller of the device's and the layer's own, or the layer's alone while
    // there is no device. A refused size leaves the earlier dimensions untouched.
    if (w == 0 || h == 0 || w > maxW || h > maxH) {
        LogResult(qzgpu::kErrInvalidCall, __LINE__);
        return false;
    }
    width = w;
    height = h;
    uint32_t sw = w, sh = h;
    TRendererImpl* impl = TRendererImpl::GetInstance();
    if (!(flags & kSlow) && impl != nullptr) {
        // Doubling starts at 2, so a side of 1 becomes 2. A 100x30 image gets 128x32 storage, and
        // 128x128 if the device also wants squares. Slow textures skip both rules and keep the
        // image's size.
        if (impl->RequiresPow2Textures()) {
            sw = 2;
            while (sw < w) sw *= 2;
            sh = 2;
            while (sh < h) sh *= 2;
        }
        if (sw != sh && impl->RequiresSquareTextures()) sw = sh = std::max(sw, sh);
    }
    mSurfaceWidth = sw;
    mSurfaceHeight = sh;
    return true;
}

// Sizes come from SizeStorage, which must have run first. The device is looked up again under the
// lock because it may have gone since the caller's check.
bool TDxTextureData::CreateDeviceTexture(Format format, TColor32** adopted) {
    TMutexLock lock(TRenderer::GetRendererLock());
    qzgpu::Device* device = GetDevice();
    if (device == nullptr) {
        LogResult(qzgpu::kErrNotAvailable, __LINE__);
        return false;
    }
    qzgpu::TexturePtr texture;
    const qzgpu::TextureDesc desc{mSurfaceWidth, mSurfaceHeight, format, Usage()};
    qzgpu::Result r;
    if (adopted != nullptr && *adopted != nullptr) {
        // PixelMemory owns the buffer during the call, and release hands back what is left in it.
        // Both outcomes thus leave exactly one owner.
        qzgpu::PixelMemory memory(reinterpret_cast<uint8_t*>(*adopted));
        r = device->CreateTextureFrom(desc, memory, texture);
        // Whatever was not taken is the caller's again.
        *adopted = reinterpret_cast<TColor32*>(memory.release());
    } else {
        r = device->CreateTexture(desc, texture);
    }
    // Success without a texture is treated as a driver failure. Returning here leaves any earlier
    // texture in place, since mTexture is replaced only below.
    if (qzgpu::Failed(r) || !texture) {
        LogResult(qzgpu::Failed(r) ? r : qzgpu::kErrDriverInternal, __LINE__);
        return false;
    }
    mTexture = std::move(texture);
    mLevelCount = 1;
    return true;
}

// UploadToTexture takes the same lock again, so the renderer lock has to be one that its holder
// can re-enter.
bool TDxTextureData::UploadPixels(uint32_t w, uint32_t h, const TColor32* pixels) {
    TMutexLock lock(TRenderer::GetRendererLock());
    if (!mTexture) return false;
    visible = {};
    return UploadToTexture(w, h, pixels);
}

// Unlike UploadPixels, this leaves visible alone, so Restore can put the kept pixels back without
// resetting it.
bool TDxTextureData::UploadToTexture(uint32_t w, uint32_t h, const TColor32* pixels) {
    TMutexLock lock(TRenderer::GetRendererLock());
    if (OnSuspendedLoader() || !mTexture || pixels == nullptr) return false;
    // Never written past the storage.
    if (w > mTexture->Width() || h > mTexture->Height()) return false;
    qzgpu::LockedRect locked;
    // ConvertPixels never reads the old texels, which is why a dynamic texture can be locked with
    // Discard.
    const qzgpu::LockMode mode = (flags & kDynamic) ? qzgpu::LockMode::Discard : qzgpu::LockMode::ReadWrite;
    if (const qzgpu::Result r = mTexture->Lock(mode, locked); qzgpu::Failed(r)) {
        LogResult(r, __LINE__);
        return false;
    }
    const bool ok = ConvertPixels(mTexture->GetFormat(), static_cast<uint8_t*>(locked.bits), locked.pitch,
                                  mTexture->Width(), mTexture->Height(), w, h, (flags & kAlpha) != 0, pixels);
    // Runs even when the conversion returned false, so no path leaves the texture locked. The
    // conversion's own result is returned afterwards.
    if (const qzgpu::Result r = mTexture->Unlock(); qzgpu::Failed(r)) {
        LogResult(r, __LINE__);
        return false;
    }
    return ok;
}

// Mode 0 reads and writes, 1 only reads, and 2 is for callers that overwrite everything, since a
// copy is then not filled with the old pixels. Any other mode fails. The pitch is counted in
// 32-bit pixels, not bytes. Each successful call needs an Unlock.
bool TDxTextureData::Lock(void** bits, int* pitch, int mode) {
    if (!mTexture || bits == nullptr || pitch == nullptr) return false;
    mReadOnlyLock = false;
    const bool renderTarget = mTexture->IsRenderTarget();
    qzgpu::LockMode lockMode;
    // A render target's lock is a read-back: nothing written into it reaches the target.
    TMutexLock rendererLock(renderTarget ? TRenderer::GetRendererLock() : nullptr);
    if (renderTarget) {
        if (OnSuspendedLoader()) return false;
        lockMode = qzgpu::LockMode::ReadOnly;
        // Makes Unlock throw its copy away instead of uploading it.
        mReadOnlyLock = true;
    } else if (mode == 0) {
        lockMode = qzgpu::LockMode::ReadWrite;
        // The caller may change any pixel, so visible is reset before the memory is handed out.
        visible = {};
    } else if (mode == 1) {
        lockMode = qzgpu::LockMode::ReadOnly;
        mReadOnlyLock = true;
    } else if (mode == 2) {
        visible = {};
        lockMode = (flags & kDynamic) ? qzgpu::LockMode::Discard : qzgpu::LockMode::ReadWrite;
    } else {
        return false;
    }
    qzgpu::LockedRect locked;
    if (const qzgpu::Result r = mTexture->Lock(lockMode, locked); qzgpu::Failed(r)) {
        LogResult(r, __LINE__);
        return false;
    }
    // This layout already matches the caller's 32-bit words, so the texture's own memory is handed
    // out and the device lock stays held until Unlock. A pitch of 512 bytes is returned as 128.
    if (mTexture->GetFormat() == Format::A8R8G8B8) {
        *bits = locked.bits;
        *pitch = locked.pitch / 4;
        return true;
    }
    // Other formats hand out a 32-bit copy of the whole storage, written back on Unlock.
    mLockBuffer.assign(static_cast<size_t>(mSurfaceWidth) * mSurfaceHeight, TColor32());
    // Mode 2 skips the read because its caller replaces the contents. If the read fails, the
    // device lock is ended and the copy dropped, so the caller must not call Unlock.
    if (mode != 2 && !ExtractSurface(mTexture->GetFormat(), mSurfaceWidth, mSurfaceHeight, (flags & kAlpha) != 0,
                                     mLockBuffer.data(), static_cast<const uint8_t*>(locked.bits), locked.pitch)) {
        if (const qzgpu::Result r = mTexture->Unlock(); qzgpu::Failed(r)) LogResult(r, __LINE__);
        mLockBuffer = {};
        return false;
    }
    // Tells Unlock that the caller worked on a copy and that the device lock has already ended.
    mHasLockBuffer = true;
    *bits = mLockBuffer.data();
    *pitch = static_cast<int>(mSurfaceWidth);
    // The copy is complete, so the device lock need not last as long as the caller's. A failure
    // here is only logged, because the copy is still good.
    if (const qzgpu::Result r = mTexture->Unlock(); qzgpu::Failed(r)) LogResult(r, __LINE__);
    return true;
}

// Finishes either kind of Lock. A written copy goes back through UploadPixels at the full storage
// size, padding included; a read-only one is dropped.
void TDxTextureData::Unlock() {
    if (mHasLockBuffer) {
        mHasLockBuffer = false;
        // Moving the buffer out frees its memory on return, so a texture does not carry a second
        // copy of itself between locks.
        std::vector<TColor32> buffer = std::move(mLockBuffer);
        mLockBuffer = {};
        if (mTexture && !mReadOnlyLock) UploadPixels(mTexture->Width(), mTexture->Height(), buffer.data());
        return;
    }
    if (mTexture) {
        if (const qzgpu::Result r = mTexture->Unlock(); qzgpu::Failed(r)) LogResult(r, __LINE__);
    }
}

// Locks in mode 2, so no old pixels are read out first. For a format other than A8R8G8B8 the zeros
// reach the texture only in Unlock.
void TDxTextureData::Clear() {
    if (!mTexture || (flags & kRenderTarget)) return;
    TMutexLock lock(TRenderer::GetRendererLock());
    if (OnSuspendedLoader()) return;
    void* bits = nullptr;
    int pitch = 0;
    if (!Lock(&bits, &pitch, 2)) {
        WriteLog(TString("TDxTextureData::Clear failed to lock"));
        return;
    }
    // The pitch is in pixels and the pointer is 32-bit, so the offset needs no factor of 4, while
    // memset's length does.
    for (uint32_t y = 0; y < height; ++y)
        std::memset(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(width) * 4);
    Unlock();
}

// Copies without scaling or blending, through the 32-bit view both textures give from Lock, so
// their storage formats may differ.
void TDxTextureData::CopyToTexture(int x, int y, const TRect* source, TTexturePtr destination) {
    if (!destination) return;
    TMutexLock lock(TRenderer::GetRendererLock());
    if (OnSuspendedLoader()) return;
    // Clipped to both textures here: a rectangle outside either copies nothing.
    const int64_t destW = destination->GetWidth(), destH = destination->GetHeight();
    // 64-bit values keep the sums below from overflowing for extreme int positions. A null source
    // means the whole image.
    int64_t l = 0, t = 0, r = width, b = height;
    if (source != nullptr) {
        l = std::max<int64_t>(source->left, 0);
        t = std::max<int64_t>(source->top, 0);
        r = std::min<int64_t>(source->right, width);
        b = std::min<int64_t>(source->bottom, height);
    }
    int64_t dx = x, dy = y;
    // A negative position skips that many source pixels. With x = -3, l goes from 0 to 3 and dx to
    // 0.
    if (dx < 0) l -= dx, dx = 0;
    if (dy < 0) t -= dy, dy = 0;
    // Trims to what fits right of dx. Continuing with a 10-wide source and an 8-wide destination,
    // r = min(10, 3 + 8 - 0) = 10, so columns 3 to 9 are copied.
    r = std::min(r, l + destW - dx);
    b = std::min(b, t + destH - dy);
    if (r <= l || b <= t) return;

    void* srcBits = nullptr;
    int srcPitch = 0;
    if (!Lock(&srcBits, &srcPitch, 1)) return;
    void* dstBits = nullptr;
    int dstPitch = 0;
    // Mode 0 and not 2, because the destination's pixels outside the rectangle must survive. If
    // this lock fails, the source's must still be ended.
    if (!destination->Lock(&dstBits, &dstPitch, 0)) {
        Unlock();
        return;
    }
    const uint32_t* from = static_cast<const uint32_t*>(srcBits);
    uint32_t* to = static_cast<uint32_t*>(dstBits);
    for (int64_t row = t; row < b; ++row) {
        std::memcpy(to + (dy + row - t) * dstPitch + dx, from + row * srcPitch + l,
                    static_cast<size_t>(r - l) * 4);
    }
    destination->Unlock();
    Unlock();
}

// Width, height and flags stay, which is all Restore needs to make the texture again.
void TDxTextureData::Release() {
    mTexture.reset();
    mLevelCount = 0;
}

void TDxTextureData::Restore() {
    if (!name.IsEmpty() && !(flags & kKeepPixels)) return;  // the surface texture reloads the file
    // A texture that still exists is not remade; it goes straight to the upload of its kept
    // pixels.
    if (!mTexture) {
        if (!Create(width, height, true)) {
            // The log's third and fourth fields repeat the width, as they always have.
            WriteLog(TString::Format(TString("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)"),
                                     static_cast<int>(width), static_cast<int>(height), static_cast<int>(width),
                                     static_cast<int>(width)));
            if (TRendererImpl* impl = TRendererImpl::GetInstance())
                impl->SetOption(TString("failure"), TString("texture:create"));
            return;
        }
    }
    // Create also succeeds while the device is not ready, leaving mTexture null, so it is tested
    // again here. The kept pixels then wait for a later Restore.
    if ((flags & kKeepPixels) && keptPixels != nullptr && mTexture) UploadToTexture(width, height, keptPixels);
}

}  // namespace OC50
