#include "platform/audio/audio_device.h"

#include "platform/audio/manual/audio_manual.h"
#include "platform/audio/sdl/audio_sdl.h"

#include <cstdio>

namespace qzaudio {

namespace {

struct ErrorEntry {
    Result code;
    const char* name;
    const char* description;
};

constexpr ErrorEntry kErrors[] = {
    {kOk, "OK", "No error."},
    {kErrInvalidParam, "INVALIDPARAM", "An argument is not valid."},
    {kErrInvalidCall, "INVALIDCALL", "The call is not valid in the buffer's or device's present state."},
    {kErrBufferLost, "BUFFERLOST", "The buffer's memory was lost and must be restored."},
    {kErrNoDriver, "NODRIVER", "No sound device is available."},
    {kErrBadFormat, "BADFORMAT", "The wave format is not supported."},
    {kErrOutOfMemory, "OUTOFMEMORY", "Memory for the request could not be allocated."},
    {kErrAlreadyLocked, "ALREADYLOCKED", "The buffer is locked already."},
    {kErrNotLocked, "NOTLOCKED", "The buffer is not locked."},
};

const ErrorEntry* FindError(Result r) {
    for (const ErrorEntry& e : kErrors)
        if (e.code == r)
            return &e;
    return nullptr;
}

} // namespace

const char* ErrorName(Result r) {
    const ErrorEntry* e = FindError(r);
    return e ? e->name : "UNKNOWN_ERROR";
}

const char* ErrorDescription(Result r) {
    const ErrorEntry* e = FindError(r);
    return e ? e->description : "Unknown error code.";
}

std::string FormatErrorLine(Result r, const char* file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "DX Error: %s: %s (0x%x), File %s, Line %d", ErrorName(r), ErrorDescription(r),
                  static_cast<unsigned>(r), file ? file : "", line);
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
