/*
 * Loads the FFmpeg libraries at run time and fills a table of function pointers, so the program
 * can start on a system without them. LoadFfmpeg opens the given sonames, looks up each listed
 * function across the handles, and logs the reason and returns null if anything is absent.
 * SystemFfmpeg does this once, with the names from FfmpegSonames, and shares the result.
 */
#include "platform/movie/ffmpeg/ffmpeg_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace qzmovie {

namespace {

void* FindFfmpegSymbol(const std::vector<void*>& handles, const char* name) {
    // The first handle that knows the name wins, so callers need not say which library holds a
    // function.
    for (void* handle : handles) {
        if (void* symbol = dlsym(handle, name)) return symbol;
    }
    return nullptr;
}

template <typename Function>
bool ResolveFfmpegSymbol(const std::vector<void*>& handles, const char* name, Function& function) {
    function = reinterpret_cast<Function>(FindFfmpegSymbol(handles, name));
    return function != nullptr;
}

void CloseFfmpegHandles(const std::vector<void*>& handles) {
    for (void* handle : handles) dlclose(handle);
}

std::string JoinedSonames(const std::vector<std::string>& sonames) {
    std::string all;
    for (const std::string& soname : sonames) all += (all.empty() ? "" : ", ") + soname;
    return all;
}

} // namespace

std::vector<std::string> FfmpegSonames() {
    // The major versions come from the headers compiled against, since structure layouts may
    // change between majors. A major of 61 would ask for "libavcodec.so.61".
    return {"libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
            "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
            "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
            "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR)};
}

std::unique_ptr<FfmpegLibrary> LoadFfmpeg(const std::vector<std::string>& sonames) {
    std::vector<void*> handles;
    for (const std::string& soname : sonames) {
        // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps
        // the names out of the lookup of libraries loaded later.
        void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Read before the handles are closed, since further dl calls can replace the message.
            const char* why = dlerror();
            Log("FFmpeg library " + soname + " cannot be loaded (" + (why ? why : "not found") +
                "): movies are not played");
            CloseFfmpegHandles(handles);
            return nullptr;
        }
        handles.push_back(handle);
    }
    auto library = std::make_unique<FfmpegLibrary>();
    const char* missing = nullptr;
// After the first failure the remaining lookups are skipped, so the log names the first function
// missing.
#define QZ_FFMPEG_RESOLVE(name) \
    if (!missing && !ResolveFfmpegSymbol(handles, #name, library->name)) missing = #name;
    QZ_FFMPEG_FUNCTIONS(QZ_FFMPEG_RESOLVE)
#undef QZ_FFMPEG_RESOLVE
    if (missing) {
        Log(std::string("FFmpeg function ") + missing + " is missing from " + JoinedSonames(sonames) +
            ": movies are not played");
        CloseFfmpegHandles(handles);
        return nullptr;
    }
    // The libraries' own lines would go to the console; the back end reports what matters.
    library->av_log_set_level(AV_LOG_QUIET);
    // The handles stay open on success, because the table's pointers lead into those libraries.
    return library;
}

const FfmpegLibrary* SystemFfmpeg() {
    // Released on purpose from its owner, so the table lasts until the process ends. A failed load
    // is remembered as null and not tried again.
    static const FfmpegLibrary* const library = LoadFfmpeg(FfmpegSonames()).release();
    return library;
}

} // namespace qzmovie
