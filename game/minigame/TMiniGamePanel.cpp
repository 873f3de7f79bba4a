/*
 * Helpers for dialogs built from named children: each looks its child up on every call and does
 * nothing if it is not found, so a dialog may leave children out. Texts come from the string
 * table, pictures from the resource manager.
 */
#include "game/minigame/TMiniGamePanel.h"

#include "core/windows/TImage.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/screens/kit/screen_flow.h"

using OC50::TString;

TString MiniGamePanelString(const char* label, const TString& value) {
    TGameStrings* strings = TGameStrings::GetInstance();
    // Without a string table the text is empty.
    return strings ? strings->GetStringXML(label, value, "", "", "", "") : TString();
}

// Kinds count from 0 but the images from 1: kind 0 gives juice01, kind 4 juice05.
TString MiniGameJuiceImage(int32_t kind) { return TString::Format("minigame/objects/juice%02d", kind + 1); }

bool TMiniGamePanel::OnTimer() {
    // The timers advance before the redraw is requested, so the next picture shows the new time.
    TGlobals::GetInstance()->UpdateTimers();
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

void TMiniGamePanel::SetChildText(const char* name, const TString& text) const {
    if (OC50::TText* child = FindChildOfKind<OC50::TText>(*this, name))
        child->SetText(text);
}

void TMiniGamePanel::SetChildImage(const char* name, const TString& texture) const {
    OC50::TImage* child = FindChildOfKind<OC50::TImage>(*this, name);
    TResourceManager* resources = TResourceManager::GetInstance();
    // The child's own scale is handed back, as SetTexture takes one along with the texture.
    if (child && resources)
        child->SetTexture(resources->GetTexture(texture), child->GetScale());
}

void TMiniGamePanel::HideChild(const char* name) const { ShowChild(*this, name, false); }

void TMiniGamePanel::SetTitles() const {
    const TString title = MiniGamePanelString("minigamestarttitle", TString::Format("%d", GetMgLevelNumber()));
    // Both children get the same text, or the shadow would not match the title.
    SetChildText("title", title);
    SetChildText("title_shadow", title);
}
