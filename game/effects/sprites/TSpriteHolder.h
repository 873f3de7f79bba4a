#pragma once
// The registry of every sprite the game shows. The game does not hang its sprites into the window
// tree: objects, items, effects and panels register their root sprites here, in one of three
// layer sets, and each screen window draws the registry over its own background. A set keeps its
// sprites ordered by their sprite layer, and sprites of equal layer in the order they were
// registered, so the picture is the same from run to run. One instance from the game's start-up
// to its shutdown; main thread only.

#include "core/sprites/TSprite.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class TSpriteHolder {
public:
    static constexpr int32_t kLayerCount = 3;
    // Draw's layer for all three sets, 0 to 2 in turn.
    static constexpr int32_t kAllLayers = -1;

    // Deletes an existing instance, then makes a new one.
    static void Create();
    // The instance, made on first use.
    static TSpriteHolder* Instance();
    // The instance or null, never making one: what destructors ask, since an object may go after
    // the registry at shutdown.
    static TSpriteHolder* PeekInstance();
    static void Destroy();

    TSpriteHolder() = default;
    virtual ~TSpriteHolder();
    TSpriteHolder(const TSpriteHolder&) = delete;
    TSpriteHolder& operator=(const TSpriteHolder&) = delete;

    // Registers the sprite in the set (0 to 2) at its current sprite layer; an unset blend mode
    // becomes normal alpha blending. A sprite already in the set changes nothing. Owners change
    // a registered sprite's layer by removing it, changing it and adding it again: the set keeps
    // the layer it was registered with.
    void AddSprite(const OC50::TSpritePtr& sprite, int32_t layer);
    // A sprite that is not in the set changes nothing.
    void RemoveSprite(const OC50::TSpritePtr& sprite, int32_t layer);
    // Draws one set, or all three with kAllLayers, each sprite with a fresh draw state and no
    // depth limit. Only inside a 2D block of the renderer. Sprites registered while the sets
    // are drawn wait for the next draw.
    void Draw(int32_t layer);
    // Empties the three sets.
    void Clear();

private:
    // Where a sprite stands in its set: the layer it was registered with, then the registration.
    struct TOrderKey {
        int32_t layer;
        uint64_t serial;
        bool operator<(const TOrderKey& other) const {
            return layer != other.layer ? layer < other.layer : serial < other.serial;
        }
    };
    struct TLayerSet {
        std::map<TOrderKey, OC50::TSpritePtr> order;
        std::unordered_map<const OC50::TSprite*, TOrderKey> keys;
        // Counts removals and clears, so a walk knows when to find its place again.
        uint64_t changes = 0;
    };

    // The set, or null after one log line for a layer outside 0 to 2.
    TLayerSet* FindSet(int32_t layer, const char* caller);
    void DrawSet(TLayerSet& set, uint64_t lastSerial);

    TLayerSet m_sets[kLayerCount];
    uint64_t m_serial = 0;

    static TSpriteHolder* sInstance;
};
