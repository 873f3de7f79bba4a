#pragma once
// The mini-game's effects. Until the mini-game has its own effects none runs: the level start
// is over at once, the list stays empty and an effect handed over (a moving image's ghost) is
// deleted at once. Main thread only.

class TFXGameEffect;

class TMiniGameEffectHolder {
public:
    TMiniGameEffectHolder();
    ~TMiniGameEffectHolder();
    TMiniGameEffectHolder(const TMiniGameEffectHolder&) = delete;
    TMiniGameEffectHolder& operator=(const TMiniGameEffectHolder&) = delete;

    // Every effect advances; finished ones are deleted.
    void Update();
    // The glass moving in at a level's show, and the level-start banner at the start of play.
    void AddGlassIn();
    void AddLevelStart();
    // Cuts the level-start banner short.
    void SkipLevelStart();
    // Takes the effect (and deletes it).
    void AddEffect(TFXGameEffect* effect);
    bool IsLevelStartOver() const;
    // No listed effect runs.
    bool IsEmpty() const;
};
