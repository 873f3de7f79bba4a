/*
 * Turns a station's picture into a piece of the store's bar. After the base has loaded the
 * picture, LoadStoreLook moves the kinds whose place depends on their number and gives the blender
 * engine its fruit icons. The remaining methods show, hide, fade or light the piece, and do
 * nothing when it has no graphics.
 */
#include "game/screens/store/TStoreObject.h"

#include "core/foundation/TColor.h"
#include "core/foundation/log.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/world/stations/TBlenderEngine.h"

#include "game/core/data/data_element.h"

namespace {

constexpr float kStoreHighlightFactor = 1.0f;

bool IsPlacedByCount(int32_t kind) {
    return kind == kFruit01 || kind == kFruit02 || kind == kBlender || kind == kJuicePlace;
}

// The second test is a range, so it depends on the order in which the kinds are numbered: a kind
// inserted between kCoolerTable and kWaiterFloor would stop lighting up as well.
bool NeverHighlighted(int32_t kind) {
    return kind == kBarCounter || kind == kTable || (kind >= kCoolerTable && kind <= kWaiterFloor);
}

} // namespace

TStoreObject::TStoreObject(int32_t kind, int32_t level, int32_t index, int32_t extra)
    : TInteriorObject(kind, level, index, extra), m_extra(extra) {
    // The base loaded the picture; a constructor reaches only its own class's override.
    if (GetGraphics())
        LoadStoreLook(GetStationConfig(kind, level, index, extra));
}

TStoreObject::~TStoreObject() = default;

void TStoreObject::LoadFromXml(TDataElement element) {
    TInteriorObject::LoadFromXml(element);
    LoadStoreLook(element);
}

void TStoreObject::LoadStoreLook(TDataElement element) {
    const int32_t kind = GetType();
    // The count picks the attribute: with three pieces of the kind m_extra is 3 and "position03"
    // is read. m_extra must therefore be set before this runs, as the constructor's initializer
    // list does.
    if (IsPlacedByCount(kind))
        SetPosition(RangedPlace(element, OC50::TString::Format("position%02d", m_extra).CStr()));
    if (kind == kBlenderEngine)
        LoadEngineIcons();
}

// The fruit the level just played grows.
void TStoreObject::LoadEngineIcons() {
    TDataElement level = TStoreObjectHolder::PreviousLevel();
    // Assigning releases the icons of an earlier load, so loading the element again does not pile
    // them up.
    m_icons = TBlenderEngine::MakeFruitIcons(AttributeInt(level, "fruits_amount01"), AttributeInt(level, "fruits_amount02"));
}

void TStoreObject::Show() {
    if (TGraphics* graphics = GetGraphics())
        graphics->SetVisible(true);
}

void TStoreObject::Hide() {
    if (TGraphics* graphics = GetGraphics())
        graphics->SetVisible(false);
}

void TStoreObject::SetAlpha(float alpha) {
    if (TGraphics* graphics = GetGraphics())
        graphics->SetAlpha(alpha);
}

void TStoreObject::SetHighlight(bool on) {
    TGraphics* graphics = GetGraphics();
    if (graphics && !NeverHighlighted(GetType()))
        graphics->SetHighlight(on, kStoreHighlightFactor, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
}
