#pragma once
// The game's named sound effects, read from "config/sounds.xml" in the resource manager's
// document cache, and the Lua functions "SetSoundPause" and "StopSounds". Without that document
// (or its "sounds" element) the player stays empty and every PlaySound does nothing. One
// instance between the game's init and its shutdown; main thread only.
#include "core/foundation/TString.h"
#include "game/core/runtime/game_lua.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

class TCustomSound;

class TSoundPlayer : public OC50::TLuaBindable {
public:
    // Deletes an existing instance and makes a new one.
    static void Create();
    // The instance, made on first use.
    static TSoundPlayer* GetInstance();
    static void Destroy();

    // The Lua functions it binds from its making to its end.
    static TGameGlobals<TSoundPlayer> LuaGlobals();

    // A name of no effect, or the empty name, does nothing. An effect whose file is missing, and
    // a name the list read lacks, are named once while the player lives.
    void PlaySound(OC50::TString name);
    // Hears every name PlaySound is asked for, effect or not, before it plays; tests record
    // what the game plays with it. An empty function stops it.
    using TPlayObserver = std::function<void(const OC50::TString&)>;
    static void SetPlayObserver(TPlayObserver observer);
    // Every effect's update, in name order.
    void Update();
    void SetSoundPause(bool pause);
    void StopSounds();

    // Null for a name of no effect.
    TCustomSound* GetSound(const OC50::TString& name) const;
    // The effects are read unloaded, so the way to the first screen does not wait for them:
    // this asks the loader for every one not loaded yet, once. An effect played before it
    // loaded is loaded then.
    void QueueLoads();

private:
    TSoundPlayer();
    ~TSoundPlayer() override;
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;

    void ReadSounds();

    std::map<OC50::TString, std::unique_ptr<TCustomSound>> m_sounds;
    // The names already named as missing: the game asks for its effects many times a level.
    std::set<OC50::TString> m_named;
    bool m_listRead = false;
    bool m_loadsQueued = false;

    static TSoundPlayer* sInstance;
};

// The instance's PlaySound: how the game's objects play an effect.
void PlayGameSound(const OC50::TString& name);
