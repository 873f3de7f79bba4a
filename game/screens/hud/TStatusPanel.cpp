/*
 * Builds the status panel's sprites from its XML element and registers the top-level ones for
 * drawing; shadows and the bar's cover hang from their parents instead. The constructor also loads
 * the textures, places and colours of both modes, so that SetMode only switches between them. The
 * other setters write numbers, the bar's share and the task lines into the sprites already made.
 * The destructor unregisters what the constructor registered.
 */
#include "game/screens/hud/TStatusPanel.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TTexture.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/TTextCursor.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/screens/hud/hud_sprites.h"

#include "game/core/data/data_element.h"

using OC50::TString;

namespace {

constexpr int32_t kStatusImageLayer = 5010;
constexpr int32_t kGoalImageLayer = 5011;
constexpr int32_t kScoreImageLayer = 5015;
constexpr int32_t kTasksImageLayer = 5011;
constexpr int32_t kScoreTextLayer = 5016;
// A small number, unlike the layers above 5000, because a shadow is added as a child of its text
// and not registered on its own. The bar's cover is a child in the same way.
constexpr int32_t kShadowLayer = -1;
constexpr int32_t kPiastersTextLayer = 5013;
constexpr int32_t kBarLayer = 5012;
constexpr int32_t kBarCoverLayer = 2;
constexpr int32_t kGoalTextLayer = 5013;
constexpr int32_t kTaskLineLayer = 5013;
constexpr int32_t kCheckMadeLayer = 1;

// Text and shadow are separate sprites, so both must get the same value or the shadow would show
// an old one. Either may be missing.
void SetBothTexts(const OC50::TTextSpritePtr& text, const OC50::TTextSpritePtr& shadow, const TString& value) {
    for (const OC50::TTextSpritePtr& sprite : {text, shadow})
        if (sprite)
            sprite->SetText(value);
}

void SetTextColor(const OC50::TTextSpritePtr& text, const OC50::TColor& color) {
    if (text)
        text->SetColor(color);
}

} // namespace

TStatusPanel::TStatusPanel() {
    TDataElement panel = FindHudPanelElement("config/game_ui/panel_status.xml", "panel_status");
    // Leaving here keeps every sprite pointer null; SetMode relies on that when it tests only the
    // bar.
    if (!panel)
        return;
    const uint32_t centred = kHudCentreH | kHudCentreV;

    m_statusImage = MakeHudImage(panel, "image_panel_status", "pos_panel_status", kStatusImageLayer);
    m_goalImage = MakeHudImage(panel, "image_panel_goal", "pos_panel_goal", kGoalImageLayer);
    m_scoreImage = MakeHudImage(panel, "image_panel_score", "pos_panel_score", kScoreImageLayer);
    m_tasksImage = MakeHudImage(panel, "image_panel_tasks", "pos_panel_tasks", kTasksImageLayer);
    for (const OC50::TSpritePtr& image : {m_statusImage, m_goalImage, m_scoreImage, m_tasksImage})
        RegisterHudSprite(image);

    m_scoreText = MakeHudText(panel, "text_score", kScoreTextLayer, centred);
    m_scoreShadow = MakeHudText(panel, "text_score_shadow", kShadowLayer, centred);
    RegisterHudSprite(m_scoreText);
    // The shadow is reached only through its text. Without the text it is neither attached nor
    // registered.
    if (m_scoreText && m_scoreShadow)
        m_scoreText->AddChild(m_scoreShadow);

    // Textures come with the first mode; the cover hangs from its top-left corner and is cut.
    m_bar = OC50::TSprite::Create(kBarLayer);
    m_barCover = OC50::TSprite::Create(kBarCoverLayer);
    m_barCover->GetDrawSpec().flags |= OC50::TDrawSpec::kDrawPivotOffset | OC50::TDrawSpec::kDrawSourceRect;
    // Bar and cover are created together, so a bar that exists implies a cover; SetMode uses the
    // cover without a test of its own.
    m_bar->AddChild(m_barCover);
    RegisterHudSprite(m_bar);

    // Kept as members because the modes swap them: the normal texture is the bar below the goal
    // and the cover once the goal is reached.
    m_backTexture = HudTexture(panel, "image_score_back");
    m_normalTexture = HudTexture(panel, "image_score_normal");
    m_expertTexture = HudTexture(panel, "image_score_expert");
    m_barPosNormal = RangedPlace(panel, "pos_image_score_back_normal");
    m_barPosExpert = RangedPlace(panel, "pos_image_score_back_expert");
    m_coverOffsetNormal = RangedPlace(panel, "off_image_score_normal");
    m_coverOffsetExpert = RangedPlace(panel, "off_image_score_expert");

    // The coin beside the piasters' count says what it counts.
    m_piastersImage = MakeHudImage(panel, "image_piasters", "pos_image_piasters", kPiastersTextLayer);
    RegisterHudSprite(m_piastersImage);
    m_piastersText = MakeHudText(panel, "text_piasters", kPiastersTextLayer, centred);
    m_piastersShadow = MakeHudText(panel, "text_piasters_shadow", kShadowLayer, centred);
    RegisterHudSprite(m_piastersText);
    if (m_piastersText && m_piastersShadow)
        m_piastersText->AddChild(m_piastersShadow);

    // The value takes the label's colours.
    TDataElement labelStyle = panel->FirstChildElement("text_goal_label");
    m_goalLabel = MakeHudText(panel, "text_goal_label", kGoalTextLayer, centred);
    // Opaque black is the fallback for a colour the style does not give.
    m_labelColorNormal = RangedColor(labelStyle, "color_normal", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    m_labelColorExpert = RangedColor(labelStyle, "color_expert", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    RegisterHudSprite(m_goalLabel);
    m_goalValue = MakeHudText(panel, "text_goal_value", kGoalTextLayer, centred);
    m_valueColorNormal = m_labelColorNormal;
    m_valueColorExpert = m_labelColorExpert;
    RegisterHudSprite(m_goalValue);

    m_completeAlpha = RangedFloat(panel, "text_complete_alpha", kAlpha, 0.0f);

    // Fetched once and shared by the check signs of all lines.
    const std::shared_ptr<OC50::TTexture> check = HudTexture(panel, "image_check_complete");
    for (int32_t line = 0; line < kTaskLines; ++line) {
        OC50::TTextSpritePtr& text = m_taskTexts[line];
        text = MakeHudText(panel, "text_task", kTaskLineLayer, 0);
        SetSpritePosition(text, RangedPlace(panel, TString::Format("pos_task_text%.02d", line + 1).CStr()));
        RegisterHudSprite(text);

        OC50::TSpritePtr& mark = m_taskChecks[line];
        mark = OC50::TSprite::Create(kCheckMadeLayer);
        mark->SetTexture(check);
        SetSpritePosition(mark, RangedPlace(panel, TString::Format("pos_task_check%.02d", line + 1).CStr()));
        // Replaces the layer given at creation, so the sign ends up on the same layer as its task
        // text.
        mark->SetLayer(kTaskLineLayer);
        // Hidden until SetTasks finds a finished task for this line, so a line without a task
        // shows no sign.
        mark->SetVisible(false);
        RegisterHudSprite(mark);
    }

    // Gives the score a text before the first update. The bar has no texture and the goal no label
    // until SetMode is called.
    SetScore(0);
}

TStatusPanel::~TStatusPanel() {
    // The list follows the registrations above. Shadows and the bar's cover are absent because
    // they were never registered; the text pointers are converted so that one list can hold both
    // sprite types.
    for (const OC50::TSpritePtr& sprite :
         {m_statusImage, m_goalImage, m_scoreImage, m_tasksImage, m_piastersImage, OC50::TSpritePtr(m_scoreText), m_bar,
          OC50::TSpritePtr(m_piastersText), OC50::TSpritePtr(m_goalLabel), OC50::TSpritePtr(m_goalValue)})
        UnregisterHudSprite(sprite);
    for (int32_t line = 0; line < kTaskLines; ++line) {
        UnregisterHudSprite(m_taskChecks[line]);
        UnregisterHudSprite(m_taskTexts[line]);
    }
}

void TStatusPanel::SetMode(int32_t mode) {
    if (!m_bar)
        return;
    // Colours, textures and places stay as the last valid mode left them.
    if (mode != kBelowGoal && mode != kGoalReached) {
        if (m_goalLabel)
            m_goalLabel->SetText("");
        return;
    }
    const bool normal = mode == kBelowGoal;
    SetTextColor(m_goalLabel, normal ? m_labelColorNormal : m_labelColorExpert);
    if (m_goalLabel)
        m_goalLabel->SetText(
            TGameStrings::GetInstance()->GetStringXML(normal ? "levelgoal" : "levelexpert", "", "", "", "", ""));
    SetTextColor(m_goalValue, normal ? m_valueColorNormal : m_valueColorExpert);
    // The cover shows what lies beyond the reached part: the empty back below the goal, the full
    // normal bar afterwards. Bar and cover must change together, or the cut would reveal the wrong
    // pair.
    m_bar->SetTexture(normal ? m_normalTexture : m_expertTexture);
    m_barCover->SetTexture(normal ? m_backTexture : m_normalTexture);
    SetSpritePosition(m_bar, normal ? m_barPosNormal : m_barPosExpert);
    SetSpritePosition(m_barCover, normal ? m_coverOffsetNormal : m_coverOffsetExpert);
}

void TStatusPanel::SetGoal(int32_t value) {
    if (m_goalValue)
        m_goalValue->SetText(HudNumberString("levelscore", value));
}

void TStatusPanel::SetScore(int32_t value) { SetBothTexts(m_scoreText, m_scoreShadow, HudNumberString("levelscore", value)); }

void TStatusPanel::SetPiasters(int32_t value) {
    SetBothTexts(m_piastersText, m_piastersShadow, TString::Format("%d", value));
}

void TStatusPanel::SetProgress(float progress) {
    // The cover gets the share not yet reached: progress 0.25 leaves 0.75 of it, and 1 or more
    // leaves none. The 2.0 that the HUD sends for a whole bar therefore needs no special case.
    SetSpriteProgress(m_barCover, progress <= 1.0f ? 1.0f - progress : 0.0f, false);
}

void TStatusPanel::SetTasks(const TTaskHolder::TTaskMap& tasks) {
    int32_t line = 0;
    // Stops at whichever ends first, the tasks or the lines: of three tasks the third is not
    // shown, and with one task the second line is not touched.
    for (auto it = tasks.begin(); it != tasks.end() && line < kTaskLines; ++it, ++line) {
        const TLevelTask& task = it->second;
        if (m_taskChecks[line])
            m_taskChecks[line]->SetVisible(task.done);
        if (const OC50::TTextSpritePtr& text = m_taskTexts[line]) {
            // Written in both cases, so a line that passes to an unfinished task gets its full
            // alpha back.
            text->GetDrawSpec().alpha = task.done ? m_completeAlpha : 1.0f;
            // The leading :: is needed because the member GetTaskText, which takes a line number,
            // hides the free function of that name.
            text->SetText(::GetTaskText(task));
        }
    }
}
