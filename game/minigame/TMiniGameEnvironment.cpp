/*
 * Passes each call on to a menu scenery object built for the "minigame" folder, which owns the
 * picture, ships and seagulls, so the pointers returned here last no longer than this object.
 */
#include "game/minigame/TMiniGameEnvironment.h"

#include "game/screens/menu/TMenuScenery.h"

// The menus' sea reads the same three documents from its folder.
TMiniGameEnvironment::TMiniGameEnvironment() : m_scenery(std::make_unique<TMenuScenery>("minigame")) {}

TMiniGameEnvironment::~TMiniGameEnvironment() = default;

void TMiniGameEnvironment::Update() { m_scenery->Update(); }

TGraphics* TMiniGameEnvironment::GetGraphics() const { return m_scenery->GetEnvironment(); }

TShipHolder* TMiniGameEnvironment::GetShips() const { return m_scenery->GetShips(); }

TSeagullHolder* TMiniGameEnvironment::GetSeagulls() const { return m_scenery->GetSeagulls(); }
