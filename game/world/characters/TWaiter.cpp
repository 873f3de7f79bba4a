/*
 * Moves the player's character from station to station and keeps her tray, its cloud and the combo
 * run in step with what she does. SetTarget starts a walk, Update advances it each frame, and
 * OnArrive starts the station's task, at once or after the lighting time. The item methods share
 * the tray, its count and its capacity; after a change UpdateTrayCloud shows the cloud for the new
 * count and SetPosition lays the items out for it. The capacity is 0 until InitFromLevel runs, so
 * she can take nothing before that.
 */
#include "game/world/characters/TWaiter.h"

#include "game/core/data/store_config.h"

#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintWaiterEvent.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/stations/TSalute.h"
#include "game/world/stations/TStation.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;
using OC50::TVec2;

namespace {

// The pace the waiter walks at when its file gives no speed: the sample's.
constexpr float kUsualWaiterSpeed = 220.0f;

constexpr const char* kWaiterConfigPath = "config/c_waiter.xml";
constexpr int kWaiterNormalBlend = 0;
constexpr int32_t kCloudLayer = 1;
// Tray items draw above her, slot by slot.
constexpr int64_t kTrayLayerShift = 2;
// Longer runs repeat the last sound: a run of 8 plays number 5.
constexpr int32_t kMaxComboSound = 5;
// How far a work point may move her cloud from its usual place: it stays beside her.
constexpr TDataRange kCloudShift{-128.0, 128.0};

// Indexed by the combo action, so the order must stay menu, order, money; the number filled in is
// the run's length, from 1 to kMaxComboSound.
const char* const kComboSounds[3] = {"audio/sfx/waiter_menu_give0%d.ogg", "audio/sfx/waiter_bring0%d.ogg",
                                     "audio/sfx/waiter_money_take0%d.ogg"};

TLevelSession* WaiterSession() { return TLevelSession::GetInstance(); }

} // namespace

// The order matters: the folder and the configuration come first, because the first SetState draws
// its pause and its animation name from them, and the body must exist by then because
// UpdateAnimation uses it without a test.
TWaiter::TWaiter() {
    // Set before LoadFromXml, which builds the path of the stand animations from it.
    m_folder = TString(GetMainCharacterNumber() == 0 ? "characters/mirra/" : "characters/ned/");
    TDataElement root = TResourceManager::FindConfigRoot(kWaiterConfigPath);
    if (!root)
        OC50::WriteLog(TString::Format("Warning: TWaiter: %s has no \"root\" element; the waiter stands", kWaiterConfigPath));
    // The store's trays of the file are the store's part: of every capacity she may carry.
    AskStationParts(kWaiterConfigPath, root);
    for (int32_t capacity = 1; root && capacity <= kTraySlots; ++capacity)
        GetStationConfig(kWaiterTray, capacity, 0, 0);
    LoadFromXml(root);
    m_body = OC50::TAnimatedSprite::Create(0);
    m_body->GetDrawSpec().blendMode = kWaiterNormalBlend;
    m_body->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
    GetRootSprite()->AddChild(m_body);
    SetState(kStanding);
    TLevelSession* session = WaiterSession();
    TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    SetPosition(graph ? graph->GetPointByName(TString("character_start")) : TVec2(0.0f, 0.0f));
}

TWaiter::~TWaiter() {
    // The tray's items go without moving her: the sprite registry may already be gone.
    for (auto& item : m_tray)
        item.reset();
    m_trayCount = 0;
    for (auto& cloud : m_clouds)
        cloud.reset();
    for (auto& puff : m_tailPuffs)
        puff.reset();
    m_body.reset();
}

void TWaiter::LoadFromXml(TDataElement element) {
    TCharacter::LoadFromXml(element);
    SetSpeed(ReadWalkSpeed(element, GetCollectionItem(0), kUsualWaiterSpeed));
    m_cutTime = RangedFloat(element, "time_cut_coconut", kStateSeconds, 0.0f);
    m_burnTime = RangedFloat(element, "time_burn_salute", kStateSeconds, 0.0f);
    m_stand.Load(element, "time_stand_range", "num_stand_animations");
    m_stand.HoldToAnimations(element, "num_stand_animations", (m_folder + "stand").CStr());
    TDataElement items = element ? element->FirstChildElement("items") : nullptr;
    m_itemScale = RangedFloat(items, "scale", kPictureScale, 0.0f);
    m_signal.Set(m_itemScale, RangedFloat(items, "blink_max_scale", kSwellScale, 0.0f),
                 RangedFloat(items, "blink_speed", kSwellSpeed, 0.0f));
    // One layout for each number of items, so the places can change as the tray fills. "pos302" is
    // the second slot of three and is kept at [2][1]; slots at or above the count are not read.
    for (int32_t count = 1; count <= kTraySlots; ++count)
        for (int32_t slot = 1; slot <= count; ++slot)
            m_itemOffsets[count - 1][slot - 1] =
                RangedPlace(items, TString::Format("pos%d%02d", int(count), int(slot)).CStr());
    TDataElement clouds = element ? element->FirstChildElement("clouds") : nullptr;
    for (int32_t i = 0; i < kTraySlots; ++i)
        m_cloudPositions[i] = RangedPlace(clouds, TString::Format("pos0%d", int(i + 1)).CStr());
    m_tailFrom = RangedPlace(clouds, "tail_from");
    m_tailEnd = RangedPlace(clouds, "tail_end");
    // Emptied first, so that a second load does not keep the points of the first.
    m_cloudLeftAt.clear();
    SplitString(clouds.KeyText("left_at"), TString(" "), m_cloudLeftAt, false);
    // "point:x,y" pieces; a piece without its point's name is left out with its line.
    m_cloudShiftAt.clear();
    std::vector<TString> pieces;
    SplitString(clouds.ListText("shift_at"), TString(" "), pieces, false);
    for (const TString& piece : pieces) {
        const std::string text = piece.CStr();
        // In "bar:-20,15" the colon is at 3, so the name is "bar" and "-20,15" is read as the
        // shift. In ":5,5" it is at 0 and in "bar" there is none, so both are left out.
        const size_t colon = text.find(':');
        if (colon == 0 || colon == std::string::npos) {
            WarnDataElement(clouds, TString::Format("\"shift_at\" piece \"%s\" names no point; it is left out", text.c_str()));
            continue;
        }
        m_cloudShiftAt.emplace_back(TString(text.substr(0, colon).c_str()),
                                    RangedPairText(clouds, "shift_at", text.c_str() + colon + 1, kCloudShift,
                                                   TVec2(0.0f, 0.0f)));
    }
}

void TWaiter::InitFromLevel(TDataElement ) {
    TLevelSession* session = WaiterSession();
    // Without a running level the capacity is 0 and she gets neither clouds nor a tail.
    const int32_t stored = session ? session->GetStoreState().waiter_tray_capacity : 0;
    // A stored state may hold any word; the tray has four slots.
    m_capacity = std::clamp(stored, 0, kTraySlots);
    if (m_capacity != stored)
        OC50::WriteLog(TString::Format("Warning: TWaiter: \"waiter_tray_capacity\" %d is outside 0 to %d; %d slots",
                                       stored, kTraySlots, m_capacity));
    // Set up again, the clouds and tail of before go; each piece hidden until she carries something.
    const auto remake = [this](OC50::TSpritePtr& piece, const TString& texture, bool wanted) {
        // The old sprite leaves the root before its pointer is dropped, so setting up again does
        // not stack a second cloud on the first.
        if (piece) {
            GetRootSprite()->RemoveChild(piece);
            piece.reset();
        }
        if (!wanted)
            return;
        piece = OC50::TSprite::Create(kCloudLayer);
        if (TResourceManager* resources = TResourceManager::GetInstance())
            piece->SetTexture(resources->GetTexture(texture));
        piece->GetDrawSpec().blendMode = kWaiterNormalBlend;
        piece->SetVisible(false);
        GetRootSprite()->AddChild(piece);
    };
    // Goes through all the slots, not only those within the capacity, so that clouds from a larger
    // earlier capacity go too: with 2, the first two are made and the third and fourth removed.
    for (int32_t i = 0; i < kTraySlots; ++i) {
        remake(m_clouds[i], TString::Format("characters/cloud_obj_0%d", int(i + 1)), i < m_capacity);
        PlaceCloud(i);
    }
    for (int32_t i = 0; i < kTailPuffs; ++i)
        remake(m_tailPuffs[i], TString::Format("characters/cloud_obj_tail0%d", int(i + 1)), m_capacity > 0);
    PlaceTail();
}

// The count picks the layout and the slot the place in it; both are held to the table, so a count
// of 0 uses the layout for one item. The shift is added before mirroring: an offset of 40,-90 with
// a shift of 10,0 gives 50,-90 on her right and -50,-90 on her left.
TVec2 TWaiter::ItemOffset(int32_t count, int32_t slot) const {
    const int32_t row = std::clamp(count - 1, 0, kTraySlots - 1);
    const TVec2 offset = m_itemOffsets[row][std::clamp(slot, 0, kTraySlots - 1)] + m_cloudShift;
    return m_cloudOnLeft ? TVec2(-offset.x, offset.y) : offset;
}

// A station to the right of where she stands puts the cloud on her left. One straight above or
// below, with the same x, leaves it on her right unless its point is listed.
bool TWaiter::HoldsCloudLeft(const TStation& station, TVec2 at) const {
    return station.GetPosition().x > at.x ||
           std::find(m_cloudLeftAt.begin(), m_cloudLeftAt.end(), station.GetControlPoint()) != m_cloudLeftAt.end();
}

// The first entry wins when a point is listed twice.
TVec2 TWaiter::CloudShiftAt(const TString& point) const {
    for (const auto& [name, shift] : m_cloudShiftAt)
        if (name == point)
            return shift;
    return TVec2(0.0f, 0.0f);
}

void TWaiter::PlaceCloud(int32_t slot) {
    const OC50::TSpritePtr& cloud = m_clouds[slot];
    if (!cloud)
        return;
    const TVec2 at = m_cloudPositions[slot] + m_cloudShift;
    SetSpritePosition(cloud, m_cloudOnLeft ? TVec2(-at.x, at.y) : at);
    // Mirrored, its tail still points at her head.
    uint32_t& flags = cloud->GetDrawSpec().flags;
    // The flip is cleared as well as set, so returning to her right undoes it, and the sprite's
    // other flags stay as they are.
    flags = m_cloudOnLeft ? flags | OC50::TDrawSpec::kDrawFlipHorizontal
                          : flags & ~uint32_t(OC50::TDrawSpec::kDrawFlipHorizontal);
}

// The puffs evenly from where the moved cloud lets the tail go to its end by her head, whatever
// the point's shift: it points at her wherever the cloud is.
void TWaiter::PlaceTail() {
    const TVec2 from = m_tailFrom + m_cloudShift;
    for (int32_t i = 0; i < kTailPuffs; ++i) {
        if (!m_tailPuffs[i])
            continue;
        // For three puffs this gives 0, 0.5 and 1: from 40,-60 to 10,-30 the middle puff lands at
        // 25,-45. It needs at least two puffs, since one alone would divide 0 by 0.
        const float along = float(i) / float(kTailPuffs - 1);
        const TVec2 at = from + (m_tailEnd - from) * along;
        SetSpritePosition(m_tailPuffs[i], m_cloudOnLeft ? TVec2(-at.x, at.y) : at);
    }
}

// Side and shift are stored before anything is placed, because PlaceCloud, PlaceTail and
// ItemOffset all read them from the members.
void TWaiter::SetCloudPlace(bool left, TVec2 shift) {
    if (left == m_cloudOnLeft && shift == m_cloudShift)
        return;
    m_cloudOnLeft = left;
    m_cloudShift = shift;
    for (int32_t i = 0; i < kTraySlots; ++i)
        PlaceCloud(i);
    PlaceTail();
    // She does not move here; setting the same position again carries the tray items over to the
    // new side and shift.
    SetPosition(GetPosition());
}

// Uses the layout for the current m_trayCount, so the count must be up to date before an item is
// placed.
void TWaiter::PlaceItem(TItem& item, int32_t slot) {
    item.SetPosition(GetPosition() + ItemOffset(m_trayCount, slot));
    // Added in 64 bits and then held to the 32-bit range, so a layer near the limit cannot
    // overflow. With her at layer 300, the item in slot 1 gets 303.
    item.SetLayer(SaturateToInt32(int64_t(GetLayer()) + slot + kTrayLayerShift));
}

// Her layer is her y, so she is drawn over what stands higher on the screen. It is set before the
// items are placed because their layers are counted from hers.
void TWaiter::SetPosition(TVec2 position) {
    TCharacter::SetPosition(position);
    SetLayer(OC50::SaturateToInt32(position.y));
    for (int32_t slot = 0; slot < kTraySlots; ++slot)
        if (m_tray[slot])
            PlaceItem(*m_tray[slot], slot);
}

// Takes any slot number: one that is negative or not below the capacity gives null instead of
// reading outside the tray.
TItem* TWaiter::GetTrayItem(int32_t slot) const {
    return slot >= 0 && slot < m_capacity ? m_tray[slot].get() : nullptr;
}

OC50::TSpritePtr TWaiter::GetCloud(int32_t slot) const {
    return slot >= 0 && slot < m_capacity ? m_clouds[slot] : nullptr;
}

OC50::TSpritePtr TWaiter::GetTailPuff(int32_t puff) const {
    return puff >= 0 && puff < kTailPuffs ? m_tailPuffs[puff] : nullptr;
}

// Cutting and lighting restart their timer even when already under way, but their animation starts
// only on a change of action. Walking leaves the timer alone, since Walk tells when it ends.
void TWaiter::SetState(int32_t action) {
    if (action == kStanding) {
        m_actionTimer = m_stand.Next();
    } else if (action == kCutting) {
        m_actionTimer = m_cutTime;
    } else if (action == kLighting) {
        m_actionTimer = m_burnTime;
    }
    // Standing always passes, even when she stands already, because m_stand.Next() may have chosen
    // another stand animation, which UpdateAnimation reads through GetIndex().
    if (action == kStanding || action != m_action) {
        m_action = action;
        UpdateAnimation();
    }
}

void TWaiter::UpdateAnimation() {
    m_body->StopAnimation();
    TString name;
    switch (m_action) {
    case kWalking: name = TString(RunAnimationName(GetDirectionCode())); break;
    case kCutting: name = TString("cut"); break;
    case kLighting: name = TString("burn"); break;
    default: name = TString::Format("stand%02d", int(m_stand.GetIndex())); break;
    }
    ShowAnimation(*m_body, m_folder, name, m_action == kWalking && GetDirectionCode() >= kDownLeft,
                  m_action != kStanding && m_action != kNoAction);
}

// The target is stored before anything else because OnArrive works from it, and it may be called
// from here in the same call when there is no way to walk.
void TWaiter::SetTarget(TStation* station) {
    m_target = station;
    if (!station) {
        // She stops where she is; the route stays, so the next one starts from where she went.
        SetState(kStanding);
        return;
    }
    TLevelSession* session = WaiterSession();
    const TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    const TVec2 dest = graph ? graph->GetPointByName(station->GetControlPoint()) : TVec2(0.0f, 0.0f);
    // An exact comparison: only when she stands on the very point is the walk left out. Otherwise
    // she is routed there and Update calls OnArrive once Walk reports the end.
    if (GetPosition() == dest) {
        OnArrive();
        return;
    }
    RouteTo(dest);
    SetCloudPlace(false, TVec2(0.0f, 0.0f));
    SetState(kWalking);
}

void TWaiter::OnArrive() {
    if (!m_target) {
        SetState(kStanding);
        return;
    }
    // Placed before the task starts, so that anything the task puts on her tray already lands on
    // the right side of her.
    SetCloudPlace(HoldsCloudLeft(*m_target, GetPosition()), CloudShiftAt(m_target->GetControlPoint()));
    // Ready fireworks she lights first; they go off when the burn time has run out.
    if (m_target->GetType() == kSalute)
        if (auto* salute = dynamic_cast<TSalute*>(m_target); salute && salute->GetState() == TSalute::kReady) {
            // The target is kept here, because Update needs it to start the task when the burn
            // time is over.
            SetState(kLighting);
            return;
        }
    // She stands before the task starts, not after: if the task has her take a coconut, TakeItem
    // switches her to cutting, and a later change to standing would break off that cut. During
    // StartTask GetTarget() still answers this station.
    SetState(kStanding);
    TStation* target = m_target;
    target->StartTask();
    m_target = nullptr;
}

void TWaiter::Update(float seconds) {
    switch (m_action) {
    case kWalking:
        if (Walk(seconds))
            OnArrive();
        break;
    case kCutting:
        m_actionTimer -= seconds;
        if (m_actionTimer <= 0.0f) {
            // The coconut was counted in TakeItem when the cut began, so only the item is made
            // here and the count is not raised again.
            const int32_t slot = FirstEmptySlot();
            if (slot >= 0) {
                m_tray[slot] = std::make_unique<TItem>(GetPosition() + ItemOffset(m_trayCount, slot), TItem::kCoconut);
                m_tray[slot]->SetScale(m_itemScale);
                PlaceItem(*m_tray[slot], slot);
                SendHintEvent(TItem::kCoconut);
            }
            UpdateTrayCloud();
            TLevelSession* session = WaiterSession();
            if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
                characters->UpdateHighlights();
            SetState(kStanding);
        }
        break;
    case kLighting:
        m_actionTimer -= seconds;
        if (m_actionTimer <= 0.0f) {
            // Standing comes first for the same reason as in OnArrive: whatever action the task
            // sets must be the one that lasts.
            SetState(kStanding);
            if (TStation* target = m_target)
                target->StartTask();
            m_target = nullptr;
        }
        break;
    case kStanding:
        // When the rest is over, standing is set again, which draws the next pause and stand
        // animation.
        if (TIdlePauses::StepRest(m_actionTimer, *m_body, seconds))
            SetState(kStanding);
        break;
    default:
        break;
    }
    // Only while the signal runs (and in its last frame, back at the item scale): the items keep
    // their own scale otherwise.
    if (m_signal.Step(seconds))
        for (int32_t slot = 0; slot < m_capacity; ++slot)
            if (m_tray[slot])
                m_tray[slot]->SetScale(m_signal.GetScale());
}

void TWaiter::ShowTrayFull() { m_signal.Start(); }

// Looks only below the capacity; -1 means that each slot there holds an item. A coconut still
// being cut has no item yet, so its slot counts as empty here although m_trayCount already
// includes it.
int32_t TWaiter::FirstEmptySlot() const {
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (!m_tray[slot])
            return slot;
    return -1;
}

// For a coconut, true means that the cut has begun; the item appears only when Update ends it.
// Counting it at once reserves its slot: with a capacity of 2 and one item carried, starting a cut
// makes the count 2, and the next TakeItem is refused.
bool TWaiter::TakeItem(int32_t kind) {
    if (m_trayCount >= m_capacity) {
        UpdateTrayCloud();
        return false;
    }
    if (kind == TItem::kCoconut) {
        PlayGameSound("audio/sfx/waiter_cut_coconut.ogg");
        SetState(kCutting);
        ++m_trayCount;
        return true;
    }
    const int32_t slot = FirstEmptySlot();
    if (slot < 0) {
        UpdateTrayCloud();
        return false;
    }
    PlayGameSound("audio/sfx/waiter_take.ogg");
    // Raised before the item is made, so that it is placed by the new layout: a third item uses
    // the places for three, not for two.
    ++m_trayCount;
    m_tray[slot] = std::make_unique<TItem>(GetPosition() + ItemOffset(m_trayCount, slot), kind);
    m_tray[slot]->SetScale(m_itemScale);
    PlaceItem(*m_tray[slot], slot);
    // Shows the cloud for the new count and moves the items carried before into the same layout.
    UpdateTrayCloud();
    SendHintEvent(kind);
    return true;
}

// Takes one item only, even when several of the kind are carried, and leaves the count alone when
// there is none.
void TWaiter::RemoveItem(int32_t kind) {
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (m_tray[slot] && m_tray[slot]->GetType() == kind) {
            m_tray[slot].reset();
            --m_trayCount;
            break;
        }
    // One pass is enough to close a single gap: with A, B and C and A taken away, B moves to slot
    // 0 and then C to slot 1. Without gaps the next item goes on top.
    for (int32_t slot = 0; slot + 1 < m_capacity; ++slot)
        if (!m_tray[slot] && m_tray[slot + 1]) {
            m_tray[slot] = std::move(m_tray[slot + 1]);
            PlaceItem(*m_tray[slot], slot);
        }
    UpdateTrayCloud();
}

// Removing first frees a slot, so the exchange works with a full tray. The new item goes on top
// rather than into the old one's slot: 1, 2, 3 with 1 replaced by 4 becomes 2, 3, 4.
void TWaiter::ReplaceItem(int32_t oldKind, int32_t newKind) {
    RemoveItem(oldKind);
    TakeItem(newKind);
}

bool TWaiter::HasItem(int32_t kind) const {
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (m_tray[slot] && m_tray[slot]->GetType() == kind)
            return true;
    return false;
}

void TWaiter::ClearTray() {
    for (int32_t slot = 0; slot < m_capacity; ++slot) {
        m_tray[slot].reset();
        if (m_clouds[slot])
            m_clouds[slot]->SetVisible(false);
    }
    // Zero before UpdateTrayCloud, which hides the tail as well when nothing is carried.
    m_trayCount = 0;
    UpdateTrayCloud();
}

// Shows one cloud at a time, chosen by the count: three items show m_clouds[2] alone. Each change
// of the count ends here, because the final SetPosition also moves the items to the layout for
// that count.
void TWaiter::UpdateTrayCloud() {
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (m_clouds[slot])
            m_clouds[slot]->SetVisible(false);
    // The count is tested before it serves as an index, as a count of 0 would read before the
    // first cloud.
    const bool shown = m_trayCount > 0 && m_trayCount <= m_capacity && m_clouds[m_trayCount - 1];
    if (shown)
        m_clouds[m_trayCount - 1]->SetVisible(true);
    for (auto& puff : m_tailPuffs)
        if (puff)
            puff->SetVisible(shown);
    SetPosition(GetPosition());
}

// Goes over the tray twice: first for a fitting item that an open order wants, then for any
// fitting one. With an unwanted fruit in slot 0 and a wanted one in slot 1, the second is
// answered; if neither is wanted, the first is. Without an orders holder only the second pass can
// find something.
template <typename TCandidate, typename TWanted>
int32_t TWaiter::FindCarried(TCandidate candidate, TWanted wanted) const {
    TLevelSession* session = WaiterSession();
    const TOrdersHolder* orders = session ? session->GetOrdersHolder() : nullptr;
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (m_tray[slot] && candidate(m_tray[slot]->GetType()) && orders && wanted(*orders, m_tray[slot]->GetType()))
            return m_tray[slot]->GetType();
    for (int32_t slot = 0; slot < m_capacity; ++slot)
        if (m_tray[slot] && candidate(m_tray[slot]->GetType()))
            return m_tray[slot]->GetType();
    return 0;
}

int32_t TWaiter::FindFruitForJuice() const {
    return FindCarried([](int32_t kind) { return TItem::IsFruit(kind); },
                       [](const TOrdersHolder& orders, int32_t kind) { return orders.IsJuiceOrdered(kind); });
}

// The order test is asked about the kind together with this pipe, while the fallback looks only at
// whether the item can take one.
int32_t TWaiter::FindItemForPipe(int32_t pipe) const {
    return FindCarried([](int32_t kind) { return TItem::CanTakePipe(kind); },
                       [pipe](const TOrdersHolder& orders, int32_t kind) { return orders.IsOrdered(kind, pipe); });
}

int32_t TWaiter::FindItemForIce() const {
    return FindCarried([](int32_t kind) { return TItem::CanTakeIce(kind); },
                       [](const TOrdersHolder& orders, int32_t kind) { return orders.IsIcedOrdered(kind); });
}

// The first service of a kind only starts a run. The second in a row shows a combo of 2 and, with
// the fireworks bought, pays 1 star; the third shows 3 and pays 2. Any other action starts again
// at 1.
void TWaiter::CountComboAction(int32_t action, TVec2 position, int32_t table) {
    if (action == m_comboAction) {
        ++m_comboCount;
        TLevelSession* session = WaiterSession();
        if (TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr) {
            effects->AddComboFx(action, m_comboCount, position);
            // With the fireworks bought a run also pays stars, one fewer than its length.
            if (session->GetStoreState().salute > 0)
                effects->AddStarProduceFx(m_comboCount - 1, position, table);
        }
        // Tasks hear only of runs of two or more, with the length reached so far.
        if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr)
            tasks->UpdateTask(action, m_comboCount);
    } else {
        m_comboAction = action;
        m_comboCount = 1;
    }
    // Guards the index into kComboSounds, which has no entry for kComboNone. A first service plays
    // sound 1 even though it shows no combo.
    if (action >= kComboMenu && action <= kComboMoney)
        PlayGameSound(TString::Format(kComboSounds[action], int(std::min(m_comboCount, kMaxComboSound))));
}

void TWaiter::SendHintEvent(int32_t kind) {
    TLevelSession* session = WaiterSession();
    THintEvents* hints = session ? session->GetHintHolder() : nullptr;
    if (!hints)
        return;
    // A local record: the pointer handed over is good only until this method returns.
    const THintWaiterEvent record(0, kind);
    hints->OnObjectEvent(THintWaiterEvent::kSourceKind, &record);
}
