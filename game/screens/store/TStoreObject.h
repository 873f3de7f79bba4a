#pragma once
// One piece of the bar as the store shows it: the level's own picture of the station at a level,
// placed where the level places it, owned or previewed. The store object holder owns every one;
// the price tags only point at theirs. Never hit: the store hit-tests its tags only. Main thread
// only.

#include "game/world/stations/TInteriorObject.h"

#include <cstdint>
#include <memory>

class TGraphics;

class TStoreObject : public TInteriorObject {
public:
    // The element of the kind, level, index and extra (the number of objects of the kind, which
    // picks the place of fruits, blenders and juice places, and the ice boxes' file). Without an
    // element one "Warning: " line: no graphics.
    TStoreObject(int32_t kind, int32_t level, int32_t index, int32_t extra);
    ~TStoreObject() override;

    // The picture, then the place by the count and the blender engine's fruit icon.
    void LoadFromXml(TDataElement element) override;

    void Show();
    void Hide();
    void SetAlpha(float alpha);
    // Furniture, tables, walls and floors never light up.
    void SetHighlight(bool on);

    int32_t GetExtra() const { return m_extra; }
    // The blender engine's fruit icons; null for every other kind.
    TGraphics* GetIconGraphics() const { return m_icons.get(); }

private:
    void LoadStoreLook(TDataElement element);
    void LoadEngineIcons();

    std::unique_ptr<TGraphics> m_icons;
    int32_t m_extra;
};
