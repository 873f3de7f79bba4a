/*
 * Turns level events into effects and runs them until they are done. The factories look up their
 * elements in the level's effect parameters, build the effects and pass them to AddEffect, which
 * takes ownership; the goal and expert banners go to their own slots instead. Update steps the
 * list, then the slots, and deletes what is done; that deletion is where produced items and stars
 * are handed on. Table points are read once in the constructor, while drop offsets, collect points
 * and delays are looked up on use.
 */
#include "game/effects/fx/TEffectHolder.h"

#include "core/foundation/log.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/fx/TFXDebugText.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXDropStar.h"
#include "game/effects/fx/TFXFireworks.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyImage.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/effects/fx/fx_utils.h"

#include <algorithm>

using OC50::TString;
using OC50::TVec2;

namespace {

// The rising value texts and images start this far above their point.
const TVec2 kFlyImageLift(0.0f, -20.0f);
constexpr float kFlyImageScale = 0.5f;
constexpr float kScreenMiddleX = 512.0f;
// Seconds between two stars or piasters of one group (a task sends up to kMaxTaskPiasters), and
// the stars of one payment.
constexpr TDataRange kProduceStep{0.0, 0.5};
constexpr int32_t kMaxStars = 10;

// Guards the per-table arrays, which have kTableCount entries: 0 to 4 pass, -1 and 5 do not.
bool IsTableIndex(int32_t table) { return table >= 0 && table < TEffectHolder::kTableCount; }

TDataElement HolderPositions() { return FindFxElement(kLevelFxParams, "positions", "TEffectHolder"); }

TVec2 HolderPoint(TDataElement positions, const char* name) {
    return RangedPlace(positions, name);
}

// Table indices count from 0 but the element names from 1, so index 0 with "coin_end_pos_table0%d"
// reads "coin_end_pos_table01".
TVec2 TableHolderPoint(TDataElement positions, const char* format, int32_t table) {
    return HolderPoint(positions, TString::Format(format, table + 1).CStr());
}

std::shared_ptr<OC50::TTexture> HolderTexture(const TString& image) {
    TResourceManager* resources = TResourceManager::GetInstance();
    return resources && !image.IsEmpty() ? resources->GetTexture(image) : nullptr;
}

// The banner of that element, or none (the lookup logs it).
TFXGameEffect* HolderBanner(const char* name, const char* caller) {
    TDataElement element = FindFxElement(kLevelFxParams, name, caller);
    return element ? new TFXTimedSystem(element) : nullptr;
}

// Steps the slot's effect and empties the slot once it is done.
void UpdateHolderSlot(TFXGameEffect*& slot) {
    if (!slot)
        return;
    slot->Update();
    if (slot->IsDone()) {
        // The slot must be cleared along with the delete: IsIdle and the banner factories test the
        // pointer, and the destructor deletes whatever it still holds.
        delete slot;
        slot = nullptr;
    }
}

// Gives an empty text when there is no string table instance.
TString HolderString(const char* label, const TString& value) {
    TGameStrings* strings = TGameStrings::GetInstance();
    return strings ? strings->GetStringXML(TString(label), value, TString(), TString(), TString(), TString()) : TString();
}

} // namespace

TEffectHolder::TEffectHolder() {
    // Without a positions element the table points keep their default values, and the holder is
    // still registered below.
    if (TDataElement positions = HolderPositions()) {
        // Read as the coins, stars and piasters fly; known to the level however few it shows.
        for (const char* name : {"off_drop_coin", "off_drop_star", "off_drop_item", "money_item_end_pos",
                                 "star_item_end_pos", "piaster_item_start_pos", "piaster_item_end_pos",
                                 "star_produce_delay", "max_star_amount", "piaster_produce_delay"})
            positions->Has(name);
        for (int32_t i = 0; i < kTableCount; ++i) {
            m_coinEnd[i] = TableHolderPoint(positions, "coin_end_pos_table0%d", i);
            m_bonusCoinEnd[i] = TableHolderPoint(positions, "coin_bonud_end_pos_table0%d", i);
            m_starEnd[i] = TableHolderPoint(positions, "star_end_pos_table0%d", i);
            m_moneyPos[i] = TableHolderPoint(positions, "money_pos_table0%d", i);
        }
    }
    TFXHandOver::SetLevelEffects(this);
}

TEffectHolder::~TEffectHolder() {
    // No longer a receiver first: a ghost handed while the effects go is deleted at once.
    TFXHandOver::ClearLevelEffects(this);
    for (TFXGameEffect* effect : m_effects)
        delete effect;
    m_effects.clear();
    delete m_goalEffect;
    m_goalEffect = nullptr;
    delete m_expertEffect;
    m_expertEffect = nullptr;
}

void TEffectHolder::Update() {
    // A ghost appended by an update is reached later in the same walk.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        TFXGameEffect* effect = *it;
        effect->Update();
        if (effect->IsDone()) {
            // Unlinked before the delete, because the effect's destructor can run code that
            // reaches this list; std::list keeps the iterator valid when something is appended. If
            // this was the last effect, the iterator is already at the end, so an effect appended
            // during the delete waits for the next update.
            it = m_effects.erase(it);
            delete effect;
        } else {
            ++it;
        }
    }
    UpdateHolderSlot(m_goalEffect);
    UpdateHolderSlot(m_expertEffect);
}

void TEffectHolder::EndAll() {
    // Nothing is deleted here, so after ending any effect IsIdle stays false until Update has run.
    for (TFXGameEffect* effect : m_effects)
        effect->EndAtOnce();
    for (TFXGameEffect* slot : {m_goalEffect, m_expertEffect})
        if (slot)
            slot->EndAtOnce();
}

void TEffectHolder::AddEffect(TFXGameEffect* effect) {
    // HolderBanner gives null for a missing element and its result comes here untested, so null is
    // ignored.
    if (effect)
        m_effects.push_back(effect);
}

void TEffectHolder::AddDebugText(const TString& text, float seconds) {
    // A missing style is passed on as it is: the text then marks itself done and the next Update
    // deletes it.
    AddEffect(new TFXDebugText(FindFxElement(kLevelFxParams, "text_debug", "AddDebugText"), text, seconds));
}

// The position decides just the sign of x: with an offset of (30, 10), a drop at x 600 gets (-30,
// 10), while x 512 or less keeps (30, 10).
TVec2 TEffectHolder::DropOffset(int32_t kind, TVec2 position) const {
    // Coin bits are tested first, then star bits: 0x2000 takes off_drop_coin, 0x10000 takes
    // off_drop_star, and 0x100000, which has neither, takes off_drop_item.
    const char* name = (kind & kCoinMask) ? "off_drop_coin" : (kind & kStarMask) ? "off_drop_star" : "off_drop_item";
    TVec2 offset = HolderPoint(HolderPositions(), name);
    // Items drop towards the middle of the screen.
    if (position.x > kScreenMiddleX)
        offset.x = -offset.x;
    return offset;
}

void TEffectHolder::AddDropItemFx(int32_t kind, TVec2 position) {
    AddEffect(new TFXDropItem(GetItemImagePath(kind), position, position + DropOffset(kind, position), kind, false,
                              0.0f));
}

void TEffectHolder::AddMoneyCollectFx(int32_t money, int32_t table) {
    if (!IsTableIndex(table)) {
        OC50::WriteLog(TString::Format("Warning: AddMoneyCollectFx: no table %d", table));
        return;
    }
    const TVec2 at = m_moneyPos[table];
    auto* image = new TFXFlyImage(at + kFlyImageLift, HolderTexture(GetItemImagePath(kMoneyItem)));
    image->SetScale(kFlyImageScale);
    AddEffect(image);
    AddEffect(new TFXFlyText(at, FindFxElement(kLevelFxParams, "text_money_collect", "AddMoneyCollectFx"),
                             HolderString("fx_item_collect", TString::Format("%d", money)), -1));
}

void TEffectHolder::AddItemCollectFx(int32_t kind, int32_t value, TVec2 position, float startDelay) {
    TString image;
    // The number shown and the value handed on can differ: the coin kinds below show GetItemCost,
    // while the collect item still gets value unchanged.
    int32_t shown = value;
    // Matches whole kinds, not mask bits. A kind that is not listed, such as 0x5000, gets no image
    // and an empty text, yet its coin bits still give it the money end point below.
    switch (kind) {
    case 0x1000: image = "game/coin_extra"; shown = GetItemCost(kind); break;
    case 0x2000: image = "game/coin_gold"; shown = GetItemCost(kind); break;
    case 0x3000: image = "game/coin_silver"; shown = GetItemCost(kind); break;
    case 0x4000: image = "game/coin_copper"; shown = GetItemCost(kind); break;
    case 0x8000: image = "game/star01"; break;
    case 0x10000: image = "game/star02"; break;
    case 0x18000: image = "game/star03"; break;
    case kPiaster: image = "game/piaster"; break;
    default: break;
    }
    const TString text = image.IsEmpty() ? TString() : TString::Format("%d", shown);
    TDataElement positions = HolderPositions();
    TVec2 start = position, end;
    // Piasters start at a configured point, not at the caller's position; coins and stars start at
    // the position and take just their end from the configuration.
    if (kind == kPiaster) {
        start = HolderPoint(positions, "piaster_item_start_pos");
        end = HolderPoint(positions, "piaster_item_end_pos");
    } else if (kind & kCoinMask) {
        end = HolderPoint(positions, "money_item_end_pos");
    } else if (kind & kStarMask) {
        end = HolderPoint(positions, "star_item_end_pos");
    }
    // The image is placed 20 above start and the text at start itself; neither gets startDelay,
    // which goes to the collect item alone.
    auto* flyImage = new TFXFlyImage(start + kFlyImageLift, HolderTexture(image));
    flyImage->SetScale(kFlyImageScale);
    AddEffect(flyImage);
    AddEffect(new TFXFlyText(start, FindFxElement(kLevelFxParams, "text_item_collect", "AddItemCollectFx"),
                             HolderString("fx_item_collect", text), -1));
    AddEffect(new TFXCollectItem(image, start, end, kind, value, startDelay));
    PlayGameSound("audio/sfx/item_fly.ogg");
}

void TEffectHolder::AddStarProduceFx(int32_t count, TVec2 position, int32_t table) {
    TDataElement positions = HolderPositions();
    const float step = RangedFloat(positions, "star_produce_delay", kProduceStep, 0.0f);
    // A count of 0 or less makes no stars, as neither loop below runs.
    const int32_t n = std::min(count, RangedInt(positions, "max_star_amount", 0, kMaxStars, 0));
    const TString image = GetItemImagePath(0x8000);
    float delay = 0.0f;
    if (IsTableIndex(table)) {
        // Delays grow by step and the last star alone is not passive: with n 3 and a step of 0.2
        // the delays are 0, 0.2 and 0.4, and passive is true, true, false.
        for (int32_t i = 0; i < n; ++i, delay += step)
            AddEffect(new TFXProduceStar(image, position, m_starEnd[table], count, i, table, i != n - 1, delay));
        return;
    }
    const TVec2 end = position + DropOffset(0x8000, position);
    for (int32_t i = 0; i < n; ++i, delay += step)
        AddEffect(new TFXDropStar(image, position, end, count, i, i != n - 1, delay));
}

void TEffectHolder::ProduceCoin(int32_t kind, TVec2 position, int32_t table) {
    // The names cross over: this method takes m_bonusCoinEnd, while ProduceBonusCoin takes
    // m_coinEnd.
    const TVec2 end = IsTableIndex(table) ? m_bonusCoinEnd[table] : position;
    AddEffect(new TFXProduceItem(GetItemImagePath(kind), position, end, kind, false, 0.0f));
}

void TEffectHolder::ProduceBonusCoin(int32_t kind, TVec2 position, int32_t table) {
    const TVec2 end = IsTableIndex(table) ? m_coinEnd[table] : position;
    AddEffect(new TFXProduceItem(GetItemImagePath(kind), position, end, kind, false, 0.0f));
}

void TEffectHolder::AddFruitGatherFx(int32_t type, TVec2 position, int32_t layer) {
    // Types other than 7 and 8 have no script, and nothing is made for them.
    const char* script = type == 7 ? "fx/fruit01_gather.lua" : type == 8 ? "fx/fruit02_gather.lua" : nullptr;
    if (script)
        AddEffect(new TFXLuaEffect(position.x, position.y, TString(script), layer));
}

void TEffectHolder::AddMoodDownFx(TVec2 position, int32_t layer) {
    AddEffect(new TFXLuaEffect(position.x, position.y, TString("fx/mood_down.lua"), layer));
}

void TEffectHolder::AddMoodUpFx(TVec2 position, int32_t layer) {
    AddEffect(new TFXLuaEffect(position.x, position.y, TString("fx/mood_up.lua"), layer));
}

void TEffectHolder::AddTaskCompletedFx(TVec2 position, TLevelTask task) {
    AddEffect(HolderBanner("fx_task_completed", "AddTaskCompletedFx"));
    const float step = RangedFloat(HolderPositions(), "piaster_produce_delay", kProduceStep, 0.0f);
    // The cap bounds the effects made in one call: each piaster adds three (image, text and
    // collect item), so 100 piasters add 300.
    const int32_t cost = std::min(GetTaskCost(task.kind), kMaxTaskPiasters);
    float delay = 0.0f;
    for (int32_t i = 0; i < cost; ++i, delay += step)
        AddItemCollectFx(kPiaster, 1, position, delay);
}

void TEffectHolder::AddComboFx(int32_t, int32_t count, TVec2 position) {
    if (count == 0 || count == 1)
        return;
    // Counts above 3 share the 4x element, but the text is still given the real number, such as 5.
    const char* key = count == 2 ? "fx_combo_2x" : count == 3 ? "fx_combo_3x" : "fx_combo_4x";
    TDataElement element = FindFxElement(kLevelFxParams, key, "AddComboFx");
    if (!element)
        return;
    auto* combo = new TFXFlyGraphics(position, element);
    TSpriteSystemElement* text = combo->GetGraphics() ? combo->GetGraphics()->FindElement(TString("text")) : nullptr;
    if (!text) {
        WarnDataElement(element, "has no graphics element \"text\"; the combo is not shown");
        // The combo has not been given to AddEffect yet, so it is still owned here and must be
        // deleted before leaving.
        delete combo;
        return;
    }
    text->SetText(HolderString(key, TString::Format("%d", count)));
    AddEffect(combo);
}

void TEffectHolder::AddFireworksFx(TVec2 position, int32_t number) {
    const TString name = TString::Format("fx_fireworks%02d", number);
    if (TDataElement description = FindFxElement(kLevelFxParams, name.CStr(), "AddFireworksFx"))
        AddEffect(new TFXFireworks(position, description));
}

void TEffectHolder::AddGoalCompletedFx() {
    if (!m_goalAvailable || m_goalEffect)
        return;
    m_goalEffect = HolderBanner("fx_goal_completed", "AddGoalCompletedFx");
    m_goalAvailable = false;
}

void TEffectHolder::AddExpertCompletedFx() {
    // Returning here leaves the flag as it was, so a request turned down because a banner is
    // running can be made again later; it is not queued.
    if (!m_expertAvailable || m_goalEffect || m_expertEffect)
        return;
    m_expertEffect = HolderBanner("fx_expert_completed", "AddExpertCompletedFx");
    m_expertAvailable = false;
}

void TEffectHolder::AddTimeIsUpFx() {
    if (!m_timeIsUpAvailable)
        return;
    AddEffect(HolderBanner("fx_level_time_is_up", "AddTimeIsUpFx"));
    m_timeIsUpAvailable = false;
}
