/*
 * Turns a requested game mode into a window, a back buffer and a GPU device that agree with each
 * other. ApplyDisplayMode records the sizes in the shared platform data, makes or adapts the
 * window, then creates the device or resets the one it has. Both device paths read the granted
 * back buffer size back before the reset callbacks run, since those draw with it. Full-screen and
 * letterbox switches pass through ChangeMode, and a frame check can enter the reset path on its
 * own. The platform services reach the live display and renderer through their singletons at call
 * time.
 */
#include "core/engine/TDisplay.h"

#include "core/foundation/log.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/engine/TDeviceCallbacks.h"
#include "core/engine/TDisplayModeList.h"
#include "core/engine/TEventQueue.h"
#include "core/engine/TSpecsCollector.h"
#include "platform/window/window_display.h"

#include <algorithm>

namespace OC50 {

namespace {

// Set by the constructor and cleared by the destructor that still finds itself here, so a display
// replaced by a newer one does not wipe out its successor.
TDisplay* gDisplay = nullptr;

// Other levels become 0 instead of the nearest one: 3 and 8 both give 0. The accepted levels are
// even, so the fallback loops that step down by 2 land exactly on 0.
int NormalizedLevel(int level) { return (level == 2 || level == 4 || level == 6) ? level : 0; }

void LogDeviceError(qzgpu::Result result, int line) {
    WriteLog(DXErrorLine(result, "display", line));
}

} // namespace

// Makes neither window nor device; both wait for the first ApplyDisplayMode. The platform data is
// borrowed, not owned.
TDisplay::TDisplay(TPlatformData* data, const std::string& backend) : m_data(data), m_backend(backend) {
    gDisplay = this;
    // The back end reads the pointer through the window: one place answers mouse positions.
    TRendererImpl::SetPointerSource([] {
        int32_t x = 0, y = 0;
        // Looked up at each call instead of capturing this display, so the hook follows whichever
        // instance is current.
        if (TDisplay* display = GetInstance())
            display->m_window.PointerPosition(x, y);
        return TPoint(x, y);
    });
}

// The device goes before the window because it was created on the window's native handle. The
// instance pointer is cleared last, so device callbacks run during the teardown can still find the
// display.
TDisplay::~TDisplay() {
    if (gDisplay == this)
        TRendererImpl::SetPointerSource({});
    DestroyDevice();
    m_window.Destroy();
    if (gDisplay == this)
        gDisplay = nullptr;
}

TDisplay* TDisplay::GetInstance() { return gDisplay; }

void TDisplay::SetModeChangeHandler(std::function<void(uint32_t, uint32_t, bool, bool, int)> handler) {
    m_modeChange = std::move(handler);
}

bool TDisplay::ApplyDisplayMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample) {
    if (!m_data)
        return false;
    // Refused before anything is written, so the current mode and its sizes stay as they were.
    if (width == 0 || height == 0) {
        WriteLog(TString::FormatPrintf("Warning: Display mode %ux%u refused: the game area is empty.", width, height));
        return false;
    }
    std::string error;
    if (!qzwin::InitVideo(&error)) {
        WriteLog(TString::FormatPrintf("ERROR: No display available: %s", error.c_str()));
        m_data->PostQuit(-1);
        return false;
    }
    // A desktop whose size cannot be read also counts as too small, so that case ends in full
    // screen too.
    if (!fullscreen && !IsWindowSizeAllowed(width, height))
        fullscreen = true;

    // The game size stays as asked, while the back buffer starts equal to it and may differ after
    // the letterbox step or once the device reports its own. Both are stored before the device
    // work because AdoptBackBuffer and the letterbox offset read them from here.
    m_data->m_gameWidth = width;
    m_data->m_gameHeight = height;
    m_data->m_backBufferWidth = width;
    m_data->m_backBufferHeight = height;
    m_data->m_letterbox = letterbox;

    // A letterboxed back buffer is derived from the desktop and the game size together. If the
    // desktop size is unknown, the back buffer keeps the game size.
    if (fullscreen && letterbox) {
        uint32_t desktopWidth = 0, desktopHeight = 0;
        if (qzwin::DesktopSize(desktopWidth, desktopHeight)) {
            const qzwin::Size back = qzwin::LetterboxBackBuffer(desktopWidth, desktopHeight, width, height);
            m_data->m_backBufferWidth = back.width;
            m_data->m_backBufferHeight = back.height;
        }
    }

    // The window is made once and then adapted, so the title setting is read at creation and not
    // on later mode changes.
    if (!m_window.IsCreated()) {
        const TString title = TSettings::GetSetting("windowtitle", "Orchard Application");
        if (!m_window.Create(title.CStr(), m_data->m_backBufferWidth, m_data->m_backBufferHeight, fullscreen, &error)) {
            WriteLog(TString::FormatPrintf("ERROR: The main window could not be made: %s", error.c_str()));
            m_data->PostQuit(-1);
            return false;
        }
    } else {
        m_window.SetFullscreen(fullscreen);
        // Sized after leaving full screen; in full screen the client size is left alone.
        if (!fullscreen)
            m_window.SetClientSize(m_data->m_backBufferWidth, m_data->m_backBufferHeight);
    }

    // The renderer gets the game size, not the back buffer size, and gets it before the device
    // work because the callbacks run in there may already draw.
    TRendererImpl* renderer = TRendererImpl::GetInstance();
    if (renderer)
        renderer->SetScreenSize(static_cast<int>(width), static_cast<int>(height));

    qzgpu::PresentParams params;
    params.width = m_data->m_backBufferWidth;
    params.height = m_data->m_backBufferHeight;
    params.fullscreen = fullscreen;
    params.multisamples = static_cast<uint32_t>(NormalizedLevel(multisample));
    params.presentInterval = PresentIntervalFor(fullscreen);
    // An existing device is reset for the new mode; without one, for instance after a failed
    // creation, a new one is made.
    const bool ok = m_device ? ResetDevice(params) : CreateDevice(params);

    // Runs after a failure as well; with no device the requested back buffer size stands.
    AdoptBackBuffer();
    // Looked up again, so a renderer that first appears during the device callbacks is covered
    // too. A new or reset device need not hold the states set earlier, so the record of applied
    // states is dropped.
    if ((renderer = TRendererImpl::GetInstance()) != nullptr) {
        renderer->GetAppliedState().Invalidate();
        renderer->SetScreenSize(static_cast<int>(width), static_cast<int>(height));
    }
    // Comes after AdoptBackBuffer, which may have replaced the requested size with the granted
    // one; pointer positions are mapped with this size.
    m_window.SetBackBufferSize(m_data->m_backBufferWidth, m_data->m_backBufferHeight);
    return ok;
}

qzgpu::PresentInterval TDisplay::PresentIntervalFor(bool fullscreen) {
    // Windowed, waiting for the sync is the player's choice; unpaced frames keep cores busy.
    if (fullscreen || GetSettingBool(TString("vsyncwinmode")))
        return qzgpu::PresentInterval::One;
    return qzgpu::PresentInterval::Immediate;
}

// The device stays in a local until it has passed the checks, so a failure leaves m_device empty
// and the callbacks untold.
bool TDisplay::CreateDevice(qzgpu::PresentParams params) {
    const int wished = static_cast<int>(params.multisamples);
    std::unique_ptr<qzgpu::Device> device;
    qzgpu::Result result = qzgpu::kOk;
    // With level 4 wished, the tries are 4, 2 and 0. Level 0 is the last try, whatever its
    // outcome.
    for (int level = wished;; level -= 2) {
        params.multisamples = static_cast<uint32_t>(level);
        result = qzgpu::CreateDevice(m_backend, m_window.NativeHandle(), params, device);
        // A device that was made but reports another level counts as a miss, and the next lower
        // level is tried. At level 0 it is kept even if the reported level differs.
        if (qzgpu::Succeeded(result) && static_cast<int>(device->GetPresentParams().multisamples) == level)
            break;
        if (level <= 0)
            break;
        WriteLog(TString::FormatPrintf("Antialiasing level %d not available; trying %d.", level, level - 2));
        // Freed before the next try, so the new device does not meet the old one on the same
        // window.
        device.reset();
    }
    // The pointer decides here, and the logged result is that of the last try.
    if (!device) {
        LogDeviceError(result, __LINE__);
        WriteLog(TString::FormatPrintf("ERROR: No GPU device for a back buffer of %ux%u.",
                                       params.width, params.height));
        return false;
    }
    if (!TDeviceCallbacks::IsDeviceAcceptable(*device)) {
        WriteLog(TString("ERROR: No acceptable GPU device."));
        return false;
    }
    // Ownership is taken first, then the renderer borrows the raw pointer. Whoever frees m_device
    // later must set the renderer's pointer to null beforehand.
    m_device = std::move(device);
    if (TRendererImpl* renderer = TRendererImpl::GetInstance())
        renderer->SetDevice(m_device.get());
    TDeviceCallbacks::OnDeviceCreated(m_device.get(), m_data);
    AdoptBackBuffer();
    // Every new device is reset once before it is drawn to.
    TDeviceCallbacks::OnDeviceReset(m_device.get(), m_data);
    TSpecsCollector::OnDeviceCreated(m_device.get());
    return true;
}

// The callbacks hear of the loss before the first attempt. They then hear either a reset, or a
// destruction followed by whatever CreateDevice tells them. The parameters are a copy, so they
// stay valid when the old device is freed below.
bool TDisplay::ResetDevice(qzgpu::PresentParams params) {
    TDeviceCallbacks::OnDeviceLost(m_data);
    const int wished = static_cast<int>(params.multisamples);
    qzgpu::Result result = qzgpu::kOk;
    // Unlike creation, a successful reset is accepted without comparing the level the device
    // reports; a failure alone lowers it.
    for (int level = wished;; level -= 2) {
        params.multisamples = static_cast<uint32_t>(level);
        result = m_device->Reset(params);
        if (qzgpu::Succeeded(result))
            break;
        if (level <= 0)
            break;
        WriteLog(TString::FormatPrintf("Antialiasing level %d not available; trying %d.", level, level - 2));
    }
    if (qzgpu::Failed(result)) {
        // The old device cannot take the mode: start over with a new one.
        LogDeviceError(result, __LINE__);
        // The callbacks are told while the device still exists, then the renderer lets go of it,
        // and it is freed last.
        TDeviceCallbacks::OnDeviceDestroyed(m_data);
        if (TRendererImpl* renderer = TRendererImpl::GetInstance())
            renderer->SetDevice(nullptr);
        m_device.reset();
        // The loop has run down to 0 by now. Restoring the wished level, say 4, gives the new
        // device its own chance at it.
        params.multisamples = static_cast<uint32_t>(wished);
        return CreateDevice(params);
    }
    AdoptBackBuffer();
    TDeviceCallbacks::OnDeviceReset(m_device.get(), m_data);
    return true;
}

void TDisplay::AdoptBackBuffer() {
    if (!m_data)
        return;
    // The device may grant another size than was asked. Its answer must be stored before the
    // letterbox offset is taken, as that is computed from the stored sizes.
    if (m_device) {
        m_data->m_backBufferWidth = m_device->GetPresentParams().width;
        m_data->m_backBufferHeight = m_device->GetPresentParams().height;
    }
    if (TRendererImpl* renderer = TRendererImpl::GetInstance()) {
        renderer->SetLetterboxOffset(GetLetterboxOffset());
        // No host window to draw scaled into here: the switch stays off (embedded mode has none).
        renderer->SetViewportScale(false, m_data->GetViewportScale(), static_cast<int>(m_data->m_backBufferWidth),
                                   static_cast<int>(m_data->m_backBufferHeight));
    }
}

// Without a device the callbacks are not told, so a loss or destruction is not reported for one
// that never came to be.
void TDisplay::DestroyDevice() {
    if (!m_device)
        return;
    TDeviceCallbacks::OnDeviceLost(m_data);
    TDeviceCallbacks::OnDeviceDestroyed(m_data);
    if (TRendererImpl* renderer = TRendererImpl::GetInstance())
        renderer->SetDevice(nullptr);
    m_device.reset();
}

bool TDisplay::CheckDevice() {
    if (!m_device)
        return false;
    const qzgpu::Result result = m_device->TestCooperativeLevel();
    if (result == qzgpu::kOk)
        return true;
    // The device cannot be reset yet, so the frame is skipped. The flag is raised while the
    // program is active; when inactive, its sounds are already paused.
    if (result == qzgpu::kErrDeviceLost) {
        if (m_data && m_data->IsActive())
            TEventQueue::SetDeviceLost(m_data, true);
        return false;
    }
    // The reset repeats the parameters the device reports, so the mode stays the same and the
    // answer tells whether drawing can go on.
    if (result == qzgpu::kErrDeviceNotReset)
        return ResetDevice(m_device->GetPresentParams());
    LogDeviceError(result, __LINE__);
    return false;
}

// Each pointer may be null. The size is the game's, not the back buffer's, and the level is the
// one the device really has after any fallback.
void TDisplay::GetDisplayMode(uint32_t* width, uint32_t* height, bool* fullscreen, bool* letterbox,
                              int* multisample) const {
    if (width)
        *width = m_data ? m_data->m_gameWidth : 0;
    if (height)
        *height = m_data ? m_data->m_gameHeight : 0;
    if (fullscreen)
        *fullscreen = IsFullscreen();
    if (letterbox)
        *letterbox = m_data && m_data->m_letterbox;
    if (multisample)
        *multisample = m_device ? NormalizedLevel(static_cast<int>(m_device->GetPresentParams().multisamples)) : 0;
}

bool TDisplay::IsFullscreen() const { return m_window.IsFullscreen(); }

bool TDisplay::SetFullscreen(bool fullscreen) {
    if (!m_data)
        return false;
    if (IsFullscreen() == fullscreen)
        return true;
    if (!fullscreen) {
        // Refused here, because ApplyDisplayMode would turn a window that does not fit back into
        // full screen.
        if (!IsWindowSizeAllowed(m_data->m_gameWidth, m_data->m_gameHeight))
            return false;
        // Set ahead of ChangeMode, so a mode change handler already finds the windowed back buffer
        // size in the platform data.
        m_data->m_backBufferWidth = m_data->m_gameWidth;
        m_data->m_backBufferHeight = m_data->m_gameHeight;
    }
    ChangeMode(m_data->m_gameWidth, m_data->m_gameHeight, fullscreen, m_data->m_letterbox, 0);
    // ChangeMode returns nothing and a handler may decline the switch, so the window itself is
    // asked for the outcome.
    return IsFullscreen() == fullscreen;
}

bool TDisplay::GetLetterbox() const { return m_data && m_data->m_letterbox; }

bool TDisplay::SetLetterbox(bool letterbox) {
    if (!m_data)
        return false;
    m_data->m_letterbox = letterbox;
    // Windowed, the flag waits for the next switch to full screen.
    if (IsFullscreen())
        ChangeMode(m_data->m_gameWidth, m_data->m_gameHeight, true, letterbox, 0);
    return true;
}

// A handler takes over completely: unless it leads to ApplyDisplayMode, nothing is switched. The
// direct call's result is dropped, so callers check the window if they need to know.
void TDisplay::ChangeMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample) {
    if (m_modeChange)
        m_modeChange(width, height, fullscreen, letterbox, multisample);
    else
        ApplyDisplayMode(width, height, fullscreen, letterbox, multisample);
}

bool TDisplay::IsWindowSizeAllowed(uint32_t width, uint32_t height) const {
    uint32_t desktopWidth = 0, desktopHeight = 0;
    if (!qzwin::DesktopSize(desktopWidth, desktopHeight))
        return false;
    return qzwin::WindowFits(desktopWidth, desktopHeight, m_window.GetFrameMetrics(), width, height);
}

bool TDisplay::IsWindowedAllowed() const {
    return m_data && IsWindowSizeAllowed(m_data->m_gameWidth, m_data->m_gameHeight);
}

TPoint TDisplay::GetLetterboxOffset() const {
    if (!m_data)
        return TPoint(0, 0);
    const qzwin::Offset offset = qzwin::LetterboxOffset(m_data->m_backBufferWidth, m_data->m_backBufferHeight,
                                                        m_data->m_gameWidth, m_data->m_gameHeight);
    return TPoint(offset.x, offset.y);
}

void TDisplay::EnumerateDisplayModes(TDisplayModeList* list) const {
    if (!list)
        return;
    // A size offered at several refresh rates comes up repeatedly here; the list keeps one record
    // and frees the equal ones.
    for (const qzwin::DisplayMode& mode : qzwin::ListDisplayModes(0))
        list->Add(std::make_unique<TDisplayMode>(TDisplayMode{mode.width, mode.height, mode.bitsPerPixel}));
}

// The request goes through the renderer, which reads the window by way of the pointer source set
// in the constructor.
TPoint TDisplay::GetMousePosition() const {
    const TRendererImpl* renderer = TRendererImpl::GetInstance();
    return renderer ? renderer->GetMousePosition() : TPoint(0, 0);
}

// The hooks capture nothing and look up the display or renderer when called, so they can be
// installed before a display exists and stay valid after it is gone.
void TDisplay::InstallServices() {
    TPlatformServices& services = PlatformServices();
    services.setClipboardText = [](const TString& text) {
        // The length is in bytes; a character count would cut off text with multi-byte characters.
        if (qzwin::SetClipboardText(std::string(text.CStr(), static_cast<size_t>(text.ByteLength()))))
            return true;
        WriteLog(TString::FormatPrintf("Warning: Clipboard text not set: %s", qzwin::LastError().c_str()));
        return false;
    };
    services.getClipboardText = [](TString* out) {
        std::string text;
        if (!qzwin::GetClipboardText(text)) {
            WriteLog(TString::FormatPrintf("Warning: Clipboard text not read: %s", qzwin::LastError().c_str()));
            return false;
        }
        // A null target still learns from the answer whether the clipboard could be read.
        if (out)
            *out = TString(text.c_str(), static_cast<int>(text.size()));
        return true;
    };
    // The rectangle comes in game coordinates and is shifted into the back buffer: with an offset
    // of (160, 0), x = 100 becomes 260.
    services.setTextInputRect = [](int x, int y, int width, int height) {
        TDisplay* display = GetInstance();
        const TPoint offset = display ? display->GetLetterboxOffset() : TPoint(0, 0);
        qzwin::SetTextInputRect(x + offset.x, y + offset.y, width, height);
    };
    // The device's cursor is used when there is a device, otherwise the system's.
    services.showDeviceCursor = [](bool show) {
        TDisplay* display = GetInstance();
        if (display && display->GetDevice())
            display->GetDevice()->ShowCursor(show);
        else
            qzwin::ShowSystemCursor(show);
    };
    services.releaseMouseCapture = [] {
        if (TDisplay* display = GetInstance())
            display->GetWindow().ReleaseCapture();
    };
    services.loadTextureNow = [](const std::shared_ptr<TTexture>& texture) {
        if (texture && texture->GetLoadState() != TAsset::kLoaded)
            texture->LoadNow();
    };
    services.setDeviceCursor = [](const std::shared_ptr<TTexture>& texture, int x, int y) {
        // No texture means the system arrow, set without involving the renderer.
        if (!texture) {
            qzwin::SetArrowCursor();
            return;
        }
        // Without a device the image is set again by the reset that follows its creation.
        if (TRendererImpl* renderer = TRendererImpl::GetInstance())
            renderer->SetCursor(texture, x, y);
    };
    services.resourceQuery = [](bool start) {
        if (TRendererImpl* renderer = TRendererImpl::GetInstance())
            renderer->BeginResourceQuery(start);
    };
    services.dumpResourceQuery = [] {
        if (TRendererImpl* renderer = TRendererImpl::GetInstance())
            renderer->EndResourceQuery();
    };
}

} // namespace OC50
