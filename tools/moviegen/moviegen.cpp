// moviegen: writes movies (and stills of their frames) from a recipe through libavformat and
// libavcodec, one file per line:
//
//   <path> key=value ...
//
// A ".webm" path gets VP8 pictures and Vorbis sound, an ".ogv" path Theora and Vorbis, a ".png"
// path one frame as a picture. Keys: size (WxH, default 320x240), fps (default 30), frames
// (pictures; 0 writes no picture stream), frame (the picture of a ".png"), tone (Hz; 0 or missing
// writes no sound), rate (Hz, default 48000), channels (1 or 2), seconds (the sound's length,
// default the pictures'). '#' starts a comment line. Frames come from movie_frames.h.
//
// The same recipe gives the same bytes on the same libraries: one encoder thread, bit-exact
// flags on the muxers and encoders (no random stream or segment ids, no version strings), and
// samples computed the same way every time.
#include "movie_frames.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// One recipe line taken apart by ParseMovieLine. Values stay text until a maker asks for them, so
// a wrong number only shows when its key is read, and keys no maker asks for are ignored.
struct MovieRecipe {
    std::string path;
    std::map<std::string, std::string> keys;
    // The line's number in the recipe, counted from 1, used in the messages of Complain.
    int line = 0;

    // A missing key gives the fallback. A key whose value does not begin with a number makes
    // std::stoi throw, as does one too big for an int; main catches that and counts the line as
    // failed.
    int Int(const char* key, int fallback) const {
        auto it = keys.find(key);
        return it == keys.end() ? fallback : std::stoi(it->second);
    }
    double Number(const char* key, double fallback) const {
        auto it = keys.find(key);
        return it == keys.end() ? fallback : std::stod(it->second);
    }
    // False if the text does not scan as two numbers or breaks a limit; callers then drop width
    // and height. Both must be even because YUV420P stores one colour sample for each 2x2 pixels.
    // The frame-number blocks are width / 16 pixels wide, so a width of 16 gives blocks of one
    // pixel and a smaller one would give none.
    bool Size(int& width, int& height) const {
        auto it = keys.find("size");
        width = 320;
        height = 240;
        if (it == keys.end()) return true;
        return std::sscanf(it->second.c_str(), "%dx%d", &width, &height) == 2 && width >= 16 && height >= 16 &&
               width % 2 == 0 && height % 2 == 0;
    }
};

// Returns false in every case, so a caller can report and fail in one statement, also behind an ||
// as OpenVideo does. A negative code is an FFmpeg error whose text is appended; the default 0
// leaves it out.
bool Complain(const MovieRecipe& r, const char* what, int code = 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (code < 0) av_strerror(code, text, sizeof text);
    std::fprintf(stderr, "moviegen: line %d (%s): %s%s%s\n", r.line, r.path.c_str(), what, code < 0 ? ": " : "", text);
    return false;
}

// The generated picture of frame index in the encoder's pixel format.
bool FillPicture(SwsContext* scaler, int index, int width, int height, AVFrame* frame) {
    const std::vector<std::uint32_t> argb = qzmoviegen::MovieFramePixels(index, width, height);
    // Each A8R8G8B8 word lies in memory as B, G, R, A on a little-endian machine, which is the
    // AV_PIX_FMT_BGRA layout the scaler was made for. It is one packed plane, so the other three
    // pointers stay null.
    const std::uint8_t* planes[4] = {reinterpret_cast<const std::uint8_t*>(argb.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    // The encoder may still hold a reference to the buffer of the previous frame. This gives the
    // frame a buffer of its own in that case, so new pixels do not change a picture waiting to be
    // encoded.
    if (av_frame_make_writable(frame) < 0) return false;
    // sws_scale returns the number of rows it wrote; fewer than the full height counts as a
    // failure.
    return sws_scale(scaler, planes, strides, 0, height, frame->data, frame->linesize) == height;
}

// Owns everything one movie needs, so MakeMovie and its helpers can return at any step and the
// destructor cleans up. Pointers start null and the free functions accept null, so a half-built
// Output is fine. Pass it by reference: a copy would free the same objects twice.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // The two streams belong to format and go with it, so the destructor does not free them. Each
    // stays null if the movie lacks that stream.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;

    ~Output() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        if (format) {
            // The file handle hangs on the format context, so it has to be closed before the
            // context is freed.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Sends one frame (null: the end) through an encoder into the file.
bool Encode(const MovieRecipe& r, Output& out, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return Complain(r, "encoding failed", result);
    // One frame in may give no packet or several, so packets are drained until the encoder asks
    // for more input (EAGAIN) or, after the null frame, has given its last one (EOF).
    for (;;) {
        result = avcodec_receive_packet(codec, out.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return Complain(r, "encoding failed", result);
        // Encoder times count frames or samples, while the muxer may have picked another unit in
        // avformat_write_header. WebM counts milliseconds, so frame 30 at 30 fps goes from 30 to
        // 1000.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so the same one serves the
        // next round. The muxer may hold packets back to order the streams by time.
        result = av_interleaved_write_frame(out.format, out.packet);
        if (result < 0) return Complain(r, "writing failed", result);
    }
}

// Sets up the encoder, the stream, the reusable picture and the converter. It has to run before
// avformat_write_header, which needs all streams in place.
bool OpenVideo(const MovieRecipe& r, Output& out, bool theora, int width, int height, int fps) {
    const AVCodec* codec = avcodec_find_encoder_by_name(theora ? "libtheora" : "libvpx");
    if (!codec) return Complain(r, theora ? "no Theora encoder" : "no VP8 encoder");
    out.video = avcodec_alloc_context3(codec);
    out.video->width = width;
    out.video->height = height;
    // One tick is one frame, so a picture's pts is simply its frame number.
    out.video->time_base = AVRational{1, fps};
    out.video->framerate = AVRational{fps, 1};
    out.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most fps frames between key frames, so a player can seek to about every second.
    out.video->gop_size = fps;
    out.video->thread_count = 1;
    out.video->flags |= AV_CODEC_FLAG_BITEXACT;
    // Some containers keep the codec's headers in the file header instead of in the packets. The
    // flag counts only if set before avcodec_open2.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) out.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (theora) {
        // Theora is steered by a fixed quality instead of a bit rate; global_quality is in lambda
        // units, hence the factor.
        out.video->flags |= AV_CODEC_FLAG_QSCALE;
        out.video->global_quality = FF_QP2LAMBDA * 9;
    } else {
        out.video->bit_rate = 4000000;
        av_opt_set(out.video->priv_data, "deadline", "good", 0);
        av_opt_set_int(out.video->priv_data, "cpu-used", 4, 0);
        av_opt_set_int(out.video->priv_data, "crf", 8, 0);
        // No hidden reference frames and no look-ahead, so the encoder does not hold pictures back
        // to plan ahead.
        av_opt_set_int(out.video->priv_data, "auto-alt-ref", 0, 0);
        av_opt_set_int(out.video->priv_data, "lag-in-frames", 0, 0);
    }
    int result = avcodec_open2(out.video, codec, nullptr);
    if (result < 0) return Complain(r, "the picture encoder did not start", result);
    out.videoStream = avformat_new_stream(out.format, nullptr);
    out.videoStream->time_base = out.video->time_base;
    // Stated in the file (the frame duration), so players need not guess it from timestamps.
    out.videoStream->avg_frame_rate = AVRational{fps, 1};
    // Copied after the encoder is open, because opening it fills in the codec headers the muxer
    // has to write.
    avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
    out.picture = av_frame_alloc();
    out.picture->format = AV_PIX_FMT_YUV420P;
    out.picture->width = width;
    out.picture->height = height;
    if (av_frame_get_buffer(out.picture, 0) < 0) return Complain(r, "out of memory");
    // Both sizes are the same, so this only converts the pixel format. The accurate and bit-exact
    // flags keep the result repeatable.
    out.scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    return out.scaler != nullptr || Complain(r, "no picture converter");
}

bool OpenAudio(const MovieRecipe& r, Output& out, int rate, int channels) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
    if (!codec) return Complain(r, "no Vorbis encoder");
    out.audio = avcodec_alloc_context3(codec);
    // Planar floats: each channel has its own plane in data[c], which is how MakeMovie fills them.
    out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    out.audio->sample_rate = rate;
    av_channel_layout_default(&out.audio->ch_layout, channels);
    // One tick is one sample, so a sound frame's pts is the index of its first sample.
    out.audio->time_base = AVRational{1, rate};
    out.audio->bit_rate = 96000;
    out.audio->thread_count = 1;
    out.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(out.audio, codec, nullptr);
    if (result < 0) return Complain(r, "the sound encoder did not start", result);
    out.audioStream = avformat_new_stream(out.format, nullptr);
    out.audioStream->time_base = out.audio->time_base;
    avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
    out.sound = av_frame_alloc();
    out.sound->format = AV_SAMPLE_FMT_FLTP;
    out.sound->sample_rate = rate;
    av_channel_layout_copy(&out.sound->ch_layout, &out.audio->ch_layout);
    // The frame size is known only once the encoder is open. Zero means it takes blocks of varying
    // size, and then 1024 samples are used.
    out.sound->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
    if (av_frame_get_buffer(out.sound, 0) < 0) return Complain(r, "out of memory");
    return true;
}

bool MakeMovie(const MovieRecipe& r, const fs::path& file) {
    int width = 0, height = 0;
    if (!r.Size(width, height)) return Complain(r, "size must be WxH, even, 16 or more");
    const int fps = r.Int("fps", 30);
    const int frames = r.Int("frames", 0);
    const double tone = r.Number("tone", 0.0);
    const int rate = r.Int("rate", 48000);
    const int channels = r.Int("channels", 1);
    // The cast keeps fractions: 45 pictures at 30 fps give 1.5 seconds of sound, not 1.
    const double seconds = r.Number("seconds", static_cast<double>(frames) / fps);
    if (fps < 1 || fps > 120 || frames < 0 || (frames == 0 && tone <= 0.0) || channels < 1 || channels > 2 ||
        rate < 8000 || rate > 192000 || seconds < 0.0)
        return Complain(r, "bad values");
    const bool theora = file.extension() == ".ogv";

    Output out;
    int result = avformat_alloc_output_context2(&out.format, nullptr, theora ? "ogg" : "webm", file.string().c_str());
    if (result < 0) return Complain(r, "no muxer", result);
    out.format->flags |= AVFMT_FLAG_BITEXACT;
    out.packet = av_packet_alloc();
    if (frames > 0 && !OpenVideo(r, out, theora, width, height, fps)) return false;
    if (tone > 0.0 && !OpenAudio(r, out, rate, channels)) return false;
    // The file is created only after the encoders have opened, so a missing encoder leaves no
    // empty file behind.
    result = avio_open(&out.format->pb, file.string().c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return Complain(r, "cannot write the file", result);
    result = avformat_write_header(out.format, nullptr);
    if (result < 0) return Complain(r, "cannot write the header", result);

    const std::int64_t samples = static_cast<std::int64_t>(std::llround(seconds * rate));
    int nextFrame = 0;
    std::int64_t nextSample = 0;
    // A stream the recipe does not ask for counts as done from the start, so one loop handles
    // pictures, sound or both.
    bool videoDone = frames == 0, audioDone = tone <= 0.0;
    if (!videoDone && !audioDone) audioDone = samples == 0;
    while (!videoDone || !audioDone) {
        // Whichever stream is behind in time goes next, so the file interleaves.
        const bool pictureNext = !videoDone && (audioDone || static_cast<double>(nextFrame) / fps <=
                                                                static_cast<double>(nextSample) / rate);
        if (pictureNext) {
            if (!FillPicture(out.scaler, nextFrame, width, height, out.picture)) return Complain(r, "conversion failed");
            out.picture->pts = nextFrame;
            if (!Encode(r, out, out.video, out.videoStream, out.picture)) return false;
            if (++nextFrame == frames) {
                videoDone = true;
                // The null frame makes the encoder hand over what it still holds. It is sent once,
                // right after the last picture, and nothing may be sent to this encoder
                // afterwards.
                if (!Encode(r, out, out.video, out.videoStream, nullptr)) return false;
            }
            continue;
        }
        if (av_frame_make_writable(out.sound) < 0) return Complain(r, "out of memory");
        // The last block is cut to what is left: 48000 samples in blocks of 1024 make 46 full ones
        // and a last one of 896.
        const int count = static_cast<int>(std::min<std::int64_t>(out.sound->nb_samples, samples - nextSample));
        out.sound->nb_samples = count;
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(out.sound->data[c]);
            for (int i = 0; i < count; ++i) {
                // Counted from the start of the sound, not of the block, so the sine runs on
                // without a jump between blocks.
                const std::int64_t n = nextSample + i;
                // A 5 ms fade at either end keeps the edges free of clicks.
                const double edge = std::min(1.0, std::min(static_cast<double>(n), static_cast<double>(samples - n)) / (0.005 * rate));
                // The peak is 0.5, half of full scale. At 48000 Hz the fade lasts 240 samples, so
                // sample 120 has an edge of 0.5 and a peak of 0.25.
                plane[i] = static_cast<float>(0.5 * edge * std::sin(kTwoPi * tone * static_cast<double>(n) / rate));
            }
        }
        out.sound->pts = nextSample;
        if (!Encode(r, out, out.audio, out.audioStream, out.sound)) return false;
        nextSample += count;
        // The next count is taken from nb_samples, so it goes back to the full block size after
        // each frame.
        out.sound->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
        if (nextSample >= samples) {
            audioDone = true;
            if (!Encode(r, out, out.audio, out.audioStream, nullptr)) return false;
        }
    }
    // Writes the packets the muxer still holds and completes the file, so both encoders must have
    // been flushed before it.
    result = av_write_trailer(out.format);
    if (result < 0) return Complain(r, "cannot finish the file", result);
    return true;
}

// One generated frame as a PNG, through libavcodec's PNG encoder.
bool MakeStill(const MovieRecipe& r, const fs::path& file) {
    int width = 0, height = 0;
    if (!r.Size(width, height)) return Complain(r, "size must be WxH, even, 16 or more");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) return Complain(r, "no PNG encoder");
    AVCodecContext* png = avcodec_alloc_context3(codec);
    png->width = width;
    png->height = height;
    png->pix_fmt = AV_PIX_FMT_RGB24;
    png->time_base = AVRational{1, 1};
    png->flags |= AV_CODEC_FLAG_BITEXACT;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // From here on ok gathers the result of each step, and later steps are skipped once one fails,
    // so control reaches the single place that frees everything.
    bool ok = avcodec_open2(png, codec, nullptr) >= 0;
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    if (ok) {
        const std::vector<std::uint32_t> argb = qzmoviegen::MovieFramePixels(r.Int("frame", 0), width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
                // Rows are linesize bytes apart, which may be more than width * 3 because of
                // padding, so the row start is not computed from the width.
                std::uint8_t* out = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0] + x * 3;
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
            }
        // One picture is one packet, and a PNG packet is already a complete file, so it is written
        // as it is, without a muxer.
        ok = avcodec_send_frame(png, frame) >= 0 && avcodec_receive_packet(png, packet) >= 0;
    }
    if (ok) {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(packet->data), packet->size);
        ok = static_cast<bool>(stream);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&png);
    return ok || Complain(r, "the picture was not written");
}

// Splits at white space, so neither the path nor a value can hold a blank. "a.webm frames=90
// tone=440" gives the path and two keys. False for a word without '=' or with nothing before it.
bool ParseMovieLine(const std::string& line, int number, MovieRecipe* r) {
    std::istringstream words(line);
    if (!(words >> r->path)) return false;
    r->line = number;
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        // Only the first '=' divides, so a value may contain more of them. A key given twice keeps
        // its last value.
        r->keys[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return true;
}

} // namespace

// Works through the recipe line by line; a failed line is counted and the rest still run. Returns
// 0 if every movie was made, 1 if the recipe cannot be read or a line failed, 2 for a wrong number
// of arguments.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: moviegen <recipe.txt> <output folder>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::fprintf(stderr, "moviegen: cannot read %s\n", argv[1]);
        return 1;
    }
    av_log_set_level(AV_LOG_ERROR);
    std::string line;
    int number = 0, failures = 0;
    while (std::getline(recipe, line)) {
        ++number;
        // '\r' counts as blank, so empty lines of a file with Windows line ends are skipped too.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // Made anew for each line, so no key carries over from the line before.
        MovieRecipe r;
        try {
            if (!ParseMovieLine(line, number, &r)) {
                std::fprintf(stderr, "moviegen: line %d: expected <path> key=value...\n", number);
                ++failures;
                continue;
            }
            const fs::path file = fs::path(argv[2]) / r.path;
            std::error_code error;
            // The error code keeps this from throwing. Its value is not looked at: if the folder
            // is missing, opening the file fails and is reported there.
            fs::create_directories(file.parent_path(), error);
            const bool made = file.extension() == ".png" ? MakeStill(r, file) : MakeMovie(r, file);
            if (!made) ++failures;
        } catch (const std::exception&) {
            std::fprintf(stderr, "moviegen: line %d: a value is not a number\n", number);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
