#pragma once
// The HUD's status panel: the money earned, the goal (or expert target) with its progress bar,
// the piasters of the level's tasks and two task lines with check signs. Built from
// "config/game_ui/panel_status.xml"; its sprites draw through the sprite holder. Main thread
// only.

#include "core/foundation/TColor.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/core/level/TTaskHolder.h"

#include <cstdint>
#include <memory>

namespace OC50 {
class TTexture;
}

class TStatusPanel {
public:
    static constexpr int32_t kTaskLines = 2;
    enum EMode : int32_t { kBelowGoal = 1, kGoalReached = 2 };

    // Without its document or element the panel has no sprites and its setters do nothing.
    TStatusPanel();
    ~TStatusPanel();
    TStatusPanel(const TStatusPanel&) = delete;
    TStatusPanel& operator=(const TStatusPanel&) = delete;

    // Below the goal the normal bar fills over the empty one, from the goal on the expert bar
    // over the normal one; any other mode only empties the label.
    void SetMode(int32_t mode);
    void SetGoal(int32_t value);
    void SetScore(int32_t value);
    void SetPiasters(int32_t value);
    // The part of the bar reached, from the bottom up; above 1 the whole bar.
    void SetProgress(float progress);
    // The first two tasks by kind fill the two lines; lines without a task keep their state.
    void SetTasks(const TTaskHolder::TTaskMap& tasks);

    const OC50::TSpritePtr& GetStatusImage() const { return m_statusImage; }
    const OC50::TSpritePtr& GetGoalImage() const { return m_goalImage; }
    const OC50::TSpritePtr& GetScoreImage() const { return m_scoreImage; }
    const OC50::TSpritePtr& GetTasksImage() const { return m_tasksImage; }
    const OC50::TTextSpritePtr& GetScoreText() const { return m_scoreText; }
    const OC50::TTextSpritePtr& GetPiastersText() const { return m_piastersText; }
    const OC50::TSpritePtr& GetBar() const { return m_bar; }
    const OC50::TTextSpritePtr& GetGoalLabel() const { return m_goalLabel; }
    const OC50::TTextSpritePtr& GetGoalValue() const { return m_goalValue; }
    const OC50::TTextSpritePtr& GetTaskText(int32_t line) const { return m_taskTexts[line]; }
    const OC50::TSpritePtr& GetTaskCheck(int32_t line) const { return m_taskChecks[line]; }

private:
    OC50::TSpritePtr m_statusImage;
    OC50::TSpritePtr m_goalImage;
    OC50::TSpritePtr m_scoreImage;
    OC50::TSpritePtr m_tasksImage;
    OC50::TTextSpritePtr m_scoreText;
    OC50::TTextSpritePtr m_scoreShadow;
    OC50::TTextSpritePtr m_piastersText;
    OC50::TSpritePtr m_piastersImage;
    OC50::TTextSpritePtr m_piastersShadow;
    OC50::TSpritePtr m_bar;
    OC50::TSpritePtr m_barCover;
    std::shared_ptr<OC50::TTexture> m_backTexture;
    std::shared_ptr<OC50::TTexture> m_normalTexture;
    std::shared_ptr<OC50::TTexture> m_expertTexture;
    OC50::TVec2 m_barPosNormal;
    OC50::TVec2 m_barPosExpert;
    OC50::TVec2 m_coverOffsetNormal;
    OC50::TVec2 m_coverOffsetExpert;
    OC50::TTextSpritePtr m_goalLabel;
    OC50::TColor m_labelColorNormal;
    OC50::TColor m_labelColorExpert;
    OC50::TTextSpritePtr m_goalValue;
    OC50::TColor m_valueColorNormal;
    OC50::TColor m_valueColorExpert;
    OC50::TTextSpritePtr m_taskTexts[kTaskLines];
    OC50::TSpritePtr m_taskChecks[kTaskLines];
    float m_completeAlpha = 0.0f;
};
