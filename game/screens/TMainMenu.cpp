#include "game/screens/TMainMenu.h"

#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/core/TGameStrings.h"
#include "game/core/TGlobals.h"
#include "game/core/TMusicPlayer.h"
#include "game/core/TPlayerSettings.h"
#include "game/core/TResourceManager.h"
#include "game/core/game_lua.h"
#include "game/effects/TGraphics.h"
#include "game/screens/screen_flow.h"
#include "game/world/TSeagullHolder.h"
#include "game/world/TShipHolder.h"

#include <tinyxml.h>

namespace {

constexpr int8_t kMenuReloadKey = 0x52; // 'R'

constexpr const char* kMenuReloadScript = "SetGamePart(1); SwapToModal('scripts/loader.lua');";
constexpr const char* kMenuResolutionWarning = "DoModal('scripts/screen_resolution_fail.lua')";

OC50::TWindowScript* MenuScript() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    return manager ? manager->GetScript() : nullptr;
}

// The named first child element of a cached configuration document; null without the document.
const TiXmlElement* MenuSceneryElement(const char* path, const char* name) {
    TResourceManager* resources = TResourceManager::GetInstance();
    TiXmlDocument* document = resources ? resources->GetXmlDocument(path) : nullptr;
    return document ? document->FirstChildElement(name) : nullptr;
}

// The "welcome" entry with the name as its first value. The string table reads a value that
// begins with "%" as the label of another entry, so a name such as "%1%" would turn the whole
// greeting into the missing-text mark: a plain slot goes in, and the name into its place.
OC50::TString MenuWelcomeText(TGameStrings& strings, const OC50::TString& name) {
    static constexpr const char* kNameSlot = "\x01";
    OC50::TString text = strings.GetStringXML("welcome", kNameSlot, "", "", "", "");
    text.Replace(kNameSlot, name);
    return text;
}

} // namespace

TMainMenu::TMainMenu() {
    if (lua_State* L = GameLuaState())
        OC50::LuaBindMember(L, "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
    if (TMusicPlayer* music = TMusicPlayer::GetInstance())
        music->PlayMainMenuMusic();
}

TMainMenu::~TMainMenu() {
    m_environment.reset();
    m_ships.reset();
    m_seagulls.reset();
    UnbindGameGlobals(*this, {"SetWelcomeName"});
    if (m_reloadOnClose)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
}

const char* TMainMenu::GetClassName() const { return "TMainMenu"; }

void TMainMenu::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    StartScreenTimer(*this);
}

void TMainMenu::PostChildrenInit(OC50::TWindowStyle& style) {
    SetWelcomeName();
    TWindow::PostChildrenInit(style);
    // Built only when their document is there: a missing one leaves that part out.
    if (const TiXmlElement* root = MenuSceneryElement("config/mainmenu/environment.xml", "root"))
        m_environment = std::make_unique<TGraphics>(root);
    if (const TiXmlElement* ships = MenuSceneryElement("config/mainmenu/ships.xml", "ships"))
        m_ships = std::make_unique<TShipHolder>(ships);
    if (const TiXmlElement* gulls = MenuSceneryElement("config/mainmenu/seagulls.xml", "root"))
        m_seagulls = std::make_unique<TSeagullHolder>(gulls);
}

void TMainMenu::Draw() { DrawScreenSprites(); }

void TMainMenu::PostDraw() {}

bool TMainMenu::OnTimer() {
    if (TGlobals* globals = TGlobals::GetInstance())
        globals->UpdateTimers();
    // The environment is not stepped: its fades stay where its document puts them.
    if (m_ships)
        m_ships->Update();
    if (m_seagulls)
        m_seagulls->Update();
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (settings && !settings->IsHighResolutionAvailable()) {
        // The flag is the run's, not the window's: later menus do not warn again.
        settings->SetHighResolutionAvailable(true);
        if (OC50::TWindowScript* script = MenuScript())
            script->DoLuaString(kMenuResolutionWarning, -1);
    }
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TMainMenu::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (key == kMenuReloadKey && settings && settings->CheatsEnabled()) {
        m_reloadOnClose = true;
        if (OC50::TWindowScript* script = MenuScript())
            script->DoLuaString(kMenuReloadScript, -1);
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
