#pragma once
// "OptionsWindow": the options screen. The controls show the display and the player's
// preferences when the dialog opens; a volume slider let go sets its sound group at once (the
// effects slider with a test click); the Lua function "SaveVolumes", bound while the window
// exists, stores the sliders. Switching the check boxes is the dialog script's. Main thread only.

#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"

class TOptions : public TGameWindowType<TOptions>, public OC50::TLuaBindable {
public:
    TOptions();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TOptions() override;

    // The Lua function it binds while it lives.
    static TGameGlobals<TOptions> LuaGlobals();

    const char* GetClassName() const override;
    // Each control that is there takes its state; the sliders without a message.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // A volume slider let go: its group's volume. Answers whether it was one of the three.
    bool OnMessage(OC50::TMessage* message) override;

    // Each slider that is there as a level of 0 to 1000 (truncated), each write committed.
    void SaveVolumes();
};
