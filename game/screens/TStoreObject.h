#pragma once
// One piece of the bar as the store shows it: the station's own picture at a level, placed
// where the level places it, owned or previewed. The store object holder owns every one; the
// price tags only point at theirs. Never hit: the store hit-tests its tags only. Main thread only.

#include "game/core/TObject.h"

#include <cstdint>
#include <memory>

class TGraphics;

class TStoreObject : public TObject {
public:
    // Loads the element of the kind, level, index and extra (the number of objects of the
    // kind, which also picks the place of fruits, blenders and juice places). Without an
    // element one "Warning: " line: no graphics.
    TStoreObject(int32_t kind, int32_t level, int32_t index, int32_t extra);
    ~TStoreObject() override;

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    void LoadFromXml(const TiXmlElement* element) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    virtual void CreateGraphics(const TiXmlElement* element);

    void Show();
    void Hide();
    void SetAlpha(float alpha);
    // Furniture, tables, walls and floors never light up.
    void SetHighlight(bool on);

    int32_t GetLevel() const { return m_level; }
    int32_t GetConfigIndex() const { return m_index; }
    int32_t GetExtra() const { return m_extra; }
    // Null without an element.
    TGraphics* GetGraphics() const { return m_graphics.get(); }
    // The blender engine's fruit icons; null for every other kind.
    TGraphics* GetIconGraphics() const { return m_icons.get(); }

private:
    void LoadEngineIcons();

    std::unique_ptr<TGraphics> m_graphics;
    std::unique_ptr<TGraphics> m_icons;
    int32_t m_kind;
    int32_t m_level;
    int32_t m_index;
    int32_t m_extra;
};
