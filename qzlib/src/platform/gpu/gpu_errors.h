#pragma once
// The GPU device layer's result codes and their texts. Apart from the device so that the engine's
// log can name a code without the device's libraries.
#include <cstdint>

namespace qzgpu {

// ---------------------------------------------------------------------------------------------
// Results: 32-bit codes, negative on failure, so that they can be logged as one hex number.
using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kErrInvalidCall = static_cast<Result>(0x8A5E0001u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8A5E0002u);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8A5E0003u);
constexpr Result kErrDeviceLost = static_cast<Result>(0x8A5E0004u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x8A5E0005u);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8A5E0006u);
constexpr Result kErrWrongThread = static_cast<Result>(0x8A5E0007u);
constexpr Result kErrNotLocked = static_cast<Result>(0x8A5E0008u);
constexpr Result kErrAlreadyLocked = static_cast<Result>(0x8A5E0009u);
constexpr Result kErrDriverInternal = static_cast<Result>(0x8A5E000Au);

inline bool Failed(Result r) { return r < 0; }
inline bool Succeeded(Result r) { return r >= 0; }

// Short name of a code ("DEVICE_LOST"); "UNKNOWN_ERROR" for codes not in the table.
const char* ErrorName(Result r);
// One sentence on what the code means.
const char* ErrorDescription(Result r);

}  // namespace qzgpu
