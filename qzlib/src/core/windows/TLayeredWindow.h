#pragma once

#include <vector>

#include "core/windows/TWindow.h"

namespace OC50 {

// A window whose children are grouped in layers, one of which is shown.
class TLayeredWindow : public TWindow {
public:
    static constexpr int kAllLayers = -1;

    static TClassId ClassId();

    explicit TLayeredWindow(int layerCount);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // A new child joins the selected layer, or every layer while kAllLayers is selected.
    bool AddChild(TWindow* child, bool attach) override;
    // A child that leaves the window leaves its layers too.
    void RemoveChild(TWindow* child) override;

    // Hides every child and shows the layer's windows (kAllLayers shows layer 0). A layer
    // outside the window's count shows nothing.
    void SelectLayer(int layer);
    int GetSelectedLayer() const { return mSelected; }
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }

private:
    std::vector<std::vector<TWindow*>> mLayers;
    int mSelected = 0;
};

} // namespace OC50
