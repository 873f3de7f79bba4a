#pragma once
// The panel that offers something of the store for sale: a panel image beside the offer with its
// name (over a shadow), description and price, fading in, then a buy and a cancel button, and
// fading out once the player decides. It is no window: its sprites go into a set of the sprite
// holder (0 for the store), and its two buttons are Lua dialog buttons of the window manager's script, made while
// they are needed. Its owner drives it every frame and deletes it once it reports closed. The
// collections' buy panel is the same panel with other texts and another buy function. Built from
// "panel_buy" under "root" of "config/game_ui/panel_buy.xml". Main thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/screens/hud/hud_sprites.h"

#include <cstdint>

class TBuyOffer;

class TPanelBuy {
public:
    enum EState : int32_t {
        kFadingIn = 0,
        kShown = 1,
        kWithButtons = 2,
        kFadingOut = 3,
        kMade = 4,
    };

    // The offer is not owned and must outlive the panel. Without the document, its element or
    // a text style the panel lacks those sprites and still runs its states and buttons.
    explicit TPanelBuy(TBuyOffer* offer);
    // Every name the panel reads of its element counts as asked: a screen that reads the file
    // before any panel shows names only what no panel reads.
    static void AskPanelNames(TDataElement panel);
    // Out of the sprite holder (while it lives) and, with its buttons up, their windows gone.
    virtual ~TPanelBuy();
    TPanelBuy(const TPanelBuy&) = delete;
    TPanelBuy& operator=(const TPanelBuy&) = delete;

    // The price in the colour of whether the offer can be bought now, then the fade-in.
    virtual void Show();
    virtual void Hide();
    // The buttons, made once however often it is called.
    virtual void ShowButtons();
    // One frame of the fade on the UI timer.
    virtual void Update();
    // Stores the point moved from (x, y) toward the screen's centre by half the panel image and
    // 20 pixels on each axis; without an image the point as it is. Moves no sprite.
    virtual void SetPosition(float x, float y);
    // The panel image's alpha; the texts follow as its children.
    virtual void SetAlpha(float alpha);
    // 0 starts the fade-in, 2 makes the buttons, 3 removes them and starts the fade-out.
    virtual void SetState(int32_t state);

    OC50::TVec2 GetPosition() const { return m_position; }
    void SetClosed(bool closed) { m_closed = closed; }
    // The fade-out has ended.
    bool IsClosed() const { return m_closed; }

    int32_t GetState() const { return m_state; }
    const OC50::TSpritePtr& GetPanelSprite() const { return m_panel; }

protected:
    // What differs between the store's panel and its twins.
    struct TTexts {
        OC50::TString label;
        OC50::TString description;
        OC50::TString price;
        // The Lua functions the two buttons call.
        const char* buyFunction = "ButtonBuyClick";
        const char* cancelFunction = "ButtonCancelClick";
        // The sprite-holder set the panel draws in.
        int32_t spriteSet = kHudSpriteSet;
        // The label's shadow under the label.
        bool labelShadow = true;
        // The end of the fade-in makes the buttons at once instead of waiting for ShowButtons.
        bool buttonsAfterFadeIn = false;
    };
    TPanelBuy(TBuyOffer* offer, const TTexts& texts);

private:
    static TTexts OfferTexts(const TBuyOffer* offer);
    void MakeButtons();
    void RemoveButtons();

    int32_t m_state = kMade;
    TBuyOffer* m_offer;
    OC50::TVec2 m_position;
    bool m_closed = false;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_fadeTimer = 0.0f;
    OC50::TSpritePtr m_panel;
    OC50::TTextSpritePtr m_label;
    OC50::TTextSpritePtr m_labelShadow;
    OC50::TTextSpritePtr m_description;
    OC50::TTextSpritePtr m_price;
    OC50::TVec2 m_buyButtonPosition;
    OC50::TVec2 m_cancelButtonPosition;
    OC50::TColor m_priceColor;
    OC50::TColor m_priceColorDisabled;
    const char* m_buyFunction;
    const char* m_cancelFunction;
    int32_t m_spriteSet;
    bool m_buttonsAfterFadeIn;
    // Whether the two button windows exist: a second ShowButtons makes no second pair, and the
    // destructor knows what to remove.
    bool m_buttonsUp = false;
};
