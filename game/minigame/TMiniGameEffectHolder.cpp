/*
 * Creates, steps and deletes the visual effects of a mini-game level. The Add methods read their
 * parameters from the effects' configuration, build an effect and put it in the list or, for the
 * glass moving in and the level-start banner, in a slot of its own. Update steps them all and
 * deletes those that are done, and that deletion is what triggers their end actions. EndAll only
 * marks effects as ended, so an Update has to follow before they go.
 */
#include "game/minigame/TMiniGameEffectHolder.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/minigame/effects/TFXMiniGameCollectObject.h"
#include "game/minigame/effects/TFXMiniGameCollectPiaster.h"
#include "game/minigame/effects/TFXMiniGameThrowAwayObject.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/effects/TFXMiniGameGlassIn.h"
#include "game/minigame/effects/TFXMiniGameGlassOut.h"
#include "game/minigame/mg_object_file.h"

#include "game/core/data/data_element.h"

#include <algorithm>

using OC50::TString;

namespace {

constexpr const char* kMgFlySound = "audio/sfx/item_fly.ogg";

// Looks up one named point of the "positions" element. The loop discards its results; it is there
// to touch all three keys on each call, whichever one was asked for.
OC50::TVec2 MgFxPoint(const char* name) {
    TDataElement positions = FindFxElement(kMiniGameFxParams, "positions", "TMiniGameEffectHolder");
    // Each is read as its flight starts: the others are the holder's too, whichever flew first.
    for (const char* key : {"object_end_pos", "piaster_start_pos", "piaster_end_pos"})
        if (positions)
            positions->Has(key);
    return RangedPlace(positions, name);
}

void PlayMgFlySound() {
    PlayGameSound(kMgFlySound);
}

// The margin's value as an integer within reach of the game's generator.
int MarginInt(TDataElement object, const char* name) {
    // The limit comes before the conversion because a float outside the range of int has no
    // defined result: 5e12 becomes 1000000000.
    return int(std::clamp(FxAttributeFloat(object, name), -1.0e9f, 1.0e9f));
}

} // namespace

TMiniGameEffectHolder::TMiniGameEffectHolder() = default;

// The session has left the hand-over slot: the effects deleted here hand nothing over.
TMiniGameEffectHolder::~TMiniGameEffectHolder() {
    // The list goes first, then the banner and the glass, in a fixed order that does not depend on
    // how the members are declared.
    m_effects.clear();
    m_levelStart.reset();
    m_glass.reset();
}

void TMiniGameEffectHolder::Update() {
    // An end action may append effects: the walk reaches them in this pass.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        (*it)->Update();
        // The iterator moves on only past an effect that stays; for a finished one, erase supplies
        // the next position.
        if (!(*it)->IsDone()) {
            ++it;
            continue;
        }
        // The effect is taken out of the list before it is deleted. Its end action therefore finds
        // a list without it, and may append to that list because a std::list keeps its iterators
        // valid when it grows.
        std::unique_ptr<TFXGameEffect> done = std::move(*it);
        it = m_effects.erase(it);
        done.reset();
    }
    // The slots come after the list, so a banner or glass added by a listed effect's end action
    // gets its first update in this same pass.
    for (std::unique_ptr<TFXGameEffect>* slot : {&m_levelStart, &m_glass}) {
        if (!*slot)
            continue;
        (*slot)->Update();
        if ((*slot)->IsDone())
            slot->reset();
    }
}

void TMiniGameEffectHolder::EndAll() {
    // Nothing is removed here, so the list keeps its size and IsEmpty does not change until the
    // next Update.
    for (const auto& effect : m_effects)
        effect->EndAtOnce();
    for (const auto* slot : {&m_levelStart, &m_glass})
        if (*slot)
            (*slot)->EndAtOnce();
}

void TMiniGameEffectHolder::AddGlassIn() {
    // A second request while the glass is still moving is dropped, not queued; the running effect
    // is not restarted.
    if (!m_glass)
        m_glass = std::make_unique<TFXMiniGameGlassIn>(
            FindFxElement(kMiniGameFxParams, "fx_glass_in", "TMiniGameEffectHolder::AddGlassIn"));
}

void TMiniGameEffectHolder::AddLevelStart() {
    if (!m_levelStart)
        m_levelStart = std::make_unique<TFXTimedSystem>(
            FindFxElement(kMiniGameFxParams, "fx_level_start", "TMiniGameEffectHolder::AddLevelStart"));
}

// Shared by the object, goal-object and glass-full bursts, which differ only in the configuration
// element and the point.
void TMiniGameEffectHolder::AddClickBurst(const char* element, OC50::TVec2 point) {
    TDataElement params = FindFxElement(kMiniGameFxParams, element, "TMiniGameEffectHolder");
    // A point that is not finite falls back to the origin before it reaches the effect.
    point = FiniteOr(point, OC50::TVec2(0.0f, 0.0f));
    // The configured layer counts from the base: a "layer" of 5 draws at 4005.
    AddEffect(new TFXLuaEffect(point.x, point.y, params.FileText("effect"),
                               RangedLayer(params, "layer") + kLayerBase, params));
}

void TMiniGameEffectHolder::AddObjectClick(OC50::TVec2 point) { AddClickBurst("fx_object_click", point); }

void TMiniGameEffectHolder::AddGoalObjectClick(OC50::TVec2 point) { AddClickBurst("fx_goal_object_click", point); }

void TMiniGameEffectHolder::AddGlassFull() {
    TDataElement params = FindFxElement(kMiniGameFxParams, "fx_glass_full", "TMiniGameEffectHolder");
    // The element is read here for its place and once more in AddClickBurst for the effect and its
    // layer.
    AddClickBurst("fx_glass_full", RangedPlace(params, "position"));
}

void TMiniGameEffectHolder::AddGlassOut(int32_t kind) {
    AddEffect(new TFXMiniGameGlassOut(
        FindFxElement(kMiniGameFxParams, "fx_glass_out", "TMiniGameEffectHolder::AddGlassOut"), kind));
}

void TMiniGameEffectHolder::AddCollectObject(int32_t kind, OC50::TVec2 start) {
    AddEffect(new TFXMiniGameCollectObject(GetMiniGameFruitImagePath(kind), start, MgFxPoint("object_end_pos"), 0.0f));
    PlayMgFlySound();
}

void TMiniGameEffectHolder::AddThrowAwayObject(int32_t kind, OC50::TVec2 start) {
    TDataElement object = FindMgObjectElement();
    const int left = MarginInt(object, "margin_left");
    const int right = MarginInt(object, "margin_right");
    const int top = MarginInt(object, "margin_top");
    const int bottom = MarginInt(object, "margin_bottom");
    OC50::TRandom& random = TGlobals::GetInstance()->GetRandom();
    OC50::TVec2 end;
    // Picks the side the fruit leaves by: 1 is left, 2 is right and anything else is top. One
    // coordinate is fixed by the side and the other is random. With margins left -50, top 0 and
    // bottom 600, a 1 gives x = -50 and a y between 0 and 600. The bottom margin only limits that
    // y; no fruit flies to the bottom edge.
    switch (random.Range(1, 3)) {
    case 1: end = OC50::TVec2(float(left), float(random.Range(top, bottom))); break;
    case 2: end = OC50::TVec2(float(right), float(random.Range(top, bottom))); break;
    default: end = OC50::TVec2(float(random.Range(left, right)), float(top)); break;
    }
    AddEffect(new TFXMiniGameThrowAwayObject(GetMiniGameFruitImagePath(kind), start, end, 0.0f));
    PlayMgFlySound();
}

void TMiniGameEffectHolder::AddCollectPiaster() {
    AddEffect(new TFXMiniGameCollectPiaster("minigame/objects/piaster", MgFxPoint("piaster_start_pos"),
                                            MgFxPoint("piaster_end_pos")));
    PlayMgFlySound();
}

void TMiniGameEffectHolder::AddEffect(TFXGameEffect* effect) {
    // The list owns the effect from here on, so the caller must not delete it.
    if (effect)
        m_effects.emplace_back(effect);
}

// Deletes the banner directly without waiting for an update, so IsLevelStartOver is true as soon
// as this returns.
void TMiniGameEffectHolder::SkipLevelStart() { m_levelStart.reset(); }
