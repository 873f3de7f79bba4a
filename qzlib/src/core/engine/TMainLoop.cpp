#include "core/engine/TMainLoop.h"

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/engine/TDisplay.h"
#include "core/engine/TEventQueue.h"
#include "core/engine/TFramePacer.h"
#include "core/engine/TWindowMessages.h"
#include "core/windows/TLuaBudget.h"
#include "platform/os/os_quit_signal.h"
#include "platform/window/window_display.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace OC50 {

namespace {

using Clock = std::chrono::steady_clock;

// The frame clock: seconds since the first frame, and since the last one.
struct FrameClock {
    std::optional<Clock::time_point> start;
    Clock::time_point last;

    void Tick(double& time, float& elapsed) {
        const Clock::time_point now = Clock::now();
        if (!start) {
            start = now;
            last = now;
        }
        time = std::chrono::duration<double>(now - *start).count();
        elapsed = std::chrono::duration<float>(now - last).count();
        last = now;
    }
};

FrameClock gClock;

TFramePacer& Pacer() {
    static TFramePacer pacer;
    return pacer;
}

std::function<void()>& SoundFrameStep() {
    static std::function<void()> step;
    return step;
}

void LogDeviceError(TPlatformData* data, qzgpu::Result result, int line) {
    if (result == qzgpu::kErrOutOfVideoMemory && data)
        data->OnOutOfVideoMemory();
    WriteLog(DXErrorLine(result, "platformdata", line));
}

// Frame move, frame render and the present, once the device can draw.
void RenderFrame(TPlatformData* data, TDisplay* display) {
    if (!display->CheckDevice()) {
        // Lost and not ready for its reset yet: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    qzgpu::Device* device = display->GetDevice();
    double time = 0.0;
    float elapsed = 0.0f;
    gClock.Tick(time, elapsed);
    TMainLoop::OnFrameMove(time, elapsed, data);
    if (data->IsQuitRequested())
        return;
    TMainLoop::OnFrameRender(device, time, elapsed, data);
    const qzgpu::Result result = device->Present();
    // The loss is noticed here only while the program is active, as the framework did.
    if (result == qzgpu::kErrDeviceLost) {
        if (data->IsActive())
            TEventQueue::SetDeviceLost(data, true);
    } else if (qzgpu::Failed(result)) {
        LogDeviceError(data, result, __LINE__);
    } else {
        int refresh = static_cast<int>(display->GetWindow().RefreshRate());
        // A headless run that asked for no display has no refresh to be held to.
        if (refresh == 0 && qzwin::IsHeadlessByRequest())
            refresh = -1;
        Pacer().AfterPresent(device->GetPresentParams().presentInterval == qzgpu::PresentInterval::One,
                             device->IsSyncRefused(), refresh);
    }
}

} // namespace

void TMainLoop::SetSoundFrameStep(std::function<void()> step) { SoundFrameStep() = std::move(step); }

void TMainLoop::SetPacingHooks(std::function<std::chrono::steady_clock::time_point()> now,
                               std::function<void(std::chrono::steady_clock::duration)> sleep) {
    Pacer().SetHooks(std::move(now), std::move(sleep));
}

void TMainLoop::CallUpdateCallback(TPlatformData::UpdateCallback callback, float elapsed) {
    if (callback)
        callback(elapsed);
    if (SoundFrameStep())
        SoundFrameStep()();
}

void TMainLoop::CallDrawCallback(TPlatformData::DrawCallback callback) {
    if (callback)
        callback();
}

void TMainLoop::OnFrameMove(double, float elapsed, TPlatformData* data) {
    if (!data)
        return;
    TEventQueue::DispatchEvents(data);
    CallUpdateCallback(data->GetUpdateCallback(), elapsed);
}

void TMainLoop::OnFrameRender(qzgpu::Device* device, double, float, TPlatformData* data) {
    if (!data)
        return;
    if (device) {
        const qzgpu::Viewport kept = device->GetViewport();
        qzgpu::Viewport whole;
        whole.width = data->m_backBufferWidth;
        whole.height = data->m_backBufferHeight;
        device->SetViewport(whole);
        TDisplay* display = TDisplay::GetInstance();
        if (display && display->IsFullscreen() && data->m_letterbox) {
            const qzgpu::Result result = device->Clear(qzgpu::kClearTarget, 0, 1.0f);
            if (qzgpu::Failed(result))
                LogDeviceError(data, result, __LINE__);
        }
        device->SetViewport(kept);
    }
    CallDrawCallback(data->GetDrawCallback());
}

bool TMainLoop::RunOnce(TPlatformData* data) {
    // Whatever scripts the turn runs (input, messages, keyframes, effects) share one allowance.
    const TLuaBudget::TFrame scripts;
    TEventQueue::DispatchPendingEvents();
    if (const int sig = qzos::TakeQuitSignal()) {
        // A signal ends the run whatever the game would ask on a close.
        WriteLog(TString::FormatPrintf("Signal %d: the game ends", sig));
        data->PostQuit(0);
    }
    if (data->IsQuitRequested())
        return false;
    TWindowMessages::PumpMessages(data);
    if (data->IsQuitRequested())
        return false;
    TDisplay* display = TDisplay::GetInstance();
    if (!display) {
        WriteLog(TString("ERROR: No display: the main loop ends."));
        data->PostQuit(-1);
        return false;
    }
    // A second start of the game asked this one to come to the front.
    if (data->TakeRaiseRequest())
        display->GetWindow().Raise();
    if (!display->GetDevice() && !display->ApplyDisplayMode(640, 480, false, false, 0)) {
        // The display has logged why; make sure the loop ends even if it asked nothing.
        if (!data->IsQuitRequested())
            data->PostQuit(-1);
        return false;
    }
    RenderFrame(data, display);
    return !data->IsQuitRequested();
}

int TMainLoop::Run(TPlatformData* data) {
    if (!data)
        return -1;
    gClock = FrameClock();
    Pacer().Reset();
    while (RunOnce(data)) {
    }
    // What was queued after the request still reaches the game, as it did before the quit
    // message was taken.
    TEventQueue::DispatchPendingEvents();
    return data->GetExitCode();
}

void TMainLoop::Shutdown() { TSettings::SetSetting("shutdown", "1"); }

} // namespace OC50
