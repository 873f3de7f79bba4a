/*
 * Makes and takes down panel buttons through the window manager's script, which is looked up again
 * at each call because the platform or the manager may be absent.
 */
#include "game/screens/panels/panel_buttons.h"

#include "core/shell/TPlatform.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"

namespace {

OC50::TWindowScript* PanelButtonScript() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    OC50::TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    return manager ? manager->GetScript() : nullptr;
}

} // namespace

void MakePanelButton(const OC50::TString& dialog, const char* name, OC50::TWindowHandle& button) {
    OC50::TWindowScript* script = PanelButtonScript();
    if (!script)
        return;
    script->DoLuaString(dialog, -1);
    // The search begins at whatever window is current after the text has run, so the name has to
    // be found below that one.
    OC50::TWindow* current = script->GetCurrentWindow();
    button.Set(current ? current->FindChild(name, -1) : nullptr);
}

void DestroyPanelButton(const char* name, OC50::TWindowHandle& button) {
    button.Reset();
    if (OC50::TWindowScript* script = PanelButtonScript())
        script->DoLuaString(OC50::TString::Format("DestroyWindow('%s')", name), -1);
}

void RemovePanelButton(OC50::TWindowHandle& button) {
    if (OC50::TWindow* window = button.Get()) {
        // The parent lets go first, so that it keeps no pointer to a deleted window. This path
        // needs no script.
        if (OC50::TWindow* parent = window->GetParent())
            parent->RemoveChild(window);
        OC50::DestroyWindowSafely(window);
    }
    button.Reset();
}
