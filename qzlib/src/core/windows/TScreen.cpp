#include "core/windows/TScreen.h"

namespace OC50 {

namespace {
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
    return id == ClassId() || TModalWindow::IsKindOf(id);
}

bool TScreen::IsA(TClassId id) const {
    return IsKindOf(id);
}

} // namespace OC50
