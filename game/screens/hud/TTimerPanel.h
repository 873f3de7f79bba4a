#pragma once
// The HUD's timer panel: the level's number, a clock whose frames run down with the level time
// and the "closed" sign once the time is up. Built from "config/game_ui/panel_timer.xml"; its
// sprites draw through the sprite holder. Main thread only.

#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"

#include <cstdint>

class TTimerPanel {
public:
    // What a timer panel of another screen changes: its document, the layers of its panel image
    // and its clock, and the number its level text shows.
    struct TLayout {
        const char* document;
        int32_t panelLayer;
        int32_t clockLayer;
        int32_t levelNumber;
    };

    // The level's panel. Without its document or element the panel has no sprites and its
    // setters do nothing.
    TTimerPanel();
    explicit TTimerPanel(const TLayout& layout);
    ~TTimerPanel();
    TTimerPanel(const TTimerPanel&) = delete;
    TTimerPanel& operator=(const TTimerPanel&) = delete;

    // The part of the level time left: 1 shows the clock's first frame, 0 its last and the
    // closed sign, which then stays. Of a clock of n frames, frame k shows from k/n of the time
    // gone until (k+1)/n.
    void SetTimeLeft(float fraction);
    void SetTimeElapsed(float seconds);

    const OC50::TSpritePtr& GetPanel() const { return m_panel; }
    const OC50::TAnimatedSpritePtr& GetClock() const { return m_clock; }
    const OC50::TTextSpritePtr& GetLevelText() const { return m_levelText; }
    const OC50::TTextSpritePtr& GetTimeText() const { return m_timeText; }
    const OC50::TSpritePtr& GetClosedSign() const { return m_closedSign; }

private:
    OC50::TSpritePtr m_panel;
    OC50::TAnimatedSpritePtr m_clock;
    OC50::TTextSpritePtr m_levelText;
    OC50::TTextSpritePtr m_timeText;
    OC50::TSpritePtr m_closedSign;
    OC50::TTextSpritePtr m_closedText;
    OC50::TTextSpritePtr m_closedShadow;
};
