/*
 * Shows a text sprite and counts its seconds down by the UI timer. The sprite exists when a style
 * was given, so the destructor and Update both test for it.
 */
#include "game/effects/fx/TFXDebugText.h"

#include "core/foundation/log.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

TFXDebugText::TFXDebugText(TDataElement style, const OC50::TString& text, float seconds)
    : m_seconds(FiniteOr(seconds, 0.0f)) {
    if (!style) {
        OC50::WriteLog(OC50::TString::Format("Warning: TFXDebugText: no text style for \"%s\"; not shown", text));
        SetDone(true);
        return;
    }
    m_sprite = CreateTextSprite(style, 0, 0);
    m_sprite->SetLayer(kSpriteLayer);
    m_sprite->SetText(text);
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXDebugText::~TFXDebugText() {
    if (TSpriteHolder* holder = m_sprite ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_sprite, 0);
}

void TFXDebugText::Update() {
    // Without a sprite the constructor has already set the effect done, so there is no time to
    // count.
    if (!m_sprite)
        return;
    m_seconds -= FxUITime();
    if (m_seconds < 0.0f)
        SetDone(true);
}
