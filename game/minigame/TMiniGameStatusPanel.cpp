/*
 * Builds the score, glass and count of the mini-game HUD and changes them when told to. The
 * constructor makes the sprites and registers them with the HUD, the setters push new values into
 * them, and the destructor unregisters them. The panel keeps no copy of the score or the count, so
 * whoever owns those numbers must call the setters at each change.
 */
#include "game/minigame/TMiniGameStatusPanel.h"

#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/hud/hud_sprites.h"

#include "game/core/data/data_element.h"

using OC50::TString;

namespace {

constexpr int32_t kMgStatusImageLayer = 5010;
constexpr int32_t kMgGlassLayer = 5012;
constexpr int32_t kMgScoreImageLayer = 5015;
constexpr int32_t kMgStatusTextLayer = 5016;
constexpr int32_t kMgStatusShadowLayer = -1;

// Asked once, while the glass is built: a session made later does not change the kind of a glass
// that already exists.
int32_t SessionGoalType() {
    const TMiniGameSession* session = TMiniGameSession::GetInstance();
    const TMiniGameObjectHolder* objects = session ? session->GetObjectHolder() : nullptr;
    return objects ? objects->GetGoalType() : 0;
}

} // namespace

TMiniGameStatusPanel::TMiniGameStatusPanel() {
    TDataElement panel = FindHudPanelElement("config/game_ui/panel_status_mg.xml", "panel_status");
    const uint32_t centred = kHudCentreH | kHudCentreV;
    if (panel) {
        m_statusImage = MakeHudImage(panel, "image_panel_status", "pos_panel_status", kMgStatusImageLayer);
        RegisterHudSprite(m_statusImage);
        m_scoreImage = MakeHudImage(panel, "image_panel_score", "pos_panel_score", kMgScoreImageLayer);
        RegisterHudSprite(m_scoreImage);
        m_scoreText = MakeHudText(panel, "text_score", kMgStatusTextLayer, centred);
        m_scoreShadow = MakeHudText(panel, "text_score_shadow", kMgStatusShadowLayer, centred);
        RegisterHudSprite(m_scoreText);
        // The shadow hangs on the score text and is not registered itself, which is why the
        // destructor's list leaves it out.
        if (m_scoreText && m_scoreShadow)
            m_scoreText->AddChild(m_scoreShadow);
    }

    // Made even without the panel element, because SetCount and SetGlassVisible use the glass
    // without a null test.
    m_glass = std::make_unique<TMiniGameGlass>(SessionGoalType());
    m_glass->SetPosition(RangedPlace(panel, "pos_glass"));
    m_glass->SetLayer(kMgGlassLayer);
    m_glass->SetVisible(false);

    if (panel) {
        m_pointsText = MakeHudText(panel, "text_points", kMgStatusTextLayer, centred);
        if (m_pointsText)
            m_pointsText->SetVisible(false);
        RegisterHudSprite(m_pointsText);
    }
    // These come last, as they write to the glass and texts made above; the count starts as "0 /
    // 0" with an empty glass.
    SetScore(0);
    SetCount(0, 0);
}

TMiniGameStatusPanel::~TMiniGameStatusPanel() {
    m_glass.reset();
    for (const OC50::TSpritePtr& sprite :
         {m_statusImage, m_scoreImage, OC50::TSpritePtr(m_scoreText), OC50::TSpritePtr(m_pointsText)})
        UnregisterHudSprite(sprite);
}

void TMiniGameStatusPanel::SetScore(int32_t value) {
    const TString text = TString::Format("%d", value);
    for (const OC50::TTextSpritePtr& sprite : {m_scoreText, m_scoreShadow})
        if (sprite)
            sprite->SetText(text);
}

void TMiniGameStatusPanel::SetCount(int32_t collected, int32_t goal) {
    // Divided as doubles, so 3 of 4 gives 0.75 where integers would give 0. The result is not
    // clamped here: 5 of 4 passes 1.25 on to the glass.
    m_glass->SetProgress(goal != 0 ? float(double(collected) / double(goal)) : 0.0f);
    if (m_pointsText)
        m_pointsText->SetText(TString::Format("%d / %d", collected, goal));
}

void TMiniGameStatusPanel::SetGlassVisible(bool visible) {
    m_glass->SetVisible(visible);
    if (m_pointsText)
        m_pointsText->SetVisible(visible);
}
