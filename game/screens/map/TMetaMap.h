#pragma once
// "MetaMap": the meta map, the road into a level. It shows one of the three worlds with its
// twenty level buttons (their looks by the level's result and tasks) and five photos (more the
// further the player got), keeps the chosen level as the player's selected level, and its start
// button leads on to the level's cut scene, its mini-game, the store or the level itself. The
// buttons and photos are made by Lua dialog texts run into the window; their places come from
// the window's own description. In cheat mode R reloads it, O wins every level, T the highest,
// M and C open the mini-game and the cut scene. While it exists it binds the Lua functions
// "SelectNextWorld", "SelectPreviousWorld", "SelectLevel", "ButtonStartClick". Main thread only.

#include "core/foundation/TPoint.h"
#include "core/windows/TWindowHandle.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

#include <cstdint>
#include <map>

namespace OC50 {
class TButton;
class TImage;
} // namespace OC50

class TMetaMap : public TGameWindowType<TMetaMap, TScreenWindow>, public OC50::TLuaBindable {
public:
    static constexpr int32_t kMapWorlds = 3;
    static constexpr int32_t kMapLevelsPerWorld = 20;
    static constexpr int32_t kMapPhotosPerWorld = 5;
    // The highest level reached is held to this range wherever the map uses it: 61 is the mark
    // of a won level 60.
    static constexpr int32_t kHighestLevelLimit = 61;

    TMetaMap();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    // After R the configuration is read again.
    ~TMetaMap() override;

    // The Lua functions it binds while it lives.
    static TGameGlobals<TMetaMap> LuaGlobals();

    const char* GetClassName() const override;
    // The places from the description, the photos, the level buttons, the progress, then the
    // world of the highest level reached.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Shows the mode button of the stored game mode.
    bool OnTimer() override;
    // Every key is taken; the cheat keys act only in cheat mode.
    bool OnKeyDown(int8_t key, int modifiers) override;

    void SelectNextWorld();
    void SelectPreviousWorld();
    // A level outside 1..60 is ignored (logged): the buttons pass only their own numbers.
    void SelectLevel(int level);
    // The selected level's road: its cut scene when it has one and is not won yet, else its
    // mini-game, else the level itself for the first level of a world and levels 1-3, else the
    // store.
    void ButtonStartClick();

    // Photo windows in ascending layer; a photo whose layer was taken is not made.
    void CreatePhotos();
    // Level 60 first, level 1 last; the buttons form one radio group.
    void CreateLevelButtons();
    // World 1-3: background, name, arrows, the buttons and photos of the world, and the last
    // unlocked level of the world selected.
    void ShowWorld(int32_t world);

    // The stored highest level held to 1..61.
    static int32_t GetHighestLevel();
    // "100 %" once world 3 is finished, else the share of the levels passed.
    static OC50::TString GetProgressText();

    bool IsReloadOnClose() const { return m_reloadOnClose; }
    // World and index from 0; null when missing or gone.
    OC50::TButton* GetLevelButton(int32_t world, int32_t level) const;
    OC50::TImage* GetPhoto(int32_t world, int32_t photo) const;

private:
    // Handles, since a script may destroy a child window while the map lives.
    OC50::TWindowHandle m_levelButtons[kMapWorlds][kMapLevelsPerWorld];
    OC50::TWindowHandle m_photos[kMapWorlds][kMapPhotosPerWorld];
    OC50::TPoint m_levelPositions[kMapWorlds][kMapLevelsPerWorld];
    OC50::TPoint m_photoPositions[kMapWorlds][kMapPhotosPerWorld];
    std::map<int32_t, OC50::TPoint> m_photoOrder;
    int32_t m_currentWorld = 0;
    bool m_reloadOnClose = false;
};
