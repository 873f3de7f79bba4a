/*
 * Runs the game's music one track at a time. PlayTrack and PlayWorldMusic decide whether a request
 * is new; StartTrack then stops the old instance and starts the next. The constructor enters each
 * track in the map but holds back the loading of all but the menu's until QueueLoads, and it binds
 * the Lua functions that the destructor unbinds.
 */
#include "game/core/sound/TMusicPlayer.h"

#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/player/player_progress.h"

using OC50::TString;

TMusicPlayer* TMusicPlayer::sInstance = nullptr;

namespace {

constexpr int kMusicGroup = 1;

// Track numbers index this table, so its order has to match the track constants.
constexpr const char* kTrackNames[TMusicPlayer::kTrackCount] = {
    "audio/music/mainmenu.ogg", "audio/music/world01.ogg", "audio/music/world02.ogg", "audio/music/world03.ogg",
    "audio/music/comics.ogg",   "audio/music/shop.ogg",    "audio/music/minigame.ogg",
};

} // namespace

void TMusicPlayer::Create() {
    // The old player goes first, so its Lua functions are unbound before the new one binds its
    // own.
    Destroy();
    sInstance = new TMusicPlayer();
}

// Makes the player on demand, so a call after Destroy brings a new one to life.
TMusicPlayer* TMusicPlayer::GetInstance() {
    if (!sInstance)
        sInstance = new TMusicPlayer();
    return sInstance;
}

void TMusicPlayer::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TMusicPlayer::TMusicPlayer() {
    m_worldTurn = TGlobals::GetInstance()->GetRandom().Range(1, 3);
    // Only the menu's track, the first to play, is asked for now; it loads beside the way to the
    // menu, the others once QueueLoads is called.
    for (const char* name : kTrackNames) {
        const TString soundName = TString::Format("%s?-group=%d", name, kMusicGroup);
        std::shared_ptr<OC50::TSound> sound;
        // Compares pointers, not text, which works because both come from the same table.
        if (name == kTrackNames[kTrackMainMenu]) {
            sound = OC50::TSound::Get(soundName, false);
        } else if ((sound = OC50::TSound::GetUnloaded(soundName))) {
            m_unrequested.push_back(sound);
        }
        m_tracks.AddAsset(name, std::move(sound));
    }
    BindGameGlobals(*this, LuaGlobals());
}

TGameGlobals<TMusicPlayer> TMusicPlayer::LuaGlobals() {
    // Static, because the returned span points into it and its address is the key under which the
    // bindings are remembered and forgotten.
    static constexpr TGameGlobal<TMusicPlayer> kGlobals[] = {
        {"SetMusicPause", &PushGameMember<&TMusicPlayer::SetMusicPause>, "pauses or resumes the playing track"},
        {"PlayComicsMusic", &PushGameMember<&TMusicPlayer::PlayComicsMusic>,
         "starts the comics track unless it is the one asked for last"},
    };
    return kGlobals;
}

TMusicPlayer::~TMusicPlayer() {
    Stop();
    m_tracks.Clear();
    UnbindGameGlobals(*this, LuaGlobals());
}

void TMusicPlayer::QueueLoads() {
    // A sound whose loading has begun in the meantime is skipped. The list is emptied afterwards,
    // so a second call does nothing.
    for (const std::shared_ptr<OC50::TSound>& sound : m_unrequested)
        if (sound->GetLoadState() == OC50::TAsset::kNotLoaded)
            sound->RequestLoad(false);
    m_unrequested.clear();
}

void TMusicPlayer::PlayTrack(int32_t track) {
    if (m_current == track)
        return;
    m_current = track;
    // 0 means no world music, so the next PlayWorldMusic starts a track even in the same world as
    // before.
    m_currentWorld = 0;
    StartTrack(track);
}

void TMusicPlayer::PlayWorldMusic() {
    const int32_t world = GetCurrentWorld();
    if (m_currentWorld != 0 && m_currentWorld == world)
        return;
    m_currentWorld = world;
    // The world tracks take turns whatever the world's number: 1, 2, 3, then 1 again. The turn
    // moves before it is played, so a random start of 1 plays track 2 first.
    m_worldTurn = m_worldTurn + 1 > kTrackWorld3 ? kTrackWorld1 : m_worldTurn + 1;
    // Kept in step so that PlayTrack with this same number does not restart the track.
    m_current = m_worldTurn;
    StartTrack(m_worldTurn);
}

void TMusicPlayer::StartTrack(int32_t track) {
    Stop();
    // A track missing from the map (logged by the map) plays nothing.
    const std::shared_ptr<OC50::TSound> sound = m_tracks.GetSound(kTrackNames[track]);
    if (!sound)
        return;
    if (std::shared_ptr<OC50::TSoundInstance> instance = sound->Play(true, 0.0f))
        m_playing = std::move(instance);
}

void TMusicPlayer::Stop() {
    if (!m_playing)
        return;
    m_playing->Pause(true, 0.0f);
    m_playing->Stop(0.0f);
}

void TMusicPlayer::SetMusicPause(bool pause) {
    if (m_playing)
        m_playing->Pause(pause, 0.0f);
}
