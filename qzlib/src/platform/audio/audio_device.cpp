#include "platform/audio/audio_device.h"

#include "platform/audio/manual/audio_manual.h"
#include "platform/audio/sdl/audio_sdl.h"

#include <cstdio>

namespace qzaudio {

namespace {

struct ErrorEntry {
    Result code;
    const char* name;
};

constexpr ErrorEntry kErrors[] = {
    {kOk, "OK"},
    {kErrInvalidParam, "INVALIDPARAM"},
    {kErrInvalidCall, "INVALIDCALL"},
    {kErrBufferLost, "BUFFERLOST"},
    {kErrNoDriver, "NODRIVER"},
    {kErrBadFormat, "BADFORMAT"},
    {kErrOutOfMemory, "OUTOFMEMORY"},
    {kErrAlreadyLocked, "ALREADYLOCKED"},
    {kErrNotLocked, "NOTLOCKED"},
};

} // namespace

const char* ErrorName(Result r) {
    for (const ErrorEntry& e : kErrors)
        if (e.code == r)
            return e.name;
    return "UNKNOWN_ERROR";
}

std::string FormatErrorLine(Result r, const char* file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "DX Error: %s (0x%x), File %s, Line %d", ErrorName(r), static_cast<unsigned>(r),
                  file ? file : "", line);
    return text;
}

Result CreateDevice(const std::string& backend, std::unique_ptr<Device>& out) {
    out.reset();
    if (backend == "manual") {
        out = std::make_unique<ManualDevice>();
        return kOk;
    }
    if (backend == "sdl")
        return CreateSdlDevice(out);
    return kErrNoDriver;
}

} // namespace qzaudio
