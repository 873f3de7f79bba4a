#pragma once
// The scenery around the bar of one world: its pictures, the ships and seagulls passing by and,
// in the third world, the flying scenery that lifts them. The running level and the store screen
// each own one and step it every frame. Main thread only.

#include <memory>

class TFlyingScenery;
class TGraphics;
class TSeagullHolder;
class TShipHolder;

class TWorldEnvironment {
public:
    // The current world's scenery; a world outside 1 to 3 has none.
    TWorldEnvironment();
    virtual ~TWorldEnvironment();
    TWorldEnvironment(const TWorldEnvironment&) = delete;
    TWorldEnvironment& operator=(const TWorldEnvironment&) = delete;

    // The pictures from "root" of "environment.xml"; the ships and seagulls from their files
    // when they exist; in the third world the flying scenery from "background.xml". A file
    // without its element leaves that part empty, with a "Warning: " line.
    void Load(int world);
    // The ships and seagulls, then the flying scenery, whose offset they take.
    void Update();

    // Each null when its part is left out.
    TGraphics* GetGraphics() const { return m_graphics.get(); }
    TShipHolder* GetShipHolder() const { return m_ships.get(); }
    TSeagullHolder* GetSeagullHolder() const { return m_seagulls.get(); }
    TFlyingScenery* GetFlyingScenery() const { return m_flying.get(); }

private:
    std::unique_ptr<TGraphics> m_graphics;
    std::unique_ptr<TShipHolder> m_ships;
    std::unique_ptr<TSeagullHolder> m_seagulls;
    std::unique_ptr<TFlyingScenery> m_flying;
};
