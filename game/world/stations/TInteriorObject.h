#pragma once
// A piece of the bar's decor that only shows a picture: the wall, the floors, the tables that
// carry the stations and the spots where a station is not bought yet. The station holder builds
// each with a level taken from the store state, so the decor follows the upgrades.

#include "game/core/level/TObject.h"

#include <memory>

class TGraphics;

class TInteriorObject : public TObject {
public:
    // Loads the configuration element of the kind, level and index; `layout` numbers the file of
    // the ice box's spot. A missing element is named in one "Warning: " line: nothing shows.
    TInteriorObject(int32_t kind, int32_t level, int32_t index, int32_t layout = 1);
    ~TInteriorObject() override;

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    // The object part, the graphics from "graphics", then placed and layered.
    void LoadFromXml(TDataElement element) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    virtual void CreateGraphics(TDataElement element);

    int32_t GetLevel() const { return m_level; }
    // Which object of the kind its configuration element is (not its index among stations).
    int32_t GetConfigIndex() const { return m_index; }
    // Null until loaded.
    TGraphics* GetGraphics() const { return m_graphics.get(); }

private:
    int32_t m_kind;
    int32_t m_level;
    int32_t m_index;
    std::unique_ptr<TGraphics> m_graphics;
};
