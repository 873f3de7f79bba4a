// PNG through libpng 1.6 over engine files. libpng reports errors by long jump to the recovery
// point, so the work between it and the library calls holds only plain C data.
#include "core/render/image_codecs.h"

#include "core/foundation/TFile.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace OC50 {
namespace {

constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 1000;
// Each name takes exactly five bytes, four letters and a NUL, the last NUL being the literal's own
// terminator. That gives 80 bytes, and dividing by 5 yields 16 names. gAMA and tRNS must stay off
// this list because DecodePng uses both.
const png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf\0tIME\0hIST\0sBIT\0oFFs\0pHYs\0"
                                  "cHRM\0sRGB\0bKGD";

// Jumps to the point set through png_jmpbuf in DecodePng or EncodePng. The message text is
// dropped, so callers learn of a failure only from the false result.
[[noreturn]] void PngErrorHandler(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarningHandler(png_structp, png_const_charp) {}

void PngReadCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<TFile*>(png_get_io_ptr(png));
    // The length is narrowed to unsigned for FileRead, so a larger one is refused rather than cut.
    // A short read is an error, which means a PNG that ends within its image data fails as a
    // whole.
    if (length > 0xFFFFFFFFu || FileRead(file, data, static_cast<unsigned>(length)) != length)
        png_error(png, "Read Error");
}

void PngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFFu || FileWrite(file, data, static_cast<unsigned>(length)) != length)
        png_error(png, "Write Error");
}

// Supplied although empty, because given a null flush function libpng may install its default,
// which treats the I/O pointer as a C FILE.
void PngFlushCallback(png_structp) {}

struct PngReadJob {
    png_structp png;
    png_infop info;
    TFile* file;
    TColor32* pixels;
    png_bytep* rows;
    uint32_t width;
    uint32_t height;
    uint32_t hasAlpha;
};

// Releases nothing itself. Whatever was created by the time it returns, on success or failure, is
// left in the job, and ReadPngFile cleans up from there.
bool DecodePng(PngReadJob* job) {
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngErrorHandler, PngWarningHandler);
    if (!job->png)
        return false;
    job->info = png_create_info_struct(job->png);
    if (!job->info)
        return false;
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    // The header is refused before anything of its size is allocated.
    png_set_user_limits(job->png, kMaxImageSide, kMaxImageSide);
    // Nor does a chunk's stated length: text or profile chunks are held to a few MiB each.
    png_set_chunk_malloc_max(job->png, kMaxChunkBytes);
    png_set_chunk_cache_max(job->png, kMaxCachedChunks);
    // Chunks the pixels do not need are skipped unread: libpng would reserve a text chunk's
    // stated length whatever the limit above says.
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    // The call above, with a count of 0, sets only the default for chunks libpng does not know;
    // this one extends the skipping to the listed chunks it does know.
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof(kSkippedChunks) / 5));
    png_set_read_fn(job->png, job->file, PngReadCallback);
    // ReadPngFile has already consumed the eight signature bytes; without this call libpng would
    // look for them again in what follows.
    png_set_sig_bytes(job->png, 8);
    png_read_info(job->png, job->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(job->png, job->info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (!ImageSizeAllowed(width, height))
        png_error(job->png, "Image too large");

    // These calls only record requests; png_read_update_info puts them into effect. Together they
    // turn every PNG colour type and depth into four 8-bit channels. A 1-bit grey value of 1, for
    // example, becomes 255 and is then copied to all three colours.
    if (depth == 16)
        png_set_strip_16(job->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job->png);
    if (depth < 8 && colorType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(job->png);
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(job->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job->png);
    // Adds an opaque fourth byte only where the image has no alpha of its own; existing alpha is
    // kept. With the swap below, the byte order is blue, green, red, alpha.
    png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(job->png);
    double gamma = 0;
    // Corrects for a 2.2 display only if the file states its gamma. A typical 0.45455 multiplies
    // with 2.2 to about 1, leaving the pixels as they are.
    if (png_get_gAMA(job->png, job->info, &gamma))
        png_set_gamma(job->png, 2.2, gamma);
    // Must come before png_read_update_info so that row setup allows for interlacing;
    // png_read_image then runs all the passes itself.
    png_set_interlace_handling(job->png);

    job->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    png_read_update_info(job->png, job->info);
    // A palette image never has the alpha bit in its header type, so the type after expansion is
    // asked: RGB with alpha if the file had a tRNS chunk, plain RGB if not. The filler byte does
    // not count as alpha.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        job->hasAlpha = (png_get_color_type(job->png, job->info) & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    // The row pointers below assume this size, so a longer row would run over into the next one
    // and finally past the buffer.
    if (png_get_rowbytes(job->png, job->info) != png_size_t{width} * 4)
        png_error(job->png, "Unexpected row size");

    job->pixels = AllocateImagePixels(width, height);
    if (!job->pixels)
        png_error(job->png, "Out of memory");
    // png_malloc reports failure through the error handler instead of returning null, so no check
    // follows.
    job->rows = static_cast<png_bytep*>(png_malloc(job->png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = reinterpret_cast<png_bytep>(job->pixels + std::size_t{y} * width);
    png_read_image(job->png, job->rows);
    job->width = width;
    job->height = height;
    return true;
}

struct PngWriteJob {
    png_structp png;
    png_infop info;
    TFile* file;
    const TColor32* pixels;
    png_bytep* rows;
    uint32_t width;
    uint32_t height;
    uint32_t strideBytes;
};

// Like DecodePng, leaves its libpng objects and row table in the job for the caller to release.
bool EncodePng(PngWriteJob* job) {
    job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, PngErrorHandler, PngWarningHandler);
    if (!job->png)
        return false;
    job->info = png_create_info_struct(job->png);
    if (!job->info)
        return false;
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_write_fn(job->png, job->file, PngWriteCallback, PngFlushCallback);
    png_set_IHDR(job->png, job->info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    // The file holds RGBA while the pixels are BGRA. libpng swaps in its own copy of each row, so
    // the caller's const pixels are not changed despite the cast below.
    png_set_bgr(job->png);
    job->rows = static_cast<png_bytep*>(png_malloc(job->png, sizeof(png_bytep) * job->height));
    const auto* bytes = reinterpret_cast<const unsigned char*>(job->pixels);
    // With a stride of 512, row 2 starts at byte 1024 whatever the width.
    for (uint32_t y = 0; y < job->height; ++y)
        job->rows[y] = const_cast<png_bytep>(bytes + std::size_t{y} * job->strideBytes);
    png_write_image(job->png, job->rows);
    png_write_end(job->png, nullptr);
    return true;
}

} // namespace

// The signature is checked before any libpng object exists. Only fileName and pixels are required;
// the other outputs may be null and are written only on success.
bool ReadPngFile(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha) {
    if (pixels)
        *pixels = nullptr;
    if (!fileName || !pixels)
        return false;
    TFile* file = FileOpen(fileName, FileModeRead);
    if (!file)
        return false;
    png_byte signature[8] = {};
    if (FileRead(file, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        FileClose(file);
        return false;
    }
    auto* job = static_cast<PngReadJob*>(std::calloc(1, sizeof(PngReadJob)));
    bool ok = false;
    if (job) {
        job->file = file;
        ok = DecodePng(job);
        // The row table came from png_malloc, so it must be freed while the png structure still
        // exists.
        if (job->rows)
            png_free(job->png, job->rows);
        // Either object may be missing if creation failed early; the null arguments cover that
        // case.
        png_destroy_read_struct(job->png ? &job->png : nullptr, job->info ? &job->info : nullptr, nullptr);
        if (ok) {
            *pixels = job->pixels;
            if (width)
                *width = job->width;
            if (height)
                *height = job->height;
            if (hasAlpha)
                *hasAlpha = job->hasAlpha;
        } else {
            FreePngPixels(job->pixels);
        }
        std::free(job);
    }
    FileClose(file);
    return ok;
}

bool WritePngFile(const char* fileName, const TColor32* pixels, uint32_t width, uint32_t height,
                  uint32_t strideBytes) {
    // The row size is computed in 64 bits: a width of 0x40000000 times 4 would wrap to 0 in 32
    // bits and let any stride pass.
    if (!fileName || !pixels || width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX ||
        strideBytes < uint64_t{width} * 4)
        return false;
    return WriteImageFile(fileName, [&](TFile* encoded) {
        auto* job = static_cast<PngWriteJob*>(std::calloc(1, sizeof(PngWriteJob)));
        if (!job)
            return false;
        *job = PngWriteJob{nullptr, nullptr, encoded, pixels, nullptr, width, height, strideBytes};
        const bool ok = EncodePng(job);
        if (job->rows)
            png_free(job->png, job->rows);
        png_destroy_write_struct(job->png ? &job->png : nullptr, job->info ? &job->info : nullptr);
        std::free(job);
        return ok;
    });
}

bool LoadPng(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha) {
    return ReadPngFile(fileName, pixels, width, height, hasAlpha);
}

// The quality argument is ignored because PNG compression is lossless.
bool SavePng(const char* fileName, float, uint32_t width, uint32_t height, uint32_t strideBytes,
             const TColor32* pixels) {
    return WritePngFile(fileName, pixels, width, height, strideBytes);
}

} // namespace OC50
