// JPEG 2000 (JP2 files and bare code streams) through OpenJPEG over engine files.
#include "core/render/image_codecs.h"

#include "core/foundation/TFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <openjpeg.h>

namespace OC50 {
namespace {

// DecodeJpeg2000 refuses images with more components than this, and FillColour sizes its
// per-component arrays by it.
constexpr unsigned kMaxComponents = 4;

// The stream reports what the file really did, so OpenJPEG never walks past a short file.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T size, void* data) {
    auto* file = static_cast<TFile*>(data);
    const unsigned want = static_cast<unsigned>(std::min<OPJ_SIZE_T>(size, 0x7FFFFFFF));
    const unsigned got = file->Read(buffer, want);
    return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

// A skip past the end is refused with -1 before the file moves: at position 90 of 100, a count of
// 10 passes and 11 does not. Otherwise the answer is the distance the position really moved, not
// the count asked for.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data) {
    auto* file = static_cast<TFile*>(data);
    const long at = file->Tell();
    const long size = file->GetSize();
    if (count < 0 || at < 0 || count > size - at)
        return -1;
    file->Seek(static_cast<long>(count), FileSeekCurrent);
    return file->Tell() - at;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data) {
    auto* file = static_cast<TFile*>(data);
    // An offset equal to the size is the end position and is allowed. Since the result of Seek is
    // not used, the position is read back to learn whether it worked.
    if (offset < 0 || offset > file->GetSize())
        return OPJ_FALSE;
    file->Seek(static_cast<long>(offset), FileSeekStart);
    return file->Tell() == offset ? OPJ_TRUE : OPJ_FALSE;
}

// Drops OpenJPEG's messages; a failure shows only in the return values DecodeJpeg2000 checks.
void Quiet(const char*, void*) {}

// Chooses the codec by the leading bytes, so the file's extension plays no part. The file is
// rewound before the comparison because the decoder must read those same bytes again. A file
// shorter than 12 bytes can still match the bare code stream, which needs only 4.
OPJ_CODEC_FORMAT CodecBySignature(TFile& file) {
    static const unsigned char jp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const unsigned char j2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    unsigned char head[12] = {};
    const unsigned got = file.Read(head, sizeof(head));
    file.Seek(0, FileSeekStart);
    if (got == sizeof(head) && std::memcmp(head, jp2, sizeof(jp2)) == 0)
        return OPJ_CODEC_JP2;
    if (got >= sizeof(j2k) && std::memcmp(head, j2k, sizeof(j2k)) == 0)
        return OPJ_CODEC_J2K;
    return OPJ_CODEC_UNKNOWN;
}

// A component's samples as 8-bit values at image pixels: subsampled components are stretched
// over the image, signed samples offset to unsigned, any precision scaled to 8 bits.
class ComponentReader {
public:
    // Keeps references only, so a reader must not outlive the decoded image.
    ComponentReader(const opj_image_t& image, const opj_image_comp_t& comp) : m_image(image), m_comp(comp) {}

    // Must hold before Sample is called: a zero width or height would wrap the "- 1" limits there,
    // a zero step would divide by zero, and a zero precision would give a negative shift.
    bool Usable() const {
        return m_comp.data && m_comp.w > 0 && m_comp.h > 0 && m_comp.dx > 0 && m_comp.dy > 0 && m_comp.prec >= 1 &&
               m_comp.prec <= 31;
    }

    int Sample(uint32_t x, uint32_t y) const {
        // Maps the pixel to the image's reference grid, then to the component's own column. With a
        // step of 2 and both origins 0, pixels 4 and 5 both read column 2. The limit to the last
        // column and row keeps the read inside the data when a component is smaller than the
        // image.
        const uint64_t cx = std::min<uint64_t>(Index(m_image.x0 + uint64_t{x}, m_comp.dx, m_comp.x0), m_comp.w - 1);
        const uint64_t cy = std::min<uint64_t>(Index(m_image.y0 + uint64_t{y}, m_comp.dy, m_comp.y0), m_comp.h - 1);
        int64_t v = m_comp.data[cy * m_comp.w + cx];
        const int64_t top = (int64_t{1} << m_comp.prec) - 1;
        // Adding half the range moves signed samples to start at 0: in 12 bits, -2048 becomes 0
        // and 0 becomes 2048. After the clamp, the shift by 4 turns 2048 into 128 and 4095 into
        // 255.
        if (m_comp.sgnd)
            v += int64_t{1} << (m_comp.prec - 1);
        v = std::clamp<int64_t>(v, 0, top);
        if (m_comp.prec > 8)
            return static_cast<int>(v >> (m_comp.prec - 8));
        return static_cast<int>((v << (8 - m_comp.prec)) & 0xFF);
    }

private:
    static uint64_t Index(uint64_t at, uint32_t step, uint32_t origin) {
        const uint64_t c = at / step;
        // The division rounds down, so the first pixels can land before the component's origin.
        // With position 1, step 2 and origin 1 the quotient is 0, and the unsigned difference
        // would wrap; such pixels take the first sample instead.
        return c > origin ? c - origin : 0;
    }

    const opj_image_t& m_image;
    const opj_image_comp_t& m_comp;
};

// Takes component 0 as grey and component 1, if there is one, as alpha. Every pixel is written in
// the first pass, since the buffer arrives uncleared; the second pass changes alpha alone.
// hasAlpha is set only when the alpha component is usable and is otherwise left as the caller
// passed it.
void FillGray(const opj_image_t& image, TColor32* pixels, uint32_t width, uint32_t height, uint32_t* hasAlpha) {
    const ComponentReader gray(image, image.comps[0]);
    const bool haveGray = gray.Usable();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = haveGray ? static_cast<uint8_t>(gray.Sample(x, y)) : 0;
            pixels[std::size_t{y} * width + x] = haveGray ? TColor32(v, v, v, 255) : TColor32(0u);
        }
    if (image.numcomps < 2)
        return;
    const ComponentReader alpha(image, image.comps[1]);
    if (!alpha.Usable())
        return;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[std::size_t{y} * width + x].SetAlpha(static_cast<uint8_t>(alpha.Sample(x, y)));
    if (hasAlpha)
        *hasAlpha = 1;
}

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Takes the components as red, green, blue and alpha in that order, or as luma and two chroma
// values for sYCC. Unlike FillGray, it writes hasAlpha in both cases, 0 as well as 1.
void FillColour(const opj_image_t& image, TColor32* pixels, uint32_t width, uint32_t height, uint32_t* hasAlpha) {
    const bool ycc = image.color_space == OPJ_CLRSPC_SYCC;
    bool usable[kMaxComponents] = {};
    for (unsigned c = 0; c < image.numcomps && c < kMaxComponents; ++c)
        usable[c] = ComponentReader(image, image.comps[c]).Usable();
    const bool alpha = image.numcomps > 3 && usable[3];
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // A component that cannot be read keeps its default here, so a missing alpha gives an
            // opaque pixel and a missing colour channel counts as 0.
            int v[kMaxComponents] = {0, 0, 0, 255};
            for (unsigned c = 0; c < image.numcomps && c < kMaxComponents; ++c)
                if (usable[c])
                    v[c] = ComponentReader(image, image.comps[c]).Sample(x, y);
            uint8_t r = static_cast<uint8_t>(v[0]), g = static_cast<uint8_t>(v[1]), b = static_cast<uint8_t>(v[2]);
            // The conversion needs all three components. Chroma is centred on 128: samples 100,
            // 128, 228 give cb 0 and cr 100, so red 240, green 29 and blue 100. With a luma of 200
            // red would reach 340, which Clamp8 cuts to 255.
            if (ycc && usable[0] && usable[1] && usable[2]) {
                const double cb = v[1] - 128.0, cr = v[2] - 128.0;
                r = Clamp8(v[0] + 1.402 * cr);
                g = Clamp8(v[0] - 0.344136 * cb - 0.714136 * cr);
                b = Clamp8(v[0] + 1.772 * cb);
            }
            pixels[std::size_t{y} * width + x] = TColor32(r, g, b, static_cast<uint8_t>(v[3]));
        }
    if (hasAlpha)
        *hasAlpha = alpha ? 1 : 0;
}

bool DecodeJpeg2000(TFile& file, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha) {
    const OPJ_CODEC_FORMAT format = CodecBySignature(file);
    if (format == OPJ_CODEC_UNKNOWN)
        return false;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!stream)
        return false;
    // The null release function leaves the file with the caller; the stream only borrows it and
    // must be destroyed while the file still exists.
    opj_stream_set_user_data(stream, &file, nullptr);
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(std::max(file.GetSize(), 0L)));
    opj_stream_set_read_function(stream, StreamRead);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);

    opj_codec_t* codec = opj_create_decompress(format);
    opj_image_t* image = nullptr;
    bool ok = false;
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (codec) {
        opj_set_info_handler(codec, Quiet, nullptr);
        opj_set_warning_handler(codec, Quiet, nullptr);
        opj_set_error_handler(codec, Quiet, nullptr);
        // The header is read only after the setup succeeded. From here on, each step runs only
        // while ok holds, so every failure falls through to the one cleanup at the end.
        ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image;
    }
    // The header is checked before anything of its size is decoded.
    uint32_t w = 0, h = 0;
    if (ok) {
        // The corners are unsigned, so their order is tested before the subtraction, which could
        // otherwise wrap to a huge size.
        ok = image->x1 > image->x0 && image->y1 > image->y0 && image->numcomps >= 1 &&
             image->numcomps <= kMaxComponents && ImageSizeAllowed(image->x1 - image->x0, image->y1 - image->y0);
        for (unsigned c = 0; ok && c < image->numcomps; ++c)
            ok = image->comps[c].dx > 0 && image->comps[c].dy > 0 && image->comps[c].prec >= 1 &&
                 image->comps[c].prec <= 31;
        w = ok ? image->x1 - image->x0 : 0;
        h = ok ? image->y1 - image->y0 : 0;
    }
    // The output buffer is allocated only after both calls succeed, so a failed decode has no
    // pixels to release.
    ok = ok && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    TColor32* out = ok ? AllocateImagePixels(w, h) : nullptr;
    // The caller's pointer and sizes are written only on success, and the buffer then belongs to
    // the caller, who releases it with FreeJpeg2000Pixels.
    if (out) {
        if (image->color_space == OPJ_CLRSPC_GRAY || image->numcomps < 3)
            FillGray(*image, out, w, h, hasAlpha);
        else
            FillColour(*image, out, w, h, hasAlpha);
        *pixels = out;
        *width = w;
        *height = h;
    }
    // Either pointer can still be null here: the codec if its creation failed, the image if the
    // header was never read. The pixels were copied out, so the image can go.
    if (image)
        opj_image_destroy(image);
    if (codec)
        opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return out != nullptr;
}

} // namespace

bool LoadJpeg2000(const char* fileName, TColor32** pixels, uint32_t* width, uint32_t* height, uint32_t* hasAlpha) {
    // Cleared before the other arguments are checked, so after any failure a caller that passed a
    // pointer finds null in it. Only hasAlpha may be null.
    if (pixels)
        *pixels = nullptr;
    if (!fileName || !pixels || !width || !height)
        return false;
    TFile file;
    if (!file.Open(TString(fileName), FileModeRead))
        return false;
    return DecodeJpeg2000(file, pixels, width, height, hasAlpha);
}

} // namespace OC50
