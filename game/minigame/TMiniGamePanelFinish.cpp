/*
 * Compares the running session's score with the best stored for the level and fills the panel
 * along one of two paths. A higher score hides the old-best row, is stored and paid for, and
 * returns early; any other score hides the new-record texts and shows the stored best instead. The
 * score, its juice image and the earned amount are set before the paths part, so both show them.
 */
#include "game/minigame/TMiniGamePanelFinish.h"

#include "core/shell/TPrefsDB.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"

using OC50::TString;

const char* TMiniGamePanelFinish::GetClassName() const { return "TMiniGamePanelFinish"; }

void TMiniGamePanelFinish::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    const TMiniGameSession* session = TMiniGameSession::GetInstance();
    const TMiniGameObjectHolder* objects = session ? session->GetObjectHolder() : nullptr;
    const int32_t kind = objects ? objects->GetGoalType() : 0;
    const int32_t score = session ? session->GetScore() : 0;
    // Read before SetMgLevelScore overwrites it: the payment and the choice of path both need the
    // old value.
    const int32_t best = GetMgLevelScore(-1);
    const TString juice = MiniGameJuiceImage(kind);
    const TString scoreText = TString::Format("%d", score);

    SetTitles();
    SetChildImage("image_juice", juice);
    SetChildText("text_score_value", MiniGamePanelString("label_minigame_score_value", scoreText));
    // What this play pays: a new best pays the glasses above the old best, any other play nothing.
    const int32_t earned = score > best ? SaturateToInt32(int64_t(score) - best) : 0;
    SetChildText("text_earned_value", TString::Format("%d", earned));
    // The test is strict, so equalling the best is a replay: with a best of 12, a score of 20 pays
    // 8 and a score of 12 pays 0.
    if (score > best) {
        for (const char* name : {"text_highscore", "image_juice_highscore", "text_highscore_value",
                                 "highscore_earned_label", "text_highscore_earned", "image_highscore_earned"})
            HideChild(name);
        SetMgLevelScore(score, -1);
        // Held at the int range's end: a stored best far below the score must not wrap it.
        SetPiastersNumber(SaturateToInt32(int64_t(GetPiastersNumber()) + earned));
        TPlayerSettings* settings = TPlayerSettings::GetInstance();
        // Comes after both the new best and the piasters are set, so one commit follows the two
        // changes.
        if (OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr)
            prefs->Commit();
        return;
    }
    HideChild("text_new_highscore");
    HideChild("text_replay");
    const TString bestText = TString::Format("%d", best);
    SetChildImage("image_juice_highscore", juice);
    SetChildText("text_highscore_value", MiniGamePanelString("label_minigame_score_value", bestText));
    SetChildText("text_highscore_earned", bestText);
}
