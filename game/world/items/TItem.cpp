#include "game/world/items/TItem.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/items/TItemHolder.h"

#include "game/core/data/data_element.h"

#include <cfloat>
#include <cmath>

namespace {

// Every item sprite lives in this set of the registry, ordered by its own layer.
constexpr int32_t kItemRegistryLayer = 0;
// A carried item lies in front of the characters at its height.
constexpr int64_t kCarriedLayerShift = 200;
constexpr float kPulseSpeed = 0.85f;
constexpr float kPulseMax = 1.15f;
constexpr float kPulseMin = 0.85f;

uint64_t gNextItemSerial = 1;

// A time the file gives that is not a finite number would keep an item forever (and the level
// open): it counts as none.
// An item lying in the level holds its end until it expires: a minute at most.
float ItemTimeAttribute(TDataElement element, const char* name) {
    return RangedFloat(element, name, kStateSeconds, 0.0f);
}

OC50::TColor ItemHighlightColor() { return OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f); }

} // namespace

int32_t TItem::ParseState(const OC50::TString& name) {
    if (name == OC50::TString("produced"))
        return kProduced;
    if (name == OC50::TString("collected"))
        return kCollected;
    if (name == OC50::TString("expired"))
        return kExpired;
    return kAnyState;
}

bool TItem::CanTakePipe(int32_t kind) {
    if (kind & kPipeMask)
        return false;
    return (kind & kJuiceMask) || (kind & kDrinkMask) || kind == kCoconut;
}

TItem::TItem(OC50::TVec2 position, int32_t kind) : m_serial(gNextItemSerial++) {
    TDataElement root = TResourceManager::FindConfigRoot("config/{world}/o_item.xml");
    LoadFromXml(root ? root->FirstChildElement("lvl1") : nullptr);
    SetKind(kind);
    SetPosition(position);
}

TItem::~TItem() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, kItemRegistryLayer);
}

void TItem::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    // Loaded again, the item's old picture must not stay in the registry.
    if (m_sprite)
        TSpriteHolder::Instance()->RemoveSprite(m_sprite, kItemRegistryLayer);
    m_sprite = TSpriteHL::Create(GetLayer());
    m_sprite->SetAlpha(GetHighlightAlpha());
    TSpriteHolder::Instance()->AddSprite(m_sprite, kItemRegistryLayer);
    m_liveTime = ItemTimeAttribute(element, "live_time");
    m_blinkTime = ItemTimeAttribute(element, "time_to_blink");
    if (TPlayerSettings::PlaysRelaxed()) {
        m_liveTime *= TPlayerSettings::kRelaxedTimeFactor;
        // A life too long for a float stays the longest one.
        if (!std::isfinite(m_liveTime))
            m_liveTime = FLT_MAX;
    }
}

void TItem::SetKind(int32_t kind) {
    m_kind = kind;
    const OC50::TString image = GetItemImagePath(kind);
    TResourceManager* resources = TResourceManager::GetInstance();
    m_sprite->SetTexture(resources && !image.IsEmpty() ? resources->GetTexture(image) : nullptr);
}

void TItem::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    SetSpritePosition(m_sprite, position);
    SetLayer(SaturateToInt32(static_cast<int64_t>(OC50::SaturateToInt32(position.y)) + kCarriedLayerShift));
}

void TItem::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    TSpriteHolder* holder = TSpriteHolder::Instance();
    holder->RemoveSprite(m_sprite, kItemRegistryLayer);
    m_sprite->SetLayer(layer);
    holder->AddSprite(m_sprite, kItemRegistryLayer);
}

bool TItem::HitTest(OC50::TVec2 point) {
    // A done item is gone already: hitting it again would collect it twice.
    const bool hit = !IsLocked() && !m_passive && !IsDone() && TObject::HitTest(point);
    m_sprite->SetHighlight(hit, 1.0f, ItemHighlightColor());
    return hit;
}

void TItem::OnClick() {
    if (IsLocked() || IsDone())
        return;
    SetDone(true);
    StartCollectFlight(1);
    SetState(kCollected);
}

void TItem::StartCollectFlight(int32_t value) {
    // The flight credits what the item is worth when it reaches its counter, not here.
    TLevelSession* session = TLevelSession::GetInstance();
    if (TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr)
        effects->AddItemCollectFx(m_kind, value, GetPosition(), 0.0f);
}

void TItem::Update(float seconds) {
    // A collected item waits for its deletion; it cannot expire as well.
    if (IsDone())
        return;
    TLevelSession* session = TLevelSession::GetInstance();
    const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    if (tasks && tasks->IsClockStopped())
        return;
    m_liveTime -= seconds;
    if (m_liveTime <= 0.0f) {
        m_liveTime = 0.0f;
        SetDone(true);
        int32_t next = 0;
        if (m_kind == kCoinExtra)
            next = kCoinGold;
        else if (m_kind == kCoinGold)
            next = kCoinSilver;
        else if (m_kind == kCoinSilver)
            next = kCoinCopper;
        if (next)
            if (TItemHolder* items = session ? session->GetItemHolder() : nullptr)
                items->AddItem(next, false, GetPosition());
        SetState(kExpired);
    }
    if (m_liveTime <= m_blinkTime)
        PulseStep();
}

void TItem::PulseStep() {
    m_pulseScale += m_pulseDirection * TGlobals::GetInstance()->GetGameTimer().GetDelta() * kPulseSpeed;
    if (m_pulseDirection > 0.0f && m_pulseScale > kPulseMax) {
        m_pulseScale = kPulseMax;
        m_pulseDirection = -1.0f;
    } else if (m_pulseDirection < 0.0f && m_pulseScale < kPulseMin) {
        m_pulseScale = kPulseMin;
        m_pulseDirection = 1.0f;
    }
    m_sprite->SetScale(OC50::TVec2(m_pulseScale, m_pulseScale));
}

void TItem::SetState(int32_t state) {
    TLevelSession* session = TLevelSession::GetInstance();
    THintEvents* hints = session ? session->GetHintHolder() : nullptr;
    if (!hints)
        return;
    const THintItemEvent record(0, m_kind, state);
    hints->OnObjectEvent(THintItemEvent::kSourceKind, &record);
}

void TItem::SetVisible(bool visible) { m_sprite->SetVisible(visible); }

void TItem::SetHighlight(bool on, float factor) { m_sprite->SetHighlight(on, factor, ItemHighlightColor()); }

void TItem::SetAlpha(float alpha) { m_sprite->GetDrawSpec().alpha = alpha; }

void TItem::SetScale(float scale) { m_sprite->SetScale(OC50::TVec2(scale, scale)); }

void TItem::SetScale(OC50::TVec2 scale) { m_sprite->SetScale(scale); }
