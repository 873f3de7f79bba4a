#include "platform/gpu/gpu_errors.h"

namespace qzgpu {

namespace {

struct ErrorEntry {
    Result code;
    const char* name;
    const char* description;
};

constexpr ErrorEntry kErrors[] = {
    {kOk, "OK", "No error."},
    {kErrInvalidCall, "INVALID_CALL", "The call or one of its arguments is not valid."},
    {kErrOutOfMemory, "OUT_OF_MEMORY", "Memory for the request could not be allocated."},
    {kErrOutOfVideoMemory, "OUT_OF_VIDEO_MEMORY", "The graphics device has no memory left for the request."},
    {kErrDeviceLost, "DEVICE_LOST", "The device is lost and cannot be reset yet."},
    {kErrDeviceNotReset, "DEVICE_NOT_RESET", "The device is lost and can be reset now."},
    {kErrNotAvailable, "NOT_AVAILABLE", "The device does not offer this."},
    {kErrWrongThread, "WRONG_THREAD", "Only the thread that made the device may do this."},
    {kErrNotLocked, "NOT_LOCKED", "The texture is not locked."},
    {kErrAlreadyLocked, "ALREADY_LOCKED", "The texture is locked already."},
    {kErrDriverInternal, "DRIVER_INTERNAL_ERROR", "The graphics driver reported an error."},
};

const ErrorEntry* FindError(Result r) {
    for (const ErrorEntry& e : kErrors) {
        if (e.code == r) return &e;
    }
    return nullptr;
}

}  // namespace

const char* ErrorName(Result r) {
    const ErrorEntry* e = FindError(r);
    return e ? e->name : "UNKNOWN_ERROR";
}

const char* ErrorDescription(Result r) {
    const ErrorEntry* e = FindError(r);
    return e ? e->description : "Unknown error code.";
}

}  // namespace qzgpu
