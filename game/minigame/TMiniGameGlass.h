#pragma once
// A glass of juice of one fruit kind with a fill level: the glass's rear, a juice column as tall
// as the fill, the juice surface on top of it, the glass's front, the fruit's icon and a sparkle,
// all children of one root sprite in set 0 of the sprite registry, placed by
// "config/minigame/glass.xml". Main thread only.

#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/core/level/TObject.h"
#include "game/effects/sprites/TFxSprite.h"

#include <cstdint>

class TMiniGameGlass : public TObject {
public:
    // Empty (fill 0).
    explicit TMiniGameGlass(int32_t kind);
    ~TMiniGameGlass() override;

    int32_t GetType() override { return m_type; }
    void Update(float) override {}
    // The parts' offsets, the column's least height, the surface's base and the icon's scale of
    // the element "root"; missing or not finite values read 0.
    void LoadFromXml(TDataElement element) override;
    void SetLayer(int32_t layer) override;
    void SetPosition(OC50::TVec2 position) override;
    // The fill from 0 to 1 (above: 1; 0, below or not a number: no juice). The column shows the
    // bottom rows of its image, its foot on the column's offset, the surface on its top.
    void SetProgress(float fill);
    void SetVisible(bool visible);

    const OC50::TSpritePtr& GetProgress() const { return m_progress; }
    const OC50::TSpritePtr& GetSurface() const { return m_surface; }
    const OC50::TSpritePtr& GetIcon() const { return m_icon; }
    const TFxSpritePtr& GetSparkle() const { return m_sparkle; }

private:
    int32_t m_type = 0;
    OC50::TSpritePtr m_root;
    OC50::TSpritePtr m_rear;
    OC50::TSpritePtr m_front;
    OC50::TSpritePtr m_progress;
    OC50::TSpritePtr m_surface;
    OC50::TSpritePtr m_icon;
    TFxSpritePtr m_sparkle;
    OC50::TVec2 m_surfaceBase;
    OC50::TVec2 m_progressOffset;
    uint32_t m_progressWidth = 0;
    uint32_t m_progressHeight = 0;
    uint32_t m_progressMinHeight = 0;
};
