#include "game/screens/store/TPanelBuy.h"

#include "core/render/TTexture.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/screens/store/TBuyOffer.h"
#include "game/screens/hud/hud_sprites.h"
#include "game/screens/kit/screen_flow.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

constexpr int32_t kBuyPanelLayer = 5000;
constexpr int32_t kBuyLabelShadowLayer = 1;
constexpr int32_t kBuyLabelLayer = 2;
constexpr uint32_t kBuyTextCentred = kHudCentreH | kHudCentreV;
// The screen's centre, which the panel opens toward, and its gap to the offer.
constexpr float kBuyScreenCentreX = 512.0f;
constexpr float kBuyScreenCentreY = 384.0f;
constexpr int64_t kBuyPanelGap = 20;

constexpr const char* kBuyButtonsText =
    "MakeDialog{  \n"
    "SetStyle(ButtonBuyStyle),    Button{  \n"
    "          name='button_buy',x=%d,y=%d,          command= function() %s(); end          }; \n"
    "SetStyle(ButtonCancelStyle),    Button{  \n"
    "          name='button_cancel',x=%d,y=%d,          command= function() %s(); end          }; \n"
    "} \n";

// Held to a state's seconds: a fade of an hour (or one that never ends) would keep the panel from
// closing, so its owner would keep it for that long.
float FadeSeconds(TDataElement panel, const char* name) { return RangedSeconds(panel, name); }

// A text sprite of the panel's style child, with the text, hung under the panel image.
OC50::TTextSpritePtr MakeBuyText(TDataElement panel, const char* style, const TString& text,
                                 const OC50::TSpritePtr& parent) {
    OC50::TTextSpritePtr sprite = CreateTextSprite(panel->FirstChildElement(style), kHudCentreH, kHudCentreV);
    if (!sprite)
        return sprite;
    sprite->SetText(text);
    parent->AddChild(sprite);
    return sprite;
}

} // namespace

TPanelBuy::TTexts TPanelBuy::OfferTexts(const TBuyOffer* offer) {
    TTexts texts;
    if (!offer)
        return texts;
    texts.label = offer->GetLabel();
    texts.description = offer->GetDescription();
    if (TGameStrings* strings = TGameStrings::GetInstance())
        texts.price = strings->GetStringXML("object_price", PriceText(offer->GetPrice()), "", "", "", "");
    return texts;
}

TPanelBuy::TPanelBuy(TBuyOffer* offer) : TPanelBuy(offer, OfferTexts(offer)) {}

void TPanelBuy::AskPanelNames(TDataElement panel) {
    if (!panel)
        return;
    // The delay before a panel shows is the store's, which opens it.
    for (const char* name :
         {"fade_in_delay", "fade_out_delay", "button_buy_position", "button_cancel_position", "panel_show_delay"})
        panel->Has(name);
    for (const char* name : {"text_label_shadow", "text_label", "text_description", "text_price"})
        panel->FirstChildElement(name);
}

TPanelBuy::TPanelBuy(TBuyOffer* offer, const TTexts& texts)
    : m_offer(offer), m_buyFunction(texts.buyFunction), m_cancelFunction(texts.cancelFunction),
      m_spriteSet(texts.spriteSet), m_buttonsAfterFadeIn(texts.buttonsAfterFadeIn) {
    TDataElement panel = FindPanelElement("buy panel", "config/game_ui/panel_buy.xml", {"root", "panel_buy"});
    // What this panel leaves (a label's shadow) is another panel's.
    AskPanelNames(panel);
    m_fadeInTime = FadeSeconds(panel, "fade_in_delay");
    m_fadeOutTime = FadeSeconds(panel, "fade_out_delay");

    if (panel) {
        TResourceManager* resources = TResourceManager::GetInstance();
        m_panel = OC50::TSprite::Create(kBuyPanelLayer,
                                        resources ? resources->GetTexture("game/game_ui/panel_buy") : nullptr);
    }
    const OC50::TVec2 at = m_offer ? m_offer->GetOfferPosition() : OC50::TVec2(0.0f, 0.0f);
    SetPosition(at.x, at.y);
    SetSpritePosition(m_panel, m_position);

    if (panel) {
        if (texts.labelShadow)
            m_labelShadow = MakeBuyText(panel, "text_label_shadow", texts.label, m_panel);
        m_label = MakeBuyText(panel, "text_label", texts.label, m_panel);
        // The layers order the two among the panel's children: the shadow under the label.
        if (m_labelShadow)
            m_labelShadow->SetLayer(kBuyLabelShadowLayer);
        if (m_label)
            m_label->SetLayer(kBuyLabelLayer);
        m_description = MakeBuyText(panel, "text_description", texts.description, m_panel);
        m_price = MakeBuyText(panel, "text_price", texts.price, m_panel);
    }
    TDataElement priceStyle = panel ? panel->FirstChildElement("text_price") : nullptr;
    m_priceColorDisabled = RangedColor(priceStyle, "color_dis", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    m_priceColor = RangedColor(priceStyle, "color", OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));

    RegisterHudSprite(m_panel, m_spriteSet);

    m_buyButtonPosition = m_position + RangedPlace(panel, "button_buy_position");
    m_cancelButtonPosition = m_position + RangedPlace(panel, "button_cancel_position");
}

TPanelBuy::~TPanelBuy() {
    // Left up, the buttons would call the owner's functions for a panel that is gone.
    if (m_buttonsUp)
        RemoveButtons();
    UnregisterHudSprite(m_panel, m_spriteSet);
}

void TPanelBuy::Show() {
    if (m_price)
        m_price->SetColor(m_offer && m_offer->CanBuy() ? m_priceColor : m_priceColorDisabled);
    SetState(kFadingIn);
}

void TPanelBuy::Hide() { SetState(kFadingOut); }

void TPanelBuy::ShowButtons() { SetState(kWithButtons); }

void TPanelBuy::SetAlpha(float alpha) {
    if (m_panel)
        m_panel->GetDrawSpec().alpha = alpha;
}

void TPanelBuy::SetPosition(float x, float y) {
    const std::shared_ptr<OC50::TTexture> texture = m_panel ? m_panel->GetTexture() : nullptr;
    if (texture) {
        const float dx = float(int64_t(texture->GetWidth()) / 2 + kBuyPanelGap);
        const float dy = float(int64_t(texture->GetHeight()) / 2 + kBuyPanelGap);
        x = x < kBuyScreenCentreX ? x + dx : x - dx;
        y = y < kBuyScreenCentreY ? y + dy : y - dy;
    }
    m_position = OC50::TVec2(x, y);
}

void TPanelBuy::SetState(int32_t state) {
    switch (state) {
    case kFadingIn:
        SetAlpha(0.0f);
        m_fadeTimer = m_fadeInTime;
        break;
    case kWithButtons:
        // The buttons ask for a decision on what the panel shows: a click during the fade-in
        // ends it, or the confirmation would stay half transparent.
        SetAlpha(1.0f);
        m_fadeTimer = 0.0f;
        if (!m_buttonsUp)
            MakeButtons();
        break;
    case kFadingOut:
        RemoveButtons();
        m_fadeTimer = m_fadeOutTime;
        break;
    default:
        break;
    }
    m_state = state;
}

void TPanelBuy::Update() {
    if (m_state != kFadingIn && m_state != kFadingOut)
        return;
    m_fadeTimer -= TGlobals::GetInstance()->GetUITimer().GetDelta();
    if (m_state == kFadingIn) {
        if (m_fadeTimer <= 0.0f) {
            SetAlpha(1.0f);
            SetState(m_buttonsAfterFadeIn ? kWithButtons : kShown);
        } else {
            SetAlpha(1.0f - m_fadeTimer / m_fadeInTime);
        }
        return;
    }
    if (m_fadeTimer <= 0.0f) {
        SetAlpha(0.0f);
        m_closed = true;
    } else {
        SetAlpha(m_fadeTimer / m_fadeOutTime);
    }
}

void TPanelBuy::MakeButtons() {
    // Positions beyond the int range stand at its ends rather than wrap around.
    RunScreenScript(TString::Format(kBuyButtonsText, OC50::SaturateToInt32(m_buyButtonPosition.x),
                                    OC50::SaturateToInt32(m_buyButtonPosition.y), m_buyFunction,
                                    OC50::SaturateToInt32(m_cancelButtonPosition.x),
                                    OC50::SaturateToInt32(m_cancelButtonPosition.y), m_cancelFunction));
    m_buttonsUp = true;
}

void TPanelBuy::RemoveButtons() {
    RunScreenScript("DestroyWindow('button_buy')");
    RunScreenScript("DestroyWindow('button_cancel')");
    m_buttonsUp = false;
}
