#pragma once

// Image files to and from pixel buffers: JPEG, PNG and JPEG 2000 read, JPEG and PNG written,
// all through the engine's file API. A buffer holds width x height TColor32 words (bytes blue,
// green, red, alpha), rows packed, top row first.

#include "core/foundation/TColor32.h"

#include <cstdint>
#include <functional>

namespace OC50 {

// What a reader accepts before it allocates anything: a lying header must not reserve
// gigabytes, and width x height x 4 must fit 32 bits. The texture loader narrows this to the
// device's own limit.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 24;
bool ImageSizeAllowed(uint64_t width, uint64_t height);

bool LoadJpeg(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height);
// Quality 0 to 1 (NaN takes the library's default, 75).
bool SaveJpeg(const char* fileName, float quality, uint32_t width, uint32_t height, uint32_t strideBytes,
              const TColor32* pixels);

// hasAlpha may be null.
bool LoadPng(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha);
// PNG has no quality; the argument only matches SaveJpeg.
bool SavePng(const char* fileName, float quality, uint32_t width, uint32_t height, uint32_t strideBytes,
             const TColor32* pixels);
bool ReadPngFile(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha);
bool WritePngFile(const char* fileName, const TColor32* pixels, uint32_t width, uint32_t height,
                  uint32_t strideBytes);

// hasAlpha is written only when the image says (the caller passes it in as 0).
bool LoadJpeg2000(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height,
                  uint32_t* hasAlpha);

void FreeJpegPixels(TColor32* pixels);
void FreePngPixels(TColor32* pixels);
void FreeJpeg2000Pixels(TColor32* pixels);

enum class TImageKind { Unknown, Jpeg, Png, Jpeg2000 };
// By the extension at the end of the name, options after '?' left out, case ignored:
// ".jpg", ".jpeg", ".png", ".jp2", ".j2k", ".jpc".
TImageKind ImageKindOf(const char* fileName);
// Releases a reader's buffer by the kind of the file it came from.
void FreeImagePixels(TColor32* pixels, const char* fileName);

// Shared by the readers and writers (not for callers).
TColor32* AllocateImagePixels(uint32_t width, uint32_t height);
class TFile;
// Runs an encoder into a "buffer:" file, then puts the bytes at the name: a disk file through a
// temporary file renamed into place, anything else written whole. False (and the old file kept)
// when the encoder fails or any byte could not be written.
bool WriteImageFile(const char* fileName, const std::function<bool(TFile*)>& encode);

} // namespace OC50
