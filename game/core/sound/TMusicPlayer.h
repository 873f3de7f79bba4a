#pragma once
// The game's seven music tracks, one playing at a time, looped: the main menu, the comics, the
// shop, the mini-game, and three world tracks that take turns each time world music starts
// anew. Binds "SetMusicPause" and "PlayComicsMusic". One instance between the game's init and
// its shutdown; main thread only.
#include "core/foundation/TAssetMap.h"
#include "core/foundation/TString.h"
#include "game/core/runtime/game_lua.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OC50 {
class TSound;
class TSoundInstance;
} // namespace OC50

class TMusicPlayer : public OC50::TLuaBindable {
public:
    enum ETrack : int32_t {
        kTrackMainMenu = 0,
        kTrackWorld1 = 1,
        kTrackWorld2 = 2,
        kTrackWorld3 = 3,
        kTrackComics = 4,
        kTrackShop = 5,
        kTrackMiniGame = 6,
        kTrackCount = 7,
    };

    // Deletes an existing instance and makes a new one, which asks the loader for the menu's
    // track.
    static void Create();
    // The instance, made on first use.
    static TMusicPlayer* GetInstance();
    static void Destroy();

    // The Lua functions it binds from its making to its end.
    static TGameGlobals<TMusicPlayer> LuaGlobals();

    // Each starts its track unless that track is the one requested last.
    void PlayMainMenuMusic() { PlayTrack(kTrackMainMenu); }
    void PlayComicsMusic() { PlayTrack(kTrackComics); }
    void PlayShopMusic() { PlayTrack(kTrackShop); }
    void PlayMiniGameMusic() { PlayTrack(kTrackMiniGame); }
    // Unless world music of the current world is playing, the next world track in turn.
    void PlayWorldMusic();
    void Stop();
    void SetMusicPause(bool pause);
    // Asks the loader for every track not loaded yet, once; a track played before it loaded is
    // loaded then.
    void QueueLoads();

    const std::shared_ptr<OC50::TSoundInstance>& GetPlaying() const { return m_playing; }

private:
    TMusicPlayer();
    ~TMusicPlayer() override;
    TMusicPlayer(const TMusicPlayer&) = delete;
    TMusicPlayer& operator=(const TMusicPlayer&) = delete;

    void PlayTrack(int32_t track);
    void StartTrack(int32_t track);

    std::shared_ptr<OC50::TSoundInstance> m_playing;
    OC50::TAssetMap m_tracks;
    // The track requested last, -1 before any.
    int32_t m_current = -1;
    // The world whose music plays; 0 while other music is requested. Apart from the track
    // index, so no world number passes for a fixed track.
    int32_t m_currentWorld = 0;
    int32_t m_worldTurn = 1;
    // The tracks not asked for yet; QueueLoads empties it.
    std::vector<std::shared_ptr<OC50::TSound>> m_unrequested;

    static TMusicPlayer* sInstance;
};
