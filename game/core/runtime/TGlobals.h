#pragma once
// The game's running state that belongs to no player: the current game part, the user
// interface's and play's frame timers, the game's random generator and the engine of its
// standard-library shuffles, the time scale and whether
// an activation change may open the pause dialog. Scripts switch parts, pause play and allow the
// pause dialog through its Lua functions. One instance between the game's init and its
// shutdown; main thread only.

#include "core/foundation/TRandom.h"
#include "core/foundation/TString.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/runtime/TTimer.h"

#include <cstdint>
#include <optional>
#include <random>

// The game parts: which screen family is loaded. 0 and 1 are alike; any other value loads nothing.
enum EGamePart : int32_t {
    kGamePartNone = -1,
    kGamePartMenu = 0,
    kGamePartMainMenu = 1,
    kGamePartLevel = 2,
    kGamePartStore = 3,
    kGamePartMetaMap = 4,
    kGamePartMiniGame = 5,
    kGamePartCutScene = 6,
};

class TGlobals : public OC50::TLuaBindable {
public:
    // Deletes an existing instance and makes a new one, which binds the Lua functions.
    static void Create();
    // The instance, made on first use.
    static TGlobals* GetInstance();
    // Deletes the instance and unbinds its Lua functions; a script that kept one gets a Lua
    // error when it calls it.
    static void Destroy();

    // The Lua functions it binds from its making to its end.
    static TGameGlobals<TGlobals> LuaGlobals();

    // kGamePartNone until a script sets one.
    int32_t GetGamePart() const { return m_gamePart; }
    void SetGamePart(int32_t part) { m_gamePart = part; }

    TTimer& GetUITimer() { return m_uiTimer; }
    TTimer& GetGameTimer() { return m_gameTimer; }
    OC50::TRandom& GetRandom() { return m_random; }
    // A uniform number in [0, 1) from the game's generator: the next word times 2^-32. Kept in
    // double: as a float the largest words round to 1 (as TRandom::NextFloat's do).
    double RandomUnit() { return UnitFromWord(m_random.NextUInt32()); }
    static double UnitFromWord(uint32_t word) { return static_cast<double>(word) * 0x1p-32; }
    // For std::shuffle (the mini-game's emitter points, a wave's kinds and emitters): seeded from
    // the game's generator on first use, so each game's shuffles start from that game's seed.
    std::mt19937& GetShuffleEngine();
    // The test seam: the shuffles from here on draw from this seed.
    void SeedShuffles(uint32_t seed) { m_shuffles.emplace(seed); }

    // Every screen's timer step: the UI timer, then the game timer, both scaled.
    void UpdateTimers();
    void ResetTimeScale() { m_timeScale = 1.0f; }
    // Pauses or resumes play only; the UI keeps running under a pause dialog.
    void SetGamePause(bool pause) { m_gameTimer.SetPaused(pause); }

    bool GetCanShowPanelPause() const { return m_canShowPanelPause; }
    void SetCanShowPanelPause(bool can) { m_canShowPanelPause = can; }

    // The player's highest unlocked level as decimal text.
    OC50::TString GetMaxLevelNumStr();

private:
    TGlobals();
    ~TGlobals() override;
    TGlobals(const TGlobals&) = delete;
    TGlobals& operator=(const TGlobals&) = delete;

    int32_t m_gamePart = -1;
    TTimer m_uiTimer;
    TTimer m_gameTimer;
    OC50::TRandom m_random;
    std::optional<std::mt19937> m_shuffles;
    float m_timeScale = 1.0f;
    bool m_canShowPanelPause = false;

    static TGlobals* sInstance;
};
