/*
 * Creates the audio device for a backend name and supplies the table that gives each result code
 * its name and message.
 */
#include "platform/audio/audio_device.h"

#include "platform/audio/manual/audio_manual.h"
#include "platform/audio/sdl/audio_sdl.h"

namespace qzaudio {

namespace {

constexpr qzplatform::ErrorEntry kErrors[] = {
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

} // namespace

qzplatform::ErrorTable Errors() { return kErrors; }

Result CreateDevice(const std::string& backend, std::unique_ptr<Device>& out) {
    // A device the caller already held is released first, so an unknown backend leaves the pointer
    // null.
    out.reset();
    // Names are compared exactly, case included: "SDL" ends in kErrNoDriver.
    if (backend == "manual") {
        out = std::make_unique<ManualDevice>();
        return kOk;
    }
    // The SDL backend reports its own result, which is passed on unchanged.
    if (backend == "sdl")
        return CreateSdlDevice(out);
    return kErrNoDriver;
}

} // namespace qzaudio
