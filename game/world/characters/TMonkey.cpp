/*
 * Runs a guest through coming in, waiting for its order and leaving. SetState is the single way
 * from one state to the next: EnterState does the entry work, then the animation and the hint
 * event follow. Update walks the monkey or counts its patience, then brings the cloud, the ordered
 * item and the glow into line. The item is made on starting to wait and outlives that state, so it
 * can fade out with the cloud; whether it is still wanted is told by the state as well.
 */
#include "game/world/characters/TMonkey.h"

#include "core/foundation/log.h"
#include "core/render/TDrawSpec.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/stations/TStation.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

using OC50::TString;
using OC50::TVec2;

namespace {

// The pace a monkey walks at when its file gives no speed: the sample's.
constexpr float kUsualMonkeySpeed = 160.0f;

constexpr const char* kMonkeyConfigPath = "config/c_monkey.xml";
constexpr const char* kMonkeyFolder = "characters/monkey/";
constexpr int32_t kMonkeyCateredTask = 4;
constexpr int32_t kMonkeyPatienceCollection = 3;
// Seconds a monkey waits for its fruit.
constexpr TDataRange kMonkeyPatience{0.0, 600.0};
// Compared together with the station's index, so only the table of this monkey's own number holds
// its patience.
constexpr int32_t kMonkeyTableKind = 25;
// The layers above the monkey's own: the cloud, its item at first, its item once placed again.
constexpr int64_t kMonkeyCloudLayer = 1;
// Used by SetLayer for an item that already exists.
constexpr int64_t kMonkeyItemLayer = 2;
// Used when the item is made, until the next SetLayer: on layer 400 the cloud is at 401 and a new
// item at 403, which moves to 402 when the layer is next set.
constexpr int64_t kMonkeyNewItemLayer = 3;

TLevelSession* MonkeySession() { return TLevelSession::GetInstance(); }

// Every monkey of every level reads the file: its fault is told once.
void WarnMonkeyConfig(const char* what) {
    OC50::WriteWarningOnce(TString::Format("Warning: TMonkey: %s has no %s; the monkey goes without it", kMonkeyConfigPath,
                                   what));
}

const OC50::TColor kMonkeyHighlight(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

int32_t TMonkey::ParseState(const TString& name) {
    if (name == "order_wait")
        return kOrderWait;
    if (name == "appear")
        return kAppear;
    if (name == "disappear")
        return kDisappear;
    return kNotCome;
}

// The pattern takes one whole number, so "monkey_point%02d" with 3 asks for "monkey_point03".
// Without a session or a graph the point is (0, 0).
TVec2 TMonkey::WalkPoint(const char* pattern, int32_t number) {
    TLevelSession* session = MonkeySession();
    const TPathGraph* graph = session ? session->GetPathGraph() : nullptr;
    return graph ? graph->GetPointByName(TString::Format(pattern, int(number))) : TVec2(0.0f, 0.0f);
}

TMonkey::TMonkey(int32_t index) : m_index(index) {
    TDataElement root = TResourceManager::FindConfigRoot(kMonkeyConfigPath);
    if (!root)
        WarnMonkeyConfig("\"root\" element");
    LoadFromXml(root);
    TDataElement order = root ? root->FirstChildElement("order") : nullptr;
    // A missing part is named only if its parent is there, so one gap in the file does not bring a
    // row of warnings about everything below it.
    if (root && !order)
        WarnMonkeyConfig("\"order\" element");
    m_itemOffset = RangedPlace(order, "item_offset");
    m_itemScale = RangedFloat(order, "item_scale", kPictureScale, 1.0f);
    m_glow.Load(order);
    TDataElement graphics = order ? order->FirstChildElement("graphics") : nullptr;
    if (order && !graphics)
        WarnMonkeyConfig("\"graphics\" in \"order\"");
    m_cloud = std::make_unique<TGraphics>(graphics);
    if (graphics) {
        // Drawn from its corner through a rectangle that shrinks with the patience.
        TSpriteSystemElement* bar = m_cloud->FindElement(TString("order_timer"));
        if (bar && bar->GetSprite())
            bar->GetSprite()->GetDrawSpec().flags |=
                OC50::TDrawSpec::kDrawPivotOffset | OC50::TDrawSpec::kDrawSourceRect;
        else
            WarnMonkeyConfig("\"order_timer\" in its cloud");
        if (!m_cloud->FindElement(TString("cloud_glow")))
            WarnMonkeyConfig("\"cloud_glow\" in its cloud");
    }
    // No item exists yet; EnterState attaches again once it has made one.
    m_glow.Attach(m_cloud.get(), nullptr, m_itemScale);
    m_orderOffset = RangedPlace(root, "off_order");
    // Hidden until kAppear is entered, so the monkey can stand at its entry point unseen.
    GetRootSprite()->SetVisible(false);
    m_body = TAnimSpriteHL::Create(0);
    m_body->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
    m_body->SetAlpha(GetHighlightAlpha());
    GetRootSprite()->AddChild(m_body);
    const int32_t entry = TGlobals::GetInstance()->GetRandom().Range(1, kEntryPoints);
    // Comes last because SetPosition, and SetLayer through it, dereference the cloud.
    SetPosition(WalkPoint("monkey_point%02d", entry));
}

TMonkey::~TMonkey() {
    m_cloud.reset();
    m_orderItem.reset();
    m_body.reset();
}

void TMonkey::LoadFromXml(TDataElement element) {
    TCharacter::LoadFromXml(element);
    SetSpeed(ReadWalkSpeed(element, kNoGrades, kUsualMonkeySpeed));
    m_patience = RangedFloat(element, "time_stand", kMonkeyPatience, 0.0f);
    AskGradeNames(element, "time_stand");
    const int progress = GetCollectionItem(kMonkeyPatienceCollection);
    // The value of the reached grade replaces the plain one instead of adding to it.
    if (progress > 0)
        m_patience = RangedFloat(element, GradeName("time_stand", progress).CStr(), kMonkeyPatience, 0.0f);
    // Applied after the range check, so a relaxed game may go beyond the range's upper bound.
    if (TPlayerSettings::PlaysRelaxed())
        m_patience *= TPlayerSettings::kRelaxedTimeFactor;
}

void TMonkey::InitFromLevel(TDataElement element) {
    m_orderKind = GetItemKindByName(element.KeyText("order"));
    m_delay = RangedFloat(element, "time", kLevelSeconds, 0.0f);
}

bool TMonkey::HitTest(TVec2 point) {
    // The test also sets the highlight, on a miss as well as on a hit, so a monkey that stopped
    // waiting loses its light at the next test.
    const bool hit = m_state == kOrderWait && TObject::HitTest(point);
    m_body->SetHighlight(hit, 1.0f, kMonkeyHighlight);
    m_cloud->SetHighlight(hit, 1.0f, kMonkeyHighlight);
    return hit;
}

void TMonkey::SetLayer(int32_t layer) {
    TCharacter::SetLayer(layer);
    // Added in 64 bits and then saturated, as a layer near the top of the 32-bit range would
    // overflow.
    m_cloud->SetLayer(SaturateToInt32(int64_t(layer) + kMonkeyCloudLayer));
    if (m_orderItem)
        m_orderItem->SetLayer(SaturateToInt32(int64_t(layer) + kMonkeyItemLayer));
}

void TMonkey::SetPosition(TVec2 position) {
    TCharacter::SetPosition(position);
    SetLayer(OC50::SaturateToInt32(position.y));
    m_cloud->SetPosition(position + m_orderOffset);
    // Reads the cloud's place, so the cloud has to be moved first.
    if (m_orderItem)
        m_orderItem->SetPosition(m_cloud->GetPosition() + m_itemOffset);
}

void TMonkey::SetState(int32_t state) {
    // Runs before the comparison and while m_state still holds the old state. Setting the current
    // state again therefore repeats the entry work, such as sounds, routes and order counts, and
    // skips only the animation and the hint event.
    EnterState(state);
    if (state == m_state)
        return;
    m_state = state;
    UpdateAnimation();
    SendHintEvent();
}

void TMonkey::EnterState(int32_t state) {
    TLevelSession* session = MonkeySession();
    TOrdersHolder* orders = session ? session->GetOrdersHolder() : nullptr;
    switch (state) {
    case kOrderWait:
        PlayGameSound("audio/sfx/monkey_order.ogg");
        m_timer = m_patience;
        // Placed, scaled and given the cloud's alpha by hand, because SetPosition and SetLayer ran
        // before the item existed and Update copies the alpha only later.
        m_orderItem = std::make_unique<TItem>(m_cloud->GetPosition() + m_itemOffset, m_orderKind);
        m_orderItem->SetScale(m_itemScale);
        m_orderItem->SetLayer(SaturateToInt32(int64_t(GetLayer()) + kMonkeyNewItemLayer));
        m_orderItem->SetAlpha(m_cloud->GetAlpha());
        // Replaces the attachment made without an item, so the pulse now has the item too.
        m_glow.Attach(m_cloud.get(), m_orderItem.get(), m_itemScale);
        if (orders)
            orders->AddOrder(m_orderKind);
        if (TSpriteSystemElement* bar = m_cloud->FindElement(TString("order_timer")))
            SetSpriteProgress(bar->GetSprite(), 1.0f, true);
        m_cloud->FadeIn();
        break;
    case kAppear:
        PlayGameSound("audio/sfx/monkey_move.ogg");
        GetRootSprite()->SetVisible(true);
        GetRoute().clear();
        // Indices count from 0 and places from 1: index 0 walks to "monkey_place01".
        RouteTo(WalkPoint("monkey_place%02d", m_index + 1));
        break;
    case kDisappear:
        PlayGameSound("audio/sfx/monkey_move.ogg");
        GetRoute().clear();
        // Drawn anew, so the monkey may leave by another point than the one it came from.
        RouteTo(WalkPoint("monkey_point%02d", TGlobals::GetInstance()->GetRandom().Range(1, kEntryPoints)));
        // An item shows that the order was added on starting to wait; a monkey sent away earlier
        // has none to take back. The item itself is kept for the fade.
        if (m_orderItem && orders)
            orders->RemoveOrder(m_orderItem->GetType());
        m_cloud->FadeOut();
        break;
    default:
        break;
    }
}

void TMonkey::Update(float seconds) {
    switch (m_state) {
    case kAppear:
        if (Walk(seconds)) {
            SetState(kOrderWait);
            TLevelSession* session = MonkeySession();
            // HitTest can answer yes only from this state on, so the highlights are refreshed at
            // once.
            if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
                characters->UpdateHighlights();
        }
        break;
    case kOrderWait:
        UpdateWaiting(seconds);
        break;
    case kDisappear:
        // Only the end of the walk marks the monkey done, so the cloud has that long to fade.
        if (Walk(seconds))
            SetDone(true);
        break;
    default:
        break;
    }
    m_cloud->Update(seconds);
    if (m_orderItem) {
        // Follows the cloud's own update, so the item shows the alpha of this frame and not of the
        // last one.
        m_orderItem->SetAlpha(m_cloud->GetAlpha());
        m_orderItem->SetVisible(m_cloud->IsVisible() && !m_cloud->IsHidden());
    }
    m_glow.Update(seconds);
}

void TMonkey::UpdateWaiting(float seconds) {
    // Stepped before the checks below, so neither the waiter nor a stopped clock holds back this
    // way of leaving.
    if (m_timeUpWait.Step(seconds)) {
        PlayGameSound("audio/sfx/monkey_exit_angry.ogg");
        SetState(kDisappear);
        return;
    }
    TLevelSession* session = MonkeySession();
    // The waiter on her way to (or at work at) this monkey's table keeps it patient.
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    TWaiter* waiter = characters ? characters->GetWaiter() : nullptr;
    if (TStation* target = waiter ? waiter->GetTarget() : nullptr)
        if (target->GetType() == kMonkeyTableKind && target->GetIndex() == m_index)
            return;
    if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr)
        if (tasks->IsClockStopped())
            return;
    // Reached only if neither check above returned; until then both the timer and the bar stand
    // still. With a patience of 20, a timer at 5 fills a quarter of the bar.
    m_timer -= seconds;
    // No patience at all shows an empty bar rather than 0 / 0.
    const float fraction = m_patience > 0.0f ? std::clamp(m_timer / m_patience, 0.0f, 1.0f) : 0.0f;
    if (TSpriteSystemElement* bar = m_cloud->FindElement(TString("order_timer")))
        SetSpriteProgress(bar->GetSprite(), fraction, true);
    // With a patience of 0 the timer starts at 0, so the monkey leaves on the first frame that
    // gets here.
    if (m_timer <= 0.0f) {
        PlayGameSound("audio/sfx/monkey_exit_angry.ogg");
        SetState(kDisappear);
    }
}

// The state is not tested here, so the caller needs to know that the monkey is waiting, which
// GetWantedItem tells by a value other than 0. The combo, the task and the trophy count only with
// an order item; the coin drops either way. SetState then takes the order off the list.
void TMonkey::Feed() {
    TLevelSession* session = MonkeySession();
    if (m_orderItem) {
        TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
        if (TWaiter* waiter = characters ? characters->GetWaiter() : nullptr)
            waiter->CountComboAction(TWaiter::kComboOrder, GetPosition(), -1);
        if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr)
            tasks->UpdateTask(kMonkeyCateredTask, 1);
        if (TTrophyCounters* trophies = session ? session->GetTrophyHolder() : nullptr)
            trophies->AddMonkey();
    }
    if (TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr)
        effects->AddDropItemFx(TItem::kCoinGold, GetPosition());
    SetState(kDisappear);
}

int32_t TMonkey::GetWantedItem() const {
    // The state is tested too, since the item lives on while the monkey walks away.
    return m_state == kOrderWait && m_orderItem ? m_orderItem->GetType() : 0;
}

bool TMonkey::UpdateDelay(float seconds) {
    // The time runs only after SetDelayed. A monkey with a delay of 5 that was never delayed keeps
    // the 5 and gets false, while one with a delay of 0 gets true at once.
    if (m_delayed)
        m_delay = std::max(m_delay - seconds, 0.0f);
    return m_delay <= 0.0f;
}

void TMonkey::UpdateAnimation() {
    m_body->StopAnimation();
    TString name("stand");
    // A waiting monkey is turned to face down whatever way it came; one that has not come stands
    // with the direction it has.
    if (m_state == kOrderWait)
        SetDirectionCode(kDown);
    else if (m_state == kAppear || m_state == kDisappear)
        name = TString(RunAnimationName(GetDirectionCode()));
    ShowAnimation(*m_body, TString(kMonkeyFolder), name, GetDirectionCode() >= kDownLeft, true);
}

void TMonkey::SendHintEvent() {
    TLevelSession* session = MonkeySession();
    THintEvents* hints = session ? session->GetHintHolder() : nullptr;
    if (!hints)
        return;
    // Built after m_state has changed, so it carries the new state. It lives on the stack, so the
    // pointer is good only during the call.
    const THintMonkeyEvent record(0, m_index, m_state);
    hints->OnObjectEvent(THintMonkeyEvent::kSourceKind, &record);
}
