#pragma once
// "Trophies": the trophy room. Thirteen pictures, one per row of three tiered trophies (the
// highest tier earned, else the row's disabled picture) and one per single trophy, each with an
// information panel that fades in while the mouse is over the picture; behind them the room's
// scenery (environment, ships, gulls of "config/trophies/"). Everything it shows lies in the
// sprite holder's layer set 1, the only set it draws. The trophies shown are those earned when
// the room opened; in cheat mode the number keys change them and the room shows the change at
// once, and R reloads the configuration when the room closes. Its dialog script holds the way
// back. Main thread only.

#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

#include <memory>
#include <vector>

class TGraphics;
class TMenuScenery;
class TShipHolder;
class TSeagullHolder;
class TTrophyRoomItem;

class TTrophies : public TGameWindowType<TTrophies, TScreenWindow> {
public:
    TTrophies();
    // After R the configuration is read again.
    ~TTrophies() override;

    const char* GetClassName() const override;
    // The scenery whose documents are loaded, then the pictures.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then layer set 1; the dialog's buttons draw over them.
    void Draw() override;
    bool OnTimer() override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // Every key is taken; the developer keys act only in cheat mode.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The pictures for the trophies earned now, from "config/trophies/trophies.xml". Without
    // that document, its "panel" or its "text" there are none; a picture whose element is
    // missing is left out. Each of those is logged.
    void CreateItems();
    void ClearItems();

    bool IsReloadOnClose() const { return m_reload; }
    // Null where the scenery's document is not loaded.
    TGraphics* GetEnvironment() const;
    TShipHolder* GetShips() const;
    TSeagullHolder* GetSeagulls() const;
    const std::vector<std::unique_ptr<TTrophyRoomItem>>& GetItems() const { return m_items; }

private:
    bool m_reload = false;
    // The environment, ships and gulls of "config/trophies/".
    std::unique_ptr<TMenuScenery> m_scenery;
    std::vector<std::unique_ptr<TTrophyRoomItem>> m_items;
};
