/*
 * Grows a banner picture from its start scale while keeping its anchor point in place. The base
 * Update handles the delay and duration and calls OnStart and OnFinish, which set the state and
 * reload the one timer that both fades share. This class's Update then fades and stretches, or
 * fades out and sets the effect done. Place must follow each change of scale, because the sprite's
 * position depends on it.
 */
#include "game/effects/banners/TFXTimedStretchingSprite.h"

#include "core/render/TTexture.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

#include <algorithm>

using OC50::TVec2;

namespace {

TVec2 StretchPoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

// The scale grown by the frame's stretch along one side; a side of no length keeps its scale,
// and a growth past any number keeps the last one.
float StretchGrown(float scale, float dt, float speed, float size) {
    if (size <= 0.0f)
        return scale;
    // Dividing by the size turns pixels into scale: at 100 pixels a second, a step of 0.5 on a
    // side of 200 adds 0.25, which is 50 pixels.
    return FiniteOr(scale + dt * speed / size, scale);
}

} // namespace

TFXTimedStretchingSprite::TFXTimedStretchingSprite(TDataElement element) : TFXTimedEffect(element) {
    m_sprite = OC50::TSprite::Create(RangedLayer(element, "layer"));
    m_sprite->GetDrawSpec().blendMode = 0;
    TResourceManager* resources = TResourceManager::GetInstance();
    const OC50::TString image = element.FileText("image");
    if (auto texture = resources && !image.IsEmpty() ? resources->GetTexture(image) : nullptr) {
        m_sprite->SetTexture(texture);
        m_width = static_cast<float>(texture->GetWidth());
        m_height = static_cast<float>(texture->GetHeight());
    }
    m_sprite->SetVisible(false);
    m_flipHorizontal = AttributeInt(element, "flip_hor") != 0;
    m_flipVertical = AttributeInt(element, "flip_vert") != 0;
    // The flags mirror only the drawing; Place mirrors the anchor's offset to match.
    if (m_flipHorizontal)
        m_sprite->GetDrawSpec().flags |= OC50::TDrawSpec::kDrawFlipHorizontal;
    if (m_flipVertical)
        m_sprite->GetDrawSpec().flags |= OC50::TDrawSpec::kDrawFlipVertical;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
    m_position = StretchPoint(element, "position");
    m_anchor = StretchPoint(element, "anchor");
    m_startScale = StretchPoint(element, "start_scale");
    m_scale = m_startScale;
    m_stretchSpeed = StretchPoint(element, "stretch_speed");
    m_stretchTime = FxSeconds(element, "stretch_delay");
    m_fadeInTime = FxSeconds(element, "fade_in_delay");
    m_fadeOutTime = FxSeconds(element, "fade_out_delay");
}

TFXTimedStretchingSprite::~TFXTimedStretchingSprite() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXTimedStretchingSprite::Place() {
    SetSpriteScale(m_sprite, m_scale.x, m_scale.y);
    // The sprite is drawn centred on its translation: the anchor is taken from the top left
    // corner, mirrored with the picture.
    const float s = m_flipHorizontal ? -1.0f : 1.0f;
    const float t = m_flipVertical ? -1.0f : 1.0f;
    // With width 200, anchor 50, scale 2 and position 300, x is (100 - 50) * 2 + 300 = 400. The
    // picture then spans 200 to 600, and its anchor, 100 from the left edge, lies at 300. Flipped,
    // x is 200, the span is 0 to 400, and the anchor is 100 from the right edge, again at 300.
    const TVec2 at(s * (m_width / 2.0f - m_anchor.x) * m_scale.x + m_position.x,
                   t * (m_height / 2.0f - m_anchor.y) * m_scale.y + m_position.y);
    SetSpritePosition(m_sprite, FiniteOr(at, m_position));
}

void TFXTimedStretchingSprite::OnStart() {
    TFXTimedEffect::OnStart();
    m_state = kStretching;
    m_scale = m_startScale;
    Place();
    m_timer = m_fadeInTime;
    // Without a fade-in the picture is opaque from its first frame.
    m_sprite->GetDrawSpec().alpha = m_fadeInTime > 0.0f ? 0.0f : 1.0f;
    m_sprite->SetVisible(true);
}

// Leaves out the base version, which would set the effect done before the fade-out. The change of
// state also stops any stretching still under way, so the scale stays as it is.
void TFXTimedStretchingSprite::OnFinish() {
    m_state = kFadeOut;
    m_timer = m_fadeOutTime;
}

void TFXTimedStretchingSprite::Update() {
    TFXTimedEffect::Update();
    if (!IsStarted())
        return;
    const float dt = FxUITime();
    float& alpha = m_sprite->GetDrawSpec().alpha;
    if (m_state == kStretching) {
        m_timer -= dt;
        // The timer starts at the fade-in time and only falls, so while it is above 0 the divisor
        // is too.
        alpha = m_timer > 0.0f ? std::clamp(1.0f - m_timer / m_fadeInTime, 0.0f, 1.0f) : 1.0f;
        if (m_stretchTime > 0.0f) {
            // The last step counts in full: a stretch time of 0.1 with steps of 0.04 grows for
            // three steps, 0.12 in all.
            m_stretchTime -= dt;
            m_scale.x = StretchGrown(m_scale.x, dt, m_stretchSpeed.x, m_width);
            m_scale.y = StretchGrown(m_scale.y, dt, m_stretchSpeed.y, m_height);
            Place();
        }
        return;
    }
    // The frame in which OnFinish runs already takes its first step off the fade-out.
    m_timer -= dt;
    alpha = m_fadeOutTime > 0.0f ? std::clamp(m_timer / m_fadeOutTime, 0.0f, 1.0f) : 0.0f;
    if (m_timer > 0.0f)
        return;
    m_sprite->SetVisible(false);
    SetDone(true);
}
