// Banner groups and fireworks on the game's timers, the clock the test's, 16 ms a frame: each
// part of a group waits, fades and ends on its own and the group ends with the last; a banner's
// particles emit only while fully shown; a stretching picture keeps its anchor on its place; a
// firework rises with its wobble, bursts once per seated guest, cheers them through the level's
// guest slot and sounds by the salute grade; and what a configuration may hold wrongly.
#include "core/foundation/TTaskList.h"
#include "core/windows/TScript.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/fx/TFXFireworks.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/banners/TFXTimedLuaEffect.h"
#include "game/effects/banners/TFXTimedStaticText.h"
#include "game/effects/banners/TFXTimedStretchingSprite.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"
#include "game/world/LevelPlayFixture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace bannersandfireworkstest {

using OC50::TVec2;

constexpr const char* kBannerParams =
    "<effects>"
    "<fx_fireworks01>"
    "<rocket height='100' speed='1000' offset='0,-10' effect='fx/test/still.lua' layer='3'/>"
    "<fireworks><burst offset='10,0' effect='fx/test/still.lua' layer='1'/>"
    "<burst offset='-20,5' effect='fx/test/still.lua' layer='2'/></fireworks>"
    "</fx_fireworks01>"
    "<fx_goal_completed><stretching_sprite duration='0.05'/></fx_goal_completed>"
    "<fx_expert_completed><static_text duration='0.05'/></fx_expert_completed>"
    "<fx_level_time_is_up><static_text duration='0.05'/></fx_level_time_is_up>"
    "<fx_task_completed><static_text duration='0.05'/></fx_task_completed>"
    "</effects>";

// Seated guests as the character holder answers for them.
class FakeGuests : public TFXGuestCheer {
public:
    int32_t GetSeatedGuestCount() const override { return seated; }
    int32_t CheerSeatedGuests() override {
        ++cheers;
        return seated;
    }
    int32_t seated = 0;
    int cheers = 0;
};

// A level with the salute of that grade.
class SaluteSession : public TLevelSession {
public:
    explicit SaluteSession(int32_t salute) { m_storeState.salute = salute; }
};

class BannersAndFireworksTest : public qzgametest::LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/fx_params.xml", kBannerParams);
        Add("fx/test/still.lua", "function Update(seconds) end\n");
        Mount();
        ReadConfiguration();
        // Made now, so what it logs on its making comes before any case's lines.
        TSoundPlayer::GetInstance();
        TSpriteHolder::Create();
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(&m_tasks);
        TFXHandOver::SetLevelGuests(&m_guests);
    }
    void TearDown() override {
        TFXHandOver::ClearLevelGuests(&m_guests);
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
        m_tasks.DeleteAll();
        TSpriteHolder::Destroy();
        LevelPlayFixture::TearDown();
    }
    // An element parsed from the text, kept for the test.
    const TiXmlElement* Element(const std::string& text) {
        auto& doc = m_docs.emplace_back(std::make_unique<TiXmlDocument>());
        doc->Parse(text.c_str());
        return doc->RootElement();
    }
    // Frames until the effect is done; -1 past the limit.
    int FramesUntilDone(TFXGameEffect& effect, int limit = 400) {
        for (int frame = 1; frame <= limit; ++frame) {
            Frame();
            effect.Update();
            if (effect.IsDone())
                return frame;
        }
        return -1;
    }
    static TTimer& UITimer() { return TGlobals::GetInstance()->GetUITimer(); }

    OC50::TTaskList m_tasks;
    FakeGuests m_guests;
    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
};

std::string Parts(const TFXTimedSystem& group) {
    std::string kinds;
    for (const auto& part : group.GetParts())
        kinds += dynamic_cast<TFXTimedStaticText*>(part.get())          ? "T"
                 : dynamic_cast<TFXTimedLuaEffect*>(part.get())         ? "P"
                 : dynamic_cast<TFXTimedStretchingSprite*>(part.get()) ? "S"
                                                                         : "?";
    return kinds;
}

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST_F(BannersAndFireworksTest, AGroupMakesItsPartsInKindOrderAndEndsWithTheLast) {
    struct Case {
        const char* name;
        std::string element;
        const char* parts;
        int doneAt;
        const char* warning; // a part of the one warning, or "" for none
    };
    const std::string text = "<static_text duration='0.1'/>";
    const Case cases[] = {
        {"no children", "<g/>", "", 1, ""},
        {"unknown children only", "<g><banner duration='5'/><text/></g>", "", 1, ""},
        // Kinds in order: texts, then particles, then pictures, whatever the document's order.
        {"kinds in order", "<g><stretching_sprite duration='0.05'/><particles script='fx/test/still.lua'/>" + text +
                               "<other/></g>",
         "TPS", 8, ""},
        // 0.1 s counts from the frame after the start: 0.084 ... -0.012 in frame 8.
        {"the longest part decides", "<g>" + text + "<static_text duration='0.02'/></g>", "TT", 8, ""},
        {"fade out of 0.05 s after it", "<g><static_text duration='0.1' fade_out_delay='0.05'/></g>", "T", 11, ""},
        {"start delay, duration not a number: 0, named",
         "<g><static_text start_delay='nan' duration='nan'/></g>", "T", 2, "g/static_text \"start_delay\" is \"nan\""},
        // Below 0 they would hold their banner (and level) for good: 0, named.
        {"negative duration", "<g><static_text duration='-1'/><particles duration='-1'/></g>", "TP", 2,
         "g/particles \"duration\" is \"-1\"; 0 is used"},
        {"negative start delay", "<g><stretching_sprite start_delay='-1' duration='0.05'/></g>", "S", 5,
         "g/stretching_sprite \"start_delay\" is \"-1\"; 0 is used"},
        {"200 parts", "<g>" + Repeat(text, 200) + "</g>", nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Log().size();
        TFXTimedSystem group(Element(c.element));
        if (c.parts) {
            EXPECT_EQ(c.parts, Parts(group));
        } else {
            EXPECT_EQ(200u, group.GetParts().size());
        }
        EXPECT_EQ(c.doneAt, FramesUntilDone(group));
        EXPECT_TRUE(group.GetParts().empty());
        std::string log = Log().substr(before);
        // The fixture ships no font file: the first text of the run names that once, whichever
        // case makes it.
        const size_t font = log.find("Warning: no font file \"fonts/default.mvec\"");
        if (font != std::string::npos) {
            log.erase(font, log.find('\n', font) - font);
        }
        if (*c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Warning: "), std::string::npos) << log;
        }
    }
    // Without an element at all there is nothing to run.
    TFXTimedSystem none(nullptr);
    EXPECT_EQ(1, FramesUntilDone(none));
}

TEST_F(BannersAndFireworksTest, PartsStartOnTheirOwnDelaysAndFadeInAndOut) {
    // The particles start at once and show fully (no fade-in); the text starts 0.05 s later
    // (frame 4) and fades in over 0.04 s; the text fades out over 0.04 s once its 0.1 s are up.
    TFXTimedSystem group(
        Element("<g><static_text start_delay='0.05' duration='0.1' fade_in_delay='0.04' fade_out_delay='0.04'/>"
                "<particles script='fx/test/still.lua' duration='1'/></g>"));
    ASSERT_EQ("TP", Parts(group));
    auto& text = static_cast<TFXTimedStaticText&>(*group.GetParts()[0]);
    auto& particles = static_cast<TFXTimedLuaEffect&>(*group.GetParts()[1]);
    std::string states, alphas;
    for (int frame = 1; frame <= 12; ++frame) {
        Frame();
        group.Update();
        states += std::to_string(text.GetState()) + std::to_string(particles.GetState()) + " ";
        const float alpha = text.GetSprite()->IsVisible() ? text.GetSprite()->GetDrawSpec().alpha : -1.0f;
        alphas += std::to_string(std::lround(alpha * 100)) + " ";
        if (frame == 1) {
            EXPECT_TRUE(particles.GetSprite()->IsVisible());
            EXPECT_EQ(1.0f, particles.GetSprite()->GetDrawSpec().alpha);
        }
    }
    // Text: waiting 3 frames, fading in 0.024, 0.008, -0.008 s; shown; its 0.1 s counted from
    // frame 5 are up in frame 11: fading out 0.024, 0.008, then hidden and done in frame 13.
    EXPECT_EQ("31 31 31 01 01 11 11 11 11 11 21 21 ", states);
    EXPECT_EQ("-100 -100 -100 40 80 100 100 100 100 100 60 20 ", alphas);
    Frame();
    group.Update();
    ASSERT_EQ("P", Parts(group));
    EXPECT_FALSE(group.IsDone());
}

TEST_F(BannersAndFireworksTest, ABannersParticlesEmitOnlyWhileFullyShownOnTheUIClock) {
    TFXTimedLuaEffect part(Element("<particles script='fx/test/still.lua' layer='7' position='40,50' "
                                   "start_delay='0.04' fade_in_delay='0.04' duration='0.1' fade_out_delay='0.04'/>"));
    // The shared effect task now runs on the UI timer's clock; a level's Lua effect made later
    // takes it back to the game timer's.
    ASSERT_NE(TFxSpriteAnimTask::Peek(), nullptr);
    EXPECT_EQ(UITimer().GetClock(), TFxSpriteAnimTask::Peek()->GetClock());
    EXPECT_EQ(7, part.GetSprite()->GetLayer());
    EXPECT_EQ(40.0f, part.GetSprite()->GetDrawSpec().matrix[2].x);
    auto active = [&part] {
        lua_State* L = part.GetSprite()->GetParticleSystem().GetScript()->GetLuaState();
        lua_getglobal(L, "gActive");
        const bool on = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return on ? '1' : '0';
    };
    std::string emitting = std::string(1, active()) + " ", shown;
    for (int frame = 1; frame <= 15 && !part.IsDone(); ++frame) {
        Frame();
        part.Update();
        emitting += active();
        shown += part.GetSprite()->IsVisible() ? '1' : '0';
    }
    EXPECT_TRUE(part.IsDone());
    // Started in frame 3, fully shown in frame 5, its 0.1 s up in frame 10, faded out in frame 12.
    EXPECT_EQ("0 000011111110", emitting);
    EXPECT_EQ("001111111110", shown);
    {
        TFXLuaEffect level(0, 0, "fx/test/still.lua", 0);
        EXPECT_EQ(TGlobals::GetInstance()->GetGameTimer().GetClock(), TFxSpriteAnimTask::Peek()->GetClock());
    }
}

TEST_F(BannersAndFireworksTest, AStretchingPictureWithoutATextureKeepsItsScaleAndItsAnchorOnItsPlace) {
    struct Case {
        const char* name;
        const char* element;
        TVec2 translation; // in every frame
        TVec2 scale;
        uint32_t flags;
    };
    const char* common = " position='300,200' anchor='10,20' start_scale='0.5,0.25' stretch_delay='1' duration='0.1'";
    const std::string plain = std::string("<stretching_sprite stretch_speed='100,100'") + common + "/>";
    const std::string huge = std::string("<stretching_sprite stretch_speed='1e30,1e30'") + common + "/>";
    const std::string flipped = std::string("<stretching_sprite stretch_speed='100,100' flip_hor='1'") + common + "/>";
    const std::string both = std::string("<stretching_sprite flip_hor='-3' flip_vert='1'") + common + "/>";
    const std::string missing =
        "<stretching_sprite image='game/none' stretch_speed='nan,5' start_scale='1,1' duration='1'/>";
    const Case cases[] = {
        // No size to grow by: the scale stays; the anchor (from the top left corner of a picture
        // of no size) lies on the place.
        {"no texture", plain.c_str(), {295, 195}, {0.5f, 0.25f}, 0},
        {"a stretch speed of 1e30", huge.c_str(), {295, 195}, {0.5f, 0.25f}, 0},
        {"flipped horizontally", flipped.c_str(), {305, 195}, {0.5f, 0.25f}, OC50::TDrawSpec::kDrawFlipHorizontal},
        {"flipped both ways", both.c_str(), {305, 205}, {0.5f, 0.25f},
         OC50::TDrawSpec::kDrawFlipHorizontal | OC50::TDrawSpec::kDrawFlipVertical},
        {"an image that is not there", missing.c_str(), {0, 0}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFXTimedStretchingSprite part(Element(c.element));
        EXPECT_EQ(TFXTimedStretchingSprite::kWaiting, part.GetState());
        EXPECT_FALSE(part.GetSprite()->IsVisible());
        EXPECT_EQ(0.0f, part.GetWidth());
        EXPECT_EQ(c.flags, part.GetSprite()->GetDrawSpec().flags);
        EXPECT_EQ((c.flags & OC50::TDrawSpec::kDrawFlipHorizontal) != 0, part.IsFlipHorizontal());
        EXPECT_EQ((c.flags & OC50::TDrawSpec::kDrawFlipVertical) != 0, part.IsFlipVertical());
        for (int frame = 1; frame <= 5; ++frame) {
            Frame();
            part.Update();
            const OC50::TMat3& m = part.GetSprite()->GetDrawSpec().matrix;
            EXPECT_EQ(c.translation.x, m[2].x) << frame;
            EXPECT_EQ(c.translation.y, m[2].y) << frame;
            EXPECT_EQ(c.scale.x, m[0].x) << frame;
            EXPECT_EQ(c.scale.y, m[1].y) << frame;
            EXPECT_EQ(TFXTimedStretchingSprite::kStretching, part.GetState());
            // No fade-in: fully shown from the start.
            EXPECT_EQ(1.0f, part.GetSprite()->GetDrawSpec().alpha);
        }
    }
}

TEST_F(BannersAndFireworksTest, AFireworkRisesBurstsOncePerSeatedGuestAndCheersThem) {
    struct Case {
        const char* name;
        const char* rocket; // the rocket element, or "" for none
        int32_t seated;
        bool uiPaused;
        int burstAt;        // the frame of the burst
        size_t bursts;
        const char* warning;
    };
    const Case cases[] = {
        // 16 px a frame: more than 100 px in frame 7.
        {"three guests, two bursts each", "<rocket height='100' speed='1000'/>", 3, false, 7, 6, ""},
        {"nobody seated", "<rocket height='100' speed='1000'/>", 0, false, 7, 0, ""},
        {"height 0: the first frame it rises at all", "<rocket height='0' speed='10'/>", 1, false, 1, 2, ""},
        {"height -1: the first update, even in a frame of no time", "<rocket height='-1' speed='10'/>", 2, true, 1, 4,
         ""},
        // It would never get there, and keep its level open for good.
        {"speed 0", "<rocket height='50' speed='0'/>", 1, false, 1, 2, "rises at speed 0 and never reaches"},
        {"speed -5", "<rocket height='0' speed='-5'/>", 1, false, 1, 2, "rises at speed -5 and never reaches"},
        {"no rocket", "", 2, false, 1, 4, "has no \"rocket\"; it bursts at once"},
        {"nan everywhere", "<rocket height='nan' speed='nan' amplitude='nan' period='nan' offset='nan,1'/>", 1,
         false, 1, 2, "rises at speed nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_guests.seated = c.seated;
        m_guests.cheers = 0;
        m_sounds.clear();
        const size_t before = Log().size();
        const std::string text = std::string("<fx_fireworks07>") + c.rocket +
                                 "<fireworks><a offset='10,0' effect='fx/test/still.lua' layer='1'/>"
                                 "<b offset='-20,5' effect='fx/test/still.lua' layer='2'/></fireworks>"
                                 "</fx_fireworks07>";
        TFXFireworks firework(TVec2(500, 600), Element(text));
        UITimer().SetPaused(c.uiPaused);
        int burstAt = -1;
        for (int frame = 1; frame <= 50 && burstAt < 0; ++frame) {
            Frame();
            firework.Update();
            if (firework.GetState() == TFXFireworks::kBursting)
                burstAt = frame;
        }
        UITimer().SetPaused(false);
        EXPECT_EQ(c.burstAt, burstAt);
        EXPECT_EQ(1, m_guests.cheers);
        EXPECT_EQ(c.bursts, firework.GetBursts().size());
        if (!firework.GetBursts().empty()) {
            // Each guest's set at the same two places, around where the rocket burst.
            const TVec2 at = firework.GetPosition();
            std::vector<std::string> places;
            for (const auto& burst : firework.GetBursts()) {
                const OC50::TMat3& m = static_cast<TFXLuaEffect&>(*burst).GetSprite()->GetDrawSpec().matrix;
                places.push_back(std::to_string(std::lround(m[2].x - at.x)) + "," +
                                 std::to_string(std::lround(m[2].y - at.y)));
            }
            std::vector<std::string> expected;
            for (int32_t i = 0; i < c.seated; ++i) {
                expected.push_back("10,0");
                expected.push_back("-20,5");
            }
            EXPECT_EQ(expected, places);
        }
        if (firework.GetRocket()) {
            EXPECT_FALSE(firework.GetRocket()->IsVisible());
        }
        // Without a session the salute grade is 0; the mood sound only for cheered guests.
        EXPECT_EQ(c.seated > 0 ? "firework00.ogg firework_mood_up.ogg" : "firework00.ogg", Sounds());
        // Bursting: done once no burst effect is left (at once without any).
        Frame();
        firework.Update();
        EXPECT_EQ(c.bursts == 0, firework.IsDone());
        const std::string log = Log().substr(before);
        if (*c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Warning: "), std::string::npos) << log;
        }
    }
}

TEST_F(BannersAndFireworksTest, TheRocketWobblesItsAmplitudeAtItsPeriodAndSoundsByTheSaluteGrade) {
    m_guests.seated = 1;
    TFXFireworks firework(TVec2(200, 700), Element("<f><rocket height='1000' speed='100' amplitude='20' period='10' "
                                                   "offset='5,-10' effect='fx/test/still.lua' layer='3'/></f>"));
    EXPECT_EQ(205.0f, firework.GetStart().x);
    EXPECT_EQ(690.0f, firework.GetStart().y);
    ASSERT_TRUE(firework.GetRocket());
    EXPECT_EQ(4003, firework.GetRocket()->GetLayer());
    float widest = 0.0f;
    for (int frame = 1; frame <= 60; ++frame) {
        Frame();
        firework.Update();
        const float t = 0.016f * float(frame);
        EXPECT_NEAR(10.0f * t, firework.GetPhase(), 1e-4f);
        EXPECT_NEAR(205.0f + 20.0f * std::sin(10.0f * t), firework.GetPosition().x, 1e-3f);
        EXPECT_NEAR(690.0f - 100.0f * t, firework.GetPosition().y, 1e-2f);
        EXPECT_EQ(firework.GetPosition().x, firework.GetRocket()->GetDrawSpec().matrix[2].x);
        widest = std::max(widest, std::fabs(firework.GetPosition().x - 205.0f));
    }
    // A period of 2 pi / 10 s: 0.96 s hold one and a half swings, so both widest points.
    EXPECT_GT(widest, 19.9f);
    EXPECT_LE(widest, 20.0f);

    // The grade of the level's salute names the sound.
    struct Case {
        int32_t salute;
        int32_t seated;
        const char* sounds;
    };
    for (const Case& c : {Case{1, 2, "firework01.ogg firework_mood_up.ogg"}, Case{2, 0, "firework02.ogg"},
                          Case{0, 1, "firework00.ogg firework_mood_up.ogg"},
                          Case{12, 1, "firework012.ogg firework_mood_up.ogg"}}) {
        new SaluteSession(c.salute);
        m_guests.seated = c.seated;
        m_sounds.clear();
        TFXFireworks burst(TVec2(100, 100), Element("<f><rocket height='-1'/></f>"));
        Frame();
        burst.Update();
        EXPECT_EQ(c.sounds, Sounds()) << c.salute;
        TLevelSession::DestroyInstance();
    }
}

TEST_F(BannersAndFireworksTest, AFireworkKeepsItsBurstsWhenTheConfigurationIsReadAgain) {
    m_guests.seated = 2;
    const TiXmlElement* description = FindFxElement(kLevelFxParams, "fx_fireworks01", "test").Xml();
    ASSERT_NE(description, nullptr);
    TFXFireworks firework(TVec2(300, 500), description);
    // The cached document is read again in place: the element the firework came from is gone.
    Add("config/fx_params.xml", "<effects/>");
    TResourceManager::GetInstance()->ReloadConfig();
    EXPECT_EQ(nullptr, FindFxElement(kLevelFxParams, "fx_fireworks01", "test"));
    for (int frame = 0; frame < 10 && firework.GetState() != TFXFireworks::kBursting; ++frame) {
        Frame();
        firework.Update();
    }
    ASSERT_EQ(TFXFireworks::kBursting, firework.GetState());
    ASSERT_EQ(4u, firework.GetBursts().size());
    const auto& first = static_cast<TFXLuaEffect&>(*firework.GetBursts().front());
    EXPECT_EQ(4001, first.GetSprite()->GetLayer());
    EXPECT_EQ(firework.GetPosition().x + 10.0f, first.GetSprite()->GetDrawSpec().matrix[2].x);
}

template <typename T> size_t CountOf(const std::list<TFXGameEffect*>& effects) {
    size_t n = 0;
    for (TFXGameEffect* effect : effects)
        n += dynamic_cast<T*>(effect) != nullptr;
    return n;
}

TEST_F(BannersAndFireworksTest, TheHolderShowsEachBannerOnceAndTheExpertsOnlyAfterTheGoals) {
    TEffectHolder holder;
    EXPECT_TRUE(holder.IsIdle());
    holder.AddGoalCompletedFx();
    // In the same frame as the goal's banner: nothing, and it comes once the goal's is over.
    holder.AddExpertCompletedFx();
    EXPECT_EQ(nullptr, holder.GetExpertEffect());
    EXPECT_TRUE(holder.GetEffects().empty());
    EXPECT_FALSE(holder.IsIdle());
    // Asked for in every frame, as the session does while both are reached.
    std::string slots, idle;
    for (int frame = 1; frame <= 12; ++frame) {
        Frame();
        holder.Update();
        holder.AddGoalCompletedFx();
        holder.AddExpertCompletedFx();
        slots += holder.GetGoalEffect() ? 'G' : holder.GetExpertEffect() ? 'E' : '-';
        idle += holder.IsIdle() ? '1' : '0';
    }
    // The goal's part ends in frame 5, when its slot empties and the expert's fills; each shows
    // once, though both are asked for in every frame.
    EXPECT_EQ("GGGGEEEEE---", slots);
    EXPECT_EQ("000000000111", idle);

    // The time-up banner goes to the list, once.
    holder.AddTimeIsUpFx();
    holder.AddTimeIsUpFx();
    EXPECT_EQ(1u, CountOf<TFXTimedSystem>(holder.GetEffects()));
    EXPECT_FALSE(holder.IsIdle());
    // The task's banner with its piasters, the fixture's cost 3.
    const int32_t kind = GetTaskKindByName("level_score");
    holder.AddTaskCompletedFx(TVec2(512, 384), TLevelTask(kind, 1, 1, true));
    EXPECT_EQ(2u, CountOf<TFXTimedSystem>(holder.GetEffects()));
    EXPECT_EQ(3u, CountOf<TFXCollectItem>(holder.GetEffects()));
    holder.AddFireworksFx(TVec2(300, 500), 1);
    EXPECT_EQ(1u, CountOf<TFXFireworks>(holder.GetEffects()));
}

TEST_F(BannersAndFireworksTest, ABannerOrFireworkTheFileLacksIsNotMadeAndItsTurnIsSpent) {
    Add("config/fx_params.xml", "<effects><positions piaster_produce_delay='0.1'/></effects>");
    TResourceManager::GetInstance()->ReloadConfig();
    // The task rewards, forgotten with the files, as a level's start reads them.
    LoadCosts();
    struct Case {
        const char* name;
        void (TEffectHolder::*add)();
        const char* element;
    };
    const Case cases[] = {
        {"goal", &TEffectHolder::AddGoalCompletedFx, "fx_goal_completed"},
        {"expert", &TEffectHolder::AddExpertCompletedFx, "fx_expert_completed"},
        {"time up", &TEffectHolder::AddTimeIsUpFx, "fx_level_time_is_up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEffectHolder holder;
        const size_t before = Log().size();
        (holder.*c.add)();
        (holder.*c.add)();
        EXPECT_TRUE(holder.IsIdle());
        const std::string log = Log().substr(before);
        const std::string line =
            std::string("Warning: config/fx_params.xml: effects <effects>: has no element \"") + c.element + "\"";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // One line: the second call found its turn spent and looked nothing up.
        EXPECT_EQ(log.find("Warning: "), log.rfind("Warning: ")) << log;
        // Spent for good: with the element back, this holder shows nothing, where a new one does.
        Add("config/fx_params.xml", kBannerParams);
        TResourceManager::GetInstance()->ReloadConfig();
        (holder.*c.add)();
        EXPECT_TRUE(holder.IsIdle());
        TEffectHolder fresh;
        (fresh.*c.add)();
        EXPECT_FALSE(fresh.IsIdle());
        Add("config/fx_params.xml", "<effects><positions piaster_produce_delay='0.1'/></effects>");
        TResourceManager::GetInstance()->ReloadConfig();
        LoadCosts();
    }
    TEffectHolder holder;
    holder.AddFireworksFx(TVec2(300, 500), 9);
    EXPECT_TRUE(holder.IsIdle());
    EXPECT_NE(Log().find("Warning: config/fx_params.xml: effects <effects>: has no element \"fx_fireworks09\"; "
                         "AddFireworksFx goes without it"), std::string::npos);
    // The task's piasters fly without their banner.
    const int32_t kind = GetTaskKindByName("level_score");
    holder.AddTaskCompletedFx(TVec2(512, 384), TLevelTask(kind, 1, 1, true));
    EXPECT_EQ(0u, CountOf<TFXTimedSystem>(holder.GetEffects()));
    EXPECT_EQ(3u, CountOf<TFXCollectItem>(holder.GetEffects()));
    EXPECT_NE(Log().find("has no element \"fx_task_completed\"; AddTaskCompletedFx goes without it"), std::string::npos);
}

} // namespace bannersandfireworkstest
