/*
 * Passes the profiles from the player settings to the dialog's script and reads the choice back
 * from the buttons' toggle states. The names go out once the children are initialised, and again
 * whenever a script calls the bound function. No selection is stored here: each query searches the
 * buttons afresh. A button's index doubles as the profile's index in the settings, so the names
 * must be sent in that order.
 */
#include "game/screens/menu/TChoosePlayer.h"

#include "core/render/TTextMarkupState.h"
#include "core/windows/TButton.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/runtime/game_lua.h"
#include "game/screens/kit/screen_texts.h"

#include <algorithm>
#include <vector>

// The constructor and the destructor both use this table, so a function added here is bound and
// unbound without touching either.
TGameGlobals<TChoosePlayer> TChoosePlayer::LuaGlobals() {
    static constexpr TGameGlobal<TChoosePlayer> kGlobals[] = {
        {"SetPlayerChoices", &PushGameMember<&TChoosePlayer::SetPlayerChoices>,
         "hands the profiles' names and the current one to the dialog's script"},
        {"GetCurrentSelectedUser", &PushGameMember<&TChoosePlayer::GetCurrentSelectedUser>,
         "the index of the profile button toggled on (0 when none is)"},
        {"GetSelectedPlayerName", &PushGameMember<&TChoosePlayer::GetSelectedPlayerName>,
         "the name of the profile whose button is toggled on"},
    };
    return kGlobals;
}

TChoosePlayer::TChoosePlayer() { BindGameGlobals(*this, LuaGlobals()); }

TChoosePlayer::~TChoosePlayer() { UnbindGameGlobals(*this, LuaGlobals()); }

const char* TChoosePlayer::GetClassName() const { return "TChoosePlayer"; }

void TChoosePlayer::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    // A missing manager gives a null script, so the test below covers both; the buttons then stay
    // as they are.
    OC50::TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!settings || !script)
        return;
    // The full number goes to the script, while the names stop at the button limit: with 12
    // profiles the call is built from the count 12 and ten names.
    const int count = settings->GetNumUsers();
    std::vector<OC50::TString> names;
    // Shown as typed: the buttons' labels are mark-up.
    for (int user = 0; user < std::min(count, kProfileButtons); ++user)
        names.push_back(OC50::EscapeMarkup(settings->GetUserName(user)));
    // The names go in as escaped literals: whatever the player typed stays one string.
    script->DoLuaString(UpdatePlayerChoicesText(settings->GetCurrentUser(), count, names), -1);
}

// A result of 0 is ambiguous: it means either that "button0" is on or that no button is. A missing
// button does not end the search, so gaps in the dialog are harmless.
int TChoosePlayer::GetCurrentSelectedUser() {
    for (int index = 0; index < kProfileButtons; ++index) {
        const OC50::TWindow* window = FindChild(OC50::TString::Format("button%d", index), -1);
        // The kind test must come before the cast, since a child of another type may bear the
        // name.
        if (window && window->IsKindOf(OC50::TButton::ClassId()) &&
            static_cast<const OC50::TButton*>(window)->GetToggleState())
            return index;
    }
    return 0;
}

// With no button on, the index falls back to 0, so this answers the first profile's name. The
// string is empty without settings.
OC50::TString TChoosePlayer::GetSelectedPlayerName() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    return settings ? settings->GetUserName(GetCurrentSelectedUser()) : OC50::TString();
}
