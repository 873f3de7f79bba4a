#pragma once
// The sea of a menu screen: the environment, the passing ships and the gulls of one folder of the
// configuration ("config/<folder>/environment.xml", "ships.xml", "seagulls.xml"), each built only
// when its document is loaded, so a missing one leaves that part out. Its sprites lie in the
// sprite holder's layer sets the documents name. The screen owns it. Main thread only.

#include <cstdint>
#include <memory>

class TGraphics;
class TShipHolder;
class TSeagullHolder;

class TMenuScenery {
public:
    explicit TMenuScenery(const char* folder);
    // The environment, the ships, then the gulls.
    ~TMenuScenery();
    TMenuScenery(const TMenuScenery&) = delete;
    TMenuScenery& operator=(const TMenuScenery&) = delete;

    // The ships and the gulls, on the game timer. The environment is not stepped: its fades stay
    // where its document puts them.
    void Update();

    TGraphics* GetEnvironment() const { return m_environment.get(); }
    TShipHolder* GetShips() const { return m_ships.get(); }
    TSeagullHolder* GetSeagulls() const { return m_seagulls.get(); }

private:
    std::unique_ptr<TGraphics> m_environment;
    std::unique_ptr<TShipHolder> m_ships;
    std::unique_ptr<TSeagullHolder> m_seagulls;
};
