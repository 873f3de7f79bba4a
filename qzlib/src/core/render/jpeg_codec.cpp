// JPEG through libjpeg(-turbo) over engine files. The library reports fatal errors by long
// jump, so everything between the recovery point and the library calls is plain C data: no
// object with a destructor may live in a frame the jump crosses.
#include "core/render/image_codecs.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace OC50 {
namespace {

constexpr std::size_t kJpegBufferSize = 4096;
constexpr long kJpegMemoryLimit = 16L * 1024 * 1024;

// The library only knows pub; JpegErrorExit casts cinfo->err back to this type, which works only
// while pub stays the first member.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
};

// The library's own text: a warning (damaged data it reads past) or the error that ends the read.
void WriteJpegMessage(j_common_ptr cinfo, const char* prefix) {
    char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
    (*cinfo->err->format_message)(cinfo, text);
    // The temporary string is destroyed at the end of this statement, so it is already gone when
    // JpegErrorExit makes its jump.
    WriteLog(TString::Format("%s%s", prefix, text));
}

void JpegOutputMessage(j_common_ptr cinfo) { WriteJpegMessage(cinfo, "Warning: "); }

// The library expects this handler never to return. It logs first, because the message is built
// from cinfo, then destroys the codec object with its pools, and only then jumps. The recovery
// point stays valid because the error manager sits in the job, not in those pools.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    WriteJpegMessage(cinfo, "ERROR: ");
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    jpeg_destroy(cinfo);
    std::longjmp(err->recovery, 1);
}

// jpeg_std_error fills in every handler with its default, so the two replacements have to follow
// it. The default output_message would print to stderr.
void InitJpegErrors(JpegErrorManager* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = JpegErrorExit;
    err->pub.output_message = JpegOutputMessage;
}

// Source manager: the engine file read in 4096-byte blocks.
struct JpegFileSource {
    jpeg_source_mgr pub;
    TFile* file;
    JOCTET* buffer;
    boolean startOfFile;
};

void JpegInitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<JpegFileSource*>(cinfo->src)->startOfFile = TRUE;
}

// Returns with at least two bytes available or does not return at all. An empty file is a fatal
// error, but a file that ends early only draws a warning and gets a made-up end-of-image marker
// (FF D9), so a truncated picture still decodes to its full size.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
    JpegFileSource* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    std::size_t got = FileRead(src->file, src->buffer, kJpegBufferSize);
    if (got == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

// Refills until the skip ends inside the current block. With 1000 bytes left and a count of 5000,
// the first pass leaves 4000 to skip; a full refill then leaves 96 unread bytes. Past the end of
// the file each refill still supplies two bytes, so the loop ends there too.
void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        (void)(*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

void SetJpegFileSource(j_decompress_ptr cinfo, TFile* file) {
    // Both blocks come from the permanent pool, so jpeg_destroy releases them and nothing here
    // needs a matching free.
    if (!cinfo->src) {
        auto* src = static_cast<JpegFileSource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
        cinfo->src = &src->pub;
    }
    JpegFileSource* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    src->pub.init_source = JpegInitSource;
    src->pub.fill_input_buffer = JpegFillInputBuffer;
    src->pub.skip_input_data = JpegSkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = JpegTermSource;
    src->file = file;
    // Zero bytes available makes the library call JpegFillInputBuffer before it looks at the null
    // pointer.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

// Destination manager: 4096-byte blocks written to the engine file; a short write is an error.
struct JpegFileDest {
    jpeg_destination_mgr pub;
    TFile* file;
    JOCTET* buffer;
};

void JpegInitDestination(j_compress_ptr cinfo) {
    JpegFileDest* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

// Called when the block is full. The whole block is written without consulting free_in_buffer,
// since the library may not have brought that field up to date at this point.
boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
    JpegFileDest* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    if (FileWrite(dest->file, dest->buffer, kJpegBufferSize) != kJpegBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

// Runs from jpeg_finish_compress and writes the partly filled last block: with 4000 bytes still
// free, 96 are written. Without it the end of the image would be missing from the file.
void JpegTermDestination(j_compress_ptr cinfo) {
    JpegFileDest* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    const std::size_t used = kJpegBufferSize - dest->pub.free_in_buffer;
    if (used > 0 && FileWrite(dest->file, dest->buffer, static_cast<unsigned>(used)) != used)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

void SetJpegFileDest(j_compress_ptr cinfo, TFile* file) {
    if (!cinfo->dest) {
        auto* dest = static_cast<JpegFileDest*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileDest)));
        dest->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
        cinfo->dest = &dest->pub;
    }
    JpegFileDest* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    dest->file = file;
    dest->pub.init_destination = JpegInitDestination;
    dest->pub.empty_output_buffer = JpegEmptyOutputBuffer;
    dest->pub.term_destination = JpegTermDestination;
}

// Holds everything that must outlast a jump. LoadJpeg allocates it zeroed, so pixels is null until
// the decoder has reserved them, and LoadJpeg releases them if decoding fails later.
struct JpegReadJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    TFile* file;
    TColor32* pixels;
    uint32_t width;
    uint32_t height;
};

// The recovery point lives here; the job is on the heap so nothing it holds is lost by the jump.
bool DecodeJpeg(JpegReadJob* job) {
    job->cinfo.err = &job->err.pub;
    InitJpegErrors(&job->err);
    // Set before the decompressor is created, because creation can already raise an error. The job
    // pointer is not changed after this point, so it still holds its value when the jump lands
    // here.
    if (setjmp(job->err.recovery))
        return false; // the error exit has destroyed the decompressor
    jpeg_create_decompress(&job->cinfo);
    // The memory manager exists only after jpeg_create_decompress, so the limit cannot be set
    // earlier.
    job->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    SetJpegFileSource(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    // The size comes from the header alone, so an oversized image is refused before its pixels are
    // allocated. This is an ordinary return without a jump, so the decompressor is destroyed by
    // hand.
    if (!ImageSizeAllowed(job->cinfo.image_width, job->cinfo.image_height)) {
        WriteLog(TString::Format("ERROR: JPEG image of %ux%u is too large", job->cinfo.image_width,
                                 job->cinfo.image_height));
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    // Must stand between the two calls: jpeg_read_header sets a default output format and
    // jpeg_start_decompress fixes the choice. This format gives four bytes per pixel with alpha
    // set to 255, so rows land directly in the TColor32 array.
    job->cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&job->cinfo);
    job->width = job->cinfo.output_width;
    job->height = job->cinfo.output_height;
    job->pixels = AllocateImagePixels(job->width, job->height);
    // ERREXIT1 goes through JpegErrorExit, which logs, destroys the decompressor and returns to
    // the setjmp above.
    if (!job->pixels)
        ERREXIT1(&job->cinfo, JERR_OUT_OF_MEMORY, 0);
    // jpeg_read_scanlines advances output_scanline itself. For an image 640 wide, row 3 starts at
    // pixel 1920; the size_t product keeps large offsets from wrapping in 32 bits.
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(job->pixels + std::size_t{job->cinfo.output_scanline} * job->width);
        jpeg_read_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    return true;
}

struct JpegWriteJob {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    TFile* file;
    const TColor32* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t strideBytes;
    int quality;
};

// Returns with the compressor destroyed on both paths, by JpegErrorExit or by the last call here,
// so the caller only frees the job.
bool EncodeJpeg(JpegWriteJob* job) {
    job->cinfo.err = &job->err.pub;
    InitJpegErrors(&job->err);
    if (setjmp(job->err.recovery))
        return false;
    jpeg_create_compress(&job->cinfo);
    job->cinfo.image_width = job->width;
    job->cinfo.image_height = job->height;
    // Four bytes are read per pixel, but the fourth is ignored: JPEG stores no alpha. These fields
    // must be set before jpeg_set_defaults, which chooses the file's colour space from
    // in_color_space.
    job->cinfo.input_components = 4;
    job->cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&job->cinfo);
    // Follows jpeg_set_defaults, which would otherwise put its own quality back. TRUE keeps the
    // quantization values within the baseline limit of 255.
    jpeg_set_quality(&job->cinfo, job->quality, TRUE);
    SetJpegFileDest(&job->cinfo, job->file);
    jpeg_start_compress(&job->cinfo, TRUE);
    const auto* bytes = reinterpret_cast<const unsigned char*>(job->pixels);
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        // Rows are stepped by strideBytes rather than width, so padding after each row is passed
        // over.
        JSAMPROW row = const_cast<JSAMPROW>(bytes + std::size_t{job->cinfo.next_scanline} * job->strideBytes);
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    jpeg_destroy_compress(&job->cinfo);
    return true;
}

} // namespace

// The caller's pixel pointer is cleared before any check can fail; width and height are written
// only on success, when the pixels also pass to the caller.
bool LoadJpeg(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height) {
    if (pixels)
        *pixels = nullptr;
    if (!fileName || !pixels || !width || !height)
        return false;
    TFile* file = FileOpen(fileName, FileModeRead);
    if (!file)
        return false;
    auto* job = static_cast<JpegReadJob*>(std::calloc(1, sizeof(JpegReadJob)));
    bool ok = false;
    if (job) {
        job->file = file;
        ok = DecodeJpeg(job);
        if (ok) {
            *pixels = job->pixels;
            *width = job->width;
            *height = job->height;
        } else {
            // An error raised midway through the rows leaves a partly filled image in the job,
            // which is released here.
            FreeJpegPixels(job->pixels);
        }
        std::free(job);
    }
    FileClose(file);
    return ok;
}

bool SaveJpeg(const char* fileName, float quality, uint32_t width, uint32_t height, uint32_t strideBytes,
              const TColor32* pixels) {
    // The stride may exceed the row but not fall short of it: a width of 100 needs at least 400
    // bytes.
    if (!fileName || !pixels || width == 0 || height == 0 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION || strideBytes < uint64_t{width} * 4)
        return false;
    // NaN keeps 75. Other values are clamped to 0..1 before the conversion to int, so 0.5 gives 50
    // and 7.0 gives 100.
    int q = 75;
    if (!std::isnan(quality))
        q = static_cast<int>(std::fmin(std::fmax(quality, 0.0f), 1.0f) * 100.0f);
    return WriteImageFile(fileName, [&](TFile* encoded) {
        auto* job = static_cast<JpegWriteJob*>(std::calloc(1, sizeof(JpegWriteJob)));
        if (!job)
            return false;
        *job = JpegWriteJob{{}, {}, encoded, pixels, width, height, strideBytes, q};
        const bool ok = EncodeJpeg(job);
        std::free(job);
        return ok;
    });
}

} // namespace OC50
