#include "game/screens/menu/TMenuScenery.h"

#include "core/foundation/TString.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"

#include "game/core/data/data_element.h"

namespace {

// The named first child element of a scenery document; null without the document (the menu
// goes bare without a word) or without the element (named: the scenery would be left out unsaid).
TDataElement MenuSceneryElement(const char* folder, const char* file, const char* name) {
    return TResourceManager::FindConfigElement(OC50::TString::Format("config/%s/%s", folder, file), {name},
                                               "TMenuScenery", "it is left out", true);
}

} // namespace

TMenuScenery::TMenuScenery(const char* folder) {
    if (TDataElement root = MenuSceneryElement(folder, "environment.xml", "root"))
        m_environment = std::make_unique<TGraphics>(root);
    if (TDataElement ships = MenuSceneryElement(folder, "ships.xml", "ships"))
        m_ships = std::make_unique<TShipHolder>(ships);
    if (TDataElement gulls = MenuSceneryElement(folder, "seagulls.xml", "root"))
        m_seagulls = std::make_unique<TSeagullHolder>(gulls);
}

TMenuScenery::~TMenuScenery() {
    m_environment.reset();
    m_ships.reset();
    m_seagulls.reset();
}

void TMenuScenery::Update() {
    if (m_ships)
        m_ships->Update();
    if (m_seagulls)
        m_seagulls->Update();
}
