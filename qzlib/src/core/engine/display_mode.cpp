/*
 * Applies a display mode and brings the window tree and the renderer in line with its size. The
 * order matters: loading is suspended and a root window ensured before the device changes, and the
 * renderer's size and clip rectangle follow afterwards.
 */
#include "core/engine/display_mode.h"

#include "core/foundation/TLoader.h"
#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatform.h"
#include "core/engine/TDisplay.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"

namespace OC50 {

bool SetDisplayMode(uint32_t width, uint32_t height, bool fullscreen, bool letterbox, int multisample) {
    TRenderer* renderer = TRenderer::GetInstance();
    // A load caught by the device change is repeated once the loader runs again.
    if (TLoader* loader = TLoader::GetInstance())
        loader->Suspend();

    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    // Only a missing root window is made and sized here; an existing one is left alone.
    if (manager && !manager->GetRootWindow()) {
        TScreen* screen = new TScreen;
        manager->SetRootWindow(screen);
        screen->SetSize(static_cast<int>(width), static_cast<int>(height));
    }

    TDisplay* display = TDisplay::GetInstance();
    if (!display) {
        WriteLog(TString("Warning: Display mode not set: the engine has no display."));
        // Leaves with the loader suspended and the root window possibly already made, but the
        // renderer's options untouched.
        return false;
    }
    // A failure does not stop the steps below: the renderer still gets the requested size, and the
    // caller learns of it from the return value.
    const bool ok = display->ApplyDisplayMode(width, height, fullscreen, letterbox, multisample);

    if (renderer) {
        renderer->SetOption(TString("initcache"), TString("1"));
        renderer->SetOption(TString("width"), TString::Format(TString("%d"), static_cast<int>(width)));
        renderer->SetOption(TString("height"), TString::Format(TString("%d"), static_cast<int>(height)));
        // The first mode becomes the clip stack's bottom entry; each later one replaces the entry
        // above it.
        renderer->PopClipRect();
        renderer->PushClipRect(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
    }
    return ok;
}

} // namespace OC50
