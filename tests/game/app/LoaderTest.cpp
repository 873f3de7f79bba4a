// The loading screen and the players through the game's own start-up: the main-loop script
// loads the menu's part behind the loader, which swaps the menu in and the menu starts the
// main-menu track; large images that decode on the loader thread hold the bar and the swap; a part
// loaded again with its steps and bar recorded; the players' Lua functions; a configuration
// reload.
#include "core/foundation/TLoader.h"
#include "core/foundation/file_map.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/core/screens/TCustomLoader.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TCustomSound.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/TResourceManager.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qzgametest;

TResourceManager& Resources() { return *TResourceManager::GetInstance(); }

// The load state of every effect "config/sounds.xml" lists, by file.
std::vector<std::pair<std::string, int>> EffectLoadStates() {
    std::vector<std::pair<std::string, int>> states;
    const TiXmlElement* root = TResourceManager::FindConfigRoot("config/sounds.xml", "sounds").Xml();
    for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* file = e->Attribute("filename");
        const TCustomSound* effect = TSoundPlayer::GetInstance()->GetSound(file ? file : "");
        const bool made = effect && effect->GetSound();
        states.emplace_back(file ? file : "", made ? effect->GetSound()->GetLoadState() : -1);
    }
    return states;
}

bool MenuShown() {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    return top && top->FindChild("mainmenu", -1) != nullptr;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The loader as registered, recording the progress after each of its timer steps and the part of
// the bar's picture each time it is drawn, as the device received it.
struct Recorded {
    std::vector<float> steps;
    std::vector<std::pair<float, OC50::TRect>> bars;
};

// The pixels of the picture the device's last draw covers, as a rectangle from its corner: the
// quad's size, checked against its texture coordinates over the picture's size.
OC50::TRect LastDrawnCut(int pictureWidth, int pictureHeight) {
    const std::vector<OC50::TColorVertex> v = qzgametest::LastDrawnVertices();
    if (v.empty())
        return OC50::TRect(-1, -1, -1, -1);
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y, u0 = v[0].u, u1 = v[0].u, t0 = v[0].v, t1 = v[0].v;
    for (const OC50::TColorVertex& c : v) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        u0 = std::min(u0, c.u), u1 = std::max(u1, c.u), t0 = std::min(t0, c.v), t1 = std::max(t1, c.v);
    }
    const OC50::TRect drawn(0, 0, int(std::lround(x1 - x0)), int(std::lround(y1 - y0)));
    const OC50::TRect sampled(int(std::lround(u0 * pictureWidth)), int(std::lround(t0 * pictureHeight)),
                              int(std::lround(u1 * pictureWidth)), int(std::lround(t1 * pictureHeight)));
    return drawn == sampled ? drawn : OC50::TRect(-2, -2, -2, -2);
}

Recorded gRecorded;

class RecordingLoader : public TCustomLoader {
public:
    static OC50::TWindow* Create() { return new RecordingLoader(); }
    bool OnTimer() override {
        const bool answer = TCustomLoader::OnTimer();
        gRecorded.steps.push_back(Resources().GetProgress());
        return answer;
    }
    // The bar's quad reaches the device when the frame's draws are flushed, after PostDraw: the
    // next frame reads it before it draws anything.
    void Draw() override {
        if (m_drawnProgress >= 0.0f)
            gRecorded.bars.emplace_back(m_drawnProgress, LastDrawnCut(256, 24));
        TCustomLoader::Draw();
    }
    void PostDraw() override {
        TCustomLoader::PostDraw();
        m_drawnProgress = Resources().GetProgress();
    }

private:
    float m_drawnProgress = -1.0f;
};

class LoaderTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }

    // The menu's group with eight images of 1024x1024 noise (which compresses badly and takes
    // its time to decode) in "mainmenu/", beside the menu's own art. Made once a run.
    void AddLargeMenuImages() {
        static qztest::TempDir made("qzlargeimages");
        static bool written = false;
        if (!written) {
            qztest::Image image(1024, 1024);
            uint32_t seed = 12345;
            for (int i = 0; i < kLargeImages; ++i) {
                for (uint32_t& pixel : image.pixels) {
                    seed = seed * 1664525u + 1013904223u;
                    pixel = seed | 0xFF000000u;
                }
                ASSERT_TRUE(qztest::WritePng(made.File(LargeImage(i) + ".png"), image));
            }
            written = true;
        }
        const std::string assets = UseOwnAssets({});
        // The staged folder, linked, becomes a folder of links: the images go in beside them.
        RemoveOwnAsset(assets, "mainmenu/" + LargeImage(0) + ".png");
        const std::string folder = assets + "/mainmenu/";
        for (int i = 0; i < kLargeImages; ++i)
            std::filesystem::create_symlink(made.File(LargeImage(i) + ".png"), folder + LargeImage(i) + ".png");
    }

    static constexpr int kLargeImages = 8;
    static std::string LargeImage(int i) { return "large" + std::to_string(i); }

    // How many of the large images the engine has not finished loading, or not yet asked for.
    static int LargeImagesLoading(int* asked = nullptr) {
        int loading = 0;
        for (int i = 0; i < kLargeImages; ++i) {
            const auto texture = OC50::TTexture::Find(("mainmenu/" + LargeImage(i)).c_str());
            loading += !texture || texture->GetLoadState() == OC50::TAsset::kNotLoaded ? 1 : 0;
            if (asked && texture)
                ++*asked;
        }
        return loading;
    }
};

TEST_F(LoaderTest, TheMenuSwapsInOnlyOnceItsLargeImagesHaveDecodedAndTheBarFollowsThem) {
    ASSERT_NO_FATAL_FAILURE(AddLargeMenuImages());
    struct Frame {
        float progress;
        int loading;
        bool menu;
    };
    std::vector<Frame> frames;
    Probe probe;
    probe.systemClock = true;  // the bar follows the loader thread's decoding, in real time
    probe.steps.push_back([&] {
        frames.push_back({Resources().GetProgress(), LargeImagesLoading(), MenuShown()});
        return frames.back().menu;
    });
    EXPECT_EQ(0, Run(probe));

    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.back().menu);
    EXPECT_EQ(0, frames.back().loading);
    std::vector<float> between;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i) + ", progress " + std::to_string(frame.progress));
        if (frame.progress == 1.0f || frame.menu) {
            EXPECT_EQ(0, frame.loading) << "done while images still decode";
        }
        if (i > 0) {
            EXPECT_LE(frames[i - 1].progress, frame.progress);
        }
        if (frame.progress > 0.0f && frame.progress < 1.0f && (between.empty() || between.back() != frame.progress))
            between.push_back(frame.progress);
    }
    // The whole queue leaves in the first step: the bar then moves as the images decode.
    EXPECT_GE(between.size(), 2u) << "the bar stood still while the images decoded";
}

TEST_F(LoaderTest, ImagesThatASuspendedLoaderThreadParksAreAskedForAgain) {
    ASSERT_NO_FATAL_FAILURE(AddLargeMenuImages());
    Probe probe;
    probe.systemClock = true;  // the suspension has to come while the loader thread decodes
    int loadingWhenSuspended = -1;
    int loadingAtTheMenu = -1;
    probe.steps.push_back([&] {
        int asked = 0;
        const int loading = LargeImagesLoading(&asked);
        if (asked < kLargeImages)
            return false;
        // As a display change does: what the thread finishes now waits for the next request.
        loadingWhenSuspended = loading;
        OC50::TLoader::GetInstance()->Suspend();
        return true;
    });
    probe.steps.push_back([&] {
        if (!MenuShown())
            return false;
        loadingAtTheMenu = LargeImagesLoading();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_GT(loadingWhenSuspended, 0) << "the images had all loaded before the loader was suspended";
    EXPECT_EQ(0, loadingAtTheMenu);
}

TEST_F(LoaderTest, StartUpLoadsTheMenuPartBehindTheLoaderThenTheMenuPlaysItsTrack) {
    Probe probe;
    std::vector<float> seen;
    probe.afterInit = [&] {
        seen.push_back(Resources().GetProgress());
        EXPECT_NE(nullptr, Resources().GetCursorTexture("cursor/arrow"));
        EXPECT_NE(nullptr, Resources().GetCursorTexture("cursor/arrow_a"));
        EXPECT_NE(nullptr, Resources().GetXmlDocument("config/sounds.xml"));
        // The effects are made but not asked for: the way to the menu does not wait for them.
        const auto effects = EffectLoadStates();
        EXPECT_GE(effects.size(), 50u);
        for (const auto& [file, state] : effects)
            EXPECT_EQ(OC50::TAsset::kNotLoaded, state) << file;
    };
    probe.steps.push_back([&] {
        seen.push_back(Resources().GetProgress());
        return MenuShown();
    });
    probe.steps.push_back([&] {
        EXPECT_EQ(1, TGlobals::GetInstance()->GetGamePart());
        EXPECT_EQ(1.0f, Resources().GetProgress());
        EXPECT_TRUE(Resources().GetLoadQueue().empty());
        // The menu group's images are in the current part's map; a level's are not.
        EXPECT_NE(nullptr, Resources().GetTexture("mainmenu/sea"));
        EXPECT_NE(nullptr, Resources().GetAnimatedTexture("mainmenu/seagull"));
        EXPECT_NE(nullptr, Resources().GetTexture("buttons/quit_up"));
        EXPECT_NE(nullptr, Resources().GetTexture("surfaces/loading_progress"));
        // An image with its description beside it loads whole as an animated texture.
        EXPECT_EQ(TResourceManager::kAssetAnimatedTexture, Resources().GetAssetFiles().at("testgame/anim/swimmer"));
        Resources().QueueFolder("testgame/anim", false);
        Resources().LoadStep();
        const auto swimmer = Resources().GetAnimatedTexture("testgame/anim/swimmer");
        EXPECT_NE(nullptr, swimmer);
        if (swimmer) {
            EXPECT_EQ(8, swimmer->GetFrameCount());
        }
        const auto playing = TMusicPlayer::GetInstance()->GetPlaying();
        EXPECT_NE(nullptr, playing);
        if (playing) {
            EXPECT_EQ("audio/music/mainmenu.ogg", Str(playing->GetOwner()->GetFileName()));
        }
        return true;
    });
    // Asked for once the menu was up, the effects load behind it on the loader thread, frames
    // going on meanwhile; one never asked for would keep this step waiting.
    probe.steps.push_back([&] {
        const auto effects = EffectLoadStates();
        const bool loading = std::any_of(effects.begin(), effects.end(),
                                         [](const auto& effect) { return effect.second == OC50::TAsset::kNotLoaded; });
        if (loading)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !loading;
    });
    EXPECT_EQ(0, Run(probe));
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]) << i;
    EXPECT_EQ(1.0f, seen.back());
    const std::string log = Log();
    EXPECT_EQ(0u, Count(log, "Lua Error")) << log;
    EXPECT_EQ(0u, Count(log, "not found")) << log;
}

TEST_F(LoaderTest, APartOfTwoHundredEntriesLoadsInRecordedStepsSwapsOnceAndDrawsTheBarCutToTheProgress) {
    static std::atomic<uint64_t> now{0};
    static std::atomic<uint64_t> stepPerRead{0};
    static std::vector<std::string> names;
    static const char kDocument[] = "<d/>";
    gRecorded = Recorded();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<OC50::TTexturePtr> held;
    Probe probe;
    probe.steps.push_back([] { return MenuShown(); });
    probe.steps.push_back([&] {
        // The cut-scene part's group: the sample's buttons, surfaces, ... topped up with
        // documents to 200 entries.
        size_t sample = 0;
        for (const auto& [path, kind] : Resources().GetAssetFiles())
            for (const char* folder : {"buttons/", "slider/", "surfaces/", "fx/", "cutscenes/"})
                if (Str(path).rfind(folder, 0) == 0) {
                    ++sample;
                    // Held, loaded, as an open window holds its images: the step finds them
                    // again (the cut scenes' backdrops would still be decoding otherwise).
                    if (kind == TResourceManager::kAssetTexture) {
                        held.push_back(OC50::TTexture::Get(path));
                        if (held.back())
                            held.back()->LoadNow();
                    }
                }
        names.clear();
        for (size_t i = sample; i < 200; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "cutscenes/page%03zu.xml", i);
            names.emplace_back(name);
        }
        for (const std::string& name : names)
            OC50::RegisterMemoryFile(name.c_str(), kDocument, sizeof kDocument - 1);
        TResourceManager::Create();
        OC50::TPlatform::GetInstance()->GetWindowManager()->AddWindowType(
            "CustomLoader", reinterpret_cast<OC50::TClassId>(&RecordingLoader::Create));
        // The swap is recorded; the cut-scene screen is not in the sample, so it is not opened.
        LuaDo("gSwaps = {} local swap = SwapToModal "
              "SwapToModal = function(f) table.insert(gSwaps, f) if f == 'scripts/loader.lua' then swap(f) end end "
              "SetFocus = function() end");
        now = OC50::TPlatform::GetInstance()->GetTime() + 1000000;
        qzos::SetMonotonicSource([mainThread] {
            if (std::this_thread::get_id() == mainThread)
                now += stepPerRead;
            return now.load();
        });
        stepPerRead = 30;
        LuaDo("SetGamePart(6); SwapToModal('scripts/loader.lua');");
        EXPECT_EQ(200u, Resources().GetQueuedCount());
        return true;
    });
    probe.steps.push_back([] { return !gRecorded.steps.empty() && gRecorded.steps.back() == 1.0f; });
    int after = 0;
    probe.steps.push_back([&] { return ++after >= 20; });
    probe.steps.push_back([&] {
        stepPerRead = 0;
        EXPECT_EQ("scripts/loader.lua scripts/menu/cutscene.lua",
                  LuaEval("table.concat(gSwaps, ' ')"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));

    // The deadline's read and three more before the 100 ms are over: four entries a step.
    std::vector<float> expected;
    for (int loaded = 4; loaded < 200; loaded += 4)
        expected.push_back(1.0f - float(200 - loaded) / 200.0f);
    expected.push_back(1.0f);
    ASSERT_GE(gRecorded.steps.size(), expected.size());
    EXPECT_EQ(expected, std::vector<float>(gRecorded.steps.begin(), gRecorded.steps.begin() + expected.size()));
    for (size_t i = expected.size(); i < gRecorded.steps.size(); ++i)
        EXPECT_EQ(1.0f, gRecorded.steps[i]) << "after the swap";

    // One step a frame here: the bar is drawn at 0 and after each step, cut to the progress
    // times its 256 pixels (0.5: 128).
    std::vector<float> drawn{0.0f};
    drawn.insert(drawn.end(), expected.begin(), expected.end());
    ASSERT_GE(gRecorded.bars.size(), drawn.size());
    for (size_t i = 0; i < gRecorded.bars.size(); ++i) {
        const auto& [progress, rect] = gRecorded.bars[i];
        EXPECT_EQ(i < drawn.size() ? drawn[i] : 1.0f, progress) << i;
        EXPECT_EQ(OC50::TRect(0, 0, int(progress * 256.0f), 24), rect) << progress;
    }
    EXPECT_EQ(OC50::TRect(0, 0, 128, 24), gRecorded.bars[25].second);
    EXPECT_EQ(0u, Count(Log(), "Lua Error"));
}

TEST_F(LoaderTest, ThePlayersLuaFunctionsActAndAreGoneAfterShutdown) {
    Probe probe;
    probe.steps.push_back([] { return MenuShown(); });
    probe.steps.push_back([] {
        for (const char* name : {"SetSoundPause", "StopSounds", "SetMusicPause", "PlayComicsMusic"})
            EXPECT_EQ("function", LuaEval(std::string("type(") + name + ")")) << name;
        LuaDo("SetSoundPause(true) SetSoundPause(false) StopSounds() SetSoundPause()");
        // The menu plays its own track: the comics track takes its place.
        LuaDo("PlayComicsMusic()");
        const auto playing = TMusicPlayer::GetInstance()->GetPlaying();
        EXPECT_EQ("audio/music/comics.ogg", playing ? Str(playing->GetOwner()->GetFileName()) : "none");
        LuaDo("SetMusicPause(true)");
        if (playing) {
            EXPECT_TRUE(playing->IsUserPaused());
        }
        LuaDo("SetMusicPause(false) PlayComicsMusic() PlayComicsMusic()");
        if (playing) {
            EXPECT_FALSE(playing->IsUserPaused());
            EXPECT_EQ(playing, TMusicPlayer::GetInstance()->GetPlaying()) << "the comics track keeps playing";
        }
        return true;
    });
    probe.afterShutdown = [] {
        for (const char* name : {"SetSoundPause", "StopSounds", "SetMusicPause", "PlayComicsMusic"})
            EXPECT_EQ("nil", LuaEval(std::string("type(") + name + ")")) << name;
        EXPECT_EQ(nullptr, TResourceManager::GetInstance());
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(0u, Count(Log(), "Lua Error"));
}

TEST_F(LoaderTest, AReloadKeepsEveryDocumentInPlaceAndThePlayersStringFilesOverTheShippedOnes) {
    std::filesystem::create_directories(DataFolder());
    ASSERT_TRUE(qztest::WriteFile(
        DataFolder() + "/strings_mine.xml",
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Strings\"><Table>"
        "<Row><Cell><Data ss:Type=\"String\">menu_title</Data></Cell><Cell><Data ss:Type=\"String\">Mine</Data>"
        "</Cell></Row></Table></Worksheet></Workbook>\n"));
    Probe probe;
    probe.afterInit = [] {
        TiXmlDocument* sounds = Resources().GetXmlDocument("config/sounds.xml");
        TiXmlDocument* starts = Resources().GetXmlDocument("config/minigame/start.xml");
        ASSERT_NE(nullptr, sounds);
        ASSERT_NE(nullptr, starts);
        const TiXmlElement* before = sounds->FirstChildElement("sounds");
        EXPECT_EQ("Mine", Str(TGameStrings::GetInstance()->GetStringXML("menu_title", "", "", "", "", "")));
        Resources().ReloadConfig();
        EXPECT_EQ(sounds, Resources().GetXmlDocument("config/sounds.xml"));
        EXPECT_EQ(starts, Resources().GetXmlDocument("config/minigame/start.xml"));
        ASSERT_NE(nullptr, sounds->FirstChildElement("sounds"));
        EXPECT_NE(nullptr, sounds->FirstChildElement("sounds")->FirstChildElement("sound"));
        (void)before;
        EXPECT_EQ("Mine", Str(TGameStrings::GetInstance()->GetStringXML("menu_title", "", "", "", "", "")));
        EXPECT_EQ(1, Resources().GetMiniGameForLevel(3));
        EXPECT_EQ(2, Resources().GetMiniGameForLevel(5));
        EXPECT_EQ(1, Resources().GetCutSceneForLevel(1));
        EXPECT_EQ(2, Resources().GetCutSceneForLevel(6));
        EXPECT_EQ(0, Resources().GetCutSceneForLevel(2));
    };
    EXPECT_EQ(0, Run(probe));
}

} // namespace

namespace {

// Damaged images in the menu's group: each is named by one line, and the menu still comes.
TEST_F(LoaderTest, DamagedImagesOfAGroupAreNamedOneLineEachAndTheMenuStillComes) {
    const std::string assets = UseOwnAssets({});
    qztest::Image tiny(4, 4);
    const std::string made = assets + "/../tiny.png";
    ASSERT_TRUE(qztest::WritePng(made, tiny));
    const std::string png = qztest::ReadFile(made);
    ASSERT_GT(png.size(), 40u);
    // The header claims 60000 by 60000 pixels, its checksum mended so only the size is wrong.
    std::string huge = png;
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = char(60000 >> 8);
        huge[at + 3] = char(60000 & 0xFF);
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    const std::pair<const char*, std::string> damaged[] = {
        {"buttons/damaged_cut", png.substr(0, png.size() / 2)},
        {"buttons/damaged_empty", ""},
        {"buttons/damaged_text", "not an image at all\n"},
        {"buttons/damaged_huge", huge},
    };
    for (const auto& [name, bytes] : damaged)
        WriteOwnAsset(assets, std::string(name) + ".png", bytes);

    Probe probe;
    // The buttons' folder loads behind the menu at the loader thread's pace, in real time, while
    // the frames come as fast as the null display draws them (no frame waits out a poll).
    probe.systemClock = true;
    probe.steps.push_back([] { return MenuShown(); });
    // The buttons' folder loads behind the menu.
    probe.steps.push_back([] { return !Resources().IsLoadingBehind(); });
    EXPECT_EQ(0, Run(probe));
    const std::string log = Log();
    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ(1u, Count(log, std::string("Warning: TResourceManager: image ") + name + " not loaded")) << name << "\n"
                                                                                                          << log;
    EXPECT_EQ(4u, Count(log, "Warning: ")) << log;
}

} // namespace
