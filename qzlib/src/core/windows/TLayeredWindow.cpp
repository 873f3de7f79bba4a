/*
 * Sorts a window's children into layers and shows one layer at a time. A child added while a layer
 * is selected joins that layer, so callers select first and add afterwards; one window may belong
 * to several layers. The layers hold plain pointers beside the base class's child list, so adding
 * and removing must keep both in step.
 */
#include "core/windows/TLayeredWindow.h"

#include <algorithm>

#include "core/foundation/log.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowSpider.h"

namespace OC50 {

namespace {
// Serves only through its address, which is the class id.
TWindow* LayeredClassTag() {
    return reinterpret_cast<TWindow*>(reinterpret_cast<void*>(&LayeredClassTag));
}

void AddOnce(std::vector<TWindow*>& layer, TWindow* window) {
    if (std::find(layer.begin(), layer.end(), window) == layer.end()) layer.push_back(window);
}
} // namespace

TClassId TLayeredWindow::ClassId() {
    return reinterpret_cast<TClassId>(&LayeredClassTag);
}

// A negative count becomes 0; cast unchecked it would ask for an enormous vector.
TLayeredWindow::TLayeredWindow(int layerCount) : mLayers(static_cast<std::size_t>(std::max(layerCount, 0))) {}

const char* TLayeredWindow::GetClassName() const {
    return "TLayeredWindow";
}

bool TLayeredWindow::IsKindOf(TClassId id) const {
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TLayeredWindow::IsA(TClassId id) const {
    return IsKindOf(id);
}

bool TLayeredWindow::AddChild(TWindow* child, bool attach) {
    // The base class goes first, so a child it refuses never enters a layer.
    if (!TWindow::AddChild(child, attach)) return false;
    if (mSelected == kAllLayers) {
        for (auto& layer : mLayers) AddOnce(layer, child);
    } else if (mSelected >= 0 && mSelected < GetLayerCount()) {
        // With a selection out of range the child joins the window but no layer.
        AddOnce(mLayers[static_cast<std::size_t>(mSelected)], child);
    }
    return true;
}

void TLayeredWindow::RemoveChild(TWindow* child) {
    // Every layer is cleared of the child, so a later SelectLayer cannot touch a removed window.
    for (auto& layer : mLayers) layer.erase(std::remove(layer.begin(), layer.end(), child), layer.end());
    TWindow::RemoveChild(child);
}

void TLayeredWindow::SelectLayer(int layer) {
    if (layer == mSelected) return;
    // Stored before any window is shown, so code run by SetVisible already sees the new selection.
    mSelected = layer;
    TWindowClearFlags hide(~kVisible, false);
    ApplySpider(hide, false);
    // Selecting all layers shows layer 0, which holds the children added under that selection.
    const int shown = layer == kAllLayers ? 0 : layer;
    if (shown >= 0 && shown < GetLayerCount()) {
        // A copy: showing a window may run code that edits the layers.
        const std::vector<TWindow*> windows = mLayers[static_cast<std::size_t>(shown)];
        for (TWindow* window : windows) window->SetVisible(true);
    } else {
        WriteLog(TString::Format("Warning: TLayeredWindow[%p:%s] has no layer %d", static_cast<const void*>(this),
                                 GetName(), layer));
    }
    if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

} // namespace OC50
