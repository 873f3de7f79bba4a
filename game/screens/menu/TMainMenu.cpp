#include "game/screens/menu/TMainMenu.h"

#include "core/render/TTextMarkupState.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/runtime/game_lua.h"
#include "game/screens/menu/TMenuScenery.h"
#include "game/screens/kit/screen_flow.h"

namespace {

constexpr int8_t kMenuReloadKey = 0x52; // 'R'

constexpr const char* kMenuResolutionWarning = "DoModal('scripts/screen_resolution_fail.lua')";
constexpr const char* kMenuProfileNotice = "DoModal('scripts/profile_unreadable.lua')";

// The "welcome" entry with the name as its first value. The string table reads a value that
// begins with "%" as the label of another entry, so a name such as "%1%" would turn the whole
// greeting into the missing-text mark: a plain slot goes in, and the name into its place, as
// plain text (the greeting is mark-up, the name what the player typed).
OC50::TString MenuWelcomeText(TGameStrings& strings, const OC50::TString& name) {
    static constexpr const char* kNameSlot = "\x01";
    OC50::TString text = strings.GetStringXML("welcome", kNameSlot, "", "", "", "");
    text.Replace(kNameSlot, OC50::EscapeMarkup(name));
    return text;
}

} // namespace

TGameGlobals<TMainMenu> TMainMenu::LuaGlobals() {
    static constexpr TGameGlobal<TMainMenu> kGlobals[] = {
        {"SetWelcomeName", &PushGameMember<&TMainMenu::SetWelcomeName>,
         "writes the current player's greeting into the menu's \"welcome\" text"},
    };
    return kGlobals;
}

TMainMenu::TMainMenu() {
    BindGameGlobals(*this, LuaGlobals());
    if (TMusicPlayer* music = TMusicPlayer::GetInstance())
        music->PlayMainMenuMusic();
}

TMainMenu::~TMainMenu() {
    m_scenery.reset();
    UnbindGameGlobals(*this, LuaGlobals());
    if (m_reloadOnClose)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
}

const char* TMainMenu::GetClassName() const { return "TMainMenu"; }

TGraphics* TMainMenu::GetEnvironment() const { return m_scenery ? m_scenery->GetEnvironment() : nullptr; }

TShipHolder* TMainMenu::GetShips() const { return m_scenery ? m_scenery->GetShips() : nullptr; }

TSeagullHolder* TMainMenu::GetSeagulls() const { return m_scenery ? m_scenery->GetSeagulls() : nullptr; }

void TMainMenu::PostChildrenInit(OC50::TWindowStyle& style) {
    SetWelcomeName();
    TWindow::PostChildrenInit(style);
    m_scenery = std::make_unique<TMenuScenery>("mainmenu");
}

void TMainMenu::Draw() { DrawScreenSprites(); }

bool TMainMenu::OnTimer() {
    if (TGlobals* globals = TGlobals::GetInstance())
        globals->UpdateTimers();
    if (m_scenery)
        m_scenery->Update();
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    // Said over the menu itself. The step may come in the pass whose script opened the first
    // player's dialog over the menu: a notice over that dialog would leave its name field without
    // the keys once closed, so the notices wait until it has closed.
    if (settings && manager && manager->GetTopModal() == GetParentModal()) {
        // The flags are the run's, not the window's: later menus do not say it again. Notices due
        // together open one after the other, in one script run.
        OC50::TString notices;
        if (!settings->IsHighResolutionAvailable()) {
            settings->SetHighResolutionAvailable(true);
            notices = kMenuResolutionWarning;
        }
        if (settings->TakeUnreadableProfileNotice())
            notices += OC50::TString(notices.IsEmpty() ? "" : "; ") + kMenuProfileNotice;
        if (notices.IsNotEmpty())
            RunScreenScript(notices);
    }
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TMainMenu::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (key == kMenuReloadKey && settings && settings->CheatsEnabled()) {
        m_reloadOnClose = true;
        RunScreenScript(GamePartSwapText(1));
    }
    return true;
}

void TMainMenu::SetWelcomeName() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings)
        return;
    if (settings->GetNumUsers() > 0) {
        OC50::TWindow* welcome = FindChild("welcome", -1);
        TGameStrings* strings = TGameStrings::GetInstance();
        if (welcome && welcome->IsKindOf(OC50::TText::ClassId()) && strings)
            static_cast<OC50::TText*>(welcome)->SetText(MenuWelcomeText(*strings, settings->GetCurrentUserName()));
        return;
    }
    for (const char* name : {"welcome", "changeplayer"})
        if (OC50::TWindow* window = FindChild(name, -1))
            window->SetVisible(false);
}
