#pragma once
// The main window and the GPU device behind it: the game's display mode (game size, full screen
// or windowed, letterbox, antialiasing), switching it, the letterbox geometry, the adapter's
// display modes, and the device's life (creation, loss, reset and destruction) told to the
// device callbacks in order. The display state itself lives in the platform data. One display
// at a time; main thread only.

#include "core/foundation/TPoint.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window_main.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace OC50 {

class TDisplayModeList;
class TPlatformData;

class TDisplay {
public:
    // The device back end: "gl" for the game, "null" where nothing may be drawn.
    explicit TDisplay(TPlatformData* data, const std::string& backend = "gl");
    // Tells the callbacks that the device is lost and destroyed, then closes the window. Must go
    // before the platform data it was given.
    ~TDisplay();
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    static TDisplay* GetInstance();

    // Makes the main window on first use, then makes or resets the device for the mode.
    // Windowed is refused for a size that does not fit the desktop (full screen is used); an
    // antialiasing level the device cannot give falls back by 2 down to none. False, with a log
    // line, when there is no window or no device.
    bool ApplyDisplayMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample);
    void GetDisplayMode(uint32_t* width, uint32_t* height, bool* fullscreen, bool* letterbox, int* multisample) const;
    bool IsFullscreen() const;
    // True when the mode is (now) as asked; false when a window of the game's size does not fit.
    bool SetFullscreen(bool fullscreen);
    bool GetLetterbox() const;
    bool SetLetterbox(bool letterbox);
    // Whether a window of that client size fits the desktop with its frame.
    bool IsWindowSizeAllowed(uint32_t width, uint32_t height) const;
    // The same for the game's size (the setting "alwaysallowwindowed" is the caller's to weigh).
    bool IsWindowedAllowed() const;
    TPoint GetLetterboxOffset() const;
    // Nothing for a null list.
    void EnumerateDisplayModes(TDisplayModeList* list) const;

    // Once per frame before drawing: notices a lost device and, once it can be reset, runs
    // lost -> reset -> restored. Answers whether the device can draw now.
    bool CheckDevice();

    // The pointer in game coordinates: window pixels mapped to the back buffer, less the
    // letterbox offset.
    TPoint GetMousePosition() const;

    qzgpu::Device* GetDevice() const { return m_device.get(); }
    qzwin::MainWindow& GetWindow() { return m_window; }

    // Where full-screen and letterbox switches send the new mode; the platform singleton routes
    // it through its own mode change. Unset, the mode is applied here directly.
    void SetModeChangeHandler(std::function<void(uint32_t, uint32_t, bool, bool, int)> handler);

    // What Present waits for: the vertical sync in full screen, and in a window when the setting
    // "vsyncwinmode" is on; otherwise nothing.
    static qzgpu::PresentInterval PresentIntervalFor(bool fullscreen);

    // Hooks the clipboard and the cursor into the platform services.
    static void InstallServices();

private:
    bool CreateDevice(qzgpu::PresentParams params);
    bool ResetDevice(qzgpu::PresentParams params);
    // Takes the device's back buffer size and gives the renderer its letterbox offset and scale:
    // the reset callbacks set the viewport and draw, which must fit the new back buffer.
    void AdoptBackBuffer();
    void DestroyDevice();
    void ChangeMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample);

    TPlatformData* m_data;
    std::string m_backend;
    qzwin::MainWindow m_window;
    std::unique_ptr<qzgpu::Device> m_device;
    std::function<void(uint32_t, uint32_t, bool, bool, int)> m_modeChange;
};

} // namespace OC50
