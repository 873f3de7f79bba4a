/*
 * Fills in the dialog shown before a level: title, goal and expert values, and one row per task.
 * All of it is written once, when the children are ready, and the sprites placed here are later
 * drawn by the base panel. An open task shows its cost beside a piaster picture, a finished one a
 * check mark and another text colour.
 */
#include "game/screens/panels/TPanelStart.h"

#include "core/windows/TWindowStyle.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"

using OC50::TString;

// False means that no separate piaster sprite is made; the piasters seen here are textures on the
// task sprites.
TPanelStart::TPanelStart() : TGameWindowType(false) {}

TPanelStart::~TPanelStart() = default;

const char* TPanelStart::GetClassName() const { return "TPanelStart"; }

void TPanelStart::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    const TString level = TString::Format("%d", GetLevelNumber());
    TGameStrings* strings = TGameStrings::GetInstance();
    SetChildText("title", strings->GetStringXML("starttitle", level, "", "", "", ""));
    // The shadow is a separate text child, so it must receive the same string as the title.
    SetChildText("title_shadow", strings->GetStringXML("starttitle", level, "", "", "", ""));

    TLevelSession* session = TLevelSession::GetInstance();
    TTaskHolder* holder = session ? session->GetTaskHolder() : nullptr;
    // Without a session or its tasks only the titles are filled in, and the task sprites stay
    // hidden.
    if (!holder)
        return;
    SetChildText("goal_value", PanelMoneyText(holder->GetGoal()));
    SetChildText("expert_value", PanelMoneyText(holder->GetExpert()));

    // Read once for all slots; black is used when the style names no colour.
    const OC50::TColor completedColor = style.GetColor("task_completed_color", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    TResourceManager* resources = TResourceManager::GetInstance();
    // A task a newcomer cannot read alone (a combo) is said in a sentence under the tasks: the
    // first one shown that has one.
    TString about;
    FillTaskSlots(*holder, [&](const TLevelTask& task, int32_t slot, const TString& textName,
                               const OC50::TSpritePtr& sprite) {
        // Finished tasks count as well. If slot 1 has no sentence and slot 2 has one, slot 2's is
        // kept; once one is found, later slots are not asked.
        if (about.IsEmpty())
            about = GetTaskAboutText(task);
        // Both branches use the slot's one sprite, with different textures and style keys: slot 1
        // reads "task_gold01_pos" while open and "task_check01_pos" when done. The cost text is
        // written only for an open task.
        if (!task.done) {
            SetChildText(TString::Format("task_cost0%d", slot).CStr(), TString::Format("%d", GetTaskCost(task.kind)));
            sprite->SetTexture(resources ? resources->GetTexture("game/game_ui/piasters") : nullptr);
            PlaceSprite(sprite, style, TString::Format("task_gold%02d_pos", slot));
        } else {
            SetChildColor(textName.CStr(), completedColor);
            sprite->SetTexture(resources ? resources->GetTexture("game/game_ui/task_check_complete") : nullptr);
            PlaceSprite(sprite, style, TString::Format("task_check%02d_pos", slot));
        }
    });
    // Written even when empty, so text the dialog's script gave this child does not remain when no
    // task needs explaining.
    SetChildText("task_about", about);
}
