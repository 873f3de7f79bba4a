/*
 * Puts the store's money and piasters on screen by polling: TStorePanelHolder::Update reads both
 * numbers from the current TStoreObjectHolder and pushes them into the TStorePanel it owns, which
 * writes them to its text sprites. The panel registers its sprites as it is built and takes them
 * out again as it is destroyed. No earlier value is compared, so both texts are set on every
 * update.
 */
#include "game/screens/store/TStorePanel.h"

#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/hud/hud_sprites.h"

using OC50::TString;

namespace {

constexpr int32_t kStoreStatusLayer = 5010;
constexpr int32_t kStoreScoreLayer = 5011;
constexpr int32_t kStoreTextLayer = 5013;

void SetPanelText(const OC50::TTextSpritePtr& sprite, const TString& text) {
    if (sprite)
        sprite->SetText(text);
}

} // namespace

TStorePanel::TStorePanel() {
    TDataElement panel = FindPanelElement("store panel", "config/game_ui/panel_store.xml", {"panel_store"});
    if (panel) {
        const uint32_t centred = kHudCentreH | kHudCentreV;
        m_statusImage = MakeHudImage(panel, "image_panel_status", "pos_panel_status", kStoreStatusLayer);
        RegisterHudSprite(m_statusImage);
        m_scoreImage = MakeHudImage(panel, "image_panel_score", "pos_panel_score", kStoreScoreLayer);
        RegisterHudSprite(m_scoreImage);
        m_scoreText = MakeHudText(panel, "text_score", kStoreTextLayer, centred);
        RegisterHudSprite(m_scoreText);
        m_piastersText = MakeHudText(panel, "text_piasters", kStoreTextLayer, centred);
        RegisterHudSprite(m_piastersText);
    }
    // The score reads as zero money at once; the piasters text gets its first number from
    // TStorePanelHolder::Update.
    SetScore(0);
}

TStorePanel::~TStorePanel() {
    // A braced list needs one element type, so the text pointers are converted to the base sprite
    // pointer.
    for (const OC50::TSpritePtr& sprite :
         {m_statusImage, m_scoreImage, OC50::TSpritePtr(m_scoreText), OC50::TSpritePtr(m_piastersText)})
        UnregisterHudSprite(sprite);
}

void TStorePanel::SetScore(int32_t money) { SetPanelText(m_scoreText, HudNumberString("storescore", money)); }

void TStorePanel::SetPiasters(int32_t piasters) { SetPanelText(m_piastersText, TString::Format("%d", piasters)); }

TStorePanelHolder::TStorePanelHolder() : m_panel(new TStorePanel()) {}

TStorePanelHolder::~TStorePanelHolder() { delete m_panel; }

void TStorePanelHolder::Update() {
    TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
    // The panel then keeps the last numbers it was given.
    if (!holder)
        return;
    m_panel->SetScore(holder->GetMoney());
    m_panel->SetPiasters(holder->GetPiasters());
}
