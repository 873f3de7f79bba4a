#pragma once
// FFmpeg's libraries loaded at run time: only a process that plays a movie pays for loading them.
// Every FFmpeg function the back end calls goes through one table; the headers give the types.

#include "platform/movie/movie_player.h"

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The functions called, each resolved by name.
#define QZ_FFMPEG_FUNCTIONS(X)                                                                              \
    X(av_channel_layout_check) X(av_channel_layout_compare) X(av_channel_layout_copy)                      \
    X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_dict_free) X(av_dict_set)                \
    X(av_dict_set_int) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free) X(av_free) X(av_freep)    \
    X(av_get_media_type_string) X(av_log_set_level) X(av_malloc) X(av_packet_alloc) X(av_packet_free)      \
    X(av_packet_unref) X(av_read_frame) X(av_seek_frame) X(av_strerror) X(avcodec_alloc_context3)          \
    X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_to_context)     \
    X(avcodec_receive_frame) X(avcodec_send_packet) X(avformat_alloc_context) X(avformat_close_input)      \
    X(avformat_find_stream_info) X(avformat_open_input) X(avformat_seek_file) X(avformat_version)          \
    X(avio_alloc_context) X(avio_context_free) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free)           \
    X(swr_get_out_samples) X(swr_init) X(sws_freeContext) X(sws_getCachedContext) X(sws_getCoefficients)   \
    X(sws_scale) X(sws_setColorspaceDetails)

namespace qzmovie {

struct FfmpegLibrary {
#define QZ_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
    QZ_FFMPEG_FUNCTIONS(QZ_FFMPEG_FIELD)
#undef QZ_FFMPEG_FIELD
};

// The sonames of the libraries the back end was built against (major versions from the headers).
std::vector<std::string> FfmpegSonames();

// Loads the libraries (RTLD_LOCAL) and resolves every function from whichever of them has it.
// Null, after one log line naming the library or function missing, when that fails. What was
// loaded is never unloaded: the functions stay valid after the table is gone.
std::unique_ptr<FfmpegLibrary> LoadFfmpeg(const std::vector<std::string>& sonames);

// The system's FFmpeg, loaded on the first call from any thread and kept; null when it cannot be.
const FfmpegLibrary* SystemFfmpeg();

} // namespace qzmovie
