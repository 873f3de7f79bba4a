// Sprite trees built from graphics XML without the running game: what each element's attributes
// make of its sprite, the element operations and how far they reach, the sprite systems in the
// registry, and the graphics group with its fades. Textures come by hand here (the resource
// manager's path is the running level's test); animated ones from small descriptions.
#include "core/foundation/TTaskList.h"
#include "core/render/TTextGraphic.h"
#include "core/sprites/AnimPlayTestSupport.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/LuaTestSupport.h"
#include "core/windows/TScript.h"
#include "game/DrawnSprites.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/data_ranges.h"
#include "game/core/runtime/TGlobals.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystem.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spritesystemtest {

using OC50::TColor;
using OC50::TString;
using OC50::TVec2;
using Strings = std::vector<std::string>;

// The description counts frames from 1 and the sprites from 0, so "main" runs through frames 0, 1
// and 2, and "blink" through 2 and 0. A texture with three frames makes 9 a frame out of range in
// the tests below.
const char* const kSheetXml = R"X(<sequence><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/></framelist>
  <timeline name="main" frametime="100"><keyframe frame="1"/><keyframe frame="2"/><keyframe frame="3"/></timeline>
  <timeline name="blink" frametime="100"><keyframe frame="3"/><keyframe frame="1"/></timeline>
</sequence>)X";

// The effect's script keeps "gActive" as the element sets it.
const char* const kActiveScript = "SetNumParticles(4)\ngActive = 'unset'\nfunction Update(seconds) end\n";

// The attribute lets the compiler check arguments against the format. Text beyond 95 characters is
// cut without notice, which is why longer descriptions are joined from several calls.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
    char text[96];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The sprite as its element left it.
std::string Describe(const TSpriteSystemElement& element) {
    const OC50::TSprite& sprite = *element.GetSprite();
    const OC50::TDrawSpec& spec = sprite.GetDrawSpec();
    char text[256];
    // The scale is read from the matrix diagonal and the position from its third row. A field
    // added here changes the expected texts of the building, system and group tests alike.
    std::snprintf(text, sizeof text, "%s kind %d layer %d scale %g %g at %g %g alpha %g flags %u blend %d %s",
                  sprite.GetClassName(), int(element.GetKind()), int(sprite.GetLayer()), double(spec.matrix[0].x),
                  double(spec.matrix[1].y), double(spec.matrix[2].x), double(spec.matrix[2].y), double(spec.alpha),
                  unsigned(spec.flags), spec.blendMode, sprite.IsVisible() ? "shown" : "hidden");
    return text;
}

// What only one kind has.
std::string KindDetails(const TSpriteSystemElement& element) {
    OC50::TSprite* sprite = element.GetSprite().get();
    // The element's kind decides which class its sprite has, so the casts below are unchecked and
    // hold only as long as the two agree.
    switch (element.GetKind()) {
    case TSpriteSystemElement::kKindSpriteHL:
        return Format("hl alpha %g", double(static_cast<TSpriteHL*>(sprite)->GetHighlightAlpha()));
    case TSpriteSystemElement::kKindAnimatedSprite:
        return Format("frame %d", int(static_cast<OC50::TAnimatedSprite*>(sprite)->GetFrame()));
    case TSpriteSystemElement::kKindAnimSpriteHL:
        return Format("frame %d", int(static_cast<TAnimSpriteHL*>(sprite)->GetFrame())) +
               Format(", hl alpha %g", double(static_cast<TAnimSpriteHL*>(sprite)->GetHighlightAlpha()));
    case TSpriteSystemElement::kKindFxSprite:
        return std::string("effect '") + static_cast<TFxSprite*>(sprite)->GetLoadedEffect().CStr() + "'";
    case TSpriteSystemElement::kKindTextSprite: {
        auto* text = static_cast<OC50::TTextSprite*>(sprite);
        const OC50::TTextGraphic* graphic = text->GetTextGraphic();
        const TColor& colour = graphic->GetColor();
        return Format("box %u x %u", unsigned(text->GetWidth()), unsigned(text->GetHeight())) +
               Format(", align %u, size %d", unsigned(text->GetAlignment()), graphic->GetFontSize()) +
               Format(", colour %.3g %.3g", double(colour.r), double(colour.g)) +
               Format(" %.3g %.3g", double(colour.b), double(colour.a)) +
               Format(", padding %d", graphic->GetPadding()) + ", text '" + graphic->GetText().CStr() + "'";
    }
    case TSpriteSystemElement::kKindCustomSprite: {
        auto* custom = static_cast<TCustomSprite*>(sprite);
        // The custom sprite's window is read back from the source rectangle of its draw spec,
        // where the source_rect attribute puts it.
        const OC50::TRect& r = custom->GetDrawSpec().sourceRect;
        return Format("window %d %d %d %d", int(r.left), int(r.top), int(r.right), int(r.bottom)) +
               Format(", speed %g %g", double(custom->GetCustomVector().x), double(custom->GetCustomVector().y));
    }
    // Plain sprites and elements of no kind have nothing beyond the common description.
    default:
        return "";
    }
}

class SpriteSystemTest : public spritetest::PlayFixture {
protected:
    SpriteSystemTest() {
        // Each test sees its own data lines, written once a level.
        ClearWarningsOnce();
        TSpriteHolder::Create();
        // The effect sprites' tasks go to a list owned by the fixture, so no running platform is
        // needed.
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(&m_tasks);
        // Served from memory under the fx folder, this script is what the attribute
        // effect="active" loads in the tests.
        m_files.Add("fx/active.lua", kActiveScript);
        sheet = Texture("sheet", kSheetXml);
    }
    ~SpriteSystemTest() override {
        // The task list is taken out of use before its tasks are deleted, so nothing is left
        // pointing at a member that is about to go.
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
        m_tasks.DeleteAll();
        TSpriteHolder::Destroy();
        TGameStrings::Destroy();
        TGlobals::Destroy();
    }

    // The document's root element; the document lives as long as the test.
    const TiXmlElement* Xml(const std::string& text) {
        // The elements returned point into their document. Holding the documents by pointer keeps
        // them in place while the vector grows, so a test can parse several texts and use them
        // all.
        TiXmlDocument& doc = *m_docs.emplace_back(std::make_unique<TiXmlDocument>());
        doc.Parse(text.c_str());
        EXPECT_FALSE(doc.Error()) << text << ": " << doc.ErrorDesc();
        return doc.RootElement();
    }
    std::unique_ptr<TSpriteSystemElement> Build(const std::string& text) {
        return std::make_unique<TSpriteSystemElement>(Xml(text));
    }
    // The animated texture on the element's sprite, as the resource manager would have given it.
    void GiveSheet(TSpriteSystemElement& element) {
        // For animated kinds only, since the cast to TAnimatedSprite is unchecked. It also fits
        // the animated highlight sprite, which is derived from that class. The clock makes the
        // sprite follow the fixture's time.
        element.GetSprite()->SetTexture(sheet);
        static_cast<OC50::TAnimatedSprite&>(*element.GetSprite()).SetClock(clock);
    }
    static std::string Effect(TSpriteSystemElement& element, const char* global) {
        // Reads a global from the effect's own Lua state. The element must be an fx_sprite whose
        // effect has loaded, because the script is used without a check.
        auto& effect = static_cast<TFxSprite&>(*element.GetSprite());
        return qztest::EvalLua(effect.GetParticleSystem().GetScript()->GetOwnState(), global);
    }

    OC50::TTaskList m_tasks;
    qztest::MemoryFiles m_files;
    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
    std::shared_ptr<OC50::TAnimatedTexture> sheet;
};

// ---- building

TEST_F(SpriteSystemTest, EachKindAndItsAttributesMakeTheirSprite) {
    struct Case {
        const char* xml;
        const char* sprite;
        const char* details;
    };
    // A flip counts only when its attribute is 1, so "2" and "-1" leave the flags at 0; horizontal
    // is bit 1 and vertical bit 2, together 3. Colours are divided by 255: 255,0,51 becomes 1 0
    // 0.2. Blend mode 0 is set for the plain, animated, text and custom kinds, while the
    // highlight, effect and kindless ones keep -1.
    const Case cases[] = {
        // Common attributes, and their defaults.
        {R"(<tray type="sprite"/>)", "TSprite kind 0 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown", ""},
        {R"(<a type="sprite" position="12.5,-4" layer="-3" alpha="0.25" visible="0"/>)",
         "TSprite kind 0 layer -3 scale 1 1 at 12.5 -4 alpha 0.25 flags 0 blend 0 hidden", ""},
        // One number is the x scale, y 0; a scale is held to 0..10 (both named below).
        {R"(<a type="sprite" scale="2"/>)", "TSprite kind 0 layer 0 scale 2 0 at 0 0 alpha 1 flags 0 blend 0 shown",
         ""},
        {R"(<a type="sprite" scale="1e39, 0.5"/>)",
         "TSprite kind 0 layer 0 scale 10 0.5 at 0 0 alpha 1 flags 0 blend 0 shown", ""},
        {R"(<a type="sprite" scale="nan"/>)", "TSprite kind 0 layer 0 scale 0 0 at 0 0 alpha 1 flags 0 blend 0 shown",
         ""},
        {R"(<a type="sprite" flip_horizontal="2" flip_vertical="-1"/>)",
         "TSprite kind 0 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown", ""},
        {R"(<a type="sprite" flip_horizontal="1"/>)",
         "TSprite kind 0 layer 0 scale 1 1 at 0 0 alpha 1 flags 1 blend 0 shown", ""},
        {R"(<a type="sprite" flip_horizontal="1" flip_vertical="1"/>)",
         "TSprite kind 0 layer 0 scale 1 1 at 0 0 alpha 1 flags 3 blend 0 shown", ""},
        // The kinds.
        {R"(<a type="sprite_hl" hl_alpha="0.4" layer="2"/>)",
         "TSpriteHL kind 1 layer 2 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", "hl alpha 0.4"},
        {R"(<a type="animated_sprite" frame="2"/>)",
         "TAnimatedSprite kind 2 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown", "frame 2"},
        {R"(<a type="animated_sprite" frame="-5"/>)",
         "TAnimatedSprite kind 2 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown", "frame 0"},
        {R"(<a type="animated_sprite_hl" frame="7" hl_alpha="1"/>)",
         "TAnimSpriteHL kind 3 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", "frame 7, hl alpha 1"},
        {R"(<a type="fx_sprite" effect="active" layer="4"/>)",
         "TFxSprite kind 4 layer 4 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", "effect 'active'"},
        {R"(<a type="fx_sprite" effect="../active"/>)",
         "TFxSprite kind 4 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", "effect ''"},
        {R"(<a type="fx_sprite" effect="user:active"/>)",
         "TFxSprite kind 4 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", "effect ''"},
        // A text sprite stays on layer 1; its box sides are never below 0.
        {R"(<a type="text_sprite" layer="5" w="120" h="30" size="18" color="255,0,51" line_padding="3"/>)",
         "TTextSprite kind 5 layer 1 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown",
         "box 120 x 30, align 5, size 18, colour 1 0 0.2 1, padding 3, text ''"},
        {R"(<a type="text_sprite" w="-1" h="-1" halign="left" valign="bottom" label="no_such_label"/>)",
         "TTextSprite kind 5 layer 1 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown",
         "box 0 x 0, align 8, size 0, colour 0 0 0 1, padding 0, text ''"},
        {R"(<a type="text_sprite" halign="right" valign="top" position="3,4"/>)",
         "TTextSprite kind 5 layer 1 scale 1 1 at 3 4 alpha 1 flags 0 blend 0 shown",
         "box 0 x 0, align 2, size 0, colour 0 0 0 1, padding 0, text ''"},
        {R"(<a type="custom_sprite" source_rect="30,20,10,5" scroll_speed="5,-3" layer="-1"/>)",
         "TCustomSprite kind 6 layer -1 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown",
         "window 30 20 10 5, speed 5 -3"},
        // No kind: a plain carrier whatever else the element says.
        {R"(<a type="spirit" layer="9" position="5,5" visible="0"/>)",
         "TSprite kind -1 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", ""},
        {R"(<a type="" scale="3"/>)", "TSprite kind -1 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", ""},
        {R"(<a/>)", "TSprite kind -1 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", ""},
        {R"(<a type="SPRITE"/>)", "TSprite kind -1 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend -1 shown", ""},
    };
    for (const Case& c : cases) {
        auto element = Build(c.xml);
        EXPECT_EQ(Describe(*element), c.sprite) << c.xml;
        EXPECT_EQ(KindDetails(*element), c.details) << c.xml;
        // No kind gets a texture here, so a frame such as 7 is kept on the sprite without being
        // checked against a frame count.
        EXPECT_EQ(element->GetSprite()->GetTexture(), nullptr) << c.xml;
    }
    EXPECT_EQ(1, spritetest::CountInLog(log, "\"scale\" is \"2\"; 2,0 is used (0..10)"));
    EXPECT_EQ(1, spritetest::CountInLog(log, "\"scale\" is \"1e39, 0.5\"; 10,0.5 is used (0..10)"));
    // Named with the element that gave the name.
    for (const char* name : {"../active", "user:active"})
        EXPECT_EQ(1, spritetest::CountInLog(log, std::string("effect=\"") + name + "\"/>: effect \"" +
                                                     name + "\" is refused (only names below the asset folder); it "
                                                            "shows nothing"))
            << name << "\n" << log.Text();
    // CreateSprite answers null for a null element and for an unknown type, while the element
    // built from the same unknown type above still has a plain sprite. That carrier is what its
    // children hang on.
    EXPECT_EQ(TSpriteSystemElement::CreateSprite(nullptr), nullptr);
    EXPECT_EQ(TSpriteSystemElement::CreateSprite(Xml("<a type='spirit'/>")), nullptr);
    const TSpriteSystemElement none(nullptr);
    EXPECT_EQ(none.GetKind(), TSpriteSystemElement::kKindNone);
    EXPECT_TRUE(none.GetChildren().empty());
}

TEST_F(SpriteSystemTest, TheTextureListIsSizedByItsNumberWithinALimit) {
    struct Case {
        const char* xml;
        size_t entries;
        bool logged;
    };
    // The limit is 100 entries: 100 itself passes quietly, while -1 and a thousand million are
    // brought into the range and named in the log. An oversized number in the data therefore can't
    // make a huge list.
    const Case cases[] = {
        {R"(<a type="sprite"/>)", 0, false},
        {R"(<a type="sprite" textures_number="3" texture01="game/coin_gold"/>)", 3, false},
        {R"(<a type="animated_sprite_hl" textures_number="2"/>)", 2, false},
        {R"(<a type="fx_sprite" textures_number="4"/>)", 4, false},
        {R"(<a type="sprite" textures_number="-1"/>)", 0, true},
        {R"(<a type="sprite" textures_number="100"/>)", 100, false},
        {R"(<a type="sprite" textures_number="1e9"/>)", 100, true},
        {R"(<a type="sprite" textures_number="1000000000"/>)", 100, true},
    };
    for (const Case& c : cases) {
        // The log is compared by its length before and after the build, so the check doesn't
        // depend on the wording. The exact text is checked once after the loop.
        const std::string before = log.Text();
        auto element = Build(c.xml);
        EXPECT_EQ(element->GetTextures().size(), c.entries) << c.xml;
        // Without the resource manager no entry has a texture.
        for (const auto& texture : element->GetTextures())
            EXPECT_EQ(texture, nullptr) << c.xml;
        const bool logged = log.Text().size() != before.size();
        EXPECT_EQ(logged, c.logged) << c.xml << "\n" << log.Text();
    }
    EXPECT_TRUE(log.Contains(": a \"textures_number\" is \"1000000000\"; 100 is used (0..100)")) << log.Text();
}

TEST_F(SpriteSystemTest, DeepTreesStopAtTheLevelLimitAndWideOnesAreBuiltWhole) {
    // 70 levels: the 64th keeps no children, once logged.
    std::string deep;
    // The elements are named e0 to e69 and nested in each other. The root counts as level 1, so
    // level 64 is e63, and e64 to e69 are dropped.
    for (int i = 0; i < 70; ++i)
        deep += "<e" + std::to_string(i) + " type=\"sprite\">";
    for (int i = 69; i >= 0; --i)
        deep += "</e" + std::to_string(i) + ">";
    {
        TSpriteSystem system(Xml(deep), 0);
        // The walk counts the root before it goes down, in the same way as the limit does. Every
        // level has one child, so following the first reaches the deepest.
        int levels = 1;
        const TSpriteSystemElement* node = &system;
        while (!node->GetChildren().empty()) {
            node = node->GetChildren().front().get();
            ++levels;
        }
        EXPECT_EQ(levels, TSpriteSystemElement::kMaxLevels);
        EXPECT_EQ(node->GetName(), TString("e63"));
        EXPECT_EQ(system.Find(TString("e64")), nullptr);
        // These two calls go down the whole tree that was kept. The count below shows that they
        // add no further line about the depth.
        system.SetScale(2.0f, -1);
        system.SetHighlight(true, 1.0f, TColor(1, 0, 0, 1));
        EXPECT_EQ(spritetest::CountInLog(log, "nested deeper than 64 levels"), 1);
        EXPECT_TRUE(log.Contains("/e62/e63 <e63 type=\"sprite\">: its elements, nested deeper than 64 levels, are "
                                 "left out"))
            << log.Text();
    }

    // 1,000 children of every kind but the effect's, in document order, sorted by layer as sprites.
    const char* const kinds[] = {"sprite", "sprite_hl", "animated_sprite", "animated_sprite_hl", "text_sprite",
                                 "custom_sprite", "nothing"};
    std::string wide = "<wide type=\"sprite\">";
    // The kinds repeat every 7 children and the layers every 3, so neighbours differ in both. The
    // element list must still be in document order, with c500 at index 500, although the sprites
    // are sorted by layer.
    for (int i = 0; i < 1000; ++i)
        wide += "<c" + std::to_string(i) + " type=\"" + kinds[i % 7] + "\" layer=\"" + std::to_string(i % 3) + "\"/>";
    wide += "</wide>";
    std::weak_ptr<OC50::TSprite> root;
    {
        TSpriteSystem system(Xml(wide), 1);
        root = system.GetSprite();
        ASSERT_EQ(system.GetChildren().size(), 1000u);
        EXPECT_EQ(system.GetChildren()[999]->GetName(), TString("c999"));
        EXPECT_EQ(system.Find(TString("c500")), system.GetChildren()[500].get());
        system.ShowAndPlay();
        system.SetFlipHorizontal(true, -1);
    }
    // The weak pointer shows that the element tree and the registry both let go of the root once
    // the system ends.
    EXPECT_TRUE(root.expired());
}

// ---- element operations

// Three levels of animated sprites: "top" > "mid1", "mid2" > "low" (under mid1).
const char* const kAnimatedTree = R"(<top type="animated_sprite" frame="0">
  <mid1 type="animated_sprite" frame="0"><low type="animated_sprite" frame="0"/></mid1>
  <mid2 type="animated_sprite_hl" frame="0"/>
</top>)";

TEST_F(SpriteSystemTest, PlayAndStopReachAsFarAsTheirDepth) {
    struct Case {
        const char* what;
        std::function<void(TSpriteSystemElement&)> action;
        const char* animating;  // top mid1 mid2 low
    };
    // A depth counts the levels below the element: 0 is the element alone, 1 adds its children,
    // and so on. -1 means the whole subtree. Numbers below -1 reach the element alone, so -5 and
    // INT32_MIN act like 0 and not like "no limit".
    const Case cases[] = {
        {"Play at depth 0: the element only", [](TSpriteSystemElement& e) { e.Play(TString("main"), 0); }, "1 0 0 0"},
        {"Play at depth 1: and its children", [](TSpriteSystemElement& e) { e.Play(TString("main"), 1); }, "1 1 1 0"},
        {"Play at depth 2", [](TSpriteSystemElement& e) { e.Play(TString("main"), 2); }, "1 1 1 1"},
        {"Play at depth -1: the subtree", [](TSpriteSystemElement& e) { e.Play(TString("blink"), -1); }, "1 1 1 1"},
        {"Play at depth -5: the element only", [](TSpriteSystemElement& e) { e.Play(TString("main"), -5); },
         "1 0 0 0"},
        {"Play at the lowest depth", [](TSpriteSystemElement& e) { e.Play(TString("main"), INT32_MIN); }, "1 0 0 0"},
        {"a timeline the texture lacks stops", [](TSpriteSystemElement& e) { e.Play(TString("none"), -1); },
         "0 0 0 0"},
        {"ShowAndPlay: everything", [](TSpriteSystemElement& e) { e.ShowAndPlay(); }, "1 1 1 1"},
    };
    for (const Case& c : cases) {
        // Every row gets a new tree, so an animation started by one row can't count for the next.
        auto tree = Build(kAnimatedTree);
        // The timelines belong to the texture, so every element needs the sheet before Play can
        // find "main" or "blink".
        for (const char* name : {"top", "mid1", "mid2", "low"})
            GiveSheet(*tree->Find(TString(name)));
        c.action(*tree);
        std::string animating;
        for (const char* name : {"top", "mid1", "mid2", "low"})
            animating += std::string(animating.empty() ? "" : " ") + (tree->Find(TString(name))->IsAnimating(0) ? "1" : "0");
        EXPECT_EQ(animating, c.animating) << c.what;
    }

    // Stop by depth, then the subtree stopped and hidden.
    auto tree = Build(kAnimatedTree);
    for (const char* name : {"top", "mid1", "mid2", "low"})
        GiveSheet(*tree->Find(TString(name)));
    tree->Play(TString("main"), -1);
    EXPECT_TRUE(tree->IsAnimating(-1));
    // A depth of 1 stops top, mid1 and mid2, but not low, which is two levels down and plays on.
    tree->Stop(1);
    EXPECT_FALSE(tree->Find(TString("mid2"))->IsAnimating(0));
    EXPECT_TRUE(tree->Find(TString("low"))->IsAnimating(0));
    EXPECT_TRUE(tree->IsAnimating(-1)) << "the engine's test looks down the sprite tree";
    // At depth 0 the question is about the element's own sprite, so low's running animation no
    // longer counts.
    EXPECT_FALSE(tree->IsAnimating(0));
    // Stopping covers the whole subtree, while hiding changes the top element's flag alone. The
    // children keep their own flags and show again with their parent.
    tree->StopAndHide();
    EXPECT_FALSE(tree->IsAnimating(-1));
    EXPECT_FALSE(tree->GetSprite()->IsVisible());
    EXPECT_TRUE(tree->Find(TString("low"))->GetSprite()->IsVisible()) << "only the element hides";
}

TEST_F(SpriteSystemTest, FramesOfAnimatedKindsAndTheNeutralAnswersOfOthers) {
    auto tree = Build(R"(<top type="animated_sprite_hl" frame="1"><plain type="sprite"/></top>)");
    GiveSheet(*tree);
    TSpriteSystemElement& plain = *tree->Find(TString("plain"));
    EXPECT_EQ(tree->GetFrameCount(), 3);
    // A plain sprite answers as if it were one still picture: one frame, number 0, not animating.
    // Callers can therefore ask any element without looking at its kind.
    EXPECT_EQ(plain.GetFrameCount(), 1);
    EXPECT_EQ(plain.GetFrame(), 0);
    EXPECT_FALSE(plain.IsAnimating(-1));
    tree->Play(TString("main"), 0);
    ASSERT_TRUE(tree->IsAnimating(0));
    struct Case {
        int32_t set;
        int32_t kept;
    };
    // The values run in order on one element: -5 is ignored and leaves the 2 before it, 9 is kept
    // although the sheet has three frames, and -1 is kept as well. The overlay has to agree after
    // every one.
    for (const Case& c : {Case{2, 2}, Case{-5, 2}, Case{9, 9}, Case{-1, -1}, Case{0, 0}}) {
        tree->SetFrame(c.set);
        EXPECT_FALSE(tree->IsAnimating(0)) << "a frame set by hand stops the animation";
        EXPECT_EQ(tree->GetFrame(), c.kept) << c.set;
        EXPECT_EQ(qzgametest::OverlayOf(static_cast<TAnimSpriteHL&>(*tree->GetSprite()))->GetFrame(), c.kept) << c.set;
    }
    // Setting a frame on a plain sprite is ignored, and it still answers 0.
    plain.SetFrame(2);
    EXPECT_EQ(plain.GetFrame(), 0);
}

TEST_F(SpriteSystemTest, FlipsScalesAndCustomVectorsReachTheirDepth) {
    // The tree mixes kinds on purpose: "root" is no custom sprite but has custom ones below it,
    // and "carrier" has no kind but holds "under" at depth 2.
    const char* const tree = R"(<root type="sprite" flip_vertical="1">
      <child type="custom_sprite" flip_vertical="1" flip_horizontal="1" scroll_speed="1,1">
        <grandchild type="custom_sprite" flip_vertical="1"/>
      </child>
      <carrier type="none"><under type="sprite_hl" flip_vertical="1"/></carrier>
    </root>)";
    struct Case {
        const char* what;
        std::function<void(TSpriteSystemElement&)> action;
        const char* flags;  // root child grandchild carrier under
        const char* scales;
        const char* speeds;  // child grandchild
    };
    // Switching the flip on ORs bit 1 into the flags, so root goes from 2 to 3, while switching it
    // off sets them to 0 and loses the vertical flip too. Vectors are added to what is there:
    // child has 1,1 and gets 2,-1, which makes 3,0.
    const Case cases[] = {
        {"as built", [](TSpriteSystemElement&) {}, "2 3 2 0 2", "1 1 1 1 1", "1,1 0,0"},
        {"flip off over the subtree clears the vertical flips too",
         [](TSpriteSystemElement& e) { e.SetFlipHorizontal(false, -1); }, "0 0 0 0 0", "1 1 1 1 1", "1,1 0,0"},
        {"flip on at depth 1 ORs into the element and its children",
         [](TSpriteSystemElement& e) { e.SetFlipHorizontal(true, 1); }, "3 3 2 0 2", "1 1 1 1 1", "1,1 0,0"},
        {"flip off at depth 0", [](TSpriteSystemElement& e) { e.SetFlipHorizontal(false, 0); }, "0 3 2 0 2",
         "1 1 1 1 1", "1,1 0,0"},
        {"scale over the subtree", [](TSpriteSystemElement& e) { e.SetScale(0.5f, -1); }, "2 3 2 0 2",
         "0.5 0.5 0.5 1 0.5", "1,1 0,0"},
        {"scale at depth 1", [](TSpriteSystemElement& e) { e.SetScale(3.0f, 1); }, "2 3 2 0 2", "3 3 1 1 1",
         "1,1 0,0"},
        {"scale at a depth below -1", [](TSpriteSystemElement& e) { e.SetScale(3.0f, -2); }, "2 3 2 0 2",
         "3 1 1 1 1", "1,1 0,0"},
        {"custom vector over the subtree", [](TSpriteSystemElement& e) { e.AddCustomVector(TVec2(2, -1), -1); },
         "2 3 2 0 2", "1 1 1 1 1", "3,0 2,-1"},
        {"custom vector at depth 1", [](TSpriteSystemElement& e) { e.AddCustomVector(TVec2(2, -1), 1); },
         "2 3 2 0 2", "1 1 1 1 1", "3,0 0,0"},
    };
    for (const Case& c : cases) {
        // A new tree for every row, since flags, scales and vectors would otherwise carry over
        // from the row before.
        auto element = Build(tree);
        c.action(*element);
        std::string flags, scales, speeds;
        for (const char* name : {"root", "child", "grandchild", "carrier", "under"}) {
            const OC50::TDrawSpec& spec = element->Find(TString(name))->GetSprite()->GetDrawSpec();
            flags += (flags.empty() ? "" : " ") + std::to_string(spec.flags);
            scales += (scales.empty() ? "" : " ") + Format("%g", double(spec.matrix[0].x));
            // SetScale takes one number for both axes, so the two diagonal entries have to agree,
            // also for the carrier, which stays at 1.
            EXPECT_EQ(spec.matrix[0].x, spec.matrix[1].y) << c.what << " " << name;
        }
        for (const char* name : {"child", "grandchild"}) {
            // The cast is unchecked and holds because both of these names are custom sprites in
            // the tree above.
            const TVec2& speed =
                static_cast<TCustomSprite&>(*element->Find(TString(name))->GetSprite()).GetCustomVector();
            speeds += (speeds.empty() ? "" : " ") + Format("%g,%g", double(speed.x), double(speed.y));
        }
        EXPECT_EQ(flags, c.flags) << c.what;
        EXPECT_EQ(scales, c.scales) << c.what;
        EXPECT_EQ(speeds, c.speeds) << c.what;
    }
}

TEST_F(SpriteSystemTest, HighlightsColourTheElementsOverlayAndEveryOverlayBelowWhite) {
    auto tree = Build(R"(<station type="sprite_hl" hl_alpha="0.8">
      <door type="animated_sprite_hl" hl_alpha="0.5"><knob type="sprite_hl" hl_alpha="1"/></door>
      <label type="text_sprite"/>
      <none><lamp type="sprite_hl" hl_alpha="0.6"/></none>
    </station>)");
    // The two highlight classes are not related to each other, so the kind picks the cast. Names
    // of other kinds, such as "label", must not be passed.
    auto overlay = [&](const char* name) -> std::string {
        TSpriteSystemElement* element = tree->Find(TString(name));
        OC50::TSprite* owner = element->GetSprite().get();
        const OC50::TSprite& sprite = element->GetKind() == TSpriteSystemElement::kKindAnimSpriteHL
                                          ? *qzgametest::OverlayOf(*static_cast<TAnimSpriteHL*>(owner))
                                          : *qzgametest::OverlayOf(*static_cast<TSpriteHL*>(owner));
        const OC50::TDrawSpec& spec = sprite.GetDrawSpec();
        char text[96];
        std::snprintf(text, sizeof text, "%s %.2g %.2g %.2g alpha %.2g", sprite.IsVisible() ? "on" : "off",
                      double(spec.color.r), double(spec.color.g), double(spec.color.b), double(spec.alpha));
        return text;
    };
    // Every overlay takes its own hl_alpha times the factor: 0.8, 0.5, 1 and 0.6 times 0.5 give
    // 0.4, 0.25, 0.5 and 0.3. The given red reaches the station alone. The call passes through the
    // kindless element to reach the lamp.
    tree->SetHighlight(true, 0.5f, TColor(1, 0, 0, 1));
    EXPECT_EQ((Strings{overlay("station"), overlay("door"), overlay("knob"), overlay("lamp")}),
              (Strings{"on 1 0 0 alpha 0.4", "on 1 1 1 alpha 0.25", "on 1 1 1 alpha 0.5", "on 1 1 1 alpha 0.3"}));
    // From a child down, that child's colour is the one given.
    tree->Find(TString("door"))->SetHighlight(true, 1.0f, TColor(0, 0, 1, 1));
    EXPECT_EQ(overlay("door"), "on 0 0 1 alpha 0.5");
    EXPECT_EQ(overlay("knob"), "on 1 1 1 alpha 1");
    // Switching off still writes the colour and the factor: the station's hidden overlay turns
    // green, and with factor 1 the alphas are back at the elements' own values.
    tree->SetHighlight(false, 1.0f, TColor(0, 1, 0, 1));
    EXPECT_EQ((Strings{overlay("station"), overlay("door"), overlay("knob"), overlay("lamp")}),
              (Strings{"off 0 1 0 alpha 0.8", "off 1 1 1 alpha 0.5", "off 1 1 1 alpha 1", "off 1 1 1 alpha 0.6"}));
}

TEST_F(SpriteSystemTest, FindAnswersTheFirstInPreOrder) {
    // The x positions tell the elements of one name apart, so the number read back says which of
    // them was found.
    auto tree = Build(R"(<object type="sprite">
      <base type="sprite"><station type="sprite" position="1,0"/></base>
      <station type="sprite" position="2,0"><station type="sprite" position="3,0"/></station>
      <object type="sprite" position="4,0"/>
    </object>)");
    struct Case {
        const char* name;
        float x;  // -1: not found
    };
    // The station inside "base" (x 1) comes before the one beside it (x 2), since a child's
    // subtree is searched before the next sibling. "object" is the element asked, so the search
    // starts with itself. Names are case sensitive, and a type such as "sprite" is not a name.
    for (const Case& c : {Case{"station", 1}, Case{"object", 0}, Case{"base", 0}, Case{"Station", -1},
                          Case{"", -1}, Case{"sprite", -1}}) {
        TSpriteSystemElement* found = tree->Find(TString(c.name));
        EXPECT_EQ(found ? found->GetSprite()->GetDrawSpec().matrix[2].x : -1.0f, c.x) << c.name;
    }
    EXPECT_EQ(tree->Find(TString("object")), tree.get());
}

TEST_F(SpriteSystemTest, TextColourTextureIndexVisibilityAndAlphaActOnTheirKindsOnly) {
    auto tree = Build(R"(<top type="sprite" textures_number="2">
      <hl type="sprite_hl" textures_number="1"/>
      <text type="text_sprite"/>
      <custom type="custom_sprite"/>
      <fx type="fx_sprite"/>
      <none textures_number="2"/>
    </top>)");
    for (const char* name : {"top", "hl", "text", "custom", "fx", "none"}) {
        TSpriteSystemElement& e = *tree->Find(TString(name));
        // Every element gets a texture of its own, so that keeping it and losing it can both be
        // seen.
        auto texture = std::make_shared<spritetest::RecordingTexture>(name, draws);
        e.GetSprite()->SetTexture(texture);
        e.SetColor(0.5f, 0.25f, 1, 0.75f);
        e.SetText(TString("forty"));
        e.SetAlpha(0.5f);
        e.SetVisible(false);
        // Outside the list: nothing; inside: the entry, empty here.
        e.SetTextureIndex(-1);
        // Index 2 is one past the end for the lists of two entries and beyond the shorter ones, so
        // the texture must stay.
        e.SetTextureIndex(2);
        const bool kept = e.GetSprite()->GetTexture() == texture;
        // Index 0 exists for "top" and "hl", where the empty entry replaces the texture. "text",
        // "custom" and "fx" have no list, so 0 is outside it. "none" asks for two entries but has
        // no kind, and keeps its texture.
        e.SetTextureIndex(0);
        const bool replaced = e.GetSprite()->GetTexture() != texture;
        const OC50::TDrawSpec& spec = e.GetSprite()->GetDrawSpec();
        std::string seen = Format("colour %.3g %.3g", double(spec.color.r), double(spec.color.g)) +
                           Format(" %.3g %.3g", double(spec.color.b), double(spec.color.a)) +
                           Format(", alpha %g", double(spec.alpha)) +
                           (e.GetSprite()->IsVisible() ? ", shown" : ", hidden") + (kept ? "" : ", lost its texture") +
                           (replaced ? ", entry 0 taken" : "");
        if (e.GetKind() == TSpriteSystemElement::kKindTextSprite) {
            // A text sprite takes its colour in its text graphic, not in the draw spec, which is
            // why the spec's colour stays at 1 1 1 1 while the graphic shows 0.5 and 1.
            const OC50::TTextGraphic* graphic = static_cast<OC50::TTextSprite&>(*e.GetSprite()).GetTextGraphic();
            seen += std::string(", text '") + graphic->GetText().CStr() + "'" +
                    Format(" in %.3g %.3g", double(graphic->GetColor().r), double(graphic->GetColor().b));
        }
        // Colour goes to the plain, highlight and text kinds, while alpha and visibility go to
        // every kind here but "none".
        const std::map<std::string, std::string> expected = {
            {"top", "colour 0.5 0.25 1 0.75, alpha 0.5, hidden, entry 0 taken"},
            {"hl", "colour 0.5 0.25 1 0.75, alpha 0.5, hidden, entry 0 taken"},
            {"text", "colour 1 1 1 1, alpha 0.5, hidden, text 'forty' in 0.5 1"},
            {"custom", "colour 1 1 1 1, alpha 0.5, hidden"},
            {"fx", "colour 1 1 1 1, alpha 0.5, hidden"},
            {"none", "colour 1 1 1 1, alpha 1, shown"},
        };
        EXPECT_EQ(seen, expected.at(name)) << name;
    }
    // The highlight sprite's overlay takes the entry too.
    EXPECT_EQ(qzgametest::OverlayOf(static_cast<TSpriteHL&>(*tree->Find(TString("hl"))->GetSprite()))->GetTexture(), nullptr);
}

TEST_F(SpriteSystemTest, EffectSpritesRunTheirActiveSwitchFromTheElementAndFromPlayAndStop) {
    // The active attribute is passed on when it is 1 or 0; without it, or with an empty one, the
    // script's own 'unset' stays. The element with the unknown effect is there so that Play and
    // Stop have to pass over an effect that did not load.
    auto tree = Build(R"(<fx type="fx_sprite" effect="active">
      <on type="fx_sprite" effect="active" active="1"/>
      <off type="fx_sprite" effect="active" active="0"/>
      <empty type="fx_sprite" effect="active" active=""/>
      <missing type="fx_sprite" effect="no_such_effect" active="1"/>
    </fx>)");
    auto states = [&] {
        // "missing" is left out because its effect has no script to ask.
        std::string out;
        for (const char* name : {"fx", "on", "off", "empty"})
            out += (out.empty() ? "" : " ") + Effect(*tree->Find(TString(name)), "gActive");
        return out;
    };
    EXPECT_EQ(states(), "unset true false unset");
    // At depth 0 the outer effect alone is switched off, and its children keep what their elements
    // set.
    tree->Stop(0);
    EXPECT_EQ(states(), "false true false unset");
    // The timeline's name means nothing to an effect: any Play switches it on, including the one
    // whose element said active="0".
    tree->Play(TString("main"), -1);
    EXPECT_EQ(states(), "true true true true");
    tree->Stop(-1);
    EXPECT_EQ(states(), "false false false false");
    tree->ShowAndPlay();
    EXPECT_EQ(states(), "true true true true");
}

TEST_F(SpriteSystemTest, AnElementOfNoKindIsLeftAloneButItsChildrenAreReached) {
    auto tree = Build(R"(<holder type="nothing"><a type="sprite" flip_vertical="1"/><b type="animated_sprite"/></holder>)");
    // The description is taken before the calls and compared after them, so any change to the
    // kindless sprite would show.
    const std::string carrier = Describe(*tree);
    GiveSheet(*tree->Find(TString("b")));
    tree->SetVisible(false);
    tree->SetAlpha(0.1f);
    tree->SetColor(0, 0, 0, 0);
    tree->SetScale(4.0f, -1);
    tree->SetFlipHorizontal(true, -1);
    tree->SetFrame(2);
    tree->SetTextureIndex(0);
    tree->Play(TString("main"), -1);
    tree->SetHighlight(true, 1.0f, TColor(1, 0, 0, 1));
    EXPECT_EQ(Describe(*tree), carrier);
    EXPECT_EQ(tree->GetFrameCount(), 1);
    EXPECT_EQ(tree->GetFrame(), 0);
    EXPECT_FALSE(tree->IsAnimating(0));
    // The calls that take a depth went through the holder: scale 4, and the flip ORed into the
    // vertical one, 2 + 1 = 3. Alpha and visibility don't go down, so "a" is still shown at alpha
    // 1.
    EXPECT_EQ(Describe(*tree->Find(TString("a"))),
              "TSprite kind 0 layer 0 scale 4 4 at 0 0 alpha 1 flags 3 blend 0 shown");
    EXPECT_TRUE(tree->Find(TString("b"))->IsAnimating(0));
    // The carrier is the root of the sprite tree here, and the children's sprites hang on it, so
    // they move with it although it takes no settings itself.
    EXPECT_EQ(tree->GetSprite()->GetParent(), nullptr);
    EXPECT_EQ(tree->Find(TString("a"))->GetSprite()->GetParent(), tree->GetSprite().get());
}

// ---- sprite systems

TEST_F(SpriteSystemTest, ASystemIsRegisteredWhileItLivesAndMovesWithItsOwnOffsets) {
    std::weak_ptr<OC50::TSprite> root;
    {
        // The element's own position and layer are kept as offsets to whatever the system is given
        // later.
        TSpriteSystem system(Xml(R"(<tray type="sprite" position="10,-5" layer="3"/>)"), 2);
        root = system.GetSprite();
        EXPECT_EQ(root.use_count(), 2) << "the element and the registry";
        system.SetPosition(TVec2(100, 200));
        system.SetLayer(7);
        // Given 100,200 and layer 7, the sprite lands at 100 + 10, 200 - 5 and layer 7 + 3.
        EXPECT_EQ(Describe(system), "TSprite kind 0 layer 10 scale 1 1 at 110 195 alpha 1 flags 0 blend 0 shown");
        // The registry sorts by the layer a sprite had when it was added, so a new layer needs
        // removing and adding again. A count of still 2 shows that the old registration was not
        // left behind.
        EXPECT_EQ(root.use_count(), 2) << "registered again";
        // INT32_MAX + 3 is held at INT32_MAX instead of overflowing. INT32_MIN + 3 fits and is
        // used as it is.
        system.SetLayer(INT32_MAX);
        EXPECT_EQ(system.GetSprite()->GetLayer(), INT32_MAX);
        system.SetLayer(INT32_MIN);
        EXPECT_EQ(system.GetSprite()->GetLayer(), INT32_MIN + 3);
    }
    EXPECT_TRUE(root.expired());

    // A holder layer outside the three sets: one line, never registered, moved without more lines.
    {
        TSpriteSystem system(Xml(R"(<tray type="sprite"/>)"), 7);
        root = system.GetSprite();
        EXPECT_EQ(root.use_count(), 1) << "not in the registry";
        // The sprite still takes its layer and position, but the system must not try to register
        // it again.
        system.SetLayer(1);
        system.SetPosition(TVec2(1, 1));
        EXPECT_EQ(system.GetSprite()->GetLayer(), 1);
    }
    EXPECT_TRUE(root.expired());
    EXPECT_EQ(spritetest::CountInLog(log, "holder layer 7"), 1);
    EXPECT_TRUE(log.Contains("ERROR: TSpriteSystem \"tray\": holder layer 7 is not 0, 1 or 2; not drawn"));
    // The system checks the holder layer itself, so none of these calls reaches the registry,
    // which would have written a line of its own.
    EXPECT_EQ(spritetest::CountInLog(log, "TSpriteHolder"), 0);

    // The registry gone first (shutdown): the system goes quietly.
    auto late = std::make_unique<TSpriteSystem>(Xml(R"(<tray type="sprite"/>)"), 0);
    TSpriteHolder::Destroy();
    // A new layer would normally register the sprite again and the destructor would remove it.
    // Both have to cope with no registry being there.
    late->SetLayer(2);
    late.reset();
}

TEST_F(SpriteSystemTest, TheVisibleWishKeepsASystemHiddenWhileItsGroupShows) {
    struct Case {
        const char* visible;  // null: absent
        bool on, remember;
        bool wish, shown;
    };
    // Only "0" makes the wish hidden; an absent, empty, "2" or "-1" attribute counts as visible.
    // With remember set, the call replaces the wish: "0" then shown for good, "1" then hidden even
    // from a later show.
    const Case cases[] = {
        {nullptr, true, false, true, true},  {nullptr, false, false, true, false}, {"0", true, false, false, false},
        {"0", true, true, true, true},       {"1", false, true, false, false},     {"", true, false, true, true},
        {"2", true, false, true, true},      {"-1", true, false, true, true},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<a type=\"sprite\"") +
                                (c.visible ? std::string(" visible=\"") + c.visible + "\"" : "") + "/>";
        // The system is new for every row, because a remembered wish would otherwise last into the
        // next one.
        TSpriteSystem system(Xml(xml), 0);
        system.SetVisible(c.on, c.remember);
        EXPECT_EQ(system.GetSprite()->IsVisible(), c.shown) << xml << " " << c.on << c.remember;
        // The wish decides whether a later show without remembering shows the root.
        system.SetVisible(true, false);
        EXPECT_EQ(system.GetSprite()->IsVisible(), c.wish) << xml << " " << c.on << c.remember;
    }
}

// ---- graphics groups

TEST_F(SpriteSystemTest, AGroupIsBuiltFromItsElementsAttributesInOrder) {
    struct Case {
        const char* xml;
        const char* group;
    };
    // In the texts state 0 is hidden, 1 fading in, 2 active, 3 fading out and 4 none of these. A
    // recognised alpha_state overrules the alpha and visible attributes: "active" with alpha 0.2
    // gives 1 shown, and "hidden" gives 0 hidden.
    const Case cases[] = {
        {"<graphics/>", "0 systems at 0 0 layer 0 alpha 1 shown state 4 times 0 0"},
        {R"(<graphics position="5,6" layer="2" visible="0" alpha="0.5" alpha_fade_in_time="1" alpha_fade_out_time="2">
              <a type="sprite"/><b type="sprite"/></graphics>)",
         "2 systems at 5 6 layer 2 alpha 0.5 hidden state 4 times 1 2"},
        {R"(<graphics alpha_state="hidden"><a type="sprite"/></graphics>)",
         "1 systems at 0 0 layer 0 alpha 0 hidden state 0 times 0 0"},
        {R"(<graphics alpha_state="active" alpha="0.2"><a type="sprite"/></graphics>)",
         "1 systems at 0 0 layer 0 alpha 1 shown state 2 times 0 0"},
        {R"(<graphics alpha_state="fade_in" alpha_fade_in_time="2" visible="0"><a type="sprite"/></graphics>)",
         "1 systems at 0 0 layer 0 alpha 1 shown state 1 times 2 0"},
        {R"(<graphics alpha_state="fade_out" alpha_fade_out_time="2"><a type="sprite"/></graphics>)",
         "1 systems at 0 0 layer 0 alpha 1 shown state 3 times 0 2"},
        // A fade without a time ends as it starts.
        {R"(<graphics alpha_state="fade_in" visible="0"><a type="sprite"/></graphics>)",
         "1 systems at 0 0 layer 0 alpha 1 shown state 2 times 0 0"},
        {R"(<graphics alpha_state="FADE_IN" alpha_fade_in_time="1"/>)",
         "0 systems at 0 0 layer 0 alpha 1 shown state 4 times 1 0"},
        // An alpha is held to 0..1, named.
        {R"(<graphics alpha_state="" layer="-4" alpha="-0.5"/>)",
         "0 systems at 0 0 layer -4 alpha 0 shown state 4 times 0 0"},
    };
    // A fade's time as the drawn alpha shows it: a quarter second into a fade from its start, or 0 for a
    // fade that ended as it began.
    const auto seenFadeTime = [this](const char* xml, bool in) {
        // A group of its own is used, because measuring changes the state and the alpha that the
        // row is about to check.
        TGraphics group(Xml(xml));
        // The fade starts from its far end, hidden for a fade in and active for a fade out, so the
        // whole time lies ahead. From the near end it would finish at the next update.
        group.SetAlphaState(in ? TGraphics::kAlphaHidden : TGraphics::kAlphaActive);
        in ? group.FadeIn() : group.FadeOut();
        // Without a time the fade has already ended, and dividing by its alpha change would mean
        // nothing, so it answers 0.
        if (group.IsActive() || group.IsHidden())
            return 0.0f;
        group.Update(0.25f);
        // The time follows from how far a quarter second went. Fading out in 2 s leaves alpha
        // 0.875, and 0.25 / 0.125 = 2; fading in over 1 s gives 0.25, and 0.25 / 0.25 = 1. These
        // fractions are exact in binary, so the numbers print clean.
        return 0.25f / (in ? group.GetAlpha() : 1.0f - group.GetAlpha());
    };
    for (const Case& c : cases) {
        TGraphics group(Xml(c.xml));
        char text[160];
        std::snprintf(text, sizeof text, "%d systems at %g %g layer %d alpha %g %s state %d times %g %g",
                      int(group.GetSpriteSystems().size()), double(group.GetPosition().x),
                      double(group.GetPosition().y), int(group.GetLayer()), double(group.GetAlpha()),
                      group.IsVisible() ? "shown" : "hidden", int(group.GetAlphaState()),
                      double(seenFadeTime(c.xml, true)), double(seenFadeTime(c.xml, false)));
        EXPECT_EQ(text, std::string(c.group)) << c.xml;
    }
    // The row's description was built into three groups, one checked and two for measuring, and
    // the warning still came once.
    EXPECT_EQ(1, spritetest::CountInLog(log, "\"alpha\" is \"-0.5\"; 0 is used (0..1)"));
    // A group made from no element is empty and in state 4, so it counts neither as hidden nor as
    // active.
    const TGraphics empty(nullptr);
    EXPECT_TRUE(empty.GetSpriteSystems().empty());
    EXPECT_EQ(empty.GetAlphaState(), TGraphics::kAlphaOther);
    EXPECT_FALSE(empty.IsHighlighted());
    EXPECT_FALSE(empty.IsHidden());
    EXPECT_FALSE(empty.IsActive());
}

TEST_F(SpriteSystemTest, TheGroupsSettersReachEverySystem) {
    // The three systems cover a plain root, one that is hidden by its own attribute and has a
    // child, and a kindless root with a child of the same name.
    TGraphics group(Xml(R"(<graphics holder_layer="1" position="100,50" layer="10">
      <back type="sprite" layer="-1" position="-10,0"/>
      <front type="sprite_hl" layer="2" position="10,0" visible="0"><scroll type="custom_sprite"/></front>
      <station type="none"><station type="sprite"/></station>
    </graphics>)"));
    ASSERT_EQ(group.GetSpriteSystems().size(), 3u);
    auto describeAll = [&] {
        Strings out;
        for (const auto& system : group.GetSpriteSystems())
            out.push_back(Describe(*system));
        return out;
    };
    // The group's values are added to the systems' own: layer 10 - 1 = 9 and x 100 - 10 = 90 for
    // "back", 12 and 110 for "front". Blend mode 0 on the highlight and kindless roots comes from
    // registering them, which turns the unset -1 into 0.
    EXPECT_EQ(describeAll(), (Strings{"TSprite kind 0 layer 9 scale 1 1 at 90 50 alpha 1 flags 0 blend 0 shown",
                                      "TSpriteHL kind 1 layer 12 scale 1 1 at 110 50 alpha 1 flags 0 blend 0 hidden",
                                      "TSprite kind -1 layer 10 scale 1 1 at 100 50 alpha 1 flags 0 blend 0 shown"}));
    for (const auto& system : group.GetSpriteSystems())
        EXPECT_EQ(system->GetHolderLayer(), 1);

    group.SetVisible(true);
    group.SetAlpha(0.5f);
    group.SetFlipHorizontal(true);
    group.SetScale(2.0f);
    group.AddCustomVector(TVec2(3, 4));
    // The same vector twice shows that the calls add up: 3,4 becomes 6,8 on the scrolling child
    // below.
    group.AddCustomVector(TVec2(3, 4));
    group.SetHighlight(true, 0.5f, TColor(1, 0, 0, 1));
    // Moving the group to 0,0 and layer 0 must leave the systems' own offsets, -10 and -1 for
    // "back", not the sums from before.
    group.SetPosition(TVec2(0, 0));
    group.SetLayer(0);
    // The hidden system stays hidden in the shown group; the kindless root takes no alpha, flip
    // or scale of its own, but moves and layers with the group.
    EXPECT_EQ(describeAll(), (Strings{"TSprite kind 0 layer -1 scale 2 2 at -10 0 alpha 0.5 flags 1 blend 0 shown",
                                      "TSpriteHL kind 1 layer 2 scale 2 2 at 10 0 alpha 0.5 flags 1 blend 0 hidden",
                                      "TSprite kind -1 layer 0 scale 1 1 at 0 0 alpha 1 flags 0 blend 0 shown"}));
    // The group keeps its own flag, so it says visible although "front" stays hidden in it.
    EXPECT_TRUE(group.IsVisible());
    EXPECT_TRUE(group.IsHighlighted());
    EXPECT_EQ(group.GetAlpha(), 0.5f);
    EXPECT_EQ(group.GetPosition().x, 0.0f);
    const TVec2 speed = static_cast<TCustomSprite&>(*group.FindElement(TString("scroll"))->GetSprite()).GetCustomVector();
    EXPECT_EQ(speed.x, 6.0f);
    EXPECT_EQ(speed.y, 8.0f);
    // The scrolling sprite is a child of "front", so the group's flip reaches whole subtrees and
    // not just the roots.
    EXPECT_EQ(group.FindElement(TString("scroll"))->GetSprite()->GetDrawSpec().flags, 1u);
    EXPECT_EQ(qzgametest::OverlayOf(static_cast<TSpriteHL&>(*group.FindElement(TString("front"))->GetSprite()))->GetDrawSpec().color.g,
              0.0f);
    // The first of a name, system by system.
    EXPECT_EQ(group.FindElement(TString("station")), group.GetSpriteSystems()[2].get());
    EXPECT_EQ(group.FindElement(TString("nowhere")), nullptr);
    group.SetVisible(false);
    for (const auto& system : group.GetSpriteSystems())
        EXPECT_FALSE(system->GetSprite()->IsVisible());
    group.SetHighlight(false, 1.0f, TColor(1, 1, 1, 1));
    EXPECT_FALSE(group.IsHighlighted());

    // Systems added by hand are owned and deleted with the group.
    std::weak_ptr<OC50::TSprite> added;
    {
        TGraphics owner(nullptr);
        auto* system = new TSpriteSystem(Xml(R"(<x type="sprite"/>)"), 0);
        added = system->GetSprite();
        // The group takes the raw pointer over and deletes it, so the caller must not. A null is
        // ignored and adds no entry.
        owner.AddSpriteSystem(system);
        owner.AddSpriteSystem(nullptr);
        EXPECT_EQ(owner.GetSpriteSystems().size(), 1u);
    }
    EXPECT_TRUE(added.expired());
}

// One fade step: the action, then the state the group is in.
struct FadeStep {
    const char* what;
    // Works on the group as the step before left it; the expected text is the state right after
    // this action.
    std::function<void(TGraphics&)> action;
    const char* after;
};

std::string FadeState(const TGraphics& group) {
    char text[96];
    std::snprintf(text, sizeof text, "state %d alpha %.4g %s", int(group.GetAlphaState()),
                  double(group.GetAlpha()), group.IsVisible() ? "shown" : "hidden");
    return text;
}

TEST_F(SpriteSystemTest, FadesRunInTheirTimesReverseMidWayAndEndInTheirStates) {
    struct Run {
        const char* xml;
        std::vector<FadeStep> steps;
    };
    // Builds a step that lets the given seconds pass. The number is captured by value, since the
    // step runs long after this call has returned.
    auto update = [](float s) { return [s](TGraphics& g) { g.Update(s); }; };
    auto fadeIn = [](TGraphics& g) { g.FadeIn(); };
    auto fadeOut = [](TGraphics& g) { g.FadeOut(); };
    const char* const kTimed = R"(<graphics alpha_state="active" alpha_fade_in_time="1" alpha_fade_out_time="2">
                                    <a type="sprite"/></graphics>)";
    // A fade moves alpha by the seconds passed over its own time: out over 2 s, 0.5 s takes 1 to
    // 0.75. Reversing goes on from the current alpha at the other fade's speed: from 0.5, 0.25 s
    // of the 1 s fade in gives 0.75, and 0.5 s of the 2 s fade out brings it back to 0.5.
    const Run runs[] = {
        {kTimed,
         {{"fading out from active", fadeOut, "state 3 alpha 1 shown"},
          {"0.5 s of 2 s", update(0.5f), "state 3 alpha 0.75 shown"},
          {"2 s in all", update(1.5f), "state 0 alpha 0 hidden"},
          {"hidden stays", update(1.0f), "state 0 alpha 0 hidden"},
          {"fading in from hidden shows at once", fadeIn, "state 1 alpha 0 shown"},
          {"0.25 s of 1 s", update(0.25f), "state 1 alpha 0.25 shown"},
          {"fading in again changes nothing", fadeIn, "state 1 alpha 0.25 shown"},
          {"to active", update(0.75f), "state 2 alpha 1 shown"}}},
        {kTimed,
         {{"fading out", fadeOut, "state 3 alpha 1 shown"},
          {"half-way", update(1.0f), "state 3 alpha 0.5 shown"},
          {"reversed: the fade in starts half-way", fadeIn, "state 1 alpha 0.5 shown"},
          {"and goes on from 0.5", update(0.25f), "state 1 alpha 0.75 shown"},
          {"reversed again", fadeOut, "state 3 alpha 0.75 shown"},
          {"on from 0.75", update(0.5f), "state 3 alpha 0.5 shown"}}},
        {kTimed,
         {{"fade in when active: timer 0", fadeIn, "state 1 alpha 1 shown"},
          {"the next update is active again", update(0.1f), "state 2 alpha 1 shown"},
          {"fade out from hidden: timer 0", [](TGraphics& g) { g.SetAlphaState(0); g.FadeOut(); },
           "state 3 alpha 0 hidden"},
          {"and hidden at the next update", update(0.1f), "state 0 alpha 0 hidden"}}},
        {R"(<graphics alpha_state="FADE_IN" alpha_fade_in_time="1"><a type="sprite"/></graphics>)",
         {{"state 4 does nothing in updates", update(0.5f), "state 4 alpha 1 shown"},
          {"nor any state above", [](TGraphics& g) { g.SetAlphaState(9); g.Update(1); },
           "state 9 alpha 1 shown"},
          {"nor one below", [](TGraphics& g) { g.SetAlphaState(-3); g.Update(1); },
           "state -3 alpha 1 shown"}}},
    };
    for (const Run& run : runs) {
        // One group per run and not per step, because the steps build on each other.
        TGraphics group(Xml(run.xml));
        for (const FadeStep& step : run.steps) {
            step.action(group);
            EXPECT_EQ(FadeState(group), step.after) << step.what;
        }
    }
}

TEST_F(SpriteSystemTest, AFadeWithoutAPositiveTimeEndsAtOnce) {
    // An unreadable number counts as no time, and so do NaN and infinity. An infinite time is
    // positive, but a fade divided by it would never move on.
    for (const char* time : {"", "0", "-1", "nan", "inf", "abc"}) {
        const std::string xml = std::string("<graphics alpha_state=\"active\" alpha_fade_in_time=\"") + time +
                                "\" alpha_fade_out_time=\"" + time + "\"><a type=\"sprite\"/></graphics>";
        TGraphics group(Xml(xml));
        group.FadeOut();
        // The end state is reached inside FadeOut itself, without waiting for an update. The
        // update that follows must then find nothing left to do.
        EXPECT_EQ(FadeState(group), "state 0 alpha 0 hidden") << time;
        group.Update(0.1f);
        EXPECT_EQ(FadeState(group), "state 0 alpha 0 hidden") << time;
        group.FadeIn();
        EXPECT_EQ(FadeState(group), "state 2 alpha 1 shown") << time;
        group.Update(0.1f);
        EXPECT_EQ(FadeState(group), "state 2 alpha 1 shown") << time;
        // The group's alpha has to arrive at the system's sprite too, which went to 0 with the
        // fade out and is back at full here.
        EXPECT_EQ(group.GetSpriteSystems()[0]->GetSprite()->GetDrawSpec().alpha, 1.0f) << time;
    }
}

} // namespace spritesystemtest
