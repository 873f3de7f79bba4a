/*
 * Fills a finished level's dialog in one pass once its child windows exist. Money and piasters
 * come from the session's task holder, while colours and sprite places come from the dialog's
 * style. The target given at construction picks the value written beside the earnings and has no
 * part in the task rows.
 */
#include "game/screens/panels/TResultPanel.h"

#include "core/windows/TWindowStyle.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"

using OC50::TString;

TResultPanel::TResultPanel(ETarget target) : TLevelPanel(true), m_target(target) {}

TResultPanel::~TResultPanel() = default;

void TResultPanel::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* holder = session ? session->GetTaskHolder() : nullptr;
    // Without a session or its task holder nothing is written, and the dialog keeps the texts it
    // was made with.
    if (!holder)
        return;
    SetChildText("earned_value", PanelMoneyText(holder->GetEarned()));
    if (m_target == kExpertTarget)
        SetChildText("expert_value", PanelMoneyText(holder->GetExpert()));
    else if (m_target == kGoalTarget)
        SetChildText("goal_value", PanelMoneyText(holder->GetGoal()));
    SetChildText("piasters_value", TString::Format("%d", holder->GetPiasters()));
    PlaceSprite(m_piasterSprite, style, "image_piasters_pos");

    const OC50::TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    const OC50::TColor completedColor = style.GetColor("task_completed_color", black);
    const OC50::TColor failedColor = style.GetColor("task_failed_color", black);
    TResourceManager* resources = TResourceManager::GetInstance();
    FillTaskSlots(*holder, [&](const TLevelTask& task, int32_t slot, const TString& textName,
                               const OC50::TSpritePtr& sprite) {
        SetChildColor(textName.CStr(), task.done ? completedColor : failedColor);
        const char* check = task.done ? "game/game_ui/task_check_complete" : "game/game_ui/task_check_failed";
        sprite->SetTexture(resources ? resources->GetTexture(check) : nullptr);
        // The slot number is padded to two digits: slot 3 asks the style for "task_check03_pos".
        PlaceSprite(sprite, style, TString::Format("task_check%02d_pos", slot));
    });
}
