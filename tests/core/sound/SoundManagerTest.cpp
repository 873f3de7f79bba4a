// The sound manager, sounds and instances on the manual device, with the sound thread's Update
// and the frame's OnFrame called by hand.

#include "SoundTestSupport.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TLoader.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundListener.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundSpooler.h"
#include "platform/audio/manual/audio_manual.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

// Steps one character past each hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Whether a clock runs, without changing it.
bool Running(TClock& clock) {
    // Relies on Pause answering whether the clock was paused before the call. Only a clock that
    // was running is resumed, so a paused one keeps its pause.
    const bool wasPaused = clock.Pause();
    if (!wasPaused)
        clock.Resume();
    return !wasPaused;
}

// Each test gets a fresh asset manager and a sound manager on the manual device. The false given
// to the manager means no sound thread, so playing sounds are serviced only when a test calls
// Update or Step, and released sounds go only when it runs OnFrame or Frame. This lets tests look
// at the state between two passes.
class SoundManagerTest : public qztest::SoundAssetsTest {
protected:
    void SetUp() override {
        qztest::SoundAssetsTest::SetUp();
        m_assets = std::make_unique<TAssetManager>();
        m_assets->Update();
        m_manager = std::make_unique<TSoundManager>("manual", false);
        // The cast is unchecked and right only because the manager was just made with "manual".
        m_device = static_cast<qzaudio::ManualDevice*>(GetDirectSound());
        ASSERT_NE(nullptr, m_device);
    }

    void TearDown() override {
        // The sound manager goes before the asset manager, the reverse of SetUp. Tests may have
        // reset either one already; resetting an empty pointer does nothing. Only after both are
        // gone is the count read, so sounds released during the teardown are covered in every test
        // of this fixture.
        m_manager.reset();
        m_assets.reset();
        EXPECT_EQ(0, TSound::GetDestroyedOffMainThreadCount());
        qztest::SoundAssetsTest::TearDown();
    }

    // One sound-thread pass and 30 ms of device time.
    void Step() {
        // Servicing comes before the pull, so the device plays what this pass prepared. 1323
        // stereo frames at 44100 Hz are 0.03 s.
        m_manager->Update();
        std::vector<std::int16_t> out(1323 * 2);
        m_device->Pull(out.data(), 1323);
    }

    // The main thread's frame: the asset loader lets go of finished loads, then the sound step.
    void Frame() {
        m_assets->Update();
        m_manager->OnFrame();
    }

    // Reads the level the device buffer really has, in hundredths of a decibel, where 0 is full
    // volume. The instance must have a buffer, so this is no use without a device.
    static std::int32_t Level(const std::shared_ptr<TSoundInstance>& instance) {
        // Starts at 1, which is no level these tests expect, so a call that writes nothing cannot
        // pass for full volume.
        std::int32_t volume = 1;
        EXPECT_EQ(qzaudio::kOk, instance->GetSpooler()->GetBuffer()->GetVolume(&volume));
        return volume;
    }

    std::unique_ptr<TAssetManager> m_assets;
    std::unique_ptr<TSoundManager> m_manager;
    // Borrowed from the manager and not renewed when a test replaces it. Such tests must not call
    // Step, which pulls from this pointer; they use Update or Frame instead.
    qzaudio::ManualDevice* m_device = nullptr;
};

// Keeps bare pointers for comparing identity only. They hold no instance alive, so recording a
// call does not disturb tests about lifetime.
class RecordingListener : public TSoundListener {
public:
    void OnNotify(std::shared_ptr<TSoundInstance> instance) override { notified.push_back(instance.get()); }
    void OnPositionReached(std::shared_ptr<TSoundInstance> instance) override { reached.push_back(instance.get()); }
    std::vector<TSoundInstance*> notified;
    std::vector<TSoundInstance*> reached;
};

} // namespace

// Parsing needs neither files nor a manager, hence a plain TEST without the fixture.
TEST(SoundNameTest, OptionsAreReadFromTheFirstQuestionMarkOn) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Whatever stands before the first question mark is the base, even if it looks like an option:
    // "group=1?inmemory" has base "group=1" and group 0. A number may follow a space and end at
    // the first other character, so "12abc" gives 12; no number gives 0. Values beyond 32 bits
    // stop at the limit: 99999999999 becomes 2147483647.
    const struct {
        const char* name;
        const char* base;
        std::int32_t group;
        bool inMemory;
    } cases[] = {
        {"audio/sfx/click.ogg", "audio/sfx/click.ogg", 0, false},
        {"audio/sfx/sfx_typing_01.ogg?group=0", "audio/sfx/sfx_typing_01.ogg", 0, false},
        {"music/a.ogg?-group=1", "music/a.ogg", 1, false},
        {"x?group=2,inmemory", "x", 2, true},
        {"x?inmemory?group= -7", "x", -7, true},
        {"group=1?inmemory", "group=1", 0, true},
        {"?group=", "", 0, false},
        {"x?group=abc", "x", 0, false},
        {"x?group=12abc", "x", 12, false},
        {"x?group=99999999999", "x", kMax, false},
        {"x?group=-99999999999", "x", kMin, false},
        {"x?group=2147483647", "x", kMax, false},
        {"x?group=-2147483648", "x", kMin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSoundName parsed = ParseSoundName(TString(c.name));
        EXPECT_STREQ(c.base, parsed.baseName.CStr());
        EXPECT_EQ(c.group, parsed.group);
        EXPECT_EQ(c.inMemory, parsed.inMemory);
    }
}

TEST_F(SoundManagerTest, NamesFindFilesOrAnswerEmptyWithoutALogLine) {
    // Without their options these names come down to an empty text, "x" and "group=1", none of
    // which is a sound file here.
    for (const char* name : {"", "?group=", "x?group=abc", "x?group=99999999999", "group=1?inmemory"})
        EXPECT_EQ(nullptr, TSound::Get(TString(name), true)) << name;
    EXPECT_EQ(std::string::npos, Log().find("TSound"));

    auto grouped = TSound::Get("sound/tone_s44_200?group=2,inmemory", true);
    ASSERT_NE(nullptr, grouped);
    EXPECT_EQ(2, grouped->GetGroup());
    EXPECT_TRUE(grouped->IsInMemory());
    // The file name has the options taken off and the extension completed.
    EXPECT_STREQ("sound/tone_s44_200.ogg", grouped->GetFileName().CStr());
    EXPECT_EQ(TAsset::kLoaded, grouped->GetLoadState());
    // The tone has 88200 frames at 44100 Hz, which is 2 s.
    EXPECT_NEAR(2.0f, grouped->GetDuration(), 0.01f);

    // Another option text is another asset with its own source.
    auto plain = TSound::Get("sound/tone_s44_200", true);
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(grouped, plain);
    EXPECT_NE(grouped->GetDataSource(), plain->GetDataSource());
    EXPECT_EQ(0, plain->GetGroup());
    EXPECT_FALSE(plain->IsInMemory());
}

TEST_F(SoundManagerTest, ARegisteredNameAnswersItsSoundAndStartsNoLoad) {
    // The file name, group and memory setting are passed separately here; the first text serves as
    // the key for later lookups.
    auto made = TSound::Create("sound/tone_m22_199?group=3", "sound/tone_m22_199.ogg", 3, false);
    for (bool loadNow : {false, true}) {
        auto found = TSound::Get("sound/tone_m22_199?group=3", loadNow);
        EXPECT_EQ(made, found);
        // Even with loadNow true the registered sound comes back as it is: the flag does not start
        // a load for a name already known.
        EXPECT_EQ(TAsset::kNotLoaded, found->GetLoadState());
    }
    EXPECT_EQ(made, TSound::FindRegistered("sound/tone_m22_199?group=3"));
    // The key is the whole text, options included, so the bare name finds nothing.
    EXPECT_EQ(nullptr, TSound::FindRegistered("sound/tone_m22_199"));
}

TEST_F(SoundManagerTest, AnUnloadedSoundIsRegisteredWithoutALoadAndLoadsOnItsFirstPlay) {
    EXPECT_EQ(nullptr, TSound::GetUnloaded(""));
    EXPECT_EQ(nullptr, TSound::GetUnloaded("sound/missing"));
    auto sound = TSound::GetUnloaded("sound/tone_m22_199?group=2");
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(2, sound->GetGroup());
    EXPECT_EQ(sound, TSound::FindRegistered("sound/tone_m22_199?group=2"));
    // Nothing was asked of the loader: the sound stays unloaded until it is wanted.
    ASSERT_NE(nullptr, TLoader::GetInstance());
    // The idle loader shows that no load was even queued, which the sound's own state could not
    // tell apart from one still waiting.
    EXPECT_TRUE(TLoader::GetInstance()->IsIdle());
    EXPECT_EQ(TAsset::kNotLoaded, sound->GetLoadState());
    EXPECT_EQ(sound, TSound::Get("sound/tone_m22_199?group=2", false));
    EXPECT_EQ(TAsset::kNotLoaded, sound->GetLoadState());

    // Played before any load: it loads then and plays.
    EXPECT_NE(nullptr, sound->Play(false, 0.0f));
    // No Frame runs between the two calls, so the load is complete by the time Play returns.
    EXPECT_EQ(TAsset::kLoaded, sound->GetLoadState());
    EXPECT_EQ(1u, m_manager->GetPlayingCount());
}

TEST_F(SoundManagerTest, ASoundThatFailsToDecodePlaysNothingAndLogsOnce) {
    AddAsset("sound/broken.ogg", "this is no Ogg stream");
    auto sound = TSound::Get("sound/broken", false);
    // The file exists, so Get still hands out a sound; that its content is unusable shows only
    // when the first Play tries to load it.
    ASSERT_NE(nullptr, sound);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, sound->Play(false, 0.0f));
    // The failed state is remembered, so the second and third Play do not try again and the log
    // keeps a single line.
    EXPECT_EQ(TAsset::kFailed, sound->GetLoadState());
    EXPECT_EQ(0.0f, sound->GetDuration());
    EXPECT_EQ(1u, Count(Log(), "TSound Loader: No valid sound file found: sound/broken.ogg"));
    EXPECT_EQ(0u, m_manager->GetPlayingCount());
}

// A button's click asks for its sound by name at every click and keeps nothing: a sound file cut
// inside its headers is read and named once, not at every click.
TEST_F(SoundManagerTest, ACutFilePlayedByNameAtEveryClickIsReadAndNamedOnce) {
    const std::string click = qztest::ReadFile(std::string(QZ_STAGE_ASSETS) + "/audio/sfx/buttonclick.ogg");
    // Guards the premise: a file of 200 bytes or less would not be cut at all.
    ASSERT_GT(click.size(), 200u);
    AddAsset("sound/cut.ogg", click.substr(0, 200));
    for (int i = 0; i < 6; ++i) {
        // The handle ends with the if statement, before Frame runs, so the test itself holds
        // nothing from one click to the next. Get may also answer null here.
        if (std::shared_ptr<TSound> sound = TSound::Get("sound/cut", false))
            EXPECT_EQ(nullptr, sound->Play(false, 0.0f)) << i;
        Frame();
    }
    const std::shared_ptr<TSound> kept = TSound::Get("sound/cut", false);
    ASSERT_NE(nullptr, kept);
    // A sound made anew by this Get would not have failed yet, so the state shows that the earlier
    // one was kept.
    EXPECT_EQ(TAsset::kFailed, kept->GetLoadState());
    const std::string log = Log();
    EXPECT_EQ(1u, Count(log, "TSound Loader: No valid sound file found: sound/cut.ogg")) << log;
    // Two layers report the failure, the decoder and the sound. Each line must appear once, which
    // proves that the file was opened once and not merely that repeats went unlogged by one of
    // them.
    EXPECT_EQ(1u, Count(log, "OGG file could not be opened")) << log;
    EXPECT_EQ(0u, m_manager->GetPlayingCount());
}

TEST_F(SoundManagerTest, VolumesCombineMasterAndGroupUnclamped) {
    m_manager->SetMasterVolume(0.5f);
    m_manager->SetGroupVolume(-1, 0.4f);
    m_manager->SetGroupVolume(1, 0.5f);
    m_manager->SetGroupVolume(2, 3.0f);
    // With the master at 0.5, group 1 gives 0.5 x 0.5 = 0.25 and group 2 gives 0.5 x 3.0 = 1.5,
    // above full. Group -1 gives 0.5 from GetVolume but 0.5 x 0.4 = 0.2 as effective volume.
    const struct {
        std::int32_t group;
        float volume;
        float effective;
    } cases[] = {
        {-1, 0.5f, 0.2f},  // -1 is the master alone for GetVolume only
        {0, 0.5f, 0.5f},   // no entry: the master
        {1, 0.25f, 0.25f},
        {2, 1.5f, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_FLOAT_EQ(c.volume, m_manager->GetVolume(c.group));
        EXPECT_FLOAT_EQ(c.effective, m_manager->GetEffectiveVolume(c.group));
    }

    // Set before anything of group 1 played, it applies to what plays later, and to what plays
    // when it changes; a level above full stays full.
    auto music = TSound::Get("sound/tone_s44_200?-group=1", true)->Play(true, 0.0f);
    auto loud = TSound::Get("sound/tone_s44_200?group=2", true)->Play(true, 0.0f);
    ASSERT_NE(nullptr, music);
    EXPECT_EQ(TSoundSpooler::VolumeToHundredthsDb(0.25f), Level(music));
    // The manager keeps 1.5, but the buffer cannot go above full, which is 0.
    EXPECT_EQ(0, Level(loud));
    m_manager->SetMasterVolume(1.0f);
    // No Step lies between the change and the check: a new volume reaches playing instances within
    // the setter call. The level is now 1.0 x 0.5.
    EXPECT_EQ(TSoundSpooler::VolumeToHundredthsDb(0.5f), Level(music));
    m_manager->SetGroupVolume(1, 0.0f);
    EXPECT_EQ(qzaudio::kVolumeMin, Level(music));
}

TEST_F(SoundManagerTest, ASoundStartedDuringThePauseStartsPausedAndPlaysAfterIt) {
    auto sound = TSound::Get("sound/tone_s44_200", true);
    m_manager->PauseAll(true);
    auto instance = sound->Play(false, 0.0f);
    ASSERT_NE(nullptr, instance);
    EXPECT_TRUE(instance->IsSystemPaused());
    EXPECT_FALSE(instance->GetSpooler()->IsPlaying());
    // Its clock has run from its start all the same.
    EXPECT_TRUE(Running(*instance->GetPlayClock()));
    Step();
    // A paused instance is not a finished one, so the pass leaves it in the list.
    EXPECT_EQ(1u, m_manager->GetPlayingCount());

    for (int i = 0; i < 50; ++i) {  // flapping
        m_manager->PauseAll(false);
        m_manager->PauseAll(true);
    }
    // The flapping ended on a pause, so this single call must be enough to resume.
    m_manager->PauseAll(false);
    EXPECT_FALSE(instance->IsSystemPaused());
    EXPECT_TRUE(instance->GetSpooler()->IsPlaying());
    Step();
    std::vector<std::int16_t> out(1323 * 2);
    m_device->Pull(out.data(), 1323);
    // Silence would give a maximum of 0. 30 ms of a 440 Hz tone hold about 13 full waves, so a
    // sounding buffer surely has samples above it.
    EXPECT_NE(0, *std::max_element(out.begin(), out.end()));
}

TEST_F(SoundManagerTest, PauseAllWithTheValueInForceLeavesInstancesAlone) {
    auto instance = TSound::Get("sound/tone_s44_200", true)->Play(true, 0.0f);
    Step();
    instance->Stop(1.0f);  // fading out
    // No pause is in force, so this must not touch the fade. Were it passed on to the instances,
    // the one fading out could be disturbed.
    m_manager->PauseAll(false);
    Step();
    EXPECT_FALSE(instance->GetSpooler()->IsDone());
    // A real pause reaches it: a fading instance stops at once.
    m_manager->PauseAll(true);
    EXPECT_TRUE(instance->GetSpooler()->IsDone());
    // Being done does not take an instance off the list; the next Update does.
    Step();
    EXPECT_EQ(0u, m_manager->GetPlayingCount());
}

TEST_F(SoundManagerTest, PausingAFadingInstanceStopsItAndResumingDoesNothing) {
    auto instance = TSound::Get("sound/tone_s44_200", true)->Play(false, 0.0f);
    Step();
    instance->Stop(0.5f);
    EXPECT_TRUE(instance->IsStopping());
    instance->Pause(false, 0.0f);
    EXPECT_FALSE(instance->GetSpooler()->IsDone());
    // The 0.3 s fade is not used: the spooler is done when the call returns. The instance has
    // ended rather than paused, so the user pause stays unset.
    instance->Pause(true, 0.3f);
    EXPECT_TRUE(instance->GetSpooler()->IsDone());
    EXPECT_FALSE(instance->IsUserPaused());
}

TEST_F(SoundManagerTest, ThePlayClockFollowsUserAndSystemPauses) {
    auto instance = TSound::Get("sound/tone_s44_200", true)->Play(true, 0.0f);
    TClock& clock = *instance->GetPlayClock();
    TSoundSpooler& spooler = *instance->GetSpooler();
    // Each row starts from the state the row before it left, so the order matters. Both pauses are
    // set in every row, often to the value they already have, which must change nothing.
    const struct {
        const char* step;
        bool user;
        bool system;
        bool clockRuns;
        bool sounds;
    } steps[] = {
        {"user pause", true, false, false, false},
        {"system pause over it", true, true, false, false},
        {"system pause ends", true, false, true, false},  // the clock runs, the sound stays silent
        {"user resume", false, false, true, true},
        {"system pause alone", false, true, false, false},
        {"system pause ends again", false, false, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        instance->Pause(s.user, 0.0f);
        m_manager->PauseAll(s.system);
        Step();
        EXPECT_EQ(s.clockRuns, Running(clock));
        EXPECT_EQ(s.sounds, spooler.IsPlaying());
    }
}

TEST_F(SoundManagerTest, FinishedInstancesLeaveOnTheNextFrameNotOnTheSoundThread) {
    auto instance = TSound::Get("sound/tone_m22_199", true)->Play(false, 0.0f);
    std::weak_ptr<TSoundInstance> watch = instance;
    Step();
    instance->Stop(0.0f);
    // Drops the test's own handle, so the weak pointer tells whether the manager still holds the
    // instance.
    instance.reset();
    m_manager->Update();
    EXPECT_EQ(0u, m_manager->GetPlayingCount());
    EXPECT_FALSE(watch.expired());  // held for the main thread
    // Letting go of an instance may let go of its sound as well, and sounds must be destroyed on
    // the main thread. That is why Update only sets it aside and OnFrame releases it.
    m_manager->OnFrame();
    EXPECT_TRUE(watch.expired());
}

TEST_F(SoundManagerTest, NotificationsArriveOnEverySecondFrame) {
    // Records carry the bare address of the listener, so none may be left in the queue when it
    // goes out of scope; the last check of the test confirms this.
    RecordingListener listener;
    auto sound = TSound::Get("sound/tone_s44_200", true);
    auto instance = sound->Play(false, 0.0f);
    // Sets the clock by hand so that the position 500 is surely not reached in the first frames.
    instance->GetPlayClock()->SetTime(0);
    m_manager->PostNotification({instance, &listener, 0});
    m_manager->PostNotification({instance, &listener, 500});
    m_manager->PostNotification({instance, nullptr, 0});
    m_manager->PostNotification({nullptr, &listener, 0});

    m_manager->OnFrame();
    EXPECT_TRUE(listener.notified.empty());
    m_manager->OnFrame();
    EXPECT_EQ(std::vector<TSoundInstance*>{instance.get()}, listener.notified);
    EXPECT_EQ(std::vector<TSoundInstance*>{instance.get()}, listener.reached);
    // Four records were posted. The one at 0 was delivered and the two without a listener or an
    // instance are gone, which leaves the one at 500.
    EXPECT_EQ(1u, m_manager->GetNotificationCount());  // the position is not reached yet

    instance->GetPlayClock()->SetTime(500);
    m_manager->OnFrame();
    // This is the third frame, an odd one, so nothing is delivered although the position is now
    // reached; the fourth delivers it.
    EXPECT_EQ(1u, listener.reached.size());
    m_manager->OnFrame();
    EXPECT_EQ(2u, listener.reached.size());
    EXPECT_EQ(0u, m_manager->GetNotificationCount());

    // A record whose instance has lost its owner is dropped unheard.
    TSettings::SetSetting("warnondeadsound", "1");
    auto orphan = TSound::Get("sound/tone_m22_199", true)->Play(false, 0.0f);
    m_manager->Update();  // played out: the spooler lets go of its sound
    Frame();
    // Makes sure of the premise: the handle from Get was a temporary, so once the spooler lets go
    // and the frame has run, nobody owns the sound.
    ASSERT_EQ(nullptr, orphan->GetOwner());
    m_manager->PostNotification({orphan, &listener, 0});
    // The sixth OnFrame of this test, counting the one inside the Frame above, and so a delivering
    // one. Position 0 would be due at once; only the missing owner keeps the listener from being
    // called.
    Frame();
    EXPECT_EQ(1u, listener.notified.size());
    EXPECT_EQ(0u, m_manager->GetNotificationCount());
}

TEST_F(SoundManagerTest, DeadOwnersWithWarnOnDeadSound) {
    TSettings::SetSetting("warnondeadsound", "1");
    // A grouped sound played out: its spooler lets go of the sound on the main thread, then
    // the instance notices and ends.
    auto grouped = TSound::Get("sound/tone_m22_199?group=1", true);
    auto played = grouped->Play(false, 0.0f);
    // A looping sound keeps its sound alive through its spooler while it plays.
    auto looping = TSound::Get("sound/tone_s44_200", true);
    std::weak_ptr<TSound> loopSound = looping;
    auto loop = looping->Play(true, 0.0f);
    grouped.reset();
    looping.reset();
    Step();
    // Frame is taken apart here to look between its halves. The loader has let go, yet the sound
    // still lives, because what the sound thread gave up waits for OnFrame.
    m_assets->Update();
    EXPECT_NE(nullptr, played->GetOwner());  // not released on the sound thread
    m_manager->OnFrame();
    EXPECT_EQ(nullptr, played->GetOwner());
    // The owner is gone since OnFrame, but the instance learns of it only when this pass asks
    // whether it has finished.
    Step();
    EXPECT_TRUE(played->GetSpooler()->IsDone());
    EXPECT_EQ(1u, Count(Log(), "::IsDonePlaying() notices no owner - calls Kill."));
    EXPECT_NE(std::string::npos, Log().find(":sound/tone_m22_199.ogg]::IsDonePlaying()"));
    // The test and the loader have let go by now, so only the playing loop keeps this sound alive.
    EXPECT_FALSE(loopSound.expired());
    EXPECT_EQ(1u, m_manager->GetPlayingCount());
    EXPECT_TRUE(loop->GetSpooler()->IsPlaying());
}

TEST_F(SoundManagerTest, StopGroupAndTheDestructorStopEverythingWithoutFade) {
    auto effect = TSound::Get("sound/tone_s44_200", true);
    auto music = TSound::Get("sound/tone_s44_200?group=1", true);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < 20; ++i)
        instances.push_back((i % 2 ? music : effect)->Play(i % 3 == 0, 0.0f));
    Step();
    EXPECT_EQ(20u, m_manager->GetPlayingCount());
    m_manager->StopGroup(1);
    // The count falls within StopGroup itself, without waiting for an Update.
    EXPECT_EQ(10u, m_manager->GetPlayingCount());
    for (int i = 1; i < 20; i += 2)
        EXPECT_TRUE(instances[i]->GetSpooler()->IsDone());
    EXPECT_FALSE(instances[0]->GetSpooler()->IsDone());

    // The test still holds all twenty instances, so they outlive the manager and can be asked what
    // its destructor did to them.
    m_manager.reset();
    EXPECT_EQ(nullptr, TSoundManager::GetInstance());
    EXPECT_EQ(nullptr, GetDirectSound());
    for (const auto& instance : instances) {
        EXPECT_TRUE(instance->IsStopping());
        EXPECT_TRUE(instance->GetSpooler()->IsDone());
    }
    // Shutting down: nothing plays any more.
    EXPECT_EQ(nullptr, effect->Play(false, 0.0f));
}

TEST_F(SoundManagerTest, WithoutADeviceInstancesPlaySilentlyAndEndAfterTheirLength) {
    // The old manager must be gone first: assigning alone would build the new one while the old
    // one still stands. The driver setting, too, has to be in place before the new one opens its
    // device.
    m_manager.reset();
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "nosuchdriver");
    m_manager = std::make_unique<TSoundManager>("sdl", false);
    EXPECT_EQ(nullptr, GetDirectSound());
    auto sound = TSound::Get("sound/tone_m22_199", true);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < 1000; ++i) {
        // Only the first instance loops; it is the one left at the end.
        instances.push_back(sound->Play(i == 0, 0.0f));
        ASSERT_NE(nullptr, instances.back());
    }
    EXPECT_NE(std::string::npos, Log().find("Warning: No DirectSound handle found. No sound device on system?"));
    m_manager->Update();
    EXPECT_EQ(1000u, m_manager->GetPlayingCount());
    for (const auto& instance : instances)
        instance->GetPlayClock()->SetTime(2000);
    m_manager->Update();  // the spoolers see their end
    m_manager->Update();  // the manager drops them
    EXPECT_EQ(1u, m_manager->GetPlayingCount());  // a loop never ends by itself
}

// The real sound thread servicing while the main thread clicks, changes volumes, pauses and
// runs its frames: mixing on SDL's dummy driver, and with no device at all, where the sound
// thread ends sounds by their play clocks.
TEST_F(SoundManagerTest, TheSoundThreadServicesWhileTheMainThreadPlays) {
    for (const char* driver : {"dummy", "nosuchdriver"}) {
        SCOPED_TRACE(driver);
        m_manager.reset();
        qztest::ScopedEnv useDriver("SDL_AUDIODRIVER", driver);
        m_manager = std::make_unique<TSoundManager>("sdl", true);
        // Confirms that each round tests what it is meant to: a device with the dummy driver, none
        // with the other.
        ASSERT_EQ(std::string(driver) == "dummy", GetDirectSound() != nullptr);
        std::weak_ptr<TSound> musicSound;
        {
            auto music = TSound::Get("sound/tone_s44_200?-group=1", true);
            musicSound = music;
            auto loop = music->Play(true, 0.5f);
            ASSERT_NE(nullptr, loop);
            for (int click = 0; click < 200; ++click) {
                // What a button does on a click.
                std::shared_ptr<TSoundInstance> clicked;
                // Asks without loading at once, as a button does, so early clicks may meet a sound
                // whose load is not finished.
                if (auto sound = TSound::Get("sound/buttonclick?inmemory", false))
                    clicked = sound->Play(false, 0.0f);
                // Runs through groups 0 to 2 and levels 0 to 1 in quarters, out of step with each
                // other, so the combinations vary while the sound thread reads them.
                m_manager->SetGroupVolume(click % 3, 0.25f * static_cast<float>(click % 5));
                m_manager->SetMasterVolume(click % 7 == 0 ? 0.0f : 1.0f);
                if (click % 50 == 49)
                    m_manager->PauseAll(click % 100 == 49);
                loop->Pause(click % 4 == 1, 0.0f);
                if (clicked)
                    clicked->Pause(click % 2 == 1, 0.0f);
                Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Pause and resume alone for a while, nothing else between: what the sound thread
            // reads of the play clock meanwhile must be in step.
            for (int turn = 0; turn < 20000; ++turn)
                loop->Pause(turn % 2 == 0, 0.0f);
            // The last turn, 19999, was a resume, so the loop is not left paused by the user
            // either.
            m_manager->PauseAll(false);
            // The clicks carry no group option and so belong to group 0. This ends the ones left
            // paused, which would otherwise keep the wait below from finishing.
            m_manager->StopGroup(0);
            loop->Stop(0.0f);
        }
        // The sound thread drops the stopped music; the frames let go of it.
        while (m_manager->GetPlayingCount() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        EXPECT_EQ(0u, m_manager->GetPlayingCount());
        // The count may reach 0 just after a frame has passed, with the instance still set aside
        // for the main thread; one more frame releases it.
        Frame();
        EXPECT_TRUE(musicSound.expired());
        // Ends the sound thread while this round's driver setting still holds.
        m_manager.reset();
    }
    // Done here and not left to TearDown, so that sounds released with the asset manager are
    // included in both checks below.
    m_assets.reset();
    EXPECT_EQ(0, TSound::GetDestroyedOffMainThreadCount());
    EXPECT_EQ(std::string::npos, Log().find("destroyed off the main thread"));
}
