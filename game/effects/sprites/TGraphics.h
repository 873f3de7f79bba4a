#pragma once
// The look of a game object: a group of sprite systems made from the children of one graphics
// element, sharing a position, a layer, an alpha, a visibility and a highlight, with a small fade
// machine (hidden, fading in, active, fading out) that the owner steps each frame. The owner
// deletes it. Main thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/data/data_element.h"
class TSpriteSystem;
class TSpriteSystemElement;

class TGraphics {
public:
    enum EAlphaState : int32_t {
        kAlphaHidden = 0,
        kAlphaFadeIn = 1,
        kAlphaActive = 2,
        kAlphaFadeOut = 3,
        kAlphaOther = 4,
    };

    // "hidden", "fade_in", "active", "fade_out"; any other text 4.
    static int32_t GetAlphaStateByName(const OC50::TString& name);

    // One sprite system per child element in the "holder_layer", then the group's "position",
    // "layer", "visible" and "alpha" when given, the two fade times and "alpha_state". A null
    // element makes an empty group at (0, 0), layer 0, alpha 1, visible, state 4.
    explicit TGraphics(TDataElement element);
    virtual ~TGraphics();
    TGraphics(const TGraphics&) = delete;
    TGraphics& operator=(const TGraphics&) = delete;

    // Appends the system and owns it; null is ignored.
    void AddSpriteSystem(TSpriteSystem* system);

    void SetPosition(const OC50::TVec2& position);
    void SetLayer(int32_t layer);
    void SetAlpha(float alpha);
    // Systems whose XML hides them stay hidden while the group shows.
    void SetVisible(bool visible);
    void SetHighlight(bool on, float factor, const OC50::TColor& color);
    void SetFlipHorizontal(bool on);
    void SetScale(float scale);
    void AddCustomVector(const OC50::TVec2& vector);
    // The first element of that name, system by system; null when none.
    TSpriteSystemElement* FindElement(const OC50::TString& name);
    // The same for an object's look: a missing element is named in one "Warning: <owner> has no
    // graphics element" line, with "; <outcome>" when there is one. Null graphics answer null
    // quietly, since their missing configuration was named already.
    static TSpriteSystemElement* FindElementOrWarn(TGraphics* graphics, const char* name, const OC50::TString& owner,
                                                   const char* outcome = "it shows nothing there");

    // A fade whose time is not a positive number ends at once, in the state it leads to.
    void SetAlphaState(int32_t state);
    void FadeIn() { SetAlphaState(kAlphaFadeIn); }
    void FadeOut() { SetAlphaState(kAlphaFadeOut); }
    // Runs a fade on by the seconds.
    void Update(float seconds);

    const OC50::TVec2& GetPosition() const { return m_position; }
    int32_t GetLayer() const { return m_layer; }
    float GetAlpha() const { return m_alpha; }
    bool IsVisible() const { return m_visible; }
    bool IsHighlighted() const { return m_highlighted; }
    bool IsHidden() const { return m_alphaState == kAlphaHidden; }
    bool IsActive() const { return m_alphaState == kAlphaActive; }
    int32_t GetAlphaState() const { return m_alphaState; }
    const std::vector<std::unique_ptr<TSpriteSystem>>& GetSpriteSystems() const { return m_systems; }

private:
    std::vector<std::unique_ptr<TSpriteSystem>> m_systems;
    int32_t m_layer = 0;
    OC50::TVec2 m_position{0, 0};
    float m_alpha = 1.0f;
    bool m_visible = true;
    bool m_highlighted = false;
    int32_t m_alphaState = kAlphaOther;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_fadeTimer = 0.0f;
};
