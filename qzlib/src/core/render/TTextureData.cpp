/*
 * Turns an image file into texture storage: option words in the name settle the flags, a codec
 * chosen by file kind decodes the pixels, and the red channel of a mask may replace their alpha.
 * The decoded buffer stays in a TDecoded, which frees it on every early return unless the storage
 * or keptPixels takes it over. Options are read before decoding because the alpha decision depends
 * on kAutoAlpha. Create and UploadPixels come from the derived class.
 */
#include "core/render/TTextureData.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/image_codecs.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <string>

namespace OC50 {

namespace {

// A decoded image; released by the codec of the file it came from unless handed on.
struct TDecoded {
    // Freed through the codec named by file, so file is filled in before a decoder writes here.
    TColor32* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string file;

    TDecoded() = default;
    // A copy would free the same buffer a second time.
    TDecoded(const TDecoded&) = delete;
    TDecoded& operator=(const TDecoded&) = delete;
    ~TDecoded() { Free(); }
    void Free() {
        if (pixels != nullptr) FreeImagePixels(pixels, file.c_str());
        pixels = nullptr;
    }
    // The caller owns the buffer from here on; the destructor then finds null and frees nothing.
    TColor32* Release() {
        TColor32* out = pixels;
        pixels = nullptr;
        return out;
    }
};

}  // namespace

// This base version can only fail, and LoadImage passes the answer on; storage that reads PVR
// overrides it.
bool TTextureData::LoadPvr(const TString& color, const TString& alpha) {
    WriteLog(TString::Format(
        TString("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s"), color, alpha));
    return false;
}

void TTextureData::ApplyLoadOptions(const std::string& options, std::string* mask) {
    auto has = [&options](const char* word) { return options.find(word) != std::string::npos; };
    if (has("slow") || has("simple")) flags |= kSlow;
    if (has("norotate")) stateFlags |= kNoRotate;
    // Tested before "alpha", which is part of the word "noalpha" and would match it too.
    if (has("noalpha")) {
        flags &= static_cast<uint8_t>(~(kAlpha | kAutoAlpha));
    } else if (has("alpha")) {
        flags |= kAlpha;
        flags &= static_cast<uint8_t>(~kAutoAlpha);
    }
    if (has("mipmap")) flags |= kMipmap;
    const size_t at = options.find("mask=");
    // Comes last, so a mask turns alpha on even beside "noalpha".
    if (at != std::string::npos) {
        flags |= kAlpha;
        flags &= static_cast<uint8_t>(~kAutoAlpha);
        // 5 is the length of "mask=". In "?mask=a.png,slow" the word is found at 1, the name
        // begins at 6 and ends before the comma at 11, giving "a.png".
        const size_t begin = at + 5;
        const size_t end = options.find_first_of(",?", begin);
        *mask = options.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
}

bool TTextureData::LoadImage(const TString& imageName, const TString& imageMask) {
    std::string maskName = imageMask.CStr();
    std::string base = imageName.CStr();
    const size_t mark = base.find('?');
    bool noAlpha = false;
    if (mark != std::string::npos) {
        const std::string options = base.substr(mark);
        // Kept apart from the flags: a cleared kAlpha does not tell whether alpha was refused or
        // just never set, and the JPEG companion below needs to know.
        noAlpha = options.find("noalpha") != std::string::npos;
        ApplyLoadOptions(options, &maskName);
        base.resize(mark);
    }
    bool maskWanted = !maskName.empty();

    const std::string file = TSurfaceTexture::FindImageFile(TString(base.c_str())).CStr();
    if (file.empty()) return false;
    // A mask asked for by name must exist or the load fails; a JPEG's companion is merely used
    // when found.
    if (maskWanted) {
        maskName = TSurfaceTexture::FindImageFile(TString(maskName.c_str())).CStr();
        if (maskName.empty()) return false;
    }

    // By the extension at the end: a folder "x.png/" holds no PNG image.
    TDecoded image;
    image.file = file;
    uint32_t alphaFound = 0;
    // An explicit "alpha", "noalpha" or "mask=" has cleared kAutoAlpha by now, so what the decoder
    // finds can not overrule it.
    const bool autoAlpha = (flags & kAutoAlpha) != 0;
    auto setAlpha = [this](bool on) {
        if (on) flags |= kAlpha;
        else flags &= static_cast<uint8_t>(~kAlpha);
    };
    // Names are set first so that an override of LoadPvr finds them; the mask merge and size limit
    // below are not reached.
    if (file.ends_with(".pvr")) {
        name = imageName;
        this->maskName = TString(maskName.c_str());
        return LoadPvr(TString(file.c_str()), this->maskName);
    }
    switch (ImageKindOf(file.c_str())) {
        case TImageKind::Png:
            if (!LoadPng(file.c_str(), &image.pixels, &image.width, &image.height, &alphaFound)) return false;
            if (autoAlpha) setAlpha(alphaFound != 0);
            break;
        case TImageKind::Jpeg: {
            if (!maskWanted) {
                // "art/a.jpg" looks for "art/a.mask.png". With "noalpha" the mask is still merged,
                // but kAlpha is left as it was.
                const std::string companion = file.substr(0, file.rfind(".jpg")) + ".mask.png";
                if (FileExists(TString(companion.c_str()))) {
                    if (!noAlpha) setAlpha(true);
                    maskName = companion;
                    maskWanted = true;
                }
            }
            if (!LoadJpeg(file.c_str(), &image.pixels, &image.width, &image.height)) return false;
            break;
        }
        case TImageKind::Jpeg2000:
            if (!LoadJpeg2000(file.c_str(), &image.pixels, &image.width, &image.height, &alphaFound)) return false;
            if (autoAlpha) setAlpha(alphaFound != 0);
            flags |= kKeepPixels;
            break;
        default:
            return false;
    }

    if (maskWanted) {
        TDecoded mask;
        mask.file = maskName;
        bool decoded = true;
        switch (ImageKindOf(maskName.c_str())) {
            case TImageKind::Png:
                decoded = LoadPng(maskName.c_str(), &mask.pixels, &mask.width, &mask.height, nullptr);
                break;
            case TImageKind::Jpeg:
                decoded = LoadJpeg(maskName.c_str(), &mask.pixels, &mask.width, &mask.height);
                break;
            default:
                break;  // no pixels: a 0 by 0 mask
        }
        if (!decoded) return false;
        if (mask.width != image.width || mask.height != image.height) {
            WriteLog(TString::Format(
                TString("ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]"),
                imageName, imageMask));
        }
        // Only the shared top left part is merged: a 32 by 48 mask on a 64 by 64 image leaves the
        // alpha outside 32 by 48 as decoded.
        const uint32_t w = std::min(mask.width, image.width);
        const uint32_t h = std::min(mask.height, image.height);
        for (uint32_t y = 0; y < h; ++y) {
            // Each image steps by its own width, and size_t keeps the product from wrapping at 32
            // bits.
            TColor32* row = image.pixels + size_t{y} * image.width;
            const TColor32* maskRow = mask.pixels + size_t{y} * mask.width;
            for (uint32_t x = 0; x < w; ++x) row[x].SetAlpha(maskRow[x].GetRed());
        }
    }

    // One side past the limit is enough. Such an image loads only as a slow one, by its own option
    // or through "autoslow".
    if ((image.width > TTexture::GetMaxTextureSize() || image.height > TTexture::GetMaxTextureSize()) &&
        !(flags & kSlow)) {
        if (!GetSettingBool(TString("autoslow"))) return false;
        flags |= kSlow;
    }

    name = imageName;
    this->maskName = TString(maskName.c_str());
    // Looked at before the storage may take the buffer; an image without alpha shows everywhere.
    TVisiblePieces pieces;
    if (flags & kAlpha) pieces = TVisiblePieces::Find(image.pixels, image.width, image.height);
    // Without device storage the texture still counts as loaded.
    if (flags & kKeepPixels) {
        if (!Create(image.width, image.height, false)) return true;
        UploadPixels(image.width, image.height, image.pixels);
        // Earlier kept pixels go before the pointer is overwritten, or they would leak; Release
        // then keeps the TDecoded from freeing the new ones.
        FreeKeptPixels();
        keptPixels = image.Release();
    } else {
        // The pointer goes by reference: storage that takes the buffer nulls it, and the TDecoded
        // then has nothing to free.
        CreateWithPixels(image.width, image.height, image.pixels);
    }
    // Set once the storage is made (making it forgets the pieces); a draw finds the texture
    // only when its load has ended.
    visible = std::move(pieces);
    return true;
}

// Copies the pixels and leaves the buffer with the caller; null pixels give storage without an
// upload.
bool TTextureData::CreateWithPixels(uint32_t w, uint32_t h, TColor32*& pixels) {
    if (!Create(w, h, false)) return false;
    if (pixels != nullptr) UploadPixels(w, h, pixels);
    return true;
}

void TTextureData::FreeKeptPixels() {
    if (keptPixels != nullptr) FreeImagePixels(keptPixels, name.CStr());
    keptPixels = nullptr;
}

}  // namespace OC50
