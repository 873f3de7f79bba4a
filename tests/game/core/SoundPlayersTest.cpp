// The game's sound and music players on the manual audio back end, over a small asset tree with
// the staged sample sounds and the test's own "config/sounds.xml": how many instances play at
// once, the delay counted in user-interface time, the player's volume and mute, the music
// tracks' turns, pauses and bad input.
#include "GameAssetTree.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/shell/TPrefsDB.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundSpooler.h"
#include "game/core/sound/TCustomSound.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace OC50;

constexpr const char* kSounds = R"(<sounds>
  <sound filename="audio/sfx/buttonclick.ogg" max_refs="2" volume="1" delay="0"/>
  <sound filename="audio/sfx/buttonover.ogg" max_refs="5" volume="1" delay="0.5"/>
  <sound filename="audio/sfx/coin.ogg" max_refs="3" volume="0.8"/>
  <effect max_refs="3" volume="1"/>
  <sound max_refs="3" volume="0.5"/>
  <sound filename="audio/sfx/levelwin.ogg" max_refs="-1" volume="1"/>
  <sound filename="audio/sfx/levelfail.ogg" max_refs="4" volume="nan" delay="-1"/>
  <sound filename="audio/sfx/coin.ogg?group=2,inmemory" max_refs="1" volume="1"/>
  <sound filename="audio/sfx/bad.ogg" max_refs="2" volume="1"/>
  <sound filename="audio/sfx/gone.ogg" max_refs="1e9" volume="2" delay="1e30"/>
  <sound filename="audio/sfx/many.ogg" max_refs="1e9" volume="1"/>
</sounds>)";

class SoundPlayersTest : public qzgametest::GameAssetTree {
protected:
    void SetUp() override {
        GameAssetTree::SetUp();
        namespace fs = std::filesystem;
        const std::string stage = std::string(QZ_STAGE_DIR) + "/assets/";
        for (const char* name : {"audio/sfx/buttonclick.ogg", "audio/sfx/buttonover.ogg", "audio/sfx/coin.ogg",
                                 "audio/sfx/levelwin.ogg", "audio/sfx/levelfail.ogg", "audio/music/mainmenu.ogg",
                                 "audio/music/world01.ogg", "audio/music/world02.ogg", "audio/music/world03.ogg",
                                 "audio/music/comics.ogg", "audio/music/shop.ogg"})
            Add(name, qztest::ReadFile(stage + name));
        Add("audio/sfx/bad.ogg", "OggS but nothing a decoder reads");
        Add("audio/sfx/many.ogg", qztest::ReadFile(stage + "audio/sfx/coin.ogg"));
        Add("config/sounds.xml", kSounds);
        Mount();
        RegisterOggDataSourceBuilder();
        m_assets = std::make_unique<TAssetManager>();
        m_assets->Update();
        m_sound = std::make_unique<TSoundManager>("manual", false);
        TGlobals::Create();
        TPlayerSettings::Create();
        TResourceManager::Create();
        TMusicPlayer::Create();
        // What the list holds wrong is named once a level: each test reads it as the first.
        ClearWarningsOnce();
        TSoundPlayer::Create();
    }

    void TearDown() override {
        TSoundPlayer::Destroy();
        TMusicPlayer::Destroy();
        m_sound.reset();
        m_assets.reset();
        GameAssetTree::TearDown();
    }

    static TSoundPlayer& Sounds() { return *TSoundPlayer::GetInstance(); }
    static TMusicPlayer& Music() { return *TMusicPlayer::GetInstance(); }
    static size_t Playing(const char* name) {
        const TCustomSound* sound = Sounds().GetSound(name);
        return sound ? sound->GetInstances().size() : 0;
    }
    static std::string TrackOf(const std::shared_ptr<TSoundInstance>& instance) {
        const auto owner = instance ? instance->GetOwner() : nullptr;
        return owner ? std::string(owner->GetFileName().CStr()) : "none";
    }
    // The device level of an effect's one instance while its group and the master are full.
    static int32_t Level(const char* name) {
        const TCustomSound* sound = Sounds().GetSound(name);
        if (!sound || sound->GetInstances().empty())
            return 1;
        int32_t volume = 1;
        sound->GetInstances().back()->GetSpooler()->GetBuffer()->GetVolume(&volume);
        return volume;
    }
    void FullVolumes() {
        m_sound->SetMasterVolume(1.0f);
        m_sound->SetGroupVolume(0, 1.0f);
    }

    std::unique_ptr<TAssetManager> m_assets;
    std::unique_ptr<TSoundManager> m_sound;
};

TEST_F(SoundPlayersTest, MaxRefsLimitsInstancesAndTheDelayCountsUserInterfaceTime) {
    for (int i = 0; i < 3; ++i)
        Sounds().PlaySound("audio/sfx/buttonclick.ogg");
    EXPECT_EQ(2u, Playing("audio/sfx/buttonclick.ogg"));

    // 0.5 s delay: refused at once and until 0.5 s of UI time passed, however often it is asked.
    Sounds().PlaySound("audio/sfx/buttonover.ogg");
    EXPECT_EQ(1u, Playing("audio/sfx/buttonover.ogg"));
    for (int i = 0; i < 10; ++i) {
        m_now += 49;
        Sounds().PlaySound("audio/sfx/buttonover.ogg");
        Sounds().SetSoundPause(false);
    }
    EXPECT_EQ(1u, Playing("audio/sfx/buttonover.ogg")) << "490 ms";
    m_now += 10;
    Sounds().PlaySound("audio/sfx/buttonover.ogg");
    EXPECT_EQ(2u, Playing("audio/sfx/buttonover.ogg")) << "500 ms";
    // The UI timer's pause holds the delay.
    TGlobals::GetInstance()->GetUITimer().SetPaused(true);
    m_now += 5000;
    Sounds().PlaySound("audio/sfx/buttonover.ogg");
    EXPECT_EQ(2u, Playing("audio/sfx/buttonover.ogg")) << "paused UI";
    TGlobals::GetInstance()->GetUITimer().SetPaused(false);
    m_now += 500;
    Sounds().PlaySound("audio/sfx/buttonover.ogg");
    EXPECT_EQ(3u, Playing("audio/sfx/buttonover.ogg"));

    Sounds().StopSounds();
    EXPECT_EQ(0u, Playing("audio/sfx/buttonclick.ogg"));
    EXPECT_EQ(0u, Playing("audio/sfx/buttonover.ogg"));
}

TEST_F(SoundPlayersTest, TheCurrentPlayersLevelAndMuteSetEachNewInstancesVolume) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    settings->CreateNewUser("Ann");
    settings->GetPrefsDB()->SetInt("soundlevel", 250, -2, true);
    FullVolumes();
    Sounds().PlaySound("audio/sfx/coin.ogg");
    EXPECT_EQ(TSoundSpooler::VolumeToHundredthsDb(0.25f * 0.8f), Level("audio/sfx/coin.ogg"));
    settings->ToggleSoundMute();
    FullVolumes();
    Sounds().PlaySound("audio/sfx/coin.ogg");
    EXPECT_EQ(2u, Playing("audio/sfx/coin.ogg"));
    EXPECT_EQ(TSoundSpooler::VolumeToHundredthsDb(0.0f), Level("audio/sfx/coin.ogg")) << "soundoff 1";
}

TEST_F(SoundPlayersTest, BadSoundElementsAndFilesPlayNothingOrPlaySafely) {
    Sounds().PlaySound("audio/sfx/levelwin.ogg");
    EXPECT_EQ(0u, Playing("audio/sfx/levelwin.ogg")) << "max_refs -1";
    // A huge limit is held to the cap.
    for (int i = 0; i < kMaxSoundRefs + 4; ++i)
        Sounds().PlaySound("audio/sfx/many.ogg");
    EXPECT_EQ(size_t(kMaxSoundRefs), Playing("audio/sfx/many.ogg")) << "max_refs 1e9";
    const TCustomSound* gone = Sounds().GetSound("audio/sfx/gone.ogg");
    EXPECT_EQ(1.0f, gone->GetVolume());
    EXPECT_EQ(float(kMaxSoundDelay), gone->GetDelay()) << "a delay of 1e30 would keep it silent for good";

    const TCustomSound* fail = Sounds().GetSound("audio/sfx/levelfail.ogg");
    EXPECT_EQ(0.0f, fail->GetVolume()) << "volume nan";
    EXPECT_EQ(0.0f, fail->GetDelay()) << "delay -1";
    Sounds().PlaySound("audio/sfx/levelfail.ogg");
    Sounds().PlaySound("audio/sfx/levelfail.ogg");
    EXPECT_EQ(2u, Playing("audio/sfx/levelfail.ogg"));

    // The entry without "filename" has the empty name, which PlaySound never plays; an element of
    // another name is no entry (the list's sweep names it, below).
    ASSERT_NE(nullptr, Sounds().GetSound(""));
    EXPECT_EQ(0.5f, Sounds().GetSound("")->GetVolume()) << "the <sound> entry, not the <effect>";
    Sounds().PlaySound("");
    EXPECT_EQ(0u, Playing(""));
    Sounds().PlaySound("no/such.ogg");
    Sounds().PlaySound("no/such.ogg");
    Sounds().PlaySound("audio/sfx/gone.ogg");

    // Options of a file name do not move the effect out of the effects group.
    Sounds().PlaySound("audio/sfx/coin.ogg?group=2,inmemory");
    ASSERT_EQ(1u, Playing("audio/sfx/coin.ogg?group=2,inmemory"));
    EXPECT_EQ(0, Sounds().GetSound("audio/sfx/coin.ogg?group=2,inmemory")->GetInstances().front()->GetGroup());

    Sounds().PlaySound("audio/sfx/bad.ogg");
    EXPECT_EQ(0u, Playing("audio/sfx/bad.ogg")) << "undecodable";

    // Each value held, each file or name missing, named once with its file and element.
    const std::string logged = Log();
    for (const char* named :
         {"sounds/sound[filename=\"audio/sfx/levelwin.ogg\"] \"max_refs\" is \"-1\"; 0 is used",
          "sounds/sound[filename=\"audio/sfx/levelfail.ogg\"] \"volume\" is \"nan\"; 0 is used",
          "sounds/sound[filename=\"audio/sfx/levelfail.ogg\"] \"delay\" is \"-1\"; 0 is used",
          "sounds/sound[filename=\"audio/sfx/gone.ogg\"] \"max_refs\" is \"1e9\"; 16 is used",
          "sounds/sound[filename=\"audio/sfx/many.ogg\"] \"max_refs\" is \"1e9\"; 16 is used",
          "sounds/sound[filename=\"audio/sfx/gone.ogg\"] \"volume\" is \"2\"; 1 is used",
          "sounds/sound[filename=\"audio/sfx/gone.ogg\"] \"delay\" is \"1e30\"; 10 is used",
          "sounds/sound[filename=\"audio/sfx/gone.ogg\"] <sound filename=\"audio/sfx/gone.ogg\" max_refs=\"1e9\" "
          "volume=\"2\" delay=\"1e30\"/>: no sound file \"audio/sfx/gone.ogg\"",
          "Warning: config/sounds.xml: sounds/effect <effect max_refs=\"3\" volume=\"1\"/>: no element <effect> in "
          "<sounds>; it is left out",
          "Warning: TSoundPlayer: \"no/such.ogg\" is no sound of config/sounds.xml"}) {
        const size_t at = logged.find(named);
        EXPECT_NE(std::string::npos, at) << named << "\n" << logged;
        EXPECT_EQ(std::string::npos, logged.find(named, at + 1)) << named << " twice\n" << logged;
    }

    // No audio device: nothing plays, nothing breaks.
    Sounds().StopSounds();
    Music().Stop();
    m_sound.reset();
    Sounds().PlaySound("audio/sfx/buttonclick.ogg");
    EXPECT_EQ(0u, Playing("audio/sfx/buttonclick.ogg"));
    TMusicPlayer::Create();
    Music().PlayShopMusic();
    EXPECT_EQ(nullptr, Music().GetPlaying());
}

TEST_F(SoundPlayersTest, FixedTracksDoNotRestartAndWorldTracksTakeTurns) {
    Music().PlayShopMusic();
    const std::shared_ptr<TSoundInstance> shop = Music().GetPlaying();
    ASSERT_NE(nullptr, shop);
    EXPECT_EQ("audio/music/shop.ogg", TrackOf(shop));
    EXPECT_TRUE(shop->IsLooping());
    Music().PlayShopMusic();
    EXPECT_EQ(shop, Music().GetPlaying());
    EXPECT_FALSE(shop->IsStopping());

    // The first turn comes from the generator; each next world track is the following one.
    const char* const worlds[] = {"audio/music/world01.ogg", "audio/music/world02.ogg", "audio/music/world03.ogg"};
    Music().PlayWorldMusic();
    const std::string a = TrackOf(Music().GetPlaying());
    const int first = int(std::find(std::begin(worlds), std::end(worlds), a) - std::begin(worlds));
    ASSERT_LT(first, 3) << a;
    EXPECT_TRUE(shop->IsStopping());
    Music().PlayWorldMusic();
    EXPECT_EQ(a, TrackOf(Music().GetPlaying())) << "the same world keeps its track";
    Music().PlayShopMusic();
    Music().PlayWorldMusic();
    EXPECT_EQ(worlds[(first + 1) % 3], TrackOf(Music().GetPlaying())) << "world, shop, world";

    // A stored level past the last is world 4: world music, yet no fixed track.
    TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("level_number", 61, -2, true);
    Music().PlayWorldMusic();
    Music().PlayComicsMusic();
    EXPECT_EQ("audio/music/comics.ogg", TrackOf(Music().GetPlaying()));

    // A track missing from the tree plays nothing.
    const std::shared_ptr<TSoundInstance> comics = Music().GetPlaying();
    Music().PlayMiniGameMusic();
    EXPECT_TRUE(comics->IsStopping());
    EXPECT_NE(std::string::npos, Log().find("Sound asset not found: audio/music/minigame.ogg"));
    // It was asked for all the same: the comics track starts again.
    Music().PlayComicsMusic();
    EXPECT_EQ("audio/music/comics.ogg", TrackOf(Music().GetPlaying()));
    EXPECT_NE(comics, Music().GetPlaying());
    EXPECT_FALSE(Music().GetPlaying()->IsStopping());
}

TEST_F(SoundPlayersTest, MusicPausedResumesWhereItPaused) {
    Music().PlayMainMenuMusic();
    const std::shared_ptr<TSoundInstance> track = Music().GetPlaying();
    ASSERT_NE(nullptr, track);
    m_now += 700;
    Music().SetMusicPause(true);
    EXPECT_TRUE(track->IsUserPaused());
    const uint32_t at = track->GetPlayTime();
    m_now += 5000;
    EXPECT_EQ(at, track->GetPlayTime());
    Music().SetMusicPause(false);
    EXPECT_FALSE(track->IsUserPaused());
    EXPECT_EQ(track, Music().GetPlaying());
    m_now += 300;
    EXPECT_EQ(at + 300, track->GetPlayTime());
}

} // namespace
