/*
 * Builds the level timer's sprites from a layout and moves the clock by the fraction of time left.
 * The default constructor delegates to the layout one, so both take the same path. The clock's
 * frame and the closed sign follow SetTimeLeft, while SetTimeElapsed only writes the text of
 * seconds. The sign's two texts are its children, and the sign is what gets registered.
 */
#include "game/screens/hud/TTimerPanel.h"

#include "core/sprites/TAnimatedTexture.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/screens/hud/hud_sprites.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

constexpr int32_t kTimerPanelLayer = 5010;
constexpr int32_t kClockLayer = 5011;
constexpr int32_t kLevelTextLayer = 5013;
constexpr int32_t kTimeTextLayer = 5014;
constexpr int32_t kClosedSignLayer = 5015;
constexpr int32_t kClosedShadowLayer = 1;
constexpr int32_t kClosedTextLayer = 2;

} // namespace

TTimerPanel::TTimerPanel()
    : TTimerPanel(TLayout{"config/game_ui/panel_timer.xml", kTimerPanelLayer, kClockLayer, GetLevelNumber()}) {}

TTimerPanel::TTimerPanel(const TLayout& layout) {
    TDataElement panel = FindHudPanelElement(layout.document, "panel_timer");
    // Without the element no sprite is made; the setters test their pointers and then do nothing.
    if (!panel)
        return;
    const uint32_t centred = kHudCentreH | kHudCentreV;

    m_panel = MakeHudImage(panel, "image_panel_timer", "pos_panel_timer", layout.panelLayer);
    RegisterHudSprite(m_panel);

    m_levelText = MakeHudText(panel, "text_level", kLevelTextLayer, centred);
    if (m_levelText)
        m_levelText->SetText(HudNumberString("levelnumber", layout.levelNumber));
    RegisterHudSprite(m_levelText);

    // Written every frame but drawn nowhere: it is registered with nothing.
    m_timeText = MakeHudText(panel, "text_time", kTimeTextLayer, centred);
    if (m_timeText)
        m_timeText->SetText("0");

    m_clock = OC50::TAnimatedSprite::Create(layout.clockLayer);
    // With no resource manager or no file name the clock sprite still exists, only without a
    // texture, and is placed and registered all the same.
    if (TResourceManager* resources = TResourceManager::GetInstance())
        if (const TString name = panel.FileText("image_clock"); !name.IsEmpty())
            m_clock->SetTexture(resources->GetAnimatedTexture(name));
    SetSpritePosition(m_clock, RangedPlace(panel, "pos_clock"));
    RegisterHudSprite(m_clock);

    m_closedSign = MakeHudImage(panel, "image_closed", "pos_closed", kClosedSignLayer);
    // Starts hidden; SetTimeLeft shows it when the time runs out.
    m_closedSign->SetVisible(false);
    RegisterHudSprite(m_closedSign);

    const TString closed = TGameStrings::GetInstance()->GetStringXML("levelclosed", "", "", "", "", "");
    m_closedShadow = MakeHudText(panel, "text_closed_shadow", kClosedShadowLayer, centred);
    m_closedText = MakeHudText(panel, "text_closed", kClosedTextLayer, centred);
    for (const OC50::TTextSpritePtr& text : {m_closedShadow, m_closedText})
        if (text) {
            text->SetText(closed);
            m_closedSign->AddChild(text);
        }

    // Puts the clock on its first frame, as a full fraction means no time used.
    SetTimeLeft(1.0f);
}

TTimerPanel::~TTimerPanel() {
    UnregisterHudSprite(m_panel);
    UnregisterHudSprite(m_clock);
    UnregisterHudSprite(m_levelText);
    UnregisterHudSprite(m_timeText);
    UnregisterHudSprite(m_closedSign);
}

void TTimerPanel::SetTimeLeft(float fraction) {
    // A negative fraction leaves the clock's frame alone but still shows the closed sign below.
    if (fraction >= 0.0f && m_clock) {
        const int32_t frames = m_clock->GetFrameCount();
        // Each frame stands for an equal part of the level time, the last for the last part; time
        // set past the level time shows the first frame; a clock without frames keeps its own.
        if (frames > 0) {
            const float used = 1.0f - std::min(fraction, 1.0f);
            // With 10 frames and 0.35 left, 0.65 is used and 6.5 is cut to frame 6. With nothing
            // left the product is 10, one past the end, so the clamp holds it at frame 9.
            const int32_t frame = std::clamp(int32_t(float(frames) * used), 0, frames - 1);
            m_clock->SetFrame(frame);
        }
    }
    // The sign is only switched on here: a later call with time left does not hide it again.
    if (fraction <= 0.0f && m_closedSign)
        m_closedSign->SetVisible(true);
}

void TTimerPanel::SetTimeElapsed(float seconds) {
    // Saturating matters because a plain cast of a float beyond the int32 range is undefined.
    if (m_timeText)
        m_timeText->SetText(TString::Format("%d", OC50::SaturateToInt32(seconds)));
}
