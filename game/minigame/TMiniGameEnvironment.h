#pragma once
// The mini-game's scenery behind the fruits. Until it has ships and seagulls it shows nothing and
// its frame does nothing. Main thread only.

class TMiniGameEnvironment {
public:
    TMiniGameEnvironment();
    ~TMiniGameEnvironment();
    TMiniGameEnvironment(const TMiniGameEnvironment&) = delete;
    TMiniGameEnvironment& operator=(const TMiniGameEnvironment&) = delete;

    void Update();
};
