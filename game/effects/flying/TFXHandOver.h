#pragma once
// Where the moving images hand what they carry: their ghosts to the owner of effects, the items
// and stars that land to the level's item holder, the fruit and piasters to the mini-game; and
// whom a bursting firework cheers. The higher layers fill these while they exist (the item
// holder, the effect holders, the running mini-game, the character holder) and clear them when
// they go; an empty slot takes nothing. Main thread only.

#include "core/foundation/TVec2.h"

#include <cstdint>

class TFXGameEffect;

// The owner of effects that takes the ghosts of moving images.
class TFXEffectReceiver {
public:
    virtual ~TFXEffectReceiver() = default;
    // Takes the effect: updates it and deletes it once done.
    virtual void AddEffect(TFXGameEffect* effect) = 0;
};

// The level's item holder, as a landing item or star reaches it.
class TFXItemReceiver {
public:
    virtual ~TFXItemReceiver() = default;
    virtual void AddItem(int32_t kind, bool passive, OC50::TVec2 position) = 0;
    virtual void AddBonusStar(int32_t groupSize, int32_t index, int32_t table, bool passive, OC50::TVec2 position) = 0;
};

// The running mini-game: its effect holder takes the ghosts, its score the piasters, its object
// holder the collected fruit.
class TFXMiniGameReceiver : public TFXEffectReceiver {
public:
    virtual void AddScore(int32_t piasters) = 0;
    virtual void OnObjectCollected() = 0;
};

// The guests seated at the level's tables, as a bursting firework cheers them.
class TFXGuestCheer {
public:
    virtual ~TFXGuestCheer() = default;
    virtual int32_t GetSeatedGuestCount() const = 0;
    // Each seated guest's mood rises by its "mood_from_stars", it pays a salute coin and its
    // spray starts; answers how many were cheered.
    virtual int32_t CheerSeatedGuests() = 0;
};

class TFXHandOver {
public:
    static TFXEffectReceiver* GetLevelEffects() { return sLevelEffects; }
    static TFXItemReceiver* GetLevelItems() { return sLevelItems; }
    static TFXMiniGameReceiver* GetMiniGame() { return sMiniGame; }
    static TFXGuestCheer* GetLevelGuests() { return sLevelGuests; }

    static void SetLevelEffects(TFXEffectReceiver* receiver) { sLevelEffects = receiver; }
    static void SetLevelItems(TFXItemReceiver* receiver) { sLevelItems = receiver; }
    static void SetMiniGame(TFXMiniGameReceiver* receiver) { sMiniGame = receiver; }
    static void SetLevelGuests(TFXGuestCheer* guests) { sLevelGuests = guests; }
    // Each empties its slot only while it holds that receiver, so a receiver that goes after a
    // newer one was set leaves the newer one in place.
    static void ClearLevelEffects(const TFXEffectReceiver* receiver);
    static void ClearLevelItems(const TFXItemReceiver* receiver);
    static void ClearMiniGame(const TFXMiniGameReceiver* receiver);
    static void ClearLevelGuests(const TFXGuestCheer* guests);

    // The effect to the receiver, or deleted at once without one.
    static void HandEffect(TFXEffectReceiver* receiver, TFXGameEffect* effect);

private:
    static TFXEffectReceiver* sLevelEffects;
    static TFXItemReceiver* sLevelItems;
    static TFXMiniGameReceiver* sMiniGame;
    static TFXGuestCheer* sLevelGuests;
};
