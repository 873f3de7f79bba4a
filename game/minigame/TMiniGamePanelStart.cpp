/*
 * Fills the start panel from the running session's object holder: the goal kind picks the images
 * and the goal points give the number shown.
 */
#include "game/minigame/TMiniGamePanelStart.h"

#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"

using OC50::TString;

const char* TMiniGamePanelStart::GetClassName() const { return "TMiniGamePanelStart"; }

void TMiniGamePanelStart::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    SetTitles();
    const TMiniGameSession* session = TMiniGameSession::GetInstance();
    const TMiniGameObjectHolder* objects = session ? session->GetObjectHolder() : nullptr;
    // The titles are set by now; without a session or holder the goal's images and texts are left
    // untouched.
    if (!objects)
        return;
    const int32_t kind = objects->GetGoalType();
    // Image names count from one, in two digits: kind 0 gives fruit01, kind 9 gives fruit10.
    SetChildImage("image_fruit", TString::Format("minigame/objects/fruit%02d", kind + 1));
    SetChildImage("image_juice", MiniGameJuiceImage(kind));
    SetChildText("goal_value",
                 MiniGamePanelString("label_minigame_goal_value", TString::Format("%d", objects->GetGoalPoints())));
    // One glass pays one piaster.
    SetChildText("result_cost", "1");
    SetChildImage("image_result", MiniGameJuiceImage(kind));
}
