/*
 * Holds what the image readers and writers share: the size limit, one allocator with its release
 * functions, the choice of format by file name, and the last step of saving. A reader gets its
 * buffer from AllocateImagePixels, which applies ImageSizeAllowed first, and the buffer goes back
 * through a release function, which FreeImagePixels picks by name. A writer hands its encoder to
 * WriteImageFile, which lets it fill a "buffer:" file and passes the bytes on to the target only
 * once the encoder has succeeded.
 */
#include "core/render/image_codecs.h"

#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "platform/gpu/gpu_device.h"
#include "platform/os/os_atomic_write.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace OC50 {

// The sides are tested before the product, so width x height cannot overflow 64 bits. 4096 x 4096
// is exactly the pixel limit and passes; 16384 x 1025 has allowed sides but too many pixels.
bool ImageSizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

TColor32* AllocateImagePixels(uint32_t width, uint32_t height) {
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    // Every reader allocates here, so any release function frees any reader's buffer; and from
    // malloc, so that a texture can take it as its storage. Not cleared: every reader writes each
    // pixel of an image it hands out.
    qzgpu::GetPixelTraffic().images += 1;
    return static_cast<TColor32*>(std::malloc(std::size_t{width} * height * sizeof(TColor32)));
}

void FreeJpegPixels(TColor32* pixels) { std::free(pixels); }
void FreePngPixels(TColor32* pixels) { std::free(pixels); }
void FreeJpeg2000Pixels(TColor32* pixels) { std::free(pixels); }

TImageKind ImageKindOf(const char* fileName) {
    if (!fileName)
        return TImageKind::Unknown;
    std::string_view name(fileName);
    // Options go first, then folders, and only then is the dot sought: "a.b/c.PNG?x=d.jpg" shrinks
    // to "a.b/c.PNG", "c.PNG" and "png". Otherwise a dot in the options or in a folder name could
    // pass for the extension.
    name = name.substr(0, name.find('?'));
    const std::size_t slash = name.find_last_of("/\\:");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return TImageKind::Unknown;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "jpg" || ext == "jpeg")
        return TImageKind::Jpeg;
    if (ext == "png")
        return TImageKind::Png;
    if (ext == "jp2" || ext == "j2k" || ext == "jpc")
        return TImageKind::Jpeg2000;
    return TImageKind::Unknown;
}

void FreeImagePixels(TColor32* pixels, const char* fileName) {
    switch (ImageKindOf(fileName)) {
    case TImageKind::Png:
        FreePngPixels(pixels);
        break;
    case TImageKind::Jpeg:
        FreeJpegPixels(pixels);
        break;
    default:
        FreeJpeg2000Pixels(pixels);
        break;
    }
}

namespace {

bool CommitImageFile(const char* fileName, TFile* encoded) {
    const long size = encoded->GetSize();
    const char* bytes = static_cast<const char*>(encoded->GetBuffer());
    if (size < 0 || (size > 0 && !bytes))
        return false;
    // The view borrows the encoded file's buffer, so that file must stay open until this function
    // returns.
    const std::string_view content(bytes ? bytes : "", static_cast<std::size_t>(size));
    const TFileMapValue target = ResolveFilePath(TString(fileName), false);
    if (target.IsDisk()) {
        std::string error;
        if (qzos::WriteFileAtomic(target.path.CStr(), content, std::string(), &error))
            return true;
        WriteLog(TString::Format("ERROR: Cannot save the image %s (%s)", fileName, error.c_str()));
        return false;
    }
    TFile* file = FileOpen(fileName, FileModeWrite);
    if (!file)
        return false;
    const bool whole = FileWrite(file, content.data(), static_cast<unsigned>(content.size())) == content.size();
    FileClose(file);
    return whole;
}

} // namespace

bool WriteImageFile(const char* fileName, const std::function<bool(TFile*)>& encode) {
    TFile* encoded = FileOpen("buffer:", FileModeWrite);
    if (!encoded)
        return false;
    // The short circuit leaves the target untouched when the encoder fails. The "buffer:" file is
    // closed only after the commit, on success and failure alike.
    const bool ok = encode(encoded) && CommitImageFile(fileName, encoded);
    FileClose(encoded);
    return ok;
}

} // namespace OC50
