#pragma once
// The program's main loop: each turn hands the queued events to the game, takes the main
// window's waiting input and, when none was waiting, makes one frame: the device is checked
// (a lost device is reset, with the lost -> reset -> restored notifications), then frame move
// (events, the game's update, the sound step), frame render (the letterbox bars, the game's
// draw) and the present, paced to the display's refresh where the present does not wait for
// it. Main thread only.

#include "core/shell/TPlatformData.h"
#include "platform/gpu/gpu_device.h"

#include <chrono>
#include <functional>

namespace OC50 {

class TMainLoop {
public:
    // Runs until the program is asked to quit; answers the quit request's exit code. Without a
    // device the display is first made at 640 by 480 in a window, as the framework did.
    static int Run(TPlatformData* data);
    // One turn; false once the program is asked to quit.
    static bool RunOnce(TPlatformData* data);

    // Once per frame before rendering: the queued events, then the game's update.
    static void OnFrameMove(double time, float elapsed, TPlatformData* data);
    // Once per frame: black letterbox bars in full screen, then the game's draw.
    static void OnFrameRender(qzgpu::Device* device, double time, float elapsed, TPlatformData* data);

    // The game's update with the elapsed seconds, then the sound manager's per-frame step.
    static void CallUpdateCallback(TPlatformData::UpdateCallback callback, float elapsed);
    static void CallDrawCallback(TPlatformData::DrawCallback callback);

    // The sound manager's per-frame step (delivers the sound thread's notifications); the sound
    // system installs it, empty removes it.
    static void SetSoundFrameStep(std::function<void()> step);

    // The clock and the sleep that pace frames where presents do not wait for the display
    // (tests drive them); empty hooks are the steady clock and a real sleep.
    static void SetPacingHooks(std::function<std::chrono::steady_clock::time_point()> now,
                               std::function<void(std::chrono::steady_clock::duration)> sleep);

    // The framework's end (device and window going away for good): stores "shutdown" = "1",
    // which the renderer reads.
    static void Shutdown();
};

} // namespace OC50
