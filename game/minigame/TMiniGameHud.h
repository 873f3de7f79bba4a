#pragma once
// The mini-game's HUD over the play. Until it has its timer and status panels it shows nothing
// and its frame does nothing. Main thread only.

class TMiniGameHud {
public:
    TMiniGameHud();
    ~TMiniGameHud();
    TMiniGameHud(const TMiniGameHud&) = delete;
    TMiniGameHud& operator=(const TMiniGameHud&) = delete;

    void Update();
};
