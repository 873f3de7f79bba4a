#pragma once
// The effects of one mini-game level ("config/minigame/fx_params.xml"): the level-start banner
// and the glass moving in each in a slot of its own, and a list of the click bursts, the fruits
// flying into the glass or away, the glass-full burst, the piaster and the trails' ghosts. A
// finished effect is deleted in the update that ends it, which runs its end action (a collected
// fruit counts, a piaster scores); effects those actions add are updated in the same pass.
// Deleting the holder runs no end action: the session leaves the hand-over slot first and reads
// no instance meanwhile, so a glass sliding out pays no piaster. Main thread only.

#include "core/foundation/TVec2.h"

#include <cstdint>
#include <list>
#include <memory>

class TFXGameEffect;

class TMiniGameEffectHolder {
public:
    // The effects' layers above everything of the play.
    static constexpr int32_t kLayerBase = 4000;

    TMiniGameEffectHolder();
    virtual ~TMiniGameEffectHolder();
    TMiniGameEffectHolder(const TMiniGameEffectHolder&) = delete;
    TMiniGameEffectHolder& operator=(const TMiniGameEffectHolder&) = delete;

    // Every listed effect, then the level start, then the glass.
    void Update();
    // Each only while its slot is free.
    void AddGlassIn();
    void AddLevelStart();
    void AddObjectClick(OC50::TVec2 point);
    void AddGoalObjectClick(OC50::TVec2 point);
    void AddGlassFull();
    void AddGlassOut(int32_t kind);
    // The fruit from the start into the glass ("object_end_pos").
    void AddCollectObject(int32_t kind, OC50::TVec2 start);
    // The fruit from the start to a random point of the left, right or top margin.
    void AddThrowAwayObject(int32_t kind, OC50::TVec2 start);
    void AddCollectPiaster();
    // Takes the effect into the list (a null one is ignored).
    void AddEffect(TFXGameEffect* effect);
    // Ends the level-start banner at once.
    void SkipLevelStart();
    // Every effect ends at once (a flight lands, its end action runs at the next update).
    void EndAll();

    bool IsLevelStartOver() const { return !m_levelStart; }
    bool IsGlassEffectOver() const { return !m_glass; }
    // No listed effect runs.
    bool IsEmpty() const { return m_effects.empty(); }
    const std::list<std::unique_ptr<TFXGameEffect>>& GetEffects() const { return m_effects; }
    TFXGameEffect* GetGlassIn() const { return m_glass.get(); }

private:
    void AddClickBurst(const char* element, OC50::TVec2 point);

    std::list<std::unique_ptr<TFXGameEffect>> m_effects;
    std::unique_ptr<TFXGameEffect> m_levelStart;
    std::unique_ptr<TFXGameEffect> m_glass;
};
