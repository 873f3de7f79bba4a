/*
 * Keeps one shared shuffle engine, created on first use, so that successive shuffles continue a
 * single sequence.
 */
#include "game/minigame/mg_random.h"

#include "game/core/TGlobals.h"

#include <optional>

namespace {

std::optional<std::mt19937> gMgShuffleEngine;

} // namespace

std::mt19937& MgShuffleEngine() {
    if (!gMgShuffleEngine)
        gMgShuffleEngine.emplace(TGlobals::GetInstance()->GetRandom().NextUInt32());
    return *gMgShuffleEngine;
}

// Replaces an engine already in use too, which restarts its sequence.
void SeedMgShuffles(uint32_t seed) { gMgShuffleEngine.emplace(seed); }
