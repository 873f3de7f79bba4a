/*
 * Maps the GPU layer's result codes to a short name and a sentence for the log, in the table shape
 * shared by the platform layers.
 */
#include "platform/gpu/gpu_errors.h"

namespace qzgpu {

namespace {

// FindError scans from the top and returns the first match, so each code needs its own row.
constexpr qzplatform::ErrorEntry kErrors[] = {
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

}  // namespace

// The span refers to kErrors, which has static storage, so callers may keep it.
qzplatform::ErrorTable Errors() { return kErrors; }

}  // namespace qzgpu
