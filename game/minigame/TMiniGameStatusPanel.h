#pragma once
// The mini-game HUD's status panel: the score, the juice glass of the goal fruit filling with the
// goal fruits collected for it, and their count against the number that fills it. Built from
// "config/game_ui/panel_status_mg.xml"; its sprites draw through the sprite holder. Main thread
// only.

#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"

#include <cstdint>
#include <memory>

class TMiniGameGlass;

class TMiniGameStatusPanel {
public:
    // The glass takes the goal kind of the running session (0 without one). Without its
    // document or element the panel has only the glass, hidden.
    TMiniGameStatusPanel();
    ~TMiniGameStatusPanel();
    TMiniGameStatusPanel(const TMiniGameStatusPanel&) = delete;
    TMiniGameStatusPanel& operator=(const TMiniGameStatusPanel&) = delete;

    void SetScore(int32_t value);
    // The glass fills to collected / goal (a goal of 0 leaves it empty); the text reads "%d / %d".
    void SetCount(int32_t collected, int32_t goal);
    // The glass and the count together.
    void SetGlassVisible(bool visible);

    const OC50::TSpritePtr& GetStatusImage() const { return m_statusImage; }
    const OC50::TSpritePtr& GetScoreImage() const { return m_scoreImage; }
    const OC50::TTextSpritePtr& GetScoreText() const { return m_scoreText; }
    TMiniGameGlass* GetGlass() const { return m_glass.get(); }
    const OC50::TTextSpritePtr& GetPointsText() const { return m_pointsText; }

private:
    OC50::TSpritePtr m_statusImage;
    OC50::TSpritePtr m_scoreImage;
    OC50::TTextSpritePtr m_scoreText;
    OC50::TTextSpritePtr m_scoreShadow;
    std::unique_ptr<TMiniGameGlass> m_glass;
    OC50::TTextSpritePtr m_pointsText;
};
