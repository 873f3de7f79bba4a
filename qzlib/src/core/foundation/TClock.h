#pragma once
#include <cstdint>
#include <memory>

#include "core/foundation/TClassId.h"

namespace OC50 {

// A pausable millisecond clock over the platform's monotonic time. It starts paused and reads 0
// until it is first resumed; from then on it counts from 0, standing still while paused.
class TClock : public std::enable_shared_from_this<TClock> {
public:
    static std::shared_ptr<TClock> Create();
    static TClassId ClassId();

    TClock() = default;
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;
    virtual ~TClock();

    virtual void Resume();
    // Answers whether the clock was already paused.
    virtual bool Pause();
    // Time 0, paused.
    virtual void Reset();
    virtual uint32_t GetTime() const;
    // Sets the time without touching the paused state.
    virtual void SetTime(uint32_t ms);

    // The milliseconds every clock and every task without a clock runs on: the platform's time
    // (TPlatform::GetTime, which stands still while a host holds the game paused) once the
    // platform sets it as the source; the monotonic clock until then.
    using TimeSource = uint32_t (*)();
    static void SetTimeSource(TimeSource source);
    static uint32_t PlatformNow();

private:

    bool mPaused = true;
    bool mStarted = false;
    uint32_t mPlatformAtSet = 0;
    uint32_t mBase = 0;
    uint32_t mFrozen = 0;
    uint32_t mPauseTotal = 0;
};

} // namespace OC50
