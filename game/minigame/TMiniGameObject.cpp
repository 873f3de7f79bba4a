/*
 * Flies one fruit: the constructor turns start, focus and speed into a velocity, and Update bends
 * it by gravity and moves the sprite along. Leaving the margins, flying too long or an accepted
 * click just sets the done flag; the object holder erases the fruit in a later update. The lock
 * flag is separate: it stops hits, not flight. The tutorial fruit also talks to the session, once
 * to request its hint and again when clicked during it.
 */
#include "game/minigame/TMiniGameObject.h"

#include "core/foundation/log.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/minigame/mg_object_file.h"

#include "game/core/data/data_element.h"

#include <cmath>

using OC50::TString;

namespace {

const OC50::TColor kMgHighlightColor(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

TMiniGameObject::TMiniGameObject(int32_t kind, OC50::TVec2 start, OC50::TVec2 focus, float speed, bool goal,
                                 bool tutorial)
    : m_focus(FiniteOr(focus, OC50::TVec2(0.0f, 0.0f))), m_position(FiniteOr(start, OC50::TVec2(0.0f, 0.0f))),
      m_tutorial(tutorial) {
    // Comes first because the sprite's alpha and scale below are taken from the values it loads.
    LoadFromXml(FindMgObjectElement());
    m_sprite = TSpriteHL::Create(0);
    m_sprite->SetAlpha(GetHighlightAlpha());
    SetSpriteScale(m_sprite, m_scale);
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
    if (goal) {
        m_trail = TFxSprite::Create(-1, "fx/fruit_trail.lua");
        m_sprite->AddChild(m_trail);
    }
    SetType(kind);
    const OC50::TVec2 offRange = ReadMgSpeedOffRange();
    // The offset range is cut to whole numbers before the draw; an offset of -20 turns a throw of
    // 400 px/s into 380.
    speed = FiniteOr(speed, 0.0f) +
            float(TGlobals::GetInstance()->GetRandom().Range(int(offRange.x), int(offRange.y)));
    OC50::TVec2 direction = m_focus - m_position;
    // A focus on the start point gives no direction: the fruit only falls.
    if (direction.LengthSquared() > 0.0f) {
        // The distance to the focus must not affect the speed: a direction of (300, 400) becomes
        // (0.6, 0.8), and 400 px/s gives a velocity of (240, 320).
        direction.Normalize();
        m_velocity = FiniteOr(direction * speed, OC50::TVec2(0.0f, 0.0f));
    }
    const OC50::TVec2 startPoint = m_position;
    // The initialiser filled only m_position; this passes the start on to the base class and the
    // sprite too.
    SetPosition(startPoint);
    // Registers the sprite again, now on the fruit's own layer; the AddSprite above ran before
    // that layer was set on it.
    SetLayer(GetLayer());
}

TMiniGameObject::~TMiniGameObject() {
    // The sprite registry may already be gone when a fruit is destroyed, so a null one is skipped.
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
    m_trail.reset();
    m_sprite.reset();
}

void TMiniGameObject::SetType(int32_t kind) {
    m_type = kind;
    TResourceManager* resources = TResourceManager::GetInstance();
    const TString path = GetMiniGameFruitImagePath(kind);
    m_sprite->SetTexture(resources && !path.IsEmpty() ? resources->GetTexture(path) : nullptr);
}

void TMiniGameObject::Update(float seconds) {
    seconds = FiniteOr(seconds, 0.0f);
    // With gravity 1000, a vertical speed of -500 and a step of 0.1 s, the speed becomes -400
    // first and the fruit then moves by -40, not -50.
    m_velocity.y += m_gravity * seconds;
    OC50::TVec2 position = m_position;
    position.x += m_velocity.x * seconds;
    position.y += m_velocity.y * seconds;
    // A step that gives no finite position leaves the fruit where it was.
    SetPosition(FiniteOr(position, m_position));
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    TMiniGameObjectHolder* holder = session ? session->GetObjectHolder() : nullptr;
    if (m_tutorial && holder) {
        const OC50::TVec2 activation = holder->GetTutorialActivationPosition();
        // Y grows downwards, so this holds once the fruit is at or right of the activation point
        // and at or above it. Clearing m_tutorial keeps the request to one, and tells the object
        // holder that this fruit has had its hint.
        if (m_position.x >= activation.x && m_position.y <= activation.y) {
            session->RequestTutorialHint();
            m_tutorial = false;
        }
    }
    // The top margin is not tested: a fruit thrown above the screen can fall back into it.
    if (m_position.x < m_marginLeft || m_position.x > m_marginRight || m_position.y > m_marginBottom)
        SetDone(true);
    m_flightSeconds += seconds;
    if (!IsDone() && m_flightSeconds > kMaxFlightSeconds) {
        OC50::WriteLog(TString::Format("Warning: TMiniGameObject: a fruit of kind %d flew %g s without leaving "
                                       "the screen; it is finished",
                                       m_type, double(kMaxFlightSeconds)));
        SetDone(true);
    }
}

void TMiniGameObject::OnClick() {
    if (!IsLocked())
        SetDone(true);
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    // During a hint the fruit is also hidden and locked, so HitTest refuses it from then on, and
    // the session learns that the tutorial click has happened.
    if (session && session->IsHintRequested()) {
        SetSpriteVisible(false);
        Lock();
        session->OnTutorialObjectClicked();
    }
}

void TMiniGameObject::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    m_gravity = RangedFloat(element, "gravity", kMgGravity, 0.0f);
    m_marginLeft = RangedFloat(element, "margin_left", kMgPlace, 0.0f);
    m_marginRight = RangedFloat(element, "margin_right", kMgPlace, 0.0f);
    m_marginTop = RangedFloat(element, "margin_top", kMgPlace, 0.0f);
    m_marginBottom = RangedFloat(element, "margin_bottom", kMgPlace, 0.0f);
    m_scale = RangedFloat(element, "scale", kPictureScale, 0.0f);
}

bool TMiniGameObject::HitTest(OC50::TVec2 point) {
    // A fruit already collected takes no more: the tutorial's, hidden until the tutorial ends, and
    // one clicked earlier in the frame, listed until the next update.
    const bool hit = !IsLocked() && !IsDone() && TObject::HitTest(point);
    // The test also sets the highlight, so a call with a point far outside the box serves to
    // switch it off.
    m_sprite->SetHighlight(hit, 1.0f, kMgHighlightColor);
    return hit;
}

void TMiniGameObject::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    TSpriteHolder* holder = TSpriteHolder::Instance();
    // The sprite is taken out before its layer changes and put back afterwards, so the registry
    // does not hold it under an outdated layer.
    holder->RemoveSprite(m_sprite, 0);
    m_sprite->SetLayer(layer);
    holder->AddSprite(m_sprite, 0);
}

void TMiniGameObject::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    m_position = position;
    SetSpritePosition(m_sprite, position);
}

void TMiniGameObject::SetSpriteVisible(bool visible) { m_sprite->SetVisible(visible); }
