// Graphics groups in the running game on OpenGL: a group of all seven kinds built from its XML on
// the staged art through the resource manager, flipped and highlighted at half alpha, drawn by the
// sprite registry over a running level (the sparkle from a fixed particle seed on the test's
// clock), compared with a reviewed image, its animated texture list taken from the resource
// manager, and gone from the registry with the group; and a group of bad input built and driven in
// the same level.
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TTextGraphic.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TTextSprite.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/core/GameFixtures.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace graphicsleveltest {

using namespace qzgametest;
using OC50::TString;

std::atomic<uint64_t> gLevelNow{0};

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The particle generator's key while the group lives.
const uint32_t kSparkleKey[4] = {0x5eed0001u, 0x5eed0002u, 0x5eed0003u, 0x5eed0004u};

class GraphicsLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        OC50::TLuaParticleSystem::SetFixedRandomKey(nullptr, 0);
        GameRun::TearDown();
    }

    // From here on the game's time moves 16 ms after each frame's update.
    static void UseTestClock() {
        gLevelNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gLevelNow.load(); });
    }
    static void Frames(Probe& probe, int count) {
        for (int i = 0; i < count; ++i)
            probe.steps.push_back([] {
                gLevelNow += 16;
                return true;
            });
    }
};

TEST_F(GraphicsLevelTest, AGroupOfEveryKindIsDrawnByTheRegistryFlippedAndHighlightedAtHalfAlpha) {
    Probe probe;
    probe.realDisplay = true;
    const std::unique_ptr<TiXmlDocument> doc = LoadFixture("graphics_level.xml", QZ_EFFECTS_FIXTURES);
    std::unique_ptr<TGraphics> group;
    std::vector<std::weak_ptr<OC50::TSprite>> roots;
    std::vector<std::string> built;
    std::string textures, label;
    FrameCapture capture;
    qztest::Image frame;
    std::string afterDelete, entry;

    AddLevelSteps(probe);
    // The game timer's first step on the test clock spans the rest of a real frame: the group
    // starts after it, so its effects see whole 16 ms steps only.
    probe.steps.push_back([] {
        UseTestClock();
        return true;
    });
    Frames(probe, 2);
    probe.steps.push_back([&] {
        OC50::TLuaParticleSystem::SetFixedRandomKey(kSparkleKey, 4);
        group = std::make_unique<TGraphics>(doc->RootElement());
        group->SetFlipHorizontal(true);
        group->SetHighlight(true, 1.0f, OC50::TColor(1.0f, 0.35f, 0.0f, 1.0f));
        for (const auto& system : group->GetSpriteSystems()) {
            roots.push_back(system->GetSprite());
            const OC50::TSprite& sprite = *system->GetSprite();
            const bool drawsItself = sprite.GetTexture() || system->GetKind() >= TSpriteSystemElement::kKindFxSprite;
            built.push_back(std::string(system->GetName().CStr()) + " " + sprite.GetClassName() +
                            (drawsItself ? "" : " without texture"));
        }
        // "textures_number" 3 with only its first name: entries 1 and 2 asked for by an empty name.
        for (const auto& texture : group->FindElement(TString("fruit"))->GetTextures())
            textures += std::string(textures.empty() ? "" : " ") +
                        (texture == TResourceManager::GetInstance()->GetTexture(TString("game/coin_gold")) ? "coin"
                         : texture                                                                          ? "other"
                                                                                                            : "none");
        auto& title = static_cast<OC50::TTextSprite&>(*group->FindElement(TString("title"))->GetSprite());
        label = title.GetTextGraphic()->GetText().CStr();
        return true;
    });
    Frames(probe, 30);
    probe.steps.push_back([&] {
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    probe.steps.push_back([&] {
        // An animated list entry comes through the resource manager and replaces the sprite's and
        // the overlay's texture as an animated one.
        TSpriteSystemElement* spark = group->FindElement(TString("spark_hl"));
        auto& sprite = static_cast<TAnimSpriteHL&>(*spark->GetSprite());
        sprite.SetTexture(nullptr);
        qzgametest::OverlayOf(sprite)->SetTexture(nullptr);
        spark->SetTextureIndex(0);
        const auto& listed = spark->GetTextures().at(0);
        entry = std::string(OC50::TAnimatedTexture::Cast(listed.get()) ? "animated" : "plain") +
                (sprite.GetTexture() == listed ? ", sprite" : "") +
                (qzgametest::OverlayOf(sprite)->GetTexture() == listed ? ", overlay" : "") + ", " +
                std::to_string(spark->GetFrameCount()) + " frames";
        group.reset();
        for (const auto& root : roots)
            afterDelete += root.expired() ? "r" : "h";
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(built, (std::vector<std::string>{"fruit TSprite", "coin TSpriteHL", "spark TAnimatedSprite",
                                                "spark_hl TAnimSpriteHL", "sparkle TFxSprite", "belt TCustomSprite",
                                                "title TTextSprite"}));
    EXPECT_EQ(textures, "coin none none");
    EXPECT_EQ(entry, "animated, sprite, overlay, 4 frames");
    EXPECT_EQ(label, "Sea Bar");
    EXPECT_EQ(afterDelete, "rrrrrrr") << "the registry lets the group's sprites go with it";
    // The two empty names of the texture list are the only assets not found: said once.
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "not found"), 1) << log;
    EXPECT_EQ(Occurrences(log, "Texture asset not found:  (auto load set to false)"), 1) << log;
    for (const char* line : {"ERROR", "Lua Error", "Missing string", "TFxSprite"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    ASSERT_EQ(frame.width, 1024u);

    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 512, 200), QZ_GOLDEN_DIR, "graphics_group_kinds"));
}

TEST_F(GraphicsLevelTest, BadGraphicsInARunningLevelEndInLogLinesAndNeutralAnswers) {
    Probe probe;
    std::string wide = R"(<graphics holder_layer="1" alpha_state="FADE_IN">)";
    for (int i = 0; i < 1000; ++i)
        wide += "<c type=\"sprite\" texture=\"game/coin_gold\" layer=\"" + std::to_string(i % 5) + "\"/>";
    wide += "</graphics>";
    const std::string bad = R"(<graphics holder_layer="7" alpha_state="fade_out" alpha_fade_out_time="nan">
      <a type="sprite" texture="no/such/image" scale="1e39" flip_horizontal="2"/>
      <b type="" position="x,y"><c type="animated_sprite" texture="game/coin_gold" frame="-5"/></b>
      <d type="text_sprite" label="no_such_label" w="-1" h="-1"/>
      <e type="fx_sprite" effect="../../settings" active="1"/>
      <f type="custom_sprite" texture="game/coin_gold" source_rect="64,64,0,0" scroll_speed="1e39,-1e39"/>
      <g type="animated_sprite_hl" texture="fx/particles/spark" frame="99" textures_number="1000000000"/>
    </graphics>)";
    TiXmlDocument wideDoc, badDoc;
    wideDoc.Parse(wide.c_str());
    badDoc.Parse(bad.c_str());
    std::unique_ptr<TGraphics> wideGroup, badGroup;
    std::vector<std::string> seen;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        wideGroup = std::make_unique<TGraphics>(wideDoc.RootElement());
        badGroup = std::make_unique<TGraphics>(badDoc.RootElement());
        // Every operation on every element of the bad group. "g" takes its first list entry, which
        // has no name: it is left without a texture, so of one frame.
        for (const auto& system : badGroup->GetSpriteSystems()) {
            std::vector<TSpriteSystemElement*> elements{system.get()};
            for (const auto& child : system->GetChildren())
                elements.push_back(child.get());
            for (TSpriteSystemElement* e : elements) {
                e->SetTextureIndex(0);
                e->SetFrame(e->GetFrameCount() + 3);
                e->SetText(TString("text"));
                e->SetColor(2, -1, 0.5f, 1);
                e->ShowAndPlay();
                e->AddCustomVector(OC50::TVec2(1e30f, 1e30f), -1);
                e->SetScale(-2.0f, -1);
                e->SetHighlight(true, 2.0f, OC50::TColor(1, 0, 0, 1));
            }
        }
        badGroup->SetPosition(OC50::TVec2(300, 300));
        badGroup->SetLayer(INT32_MAX);
        badGroup->SetVisible(true);
        wideGroup->SetPosition(OC50::TVec2(600, 400));
        wideGroup->SetLayer(-3);
        return true;
    });
    for (int i = 0; i < 10; ++i)
        probe.steps.push_back([&] {
            badGroup->Update(0.016f);
            wideGroup->Update(0.016f);
            return true;
        });
    probe.steps.push_back([&] {
        seen.push_back("bad: " + std::to_string(badGroup->GetSpriteSystems().size()) + " systems, state " +
                       std::to_string(badGroup->GetAlphaState()) + ", alpha " +
                       std::to_string(badGroup->GetAlpha()));
        seen.push_back("wide: " + std::to_string(wideGroup->GetSpriteSystems().size()) + " systems, state " +
                       std::to_string(wideGroup->GetAlphaState()));
        const TSpriteSystemElement* g = badGroup->FindElement(TString("g"));
        seen.push_back("g: " + std::to_string(g->GetTextures().size()) + " textures, frame " +
                       std::to_string(static_cast<OC50::TAnimatedSprite&>(*g->GetSprite()).GetFrame()) + " of " +
                       std::to_string(static_cast<OC50::TAnimatedSprite&>(*g->GetSprite()).GetFrameCount()));
        badGroup.reset();
        wideGroup.reset();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"bad: 6 systems, state 0, alpha 0.000000", "wide: 1000 systems, state 4",
                                              "g: 100 textures, frame 4 of 1"}));
    const std::string log = Log();
    for (const char* line : {
             "ERROR: TSpriteSystem \"a\": holder layer 7 is not 0, 1 or 2; not drawn",
             " ##### : Missing string for label 'no_such_label'",
             "Warning: (no file): graphics/e <e type=\"fx_sprite\" effect=\"../../settings\" active=\"1\"/>: effect "
             "\"../../settings\" is refused (only names below the asset folder); it shows nothing",
             "Warning: (no file): graphics/g \"textures_number\" is \"1000000000\"; 100 is used (0..100)",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("TSpriteHolder::"), std::string::npos) << "the registry was never asked for layer 7";
}

} // namespace graphicsleveltest
