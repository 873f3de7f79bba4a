/*
 * Builds the store's picture of a station from its configuration element. The constructor looks
 * the element up and hands it to LoadFromXml, which creates the graphics, places and layers them,
 * and adds fruit icons for the blender engine. The position and layer setters keep the base object
 * and the graphics in step. Without an element there are no graphics, and the calls that would
 * change them have no effect on the screen.
 */
#include "game/screens/TStoreObject.h"

#include "core/foundation/TColor.h"
#include "core/foundation/log.h"
#include "game/core/TResourceManager.h"
#include "game/core/game_tables.h"
#include "game/core/game_utils.h"
#include "game/core/level_file.h"
#include "game/core/player_progress.h"
#include "game/core/store_config.h"
#include "game/effects/TGraphics.h"
#include "game/effects/TSpriteSystemElement.h"

#include <tinyxml.h>

namespace {

constexpr float kStoreHighlightFactor = 1.0f;

// Kinds that take their place from a numbered attribute: with an extra of 2 the object stands at
// "position02".
bool IsPlacedByCount(int32_t kind) {
    return kind == kFruit01 || kind == kFruit02 || kind == kBlender || kind == kJuicePlace;
}

// The range test depends on the order of the kind constants: a new one placed between kCoolerTable
// and kWaiterFloor would stop lighting up as well.
bool NeverHighlighted(int32_t kind) {
    return kind == kBarCounter || kind == kTable || (kind >= kCoolerTable && kind <= kWaiterFloor);
}

} // namespace

TStoreObject::TStoreObject(int32_t kind, int32_t level, int32_t index, int32_t extra)
    : m_kind(kind), m_level(level), m_index(index), m_extra(extra) {
    const TiXmlElement* element = GetStationConfig(kind, level, index, extra);
    if (!element) {
        OC50::WriteLog(OC50::TString::Format(
            "Warning: TStoreObject: no configuration element for kind %d, level %d, index %d, extra %d; it shows "
            "nothing",
            kind, level, index, extra));
        return;
    }
    // Virtual calls made during construction stay in this class, so a derived class's LoadFromXml
    // or CreateGraphics does not run from here.
    LoadFromXml(element);
}

// Defined here because deleting the graphics needs the complete TGraphics.
TStoreObject::~TStoreObject() = default;

void TStoreObject::CreateGraphics(const TiXmlElement* element) { m_graphics = std::make_unique<TGraphics>(element); }

void TStoreObject::LoadFromXml(const TiXmlElement* element) {
    TObject::LoadFromXml(element);
    // The graphics must exist before the setters below, which pass values on only when there are
    // graphics to take them.
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    if (IsPlacedByCount(m_kind))
        SetPosition(ParseVec2(AttributeText(element, OC50::TString::Format("position%02d", m_extra).CStr())));
    else
        SetPosition(GetPosition());
    // The object already holds this layer; setting it again hands it to the new graphics.
    SetLayer(GetLayer());
    if (m_kind == kBlenderEngine)
        LoadEngineIcons();
}

// The fruit the level just played grows: both trees' icon, else the first tree's.
void TStoreObject::LoadEngineIcons() {
    // The level number is one ahead of the level just played here, so at 5 the amounts come from
    // level 4.
    const TiXmlElement* level = FindLevelElement(GetLevelNumber() - 1);
    const int32_t fruits01 = AttributeInt(level, "fruits_amount01");
    const int32_t fruits02 = AttributeInt(level, "fruits_amount02");
    TResourceManager* resources = TResourceManager::GetInstance();
    TiXmlDocument* document =
        resources ? resources->GetXmlDocument(OC50::TString("config/{world}/o_blenderengine.xml")) : nullptr;
    const TiXmlElement* root = document ? document->FirstChildElement("root") : nullptr;
    const TiXmlElement* icons = root ? root->FirstChildElement("icons") : nullptr;
    if (!icons) {
        OC50::WriteLog("Warning: TStoreObject: the blender engine has no \"icons\" element; no fruit icon shows");
        return;
    }
    m_icons = std::make_unique<TGraphics>(icons->FirstChildElement("graphics"));
    TSpriteSystemElement* one = m_icons->FindElement("icon_lvl1");
    TSpriteSystemElement* two = m_icons->FindElement("icon_lvl2");
    if (one)
        one->SetVisible(false);
    if (two)
        two->SetVisible(false);
    // At most one icon shows, and the second tree decides first. Amounts of 3 and 2 show
    // "icon_lvl2", 3 and 0 show "icon_lvl1", and 0 and 0 show neither. If "icon_lvl2" is wanted
    // but missing, the other does not replace it.
    if (fruits02 >= 1 && two)
        two->SetVisible(true);
    else if (fruits02 < 1 && fruits01 > 0 && one)
        one->SetVisible(true);
}

void TStoreObject::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TStoreObject::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
}

void TStoreObject::Show() {
    if (m_graphics)
        m_graphics->SetVisible(true);
}

void TStoreObject::Hide() {
    if (m_graphics)
        m_graphics->SetVisible(false);
}

// The alpha goes straight to the graphics and is not kept in this object, so there is nothing to
// read back from it.
void TStoreObject::SetAlpha(float alpha) {
    if (m_graphics)
        m_graphics->SetAlpha(alpha);
}

void TStoreObject::SetHighlight(bool on) {
    if (m_graphics && !NeverHighlighted(m_kind))
        m_graphics->SetHighlight(on, kStoreHighlightFactor, OC50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
}
