/*
 * Builds and shows one fixed piece of decor. The constructor looks up the element and loads it;
 * without one it returns early, m_graphics stays null and the setters move only the object itself.
 * Otherwise place and layer go through the overrides, which keep the object and its picture in
 * step.
 */
#include "game/world/stations/TInteriorObject.h"

#include "core/foundation/log.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"

#include "game/core/data/data_element.h"

TInteriorObject::TInteriorObject(int32_t kind, int32_t level, int32_t index, int32_t layout)
    : m_kind(kind), m_level(level), m_index(index) {
    TDataElement element = GetStationConfig(kind, level, index, layout);
    if (!element) {
        // Made again at every level and store: said once.
        WriteWarningOnce(OC50::TString::Format(
            "Warning: TInteriorObject: no configuration element for kind %d, level %d, index %d; it shows nothing", kind,
            level, index));
        return;
    }
    LoadFromXml(element);
}

TInteriorObject::~TInteriorObject() = default;

void TInteriorObject::CreateGraphics(TDataElement element) { m_graphics = std::make_unique<TGraphics>(element); }

void TInteriorObject::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    // The graphics are made after the base part has loaded, so place and layer are set again to
    // reach them.
    SetPosition(GetPosition());
    SetLayer(GetLayer());
}

void TInteriorObject::SetLayer(int32_t layer) {
    TObject::SetLayer(layer);
    if (m_graphics)
        m_graphics->SetLayer(layer);
}

void TInteriorObject::SetPosition(OC50::TVec2 position) {
    TObject::SetPosition(position);
    if (m_graphics)
        m_graphics->SetPosition(position);
}
