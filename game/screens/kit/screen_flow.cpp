/*
 * Holds steps the menu screens share: a change of part is built as Lua text and run by the window
 * manager's script, sprites are drawn over a black field inside one 2D pass, and child windows are
 * shown, hidden or greyed. No state is kept, and the manager and the renderer are looked up anew
 * on every call.
 */
#include "game/screens/kit/screen_flow.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/render/TRenderer.h"
#include "core/windows/TImage.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/effects/sprites/TSpriteHolder.h"

namespace {

constexpr int kScreenSpritesWidth = 1024;
constexpr int kScreenSpritesHeight = 768;

} // namespace

OC50::TString GamePartSwapText(int32_t part) {
    // The part is set before the swap, so the loader script finds the new part already in place.
    return OC50::TString::Format("SetGamePart(%d); SwapToModal('scripts/loader.lua');", part);
}

void RunScreenScript(const OC50::TString& text) {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (OC50::TWindowScript* script = manager ? manager->GetScript() : nullptr)
        script->DoLuaString(text, -1);
}

void DrawScreenSprites(int32_t holderLayer) {
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    // When Begin2d refuses, End2d is not called either, which keeps the two paired.
    if (!renderer || !renderer->Begin2d())
        return;
    renderer->FillRect(OC50::TRect(0, 0, kScreenSpritesWidth, kScreenSpritesHeight),
                       OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    TSpriteHolder::Instance()->Draw(holderLayer);
    renderer->End2d();
}

void ShowChild(const OC50::TWindow& parent, const char* name, bool shown) {
    if (OC50::TWindow* window = parent.FindChild(name, -1)) {
        window->SetEnabled(shown);
        window->SetVisible(shown);
    }
}

namespace {

// Works down from the window through all its descendants. The values are absolute, so disabling
// twice does not darken further, and enabling sets full white and full alpha whatever the colour
// was before.
void SetSubtreeLook(OC50::TWindow& window, bool enabled) {
    const float grey = enabled ? 1.0f : kDisabledGrey;
    if (window.IsKindOf(OC50::TImage::ClassId()))
        static_cast<OC50::TImage&>(window).SetColor(OC50::TColor(grey, grey, grey, 1.0f));
    else if (window.IsKindOf(OC50::TText::ClassId()))
        static_cast<OC50::TText&>(window).SetAlpha(enabled ? 1.0f : kDisabledTextAlpha);
    const OC50::TWindow::TChildList& children = window.GetChildren();
    auto end = children.End();
    for (auto it = children.Begin(); !it->Equals(*end); it->Next())
        if (OC50::TWindow* const* child = it->Get())
            SetSubtreeLook(**child, enabled);
}

} // namespace

void SetWindowEnabled(OC50::TWindow& window, bool enabled) {
    // Only this window's own enabled flag changes; the windows below it change in look alone.
    window.SetEnabled(enabled);
    SetSubtreeLook(window, enabled);
}
