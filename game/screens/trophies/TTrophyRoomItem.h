#pragma once
// One picture of the trophy room with its information panel: the picture plays its animation
// while the mouse is over its hover area and pauses (keeping its frame) when the mouse leaves;
// the panel, with the trophy's title as its child, fades in and out meanwhile. Built from the
// picture's element of "config/trophies/trophies.xml"; the panel's look and the title's text
// style are that document's "panel" and "text". Picture and panel are registered in the sprite
// holder's layer set 1, the trophy room's. Main thread only.

#include "core/foundation/TVec2.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/core/level/TBoundingBox.h"

#include <cstdint>

#include "game/core/data/data_element.h"

class TTrophyRoomItem {
public:
    // The sprite-holder layer set the room draws.
    static constexpr int32_t kHolderLayer = 1;

    // "config/trophies/trophies.xml", and its "root" element (null when the document is not
    // loaded or has none).
    static const char* GetDocumentPath();
    static TDataElement FindDocumentRoot();

    explicit TTrophyRoomItem(TDataElement element);
    // Unregisters the picture and the panel.
    ~TTrophyRoomItem();
    TTrophyRoomItem(const TTrophyRoomItem&) = delete;
    TTrophyRoomItem& operator=(const TTrophyRoomItem&) = delete;

    void LoadFromXml(TDataElement element);
    // One fading step of that many seconds: towards shown while hovered, towards hidden else.
    void Update(float seconds);
    // Forced, the hover becomes `value`; otherwise whether the point lies in the hover area. An
    // area of fewer than three points is never hovered.
    void SetHover(const OC50::TVec2& point, bool forced = false, bool value = false);

    const OC50::TAnimatedSpritePtr& GetSprite() const { return m_sprite; }
    const OC50::TSpritePtr& GetPanel() const { return m_panel; }
    const OC50::TTextSpritePtr& GetText() const { return m_text; }
    const OC50::TVec2& GetPosition() const { return m_pos; }
    bool IsHovered() const { return m_hovered; }
    float GetAlpha() const { return m_alpha; }

private:
    OC50::TAnimatedSpritePtr m_sprite;
    OC50::TSpritePtr m_panel;
    OC50::TTextSpritePtr m_text;
    TBoundingBox m_bbox;
    OC50::TVec2 m_pos;
    bool m_hovered = false;
    float m_alpha = 0.0f;
    // Opacity per second.
    float m_alphaSpeed = 1.0f;
};
