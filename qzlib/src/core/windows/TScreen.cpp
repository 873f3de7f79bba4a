/*
 * Gives the root window its name, flags and class identity, and fills the viewport with the clear
 * colour when drawn.
 */
#include "core/windows/TScreen.h"

#include "core/render/TRenderer.h"

namespace OC50 {

namespace {
// Used here for its address alone, which ClassId() casts to the id IsKindOf() compares.
TWindow* ScreenClassTag() {
    return reinterpret_cast<TWindow*>(reinterpret_cast<void*>(&ScreenClassTag));
}
} // namespace

TClassId TScreen::ClassId() {
    return reinterpret_cast<TClassId>(&ScreenClassTag);
}

TScreen::TScreen() {
    SetName("_screen_");
    SetConstructionFlags(kOpaque | 0x4);
}

const char* TScreen::GetClassName() const {
    return "TScreen";
}

bool TScreen::IsKindOf(TClassId id) const {
    // An id other than this class's own is left to the base class to accept or refuse.
    return id == ClassId() || TModalWindow::IsKindOf(id);
}

bool TScreen::IsA(TClassId id) const {
    return IsKindOf(id);
}

void TScreen::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    // With no renderer, or none drawing, the call does nothing.
    if (!renderer || !renderer->IsDrawing()) return;
    // FillRect takes the rectangle in the viewport's own coordinates.
    const TRect& viewport = renderer->GetViewport();
    renderer->FillRect(TRect(0, 0, viewport.GetWidth(), viewport.GetHeight()), mClearColor, nullptr);
}

} // namespace OC50
