#pragma once
// The GPU device layer's result codes and their texts. Apart from the device so that the engine's
// log can name a code without the device's libraries.
#include "platform/error_table.h"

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

// Every code's name ("DEVICE_LOST") and description, for the engine's log line.
qzplatform::ErrorTable Errors();
// "UNKNOWN_ERROR" for codes not in the table.
inline const char* ErrorName(Result r) { return qzplatform::ErrorName(Errors(), r); }

}  // namespace qzgpu
