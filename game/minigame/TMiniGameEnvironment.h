#pragma once
// The mini-game's scenery behind the fruits: the picture of "config/minigame/environment.xml"
// and, when their documents are there, the ships and seagulls that pass by on their own. Its
// sprites lie in the sprite holder, which the mini-game window draws. Main thread only.

#include <memory>

class TGraphics;
class TMenuScenery;
class TSeagullHolder;
class TShipHolder;

class TMiniGameEnvironment {
public:
    TMiniGameEnvironment();
    ~TMiniGameEnvironment();
    TMiniGameEnvironment(const TMiniGameEnvironment&) = delete;
    TMiniGameEnvironment& operator=(const TMiniGameEnvironment&) = delete;

    // The ships and the seagulls move; the picture stays as its document sets it.
    void Update();

    // Each null when its document is missing.
    TGraphics* GetGraphics() const;
    TShipHolder* GetShips() const;
    TSeagullHolder* GetSeagulls() const;

private:
    std::unique_ptr<TMenuScenery> m_scenery;
};
