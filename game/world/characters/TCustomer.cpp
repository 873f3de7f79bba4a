/*
 * Runs a guest's visit as a state machine that also drives its sprites, sounds, orders and mood.
 * The constructor reads the configuration and builds hidden sprites; InitFromLevel fills the order
 * list, SetPosition places all the parts, and Appear builds the particle effects and starts the
 * first state. Update moves the timed states on, while the waiting states end through TakeOrder,
 * Serve and CollectPayment or through lost patience. State changes go through SetState, whose
 * EnterState does the side effects while m_state still holds the old state. The mood links it all:
 * it decides patience, look and tip, and an angry exit lowers it at the neighbouring tables.
 */
#include "game/world/characters/TCustomer.h"

#include "core/render/TTexture.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/windows/TScript.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintEvents.h"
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
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <vector>

using OC50::TString;
using OC50::TVec2;

namespace {

constexpr const char* kCustomerConfigPath = "config/c_customers.xml";
constexpr int32_t kCustomerRegistryLayer = 0;
constexpr int32_t kCustomerFxLayer = 4000;
constexpr int32_t kCustomerCateredTask = 3;
// Below this mood frame a customer looks angry, below the next one normal, else happy.
constexpr int32_t kAngryFrameBelow = 3;
// The frame is the mood less 1, so the limits 3 and 7 make moods up to 3 angry, 4 to 7 normal and
// 8 to 10 happy.
constexpr int32_t kNormalFrameBelow = 7;
// The highest mood that still looks angry, so a mood falling point by point sounds the warning
// just as the look turns.
constexpr int32_t kWarningMood = 3;
constexpr int32_t kTipsExtraType = 2;
constexpr int32_t kCheerType = 3;

// SetWaves switches these in pairs, 0 and 1 for a decrease, 2 and 3 for an increase.
// kWaveOffsetNames, m_waves and m_waveOffsets share the index, so the order must change in all of
// them together.
const char* const kWaveEffects[4] = {"fx/decrease_wave_up.lua", "fx/decrease_wave_down.lua",
                                     "fx/increase_wave_up.lua", "fx/increase_wave_down.lua"};
const char* const kWaveOffsetNames[4] = {"off_fx_dec_wave_up", "off_fx_dec_wave_down", "off_fx_inc_wave_up",
                                         "off_fx_inc_wave_down"};

TString KindElementName(int64_t kind) { return TString::Format("customer%02d", int(kind)); }

} // namespace

// Every kind's element, the order cloud and the guests' common values count as asked whichever
// guests a level has: a kind's misspelt number ("customer033") is named, and a level without
// guests leaves none unknown.
TDataElement TCustomer::ConfigRoot() {
    TDataElement root = TResourceManager::FindConfigRoot(kCustomerConfigPath);
    // The results of these lookups are dropped on purpose: being asked for is what counts, as told
    // above.
    for (int32_t kind = 1; root && kind <= kKinds; ++kind)
        root->FirstChildElement(KindElementName(kind).CStr());
    if (root) {
        root->FirstChildElement("order");
        root->Has("mood_up_from_waiter");
    }
    return root;
}

namespace {

TVec2 CustomerVector(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

// The folder of the type's art: later worlds dress types 5 and 8 differently.
TString CustomerArtFolder(int32_t type) {
    // Type 5 gives folder 04 in most worlds, but 08 in world 2 and 10 in world 3. Only the art
    // changes: FindTypeElement goes by the type alone, so timings and moods stay the same.
    int32_t number = type - 1;
    const int world = GetCurrentWorld();
    if (type == 5 && world == 2)
        number = 8;
    else if (type == 8 && world == 2)
        number = 9;
    else if (type == 5 && world == 3)
        number = 10;
    else if (type == 8 && world == 3)
        number = 11;
    return TString::Format("characters/%02d/", number);
}

// Tells the script through its gActive variable as well as hiding or showing the sprite. A null
// effect is skipped, so callers may pass waves or a spray that have not been built.
void RunFxScript(const std::shared_ptr<TFxSprite>& effect, bool active) {
    if (!effect)
        return;
    if (OC50::TScript* script = effect->GetParticleSystem().GetScript())
        script->DoLuaString(active ? TString("gActive = true;") : TString("gActive = false;"));
    effect->SetVisible(active);
}

TLevelSession* CustomerSession() { return TLevelSession::GetInstance(); }

// The coin a salute of that store level pays.
int32_t CustomerSaluteCoin(int32_t saluteLevel) {
    if (saluteLevel > 2)
        return TItem::kCoinGold;
    return saluteLevel == 2 ? TItem::kCoinSilver : TItem::kCoinCopper;
}

TEffectHolder* CustomerEffectHolder() {
    TLevelSession* session = CustomerSession();
    return session ? session->GetEffectHolder() : nullptr;
}

} // namespace

int32_t TCustomer::ParseState(const TString& name) {
    // The position in this list is the EState value, so the names must keep the order of the enum.
    // An unknown name gives kNoState.
    static const char* const names[kNoState] = {"appear", "menu_wait",  "menu_read",  "order_wait", "pay",
                                                "pay_wait", "mood_up", "exit_happy", "exit_angry", "disappear"};
    for (int32_t i = 0; i < kNoState; ++i)
        if (name == TString(names[i]))
            return i;
    return kNoState;
}

TDataElement TCustomer::FindTypeElement(int32_t customerType) {
    TDataElement root = ConfigRoot();
    // The element's number is the level's type + 1; anything outside the kinds has no element.
    const int64_t number = int64_t(customerType) - 1;
    // The subtraction is done in 64 bits so that the lowest int32 cannot overflow. Types 2 to 10
    // pass, as kinds 1 to 9: type 5 reads "customer04", type 1 gives 0 and has no element.
    if (!root || number < 1 || number > kKinds)
        return nullptr;
    return FirstOfName(root, KindElementName(number).CStr());
}

TCustomer::TCustomer(int32_t customerType, int32_t table) : m_table(table), m_type(customerType) {
    m_folder = CustomerArtFolder(customerType);
    TDataElement root = ConfigRoot();
    TDataElement order = root ? root->FirstChildElement("order") : nullptr;
    m_waiterBonus = RangedInt(root, "mood_up_from_waiter", 0, kMaxMood, 0);
    m_itemScale = RangedFloat(order, "item_scale", kPictureScale, 0.0f);
    m_nextItemScale = RangedFloat(order, "small_item_scale", kPictureScale, 0.0f);
    m_itemOffset = CustomerVector(order, "item_offset");
    m_nextItemOffset = CustomerVector(order, "small_item_offset");
    m_glow.Load(order);
    m_cloud = std::make_unique<TGraphics>(order ? order->FirstChildElement("graphics") : nullptr);

    TDataElement typeElement = FindTypeElement(customerType);
    // Has to come before the sprites are placed: the mood sprite's offset and its first frame are
    // taken from values read here.
    LoadFromXml(typeElement);

    const TVec2 cloudPosition = m_cloud->GetPosition();
    m_orderItem = std::make_unique<TItem>(cloudPosition + m_itemOffset, 0);
    m_orderItem->SetScale(m_itemScale);
    m_orderItem->SetLayer(GetLayer() + 3);
    m_orderItem->SetAlpha(0.0f);
    m_orderItem->SetVisible(false);
    m_glow.Attach(m_cloud.get(), m_orderItem.get(), m_itemScale);
    m_nextItem = std::make_unique<TItem>(cloudPosition + m_nextItemOffset, 0);
    m_nextItem->SetScale(m_nextItemScale);
    m_nextItem->SetLayer(GetLayer() + 4);
    m_nextItem->SetVisible(false);

    TResourceManager* resources = TResourceManager::GetInstance();
    const std::shared_ptr<OC50::TClock>& clock = TGlobals::GetInstance()->GetGameTimer().GetClock();
    // Starts hidden and fully transparent; entering kAppear makes it visible and Update then fades
    // it in. It runs on the game timer's clock, as does the mood sprite below.
    m_body = OC50::TAnimatedSprite::Create(0);
    m_body->GetDrawSpec().alpha = 0.0f;
    m_body->SetClock(clock);
    m_body->SetVisible(false);

    m_shadow = OC50::TSprite::Create(RangedLayer(typeElement, "shadow_layer"));
    if (resources)
        m_shadow->SetTexture(resources->GetTexture(m_folder + "shadow"));
    SetSpritePosition(m_shadow, CustomerVector(typeElement, "shadow_offset"));

    m_moodSprite = OC50::TAnimatedSprite::Create(1);
    m_moodSprite->SetClock(clock);
    if (resources)
        m_moodSprite->SetTexture(resources->GetAnimatedTexture(TString("characters/mood")));
    SetSpritePosition(m_moodSprite, m_moodOffset);
    m_moodSprite->SetVisible(false);
    SetMoodFrame();

    // As children of the body, the shadow and the mood sprite are placed by offsets from it, and
    // only the body is registered with the sprite holder. SetPosition therefore has no need to
    // move them.
    m_body->AddChild(m_shadow);
    m_body->AddChild(m_moodSprite);
    TSpriteHolder::Instance()->AddSprite(m_body, kCustomerRegistryLayer);
}

void TCustomer::Appear() {
    BuildEffects();
    SetState(kAppear);
}

void TCustomer::BuildEffects() {
    // The spray is created last, so once it exists the waves have been made too and a second call
    // must not register them again.
    if (m_spray)
        return;
    // The customers' effects step on the shared effect task, which the game pause stops.
    TFxSpriteAnimTask* task = TFxSpriteAnimTask::Instance();
    if (task)
        task->SetClock(TGlobals::GetInstance()->GetGameTimer().GetClock());
    TSpriteHolder* sprites = TSpriteHolder::Instance();
    for (int i = 0; i < 4; ++i) {
        // Each wave is registered on its own rather than hung on the body, so it needs the guest's
        // full position here and again in SetPosition. It starts switched off until SetWaves turns
        // its pair on.
        m_waves[i] = TFxSprite::Create(kCustomerFxLayer, TString(kWaveEffects[i]), task);
        RunFxScript(m_waves[i], false);
        SetSpritePosition(m_waves[i], GetPosition() + m_waveOffsets[i]);
        sprites->AddSprite(m_waves[i], kCustomerRegistryLayer);
    }
    m_spray = TFxSprite::Create(kCustomerFxLayer, TString("fx/mood_salute_spray.lua"), task);
    RunFxScript(m_spray, false);
    SetSpritePosition(m_spray, m_sprayOffset);
    // The spray hangs on the mood sprite, so its offset counts from there and it needs no
    // registration or removal of its own.
    if (m_spray)
        m_moodSprite->AddChild(m_spray);
}

TCustomer::~TCustomer() {
    // The holder may already be gone when a guest is destroyed, hence the check. For a guest that
    // never appeared the waves passed here are null.
    if (TSpriteHolder* sprites = TSpriteHolder::PeekInstance()) {
        sprites->RemoveSprite(m_body, kCustomerRegistryLayer);
        for (const auto& wave : m_waves)
            sprites->RemoveSprite(wave, kCustomerRegistryLayer);
    }
}

void TCustomer::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    // The three waiting states get no duration and keep 0: the mood timer, not the state timer,
    // limits them.
    m_durations[kAppear] = RangedFloat(element, "time_appear", kStateSeconds, 0.0f);
    m_durations[kMenuRead] = RangedFloat(element, "time_order", kStateSeconds, 0.0f);
    m_durations[kPay] = RangedFloat(element, "time_pay", kStateSeconds, 0.0f);
    m_durations[kMoodUp] = RangedFloat(element, "time_mood_up", kStateSeconds, 0.0f);
    m_durations[kExitHappy] = RangedFloat(element, "time_exit_happy", kStateSeconds, 0.0f);
    m_durations[kExitAngry] = RangedFloat(element, "time_exit_angry", kStateSeconds, 0.0f);
    m_durations[kDisappear] = RangedFloat(element, "time_disappear", kStateSeconds, 0.0f);
    m_moodPeriod = RangedFloat(element, "time_decrease_mood_point", kStateSeconds, 0.0f);
    if (TPlayerSettings::PlaysRelaxed())
        m_moodPeriod *= TPlayerSettings::kRelaxedTimeFactor;
    // Set after the relaxed factor, so that the first mood point already lasts the longer time.
    m_moodTimer = m_moodPeriod;
    // A guest's mood is 0 to 10: one that starts higher would wait for good.
    m_mood = std::min(RangedInt(element, "mood_initial", 0, kMaxMood, 0) + GetCollectionItem(1), kMaxMood);
    m_moodFromWater = RangedInt(element, "mood_from_water", 0, kMaxMood, 0);
    m_moodFromStars = RangedInt(element, "mood_from_stars", 0, kMaxMood, 0);
    m_happyBonus = RangedInt(element, "mood_exit_happy", 0, kMaxMood, 0);
    // The collection lowers the penalty but never below 0: 3 less 5 gives 0, and then an angry
    // exit leaves the neighbours alone and shows no waves.
    m_angryPenalty = std::max(0, RangedInt(element, "mood_exit_angry", 0, kMaxMood, 0) - GetCollectionItem(2));
    m_moodOffset = CustomerVector(element, "off_sprite_mood");
    m_sprayOffset = CustomerVector(element, "off_fx_mood_salute");
    m_tableOffset = CustomerVector(element, "off_table");
    m_cloudOffset = CustomerVector(element, "off_order");
    for (int i = 0; i < 4; ++i)
        m_waveOffsets[i] = CustomerVector(element, kWaveOffsetNames[i]);
}

void TCustomer::InitFromLevel(TDataElement element) {
    std::vector<TString> unknown;
    // Gaps are allowed: with order_1 empty and order_3 valid, the latter moves up in the list.
    // Orders are appended, so a second call on the same guest would add to the first list.
    for (int i = 1; i <= kMaxOrders; ++i) {
        const TString name = TString::Format("order_%d", i);
        const TString text = element.KeyText(name.CStr());
        const int32_t kind = GetItemKindByName(text);
        if (kind != 0)
            m_orders.push_back(kind);
        else if (!text.IsEmpty())
            unknown.push_back(TString::Format("\"%s\" is \"%s\", which is no item; the order is left out", name, text));
    }
    // A guest with no order the game knows is named by the line's builder, which leaves it out.
    for (const TString& line : m_orders.empty() ? std::vector<TString>() : unknown)
        WarnDataElement(element, line);
    m_delay = RangedFloat(element, "time", kLevelSeconds, 0.0f);
}

// Takes the table's place and adds the type's own offset; GetPosition then gives the guest's
// place, not the table's. Parts that are not children of the body are moved one by one.
void TCustomer::SetPosition(TVec2 tablePosition) {
    const TVec2 position = tablePosition + m_tableOffset;
    TObject::SetPosition(position);
    SetSpritePosition(m_body, position);
    const TVec2 cloudPosition = position + m_cloudOffset;
    m_cloud->SetPosition(cloudPosition);
    m_orderItem->SetPosition(cloudPosition + m_itemOffset);
    m_nextItem->SetPosition(cloudPosition + m_nextItemOffset);
    for (int i = 0; i < 4; ++i)
        SetSpritePosition(m_waves[i], position + m_waveOffsets[i]);
    // The layer follows y, so a guest with a larger y gets a higher layer. This runs last and
    // passes the new layer to the body, cloud and items.
    SetLayer(OC50::SaturateToInt32(position.y));
}

void TCustomer::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    TSpriteHolder* sprites = TSpriteHolder::Instance();
    // The body is taken out before its layer changes and put back afterwards, so the holder takes
    // it in with the new layer.
    sprites->RemoveSprite(m_body, kCustomerRegistryLayer);
    m_body->SetLayer(layer);
    sprites->AddSprite(m_body, kCustomerRegistryLayer);
    // Keeps the cloud above the guest, the ordered item above the cloud and the next item on top:
    // layer 200 gives 201, 202 and 203. Adding in 64 bits and saturating keeps a layer at the
    // int32 limit from wrapping to a negative one.
    m_cloud->SetLayer(SaturateToInt32(int64_t(layer) + 1));
    m_orderItem->SetLayer(SaturateToInt32(int64_t(layer) + 2));
    m_nextItem->SetLayer(SaturateToInt32(int64_t(layer) + 3));
}

bool TCustomer::UpdateDelay(float seconds) {
    // Without SetDelayed the time does not run, so a guest with a delay of 5 keeps returning false
    // until it is marked. A delay of 0 gives true at once, marked or not.
    if (m_delayed)
        m_delay = std::max(0.0f, m_delay - seconds);
    return m_delay <= 0.0f;
}

// What the guest wants from the waiter now: the menu, the money or the kind of the item in the
// cloud. In the timed states it is 0, for nothing.
int32_t TCustomer::GetRequest() const {
    switch (m_state) {
    case kMenuWait:
        return kRequestMenu;
    case kOrderWait:
        return m_orderItem->GetType();
    case kPayWait:
        return kRequestMoney;
    default:
        return 0;
    }
}

void TCustomer::SetState(int32_t state) {
    // Runs even when the state does not change, so entering the same state again restarts its
    // timer and repeats its effects, but refreshes no look and sends no hint.
    EnterState(state);
    if (state == m_state)
        return;
    m_state = state;
    // Both calls read m_state, so they must follow the assignment: the hint carries the new state
    // and the request that belongs to it.
    UpdateStateLook();
    SendHintEvent();
}

void TCustomer::EnterState(int32_t state) {
    TLevelSession* session = CustomerSession();
    TOrdersHolder* orders = session ? session->GetOrdersHolder() : nullptr;
    // kNoState has no entry in m_durations, so the range check keeps the index inside the array.
    if (state >= 0 && state < kNoState)
        m_stateTimer = m_durations[state];
    switch (state) {
    case kAppear:
        PlayGameSound("audio/sfx/customer_appear.ogg");
        m_body->SetVisible(true);
        break;
    case kMenuWait:
        // Patience starts afresh here only. Entering kOrderWait or kPayWait leaves the timer as it
        // stands, and a mood change is what refills it later.
        m_moodTimer = m_moodPeriod;
        m_moodSprite->SetVisible(true);
        SetCloudTexture(0);
        m_cloud->FadeIn();
        m_orderItem->SetKind(kRequestMenu);
        break;
    case kMenuRead:
    case kPay:
        m_cloud->FadeOut();
        break;
    case kOrderWait:
        PlayGameSound("audio/sfx/customer_menu_down.ogg");
        m_cloud->FadeIn();
        // The holder builds no customer without an order; the guard keeps an emptied list safe.
        m_orderItem->SetKind(m_orders.empty() ? 0 : m_orders.front());
        // Only the dish now shown is announced, not the whole list. Serve takes it off again and
        // announces the next one; an angry exit takes it off as well.
        if (orders && !m_orders.empty())
            orders->AddOrder(m_orders.front());
        ShowNextOrders();
        break;
    case kPayWait:
        SetCloudTexture(2);
        m_cloud->FadeIn();
        m_orderItem->SetKind(kRequestMoney);
        break;
    case kMoodUp:
        m_moodSprite->SetVisible(false);
        m_cloud->FadeOut();
        // These waves stay on through the happy exit that follows and are switched off on entering
        // kDisappear.
        SetWaves(2, true);
        PlayGameSound("audio/sfx/boy_mood_up.ogg");
        if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
            characters->ChangeCustomersMood(m_happyBonus);
        break;
    case kExitHappy:
        PlayGameSound("audio/sfx/customer_exit_happy.ogg");
        m_moodSprite->SetVisible(false);
        m_cloud->FadeOut();
        // Only a happy exit counts as a catered customer, for the task as well as for the
        // trophies.
        if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr)
            tasks->UpdateTask(kCustomerCateredTask, 1);
        if (TTrophyCounters* trophies = session ? session->GetTrophyHolder() : nullptr)
            trophies->AddCustomer();
        break;
    case kExitAngry:
        PlayGameSound("audio/sfx/customer_exit_angry.ogg");
        m_moodSprite->SetVisible(false);
        m_cloud->FadeOut();
        if (orders)
            orders->RemoveOrder(m_orderItem->GetType());
        if (m_angryPenalty > 0) {
            SetWaves(0, true);
            TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
            // The first table has no left neighbour and the last no right one; a neighbouring
            // table may also be empty. MoodDown changes no state, so a neighbour brought to 0 does
            // not leave from within this call and one angry exit cannot set off a chain here.
            if (characters && m_table > 0)
                if (TCustomer* left = characters->GetTableCustomer(m_table - 1))
                    left->MoodDown(m_angryPenalty);
            if (characters && m_table < TCharacterHolder::kTableCount - 1)
                if (TCustomer* right = characters->GetTableCustomer(m_table + 1))
                    right->MoodDown(m_angryPenalty);
        }
        break;
    case kDisappear:
        // Switches off both pairs, whichever exit came before.
        SetWaves(0, false);
        SetWaves(2, false);
        break;
    default:
        break;
    }
}

void TCustomer::Update(float seconds) {
    switch (m_state) {
    case kAppear: {
        m_stateTimer -= seconds;
        const float time = m_durations[kAppear];
        // A fade of no time is over at once, also in a frame without time.
        if (time <= 0.0f || m_stateTimer <= 0.0f) {
            m_body->GetDrawSpec().alpha = 1.0f;
            SetState(kMenuWait);
        } else {
            // The timer counts down, so the fade rises: with 0.5 of 2 seconds left the alpha is 1
            // - 0.25 = 0.75.
            m_body->GetDrawSpec().alpha = 1.0f - m_stateTimer / time;
        }
        break;
    }
    case kMenuWait:
    case kOrderWait:
    case kPayWait:
        UpdateWaiting(seconds);
        break;
    case kMenuRead:
        m_stateTimer -= seconds;
        if (m_stateTimer <= 0.0f) {
            SetState(kOrderWait);
            // The guest's request has just gone from none to a dish, so the highlights are worked
            // out again, after the state is set.
            if (TLevelSession* session = CustomerSession())
                if (TCharacterHolder* characters = session->GetCharacterHolder())
                    characters->UpdateHighlights();
        }
        break;
    case kPay:
    case kMoodUp:
    case kExitHappy:
    case kExitAngry:
        m_stateTimer -= seconds;
        // Pay leads to the wait for the money, mood up to the happy exit, and both exits to the
        // fade. At most one state ends in a step; time left over is not carried into the next, as
        // EnterState sets the timer anew.
        if (m_stateTimer <= 0.0f)
            SetState(m_state == kPay ? kPayWait : m_state == kMoodUp ? kExitHappy : kDisappear);
        break;
    case kDisappear: {
        m_stateTimer -= seconds;
        const float time = m_durations[kDisappear];
        if (time <= 0.0f || m_stateTimer <= 0.0f) {
            m_body->GetDrawSpec().alpha = 0.0f;
            m_body->SetVisible(false);
            // Only marks the guest as finished; it does not delete itself, as the holder owns it.
            SetDone(true);
        } else {
            m_body->GetDrawSpec().alpha = m_stateTimer / time;
        }
        break;
    }
    default:
        break;
    }
    // Runs after the state step, so a fade started in this step moves in the same frame. The
    // ordered item copies the cloud's alpha and visibility and so fades along with it.
    m_cloud->Update(seconds);
    m_orderItem->SetAlpha(m_cloud->GetAlpha());
    m_orderItem->SetVisible(m_cloud->IsVisible() && !m_cloud->IsHidden());
    m_glow.Update(seconds);
}

void TCustomer::UpdateWaiting(float seconds) {
    // Comes before the checks that hold patience, so neither the waiter on her way nor a stopped
    // clock can delay this exit.
    if (m_timeUpWait.Step(seconds)) {
        SetState(kExitAngry);
        return;
    }
    TLevelSession* session = CustomerSession();
    // The waiter on her way to (or at work at) this table keeps the customer patient.
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    TWaiter* waiter = characters ? characters->GetWaiter() : nullptr;
    if (TStation* target = waiter ? waiter->GetTarget() : nullptr)
        if (target->GetType() == kTable && target->GetIndex() == m_table)
            return;
    TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    if (tasks && tasks->IsClockStopped())
        return;
    // Nor while the tutorial locks her table (she cannot be served until it lets go), as long as
    // the level has time left: then she leaves as any guest, and the level can end.
    TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
    if (stations && stations->IsLocked(kTable, m_table) && tasks && tasks->GetTimeLeftFraction() > 0.0f)
        return;
    // MoodDown refills the timer with the whole period, so one step costs at most one point: with
    // a period of 4 seconds, a step of 10 still takes just one. A period of 0 takes a point in
    // each step that gets here.
    m_moodTimer -= seconds;
    if (m_moodTimer <= 0.0f)
        MoodDown(1);
    // A start value below 0 counts as run out too.
    if (m_mood <= 0)
        SetState(kExitAngry);
}

void TCustomer::CountWaiterCombo(int32_t action) {
    TLevelSession* session = CustomerSession();
    TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
    if (TWaiter* waiter = characters ? characters->GetWaiter() : nullptr)
        waiter->CountComboAction(action, GetPosition(), m_table);
}

void TCustomer::GiveWater() {
    PlayGameSound("audio/sfx/customer_mood_up_water.ogg");
    MoodUp(m_moodFromWater);
}

void TCustomer::TakeOrder() {
    // Raised while the guest is still in kMenuWait, because UpdateMoodLook acts only in a waiting
    // state.
    MoodUp(m_waiterBonus);
    CountWaiterCombo(TWaiter::kComboMenu);
    SetState(kMenuRead);
}

void TCustomer::Serve() {
    // Does nothing unless a dish is awaited, so a late call cannot bill twice or drop an order.
    if (m_state != kOrderWait)
        return;
    MoodUp(m_waiterBonus);
    // Read before SetKind below replaces it: the bill and the removal from the orders need the
    // dish just served.
    const int32_t kind = m_orderItem->GetType();
    // The sum is made in 64 bits and then saturated, so a huge bill stops at the int32 limit
    // instead of turning negative.
    m_bill = SaturateToInt32(int64_t(m_bill) + GetItemCost(kind));
    CountWaiterCombo(TWaiter::kComboOrder);
    TLevelSession* session = CustomerSession();
    TOrdersHolder* orders = session ? session->GetOrdersHolder() : nullptr;
    if (orders)
        orders->RemoveOrder(kind);
    if (!m_orders.empty())
        m_orders.erase(m_orders.begin());
    // With the last dish gone the guest pays. Otherwise it stays in kOrderWait without passing
    // through SetState, so the cloud, the orders and the highlights have to be brought up to date
    // by hand below.
    if (m_orders.empty()) {
        SetState(kPay);
        return;
    }
    m_orderItem->SetKind(m_orders.front());
    if (orders)
        orders->AddOrder(m_orders.front());
    ShowNextOrders();
    if (TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr)
        characters->UpdateHighlights();
}

void TCustomer::ShowNextOrders() {
    // The first entry is the dish in the cloud, so the small item shows the second. Two orders
    // left show only the first number element, three or more show both, and one shows neither.
    const bool next = m_orders.size() >= 2;
    if (next)
        m_nextItem->SetKind(m_orders[1]);
    m_nextItem->SetVisible(next);
    ShowCloudElement("cloud_number01", next);
    ShowCloudElement("cloud_number02", m_orders.size() > 2);
}

// Adds the bill without looking at the state, so it is meant for kPayWait only; the SetState at
// the end takes the guest out of it.
void TCustomer::CollectPayment() {
    CountWaiterCombo(TWaiter::kComboMoney);
    TLevelSession* session = CustomerSession();
    TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr;
    // The rising money only shows the bill; the bill itself is counted here, once.
    if (effects)
        effects->AddMoneyCollectFx(m_bill, m_table);
    if (TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr)
        tasks->AddMoney(m_bill);
    // The tip lands at the table as a coin and counts only once the player collects it.
    if (const int32_t tip = GetTipCoin(); tip != 0 && effects)
        effects->ProduceBonusCoin(tip, GetPosition(), m_table);
    SetState(m_type == kCheerType ? kMoodUp : kExitHappy);
}

// The tip goes by the mood at this moment: 9 and 10 give gold, 7 and 8 silver, 5 and 6 copper,
// less gives none. The type tested first gets its extra coin whatever the mood.
int32_t TCustomer::GetTipCoin() const {
    if (m_type == kTipsExtraType)
        return TItem::kCoinExtra;
    if (m_mood >= 9)
        return TItem::kCoinGold;
    if (m_mood >= 7)
        return TItem::kCoinSilver;
    if (m_mood >= 5)
        return TItem::kCoinCopper;
    return 0;
}

void TCustomer::MoodUp(int32_t n) {
    // A bonus of 0 must not refill the mood timer. Any other amount does, even when the mood is
    // already at 10 and cannot rise.
    if (n == 0)
        return;
    m_mood = SaturateToInt32(std::min<int64_t>(kMaxMood, int64_t(m_mood) + n));
    m_moodTimer = m_moodPeriod;
    SetMoodFrame();
    if (TEffectHolder* effects = CustomerEffectHolder())
        effects->AddMoodUpFx(GetPosition() + m_moodOffset, kCustomerFxLayer);
    UpdateMoodLook();
}

void TCustomer::MoodDown(int32_t n) {
    if (n == 0)
        return;
    // Stops at 0 and leaves the state alone; UpdateWaiting is what sends the guest away. The
    // 64-bit difference keeps a large n from overflowing.
    m_mood = SaturateToInt32(std::max<int64_t>(0, int64_t(m_mood) - n));
    m_moodTimer = m_moodPeriod;
    SetMoodFrame();
    if (TEffectHolder* effects = CustomerEffectHolder())
        effects->AddMoodDownFx(GetPosition() + m_moodOffset, kCustomerFxLayer);
    // Tests for exactly 3, so a fall from 5 straight to 2 makes no sound.
    if (m_mood == kWarningMood)
        PlayGameSound("audio/sfx/customer_to_angry.ogg");
    UpdateMoodLook();
}

// Mood 1 is frame 0 and mood 10 is frame 9. Mood 0 shares frame 0 with mood 1, as the clamp keeps
// it from becoming -1.
int32_t TCustomer::MoodFrame() const { return std::clamp(m_mood - 1, 0, kMaxMood - 1); }

void TCustomer::SetMoodFrame() { m_moodSprite->SetFrame(MoodFrame()); }

void TCustomer::SetCloudHover(bool on) { m_cloud->SetHighlight(on, 1.0f, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f)); }

void TCustomer::StartSaluteSpray() { RunFxScript(m_spray, true); }

void TCustomer::StopSaluteSpray() { RunFxScript(m_spray, false); }

void TCustomer::ProduceSaluteCoin() {
    TLevelSession* session = CustomerSession();
    TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr;
    // An effect holder is found only through a session, so the session is not null here.
    if (effects)
        effects->ProduceCoin(CustomerSaluteCoin(session->GetStoreState().salute), GetPosition(), m_table);
}

void TCustomer::SetGlow(bool on) { m_glow.SetWanted(on); }

void TCustomer::SetBodyAnimation(const char* name, bool play) {
    TResourceManager* resources = TResourceManager::GetInstance();
    if (resources)
        m_body->SetTexture(resources->GetAnimatedTexture(m_folder + name));
    // With play off the new texture is held still at its first frame; UpdateStateLook uses that
    // for the waiting poses.
    if (play) {
        m_body->Play(TString("main"));
    } else {
        m_body->StopAnimation();
        m_body->SetFrame(0);
    }
}

static const char* CustomerStandLook(int32_t frame) {
    return frame < kAngryFrameBelow ? "stand_angry" : frame < kNormalFrameBelow ? "stand_normal" : "stand_happy";
}

// Picks the pose for the state just entered. kDisappear is left out, so the exit's animation goes
// on during the fade.
void TCustomer::UpdateStateLook() {
    switch (m_state) {
    case kAppear:
    case kMenuWait:
    case kOrderWait:
    case kPayWait:
        SetBodyAnimation(CustomerStandLook(MoodFrame()), false);
        break;
    case kMenuRead:
        SetBodyAnimation("order", true);
        break;
    case kPay:
        SetBodyAnimation("pay", true);
        break;
    case kMoodUp:
    case kExitHappy:
        SetBodyAnimation("stand_happy", true);
        break;
    case kExitAngry:
        SetBodyAnimation("stand_angry", true);
        break;
    default:
        break;
    }
}

void TCustomer::UpdateMoodLook() {
    // Outside the waiting states the pose belongs to the state, so a mood change there alters only
    // the number and the mood sprite. The next waiting state picks up the new look by itself.
    if (m_state != kMenuWait && m_state != kOrderWait && m_state != kPayWait)
        return;
    // While waiting to pay, the cloud keeps the texture 2 set on entry; in the other waits it
    // takes texture 1 for an angry mood and 0 otherwise.
    if (m_state != kPayWait)
        SetCloudTexture(MoodFrame() < kAngryFrameBelow ? 1 : 0);
    SetBodyAnimation(CustomerStandLook(MoodFrame()), true);
}

// The pair's first index has to be 0 or 2, as the next one is switched along with it.
void TCustomer::SetWaves(int first, bool active) {
    RunFxScript(m_waves[first], active);
    RunFxScript(m_waves[first + 1], active);
}

void TCustomer::ShowCloudElement(const char* name, bool visible) {
    if (TSpriteSystemElement* element = m_cloud->FindElement(TString(name)))
        element->SetVisible(visible);
}

void TCustomer::SetCloudTexture(int32_t index) {
    if (TSpriteSystemElement* element = m_cloud->FindElement(TString("cloud_order")))
        element->SetTextureIndex(index);
}

void TCustomer::SendHintEvent() {
    TLevelSession* session = CustomerSession();
    THintEvents* hints = session ? session->GetHintHolder() : nullptr;
    if (!hints)
        return;
    // The record lives on the stack, so the pointer passed on is good only for the length of the
    // call.
    const THintCustomerEvent record(0, m_table, m_type, m_state, GetRequest());
    hints->OnObjectEvent(THintCustomerEvent::kSourceKind, &record);
}
