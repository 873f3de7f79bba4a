#include "game/effects/flying/TFXMoveImage.h"

#include "core/foundation/log.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/flying/TFXMoution.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

#include <cmath>

using OC50::TVec2;

TFXMoveImage::TFXMoveImage(TDataElement element, const OC50::TString& image, TVec2 start, TVec2 end,
                           float startDelay)
    : m_image(image), m_start(FiniteOr(start, TVec2())), m_end(FiniteOr(end, TVec2())),
      m_startDelay(FiniteOr(startDelay, 0.0f)) {
    m_position = m_start;
    TFXMoveImage::LoadParams(element);
    TResourceManager* resources = TResourceManager::GetInstance();
    m_sprite = OC50::TSprite::Create(kSpriteLayer, resources ? resources->GetTexture(image) : nullptr);
    SetSpritePosition(m_sprite, m_start);
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXMoveImage::~TFXMoveImage() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXMoveImage::LoadParams(TDataElement element) {
    m_speed = RangedFloat(element, "speed", kFxSpeed, 0.0f);
    // A crawl would hold its level or mini-game for minutes.
    if (std::fabs(m_speed) > 0.0f && std::fabs(m_speed) < kMinSpeed) {
        m_speed = std::copysign(kMinSpeed, m_speed);
        WarnDataValue(element, "speed", double(m_speed), TDataRange{kMinSpeed, 1e30});
    }
    m_startScale = RangedFloat(element, "start_scale", kPictureScale, 0.0f);
    m_endScale = RangedFloat(element, "end_scale", kPictureScale, 0.0f);
    m_steepness = RangedFloat(element, "steepness", kFxSteepness, 0.0f);
    m_anglePerSecond = RangedFloat(element, "angle_per_sec", kFxTurnSpeed, 0.0f);
    m_trailDelay = RangedFloat(element, "moutin_delay", TDataRange{0.0, kMaxFxSeconds}, 0.0f);

    m_direction = m_end - m_start;
    m_length = m_direction.Length();
    m_direction.Normalize();
    // A way beyond the float range has no direction to bend from.
    if (!std::isfinite(m_direction.x) || !std::isfinite(m_direction.y))
        m_direction = TVec2();
    const TVec2 middle = m_start + m_direction * (m_length / 2.0f);
    // A quarter turn away from the way: up on screen for any path that is not vertical.
    const TVec2 across = m_direction.x >= 0.0f ? TVec2(m_direction.y, -m_direction.x)
                                               : TVec2(-m_direction.y, m_direction.x);
    // A bend too large to compute flies straight.
    m_control = FiniteOr(middle + across * (m_length * m_steepness), middle);

    m_arriveAtOnce = !element;
    if (!element)
        return;
    // A flight may outlast its document's reading (a level read again).
    m_source = DataElementPlace(element);
    // Only the speed's size counts; without one the image would fly for ever and its level or
    // mini-game could never end.
    double given = 0.0;
    if (!(std::fabs(m_speed) > 0.0f) && element.Has("speed") && !ParseDataNumber(element, "speed", &given)) {
        // Named as a speed of no number above.
        m_arriveAtOnce = true;
    } else if (!(std::fabs(m_speed) > 0.0f)) {
        // The text as written.
        WarnDataElement(element, OC50::TString::Format("\"speed\" is \"%s\": its images land at once",
                                                       element.QuotedText("speed")));
        m_arriveAtOnce = true;
    } else if (!std::isfinite(m_length)) {
        WriteWarningOnce(OC50::TString::Format(
            "Warning: TFXMoveImage: \"%s\" has no measurable way and lands at once", m_image));
        m_arriveAtOnce = true;
    }
}

TVec2 TFXMoveImage::CurvePoint(float t) const {
    const float u = 1.0f - t;
    const TVec2 point = m_start * (u * u) + m_control * (2.0f * t * u) + m_end * (t * t);
    return FiniteOr(point, m_end);
}

void TFXMoveImage::Update() {
    const float dt = FxGameTime();
    m_startDelay -= dt;
    if (m_startDelay > 0.0f)
        return;
    if (!m_started) {
        m_started = true;
        m_sprite->GetDrawSpec().alpha = 1.0f;
        m_trailTimer = m_trailDelay;
    }
    if (m_arriveAtOnce) {
        m_travelled = m_length;
        m_position = m_end;
        m_scale = m_endScale;
        m_sprite->GetDrawSpec().alpha = 0.0f;
        m_arrived = true;
        SetDone(true);
        SetFxTransform(m_sprite, m_scale, m_angle, m_position);
        return;
    }
    // A way too long for its speed lands (its result handed over all the same).
    m_flightSeconds += dt;
    if (m_flightSeconds > kMaxFlightSeconds) {
        WarnDataPlace(m_source, OC50::TString::Format("an image flew %g s without arriving; it lands",
                                                      double(kMaxFlightSeconds)));
        m_travelled = m_length;
    }
    // A frame without time (the game paused) moves nothing and leaves no ghost.
    if (dt > 0.0f)
        UpdateTrail(dt);
    if (m_travelled < m_length)
        m_travelled += std::fabs(m_speed) * dt;
    float t = 1.0f;
    if (m_length > 0.0f) {
        t = m_travelled / m_length;
        m_position = CurvePoint(t);
    } else {
        // A flight of no length ends where it ends.
        m_position = m_end;
    }
    if (!(m_travelled < m_length)) {
        m_sprite->GetDrawSpec().alpha = 0.0f;
        m_arrived = true;
        SetDone(true);
    }
    // Met exactly at the end, where a + (b - a) might round past b.
    m_scale = t >= 1.0f ? m_endScale : Lerp(m_startScale, m_endScale, t);
    m_angle = FiniteOr(m_angle + m_anglePerSecond * dt, 0.0f);
    SetFxTransform(m_sprite, m_scale, m_angle, m_position);
}

void TFXMoveImage::EndAtOnce() {
    m_startDelay = 0.0f;
    m_arriveAtOnce = true;
}

void TFXMoveImage::UpdateTrail(float seconds) { LeaveGhost(seconds, TFXHandOver::GetLevelEffects()); }

void TFXMoveImage::LeaveGhost(float seconds, TFXEffectReceiver* receiver) {
    m_trailTimer -= seconds;
    if (m_trailTimer > 0.0f)
        return;
    m_trailTimer = m_trailDelay;
    // The place of the frame before: the trail runs before the move.
    TFXHandOver::HandEffect(receiver, new TFXMoution(m_image, m_position, m_angle, kGhostFadeSpeed, kGhostShrinkSpeed,
                                                     m_scale));
}
