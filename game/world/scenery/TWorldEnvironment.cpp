/*
 * Assembles one world's scenery from its configuration files and steps it. Each optional part is
 * made only when its file exists, so the rest of the code tests every pointer before use. In the
 * flying world, the offset worked out by the flying scenery is passed to the ships and seagulls
 * every frame.
 */
#include "game/world/scenery/TWorldEnvironment.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/world/scenery/TFlyingScenery.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"

#include "game/core/data/data_element.h"

namespace {

constexpr int kFlyingWorld = 3;

// The named top element of a world's scenery file, null where the file lacks it (named in one
// line); `exists` tells whether the file is there at all. A world may do without an optional part:
// its missing file goes unsaid.
TDataElement SceneryElement(int world, const char* file, const char* name, bool& exists, bool optional = true) {
    // World 3 and "ships.xml" give "config/world03/ships.xml".
    const OC50::TString path = OC50::TString::Format("config/world%02d/%s", world, file);
    TResourceManager* resources = TResourceManager::GetInstance();
    // Kept apart from the element returned, so that a caller can tell a missing file from a file
    // without the element.
    exists = resources && resources->GetXmlDocument(path);
    return TResourceManager::FindConfigElement(path, {name}, "TWorldEnvironment", nullptr, optional);
}

} // namespace

TWorldEnvironment::TWorldEnvironment() {
    const int world = GetCurrentWorld();
    if (world >= 1 && world <= kFlyingWorld)
        Load(world);
}

TWorldEnvironment::~TWorldEnvironment() = default;

void TWorldEnvironment::Load(int world) {
    bool exists = false;
    TDataElement root = SceneryElement(world, "environment.xml", "root", exists, false);
    m_graphics = std::make_unique<TGraphics>(root);
    // The condition is the file's existence, not the pointer: a file without its element still
    // gives a holder, with no ships in it.
    if (TDataElement ships = SceneryElement(world, "ships.xml", "ships", exists); exists)
        m_ships = std::make_unique<TShipHolder>(ships);
    if (TDataElement gulls = SceneryElement(world, "seagulls.xml", "root", exists); exists)
        m_seagulls = std::make_unique<TSeagullHolder>(gulls);
    if (world != kFlyingWorld)
        return;
    if (TDataElement background = SceneryElement(world, "background.xml", "root", exists); exists)
        m_flying = std::make_unique<TFlyingScenery>(background);
}

void TWorldEnvironment::Update() {
    if (m_ships)
        m_ships->Update();
    if (m_seagulls)
        m_seagulls->Update();
    if (!m_flying)
        return;
    // Stepped before the offset is read, so the ships and seagulls are drawn with this frame's
    // lift and not the last one's.
    m_flying->Update(TGlobals::GetInstance()->GetGameTimer().GetDelta());
    if (m_ships)
        m_ships->SetOffset(m_flying->GetOffset());
    if (m_seagulls)
        m_seagulls->SetOffset(m_flying->GetOffset());
}
