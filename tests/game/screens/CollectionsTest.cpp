// The collections screen in the running game, opened as the store opens it (a button of the
// store's window whose command runs DoModal on the dialog script) and left by its Back button, on
// a clock the test moves: doors by the furthest level (odd unlock values included); an item's
// grade, price tag, price colour and preview; buying through the buy panel with enough and too
// little money, a second buy call during the fade-out, clicks while a panel is open; trophies 27
// and 28 after the last gold; the tutorial at level 5 and tutorials switched off under it; the
// developer keys; bad collection files; the sample screen as OpenGL draws it.
#include "core/foundation/TString.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPrefsDB.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TImage.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TClickSparkles.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/collections/TCollectionItem.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/collections/TPanelBuyCollection.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/hints/TTimedHint.h"
#include "game/screens/TrophyPanelIdentity.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace collectionstest {

using namespace qzgametest;
using OC50::TString;

std::atomic<uint64_t> gCollectionsNow{0};

void CollectionsTick() { gCollectionsNow += 16; }

// Item centres of the sample: door c + 1 at x 112 + 200 c.
int ItemX(int collection) { return 112 + 200 * collection; }
constexpr int kItemY = 360;

struct Profile {
    int furthest = 6;
    int level = 4;
    int piasters = 1000;
    std::array<int, 5> grades{};
    bool tutorials = false;
    // Trophies 0 to this one (excluded) won, the rest not.
    int trophiesWon = 0;
};

void StoreProfile(const Profile& profile) {
    OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
    prefs->SetInt("max_level_number", profile.furthest, -2, false);
    prefs->SetInt("level_number", profile.level, -2, false);
    prefs->SetInt("tutorialsoff", profile.tutorials ? 0 : 1, -2, false);
    SetPiastersNumber(profile.piasters);
    for (int c = 0; c < 5; ++c)
        SetCollectionItem(c, profile.grades[size_t(c)]);
    for (int trophy = 0; trophy < kTrophyCount; ++trophy)
        SetTrophy(trophy, trophy < profile.trophiesWon);
}

TCollections* Screen() { return dynamic_cast<TCollections*>(TopModalChild("collections")); }

TCollectionItem* Item(int collection) { return Screen() ? Screen()->GetItem(collection) : nullptr; }

TSpriteSystemElement* ScreenElement(const char* name) {
    return Screen() && Screen()->GetGraphics() ? Screen()->GetGraphics()->FindElement(TString(name)) : nullptr;
}

TSpriteSystemElement* ItemElement(int collection, const char* name) {
    TCollectionItem* item = Item(collection);
    return item && item->GetGraphics() ? item->GetGraphics()->FindElement(TString(name)) : nullptr;
}

bool Shown(TSpriteSystemElement* element) { return element && element->GetSprite() && element->GetSprite()->IsVisible(); }

// Which of the element's textures its sprite shows; -1 for none of them.
int TextureIndex(TSpriteSystemElement* element) {
    if (!element || !element->GetSprite())
        return -1;
    const auto& textures = element->GetTextures();
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i] && textures[i] == element->GetSprite()->GetTexture())
            return int(i);
    return -1;
}

std::string TextOf(TSpriteSystemElement* element) {
    auto text = element ? std::dynamic_pointer_cast<OC50::TTextSprite>(element->GetSprite()) : nullptr;
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "<none>";
}

// The texts a buy panel draws, in draw order, each with its layer.
std::string PanelTexts(const TPanelBuy& panel) {
    std::string texts;
    for (const OC50::TTextSpritePtr& text : DrawnTexts(panel.GetPanelSprite()))
        texts += " \"" + TextShown(text) + "\"@" + std::to_string(text->GetLayer());
    return texts;
}

std::string ColourText(const OC50::TColor& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f),
                  int(c.b * 255 + 0.5f), int(c.a * 255 + 0.5f));
    return text;
}

std::string ColourOf(TSpriteSystemElement* element) {
    auto text = element ? std::dynamic_pointer_cast<OC50::TTextSprite>(element->GetSprite()) : nullptr;
    return text && text->GetTextGraphic() ? ColourText(text->GetTextGraphic()->GetColor()) : "<none>";
}

// The grade an item's picture shows: the one grade element shown, -1 for none, -2 for more.
int ShownGrade(int collection) {
    static const char* const kGrades[] = {"item_none", "item_bronze", "item_silver", "item_gold"};
    int shown = -1;
    for (int grade = 0; grade < 4; ++grade)
        if (Shown(ItemElement(collection, kGrades[grade])))
            shown = shown == -1 ? grade : -2;
    return shown;
}

// The item the screen's cloud tells of while the pointer is over it; null while the cloud is off.
TCollectionItem* Hovered() {
    TSpriteSystemElement* cloud = ScreenElement("cloud");
    if (!Shown(cloud))
        return nullptr;
    const std::string told = TextOf(ScreenElement("text_cloud"));
    TCollectionItem* hovered = nullptr;
    for (int c = 0; c < 5; ++c)
        if (Item(c) && Item(c)->GetText().CStr() == told) {
            EXPECT_EQ(nullptr, hovered) << "two items told of as \"" << told << "\"";
            hovered = Item(c);
        }
    return hovered;
}

std::string Grades() {
    std::string out;
    for (int c = 0; c < 5; ++c)
        out += std::to_string(GetCollectionItem(c));
    return out;
}

bool Enabled(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    return window && window->IsEnabledAndVisible();
}

// "on", or "off" for a button that takes no click; "off but bright" when it still draws its
// image in its own colours, as if it took one.
std::string OnOff(const char* name) {
    if (Enabled(name))
        return "on";
    OC50::TWindow* window = TopModalChild(name);
    const auto* image = window ? dynamic_cast<OC50::TImage*>(window->FindChild("image0", -1)) : nullptr;
    return image && image->GetColor().r >= 1.0f ? "off but bright" : "off";
}

void ClickWindow(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    ASSERT_NE(window, nullptr) << name;
    const OC50::TRect r = window->GetGlobalRect();
    SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
}

class CollectionsTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        TSoundPlayer::SetPlayObserver(nullptr);
        gCollectionsNow = 0;
        GameRun::TearDown();
    }

    // A step run after the clock moved on by one frame.
    static void Each(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            CollectionsTick();
            return step();
        });
    }
    static void Do(Probe& probe, std::function<void()> step) {
        Each(probe, [step] {
            step();
            return true;
        });
    }
    static void Ticks(Probe& probe, int frames) {
        for (int i = 0; i < frames; ++i)
            Do(probe, [] {});
    }

    // The profile stored at the main menu, the store part loaded by the game's loader, the clock
    // taken, and the store's window given the antiquary's button; then the screen opened.
    void EnterStore(Probe& probe, const Profile& profile) {
        // A later run of the same test starts on the real clock again.
        probe.afterShutdown = [] {
            qzos::SetMonotonicSource({});
            gCollectionsNow = 0;
        };
        probe.afterInit = [this] {
            SetCheats();
            TSoundPlayer::SetPlayObserver([this](const TString& name) { m_sounds.emplace_back(name.CStr()); });
        };
        probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
        AddStep(probe, [profile] {
            StoreProfile(profile);
            LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
        });
        probe.steps.push_back([] { return TopModalChild("storewindow") != nullptr; });
        AddStep(probe, [] {
            gCollectionsNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gCollectionsNow.load(); });
            LuaDo("MakeDialog{ SetStyle(MenuButtonStyle), Button{ name='antiquary', x=20, y=20, "
                  "graphics=ButtonGraphics('continue'), command=function() DoModal('scripts/game/collections.lua') "
                  "end } }");
        });
        AddOpen(probe);
    }
    static void AddOpen(Probe& probe) {
        Do(probe, [] { ClickWindow("antiquary"); });
        Each(probe, [] { return Screen() != nullptr; });
        // The click's sparkles are gone before anything is looked at.
        Each(probe, [] {
            TClickSparkles* sparkles = TClickSparkles::Get();
            return !sparkles || sparkles->GetEffectCount() == 0;
        });
    }
    // Once the way back is open (no trophy panel, no tutorial step), Back.
    static void AddClose(Probe& probe) {
        Each(probe, [] {
            if (TopModalChild("trophy_ok"))
                ClickWindow("trophy_ok");
            return Enabled("btn_back");
        });
        Do(probe, [] { ClickWindow("btn_back"); });
        Each(probe, [] { return !Screen() && TopModalChild("storewindow") != nullptr; });
    }
    // A click on the item, then until the buy panel shows its buttons.
    static void AddOpenPanel(Probe& probe, int collection) {
        Do(probe, [collection] { SendClick(ItemX(collection), kItemY); });
        Each(probe, [] { return TopModalChild("button_buy") != nullptr; });
    }
    // Until the buy panel is gone.
    static void AddPanelGone(Probe& probe) {
        Each(probe, [] { return Screen() && !Screen()->GetBuyPanel(); });
    }
    int Sounds(const char* name) const { return int(std::count(m_sounds.begin(), m_sounds.end(), std::string(name))); }
    // No problem line but the ones named (whole lines, which are taken out first).
    void ExpectCleanLog(std::initializer_list<const char*> allowed = {}) const {
        std::string log = Log();
        for (const char* line : allowed) {
            const size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << line << "\n" << log;
            if (at != std::string::npos)
                log.erase(at, std::string(line).size());
        }
        for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    }

    std::vector<std::string> m_sounds;
};

// The doors' unlock levels -1, "abc" (both 0; "abc" named once), 25, none and 6 against the
// furthest level: a door opens, and its item exists, once the furthest level reaches the unlock
// level.
TEST_F(CollectionsTest, DoorsOpenOnceTheFurthestLevelReachesTheirUnlockLevel) {
    const std::string assets = UseOwnAssets({});
    std::string sample = qztest::ReadFile(assets + "/config/collections/collections.xml");
    const std::string from = "unlock_level01=\"1\" unlock_level02=\"2\" unlock_level03=\"4\" unlock_level04=\"5\" "
                             "unlock_level05=\"6\"";
    ASSERT_NE(sample.find(from), std::string::npos);
    sample.replace(sample.find(from), from.size(),
                   "unlock_level01=\"-1\" unlock_level02=\"abc\" unlock_level03=\"25\" unlock_level05=\"6\"");
    WriteOwnAsset(assets, "config/collections/collections.xml", sample);

    struct Row {
        int furthest;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {24, "open 1245, items 1245, door 3 \"From level 25\""},
        {25, "open 12345, items 12345, door 3 \"From level 25\""},
        {1, "open 124, items 124, door 3 \"From level 25\""},
        {6, "open 1245, items 1245, door 3 \"From level 25\""},
    };
    std::vector<std::string> seen;
    Probe probe;
    Profile profile;
    profile.furthest = rows[0].furthest;
    EnterStore(probe, profile);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            AddClose(probe);
            const int furthest = rows[i].furthest;
            Do(probe, [furthest] {
                TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("max_level_number", furthest, -2, false);
            });
            AddOpen(probe);
        }
        Do(probe, [&seen] {
            std::string open, items;
            for (int c = 0; c < 5; ++c) {
                const TString name = TString::Format("door%02d", c + 1);
                if (!Shown(ScreenElement(name.CStr())))
                    open += std::to_string(c + 1);
                if (Item(c))
                    items += std::to_string(c + 1);
            }
            seen.push_back("open " + open + ", items " + items + ", door 3 \"" + TextOf(ScreenElement("door_text03")) +
                           "\"");
        });
    }
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(seen.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].expected, seen[i]) << "furthest level " << rows[i].furthest;
    ExpectCleanLog({"Warning: config/collections/collections.xml: root \"unlock_level02\" is \"abc\"; 0 is used"});
}

// A grade's misspelt number in the prices ("collection03_02" as "collection03_022"), of a grade
// the player has not reached: named once with its file, element and text as the screen goes, the
// run's only warning, not taken for another grade; the third item still asks its bronze price.
TEST_F(CollectionsTest, AGradesMisspeltNumberIsNamedOnceWhateverGradeIsReached) {
    const std::string assets = UseOwnAssets({});
    std::string costs = qztest::ReadFile(assets + "/config/collections_costs.xml");
    const size_t at = costs.find(" collection03_02=");
    ASSERT_NE(at, std::string::npos);
    costs.replace(at, 16, " collection03_022");
    WriteOwnAsset(assets, "config/collections_costs.xml", costs);
    Probe probe;
    EnterStore(probe, Profile{});
    int32_t price = -2;
    Do(probe, [&price] { price = Item(2) ? Item(2)->GetPrice() : -2; });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(100, price);
    ExpectCleanLog({"Warning: config/collections_costs.xml: root <root collection01_01=\"5\" collection01_02=\"100\" "
                    "collection01_03=\"200\" collection02_01=\"80\" collection02_02=\"150\" collection02_03=\"300\" "
                    "collection03_01=\"100\" col...: no attribute `collection03_022` of <root>; it is left out\n"});
}

// The second collection at bronze with 120 piasters and a silver price of 150: bronze shows,
// the tag is the unaffordable one and the price is in the unavailable colour; the pointer over
// it previews silver and names it in the cloud; the developer key "1" three times brings the
// piasters to 150, and the tag turns affordable. A gold item is never hovered and shows no tag;
// a stored grade of 7 shows gold (named once).
TEST_F(CollectionsTest, AnItemShowsItsGradePriceTagAndPreviewAsThePiastersAllow) {
    Probe probe;
    Profile profile;
    profile.piasters = 120;
    profile.grades = {3, 1, 7, 0, 0};
    EnterStore(probe, profile);
    auto row = [](int c) {
        TCollectionItem* item = Item(c);
        if (!item)
            return std::string("<no item>");
        return "grade " + std::to_string(item->GetGrade()) + " shown " + std::to_string(ShownGrade(c)) +
               (Shown(ItemElement(c, "price_tag"))
                    ? " tag " + std::to_string(TextureIndex(ItemElement(c, "price_tag"))) + " price " +
                          TextOf(ItemElement(c, "price_text")) + " @" + ColourOf(ItemElement(c, "price_text"))
                    : std::string(" no tag")) +
               (Shown(ItemElement(c, "panel_cost")) ? "" : " no cost panel");
    };
    auto hover = [] {
        const TCollectionItem* hovered = Hovered();
        return std::string("hovered ") + (hovered ? std::to_string(hovered->GetCollection() + 1) : "none") +
               ", cloud " + (Shown(ScreenElement("cloud")) ? "\"" + TextOf(ScreenElement("text_cloud")) + "\"" : "off");
    };
    std::vector<std::string> seen;
    Do(probe, [&] { seen.push_back(row(1) + "; " + hover()); });
    Do(probe, [] { SendMouseMove(ItemX(1), kItemY); });
    Ticks(probe, 2);
    Do(probe, [&] { seen.push_back(row(1) + "; " + hover()); });
    for (int i = 0; i < 3; ++i)
        Do(probe, [] { SendKey('1'); });
    Do(probe, [] { SendMouseMove(600, 700); });
    Ticks(probe, 2);
    Do(probe, [&] { seen.push_back(row(1) + "; " + hover() + "; piasters " + std::to_string(GetPiastersNumber())); });
    Do(probe, [] { SendMouseMove(ItemX(0), kItemY); });
    Ticks(probe, 2);
    Do(probe, [&] { seen.push_back(row(0) + "; " + hover()); });
    Do(probe, [&] { seen.push_back(row(2)); });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "grade 1 shown 1 tag 1 price 150 @180,50,40,255; hovered none, cloud off",
        "grade 1 shown 2 tag 1 price 150 @180,50,40,255; hovered 2, cloud \"Lantern, silver\"",
        "grade 1 shown 1 tag 0 price 150 @40,110,40,255; hovered none, cloud off; piasters 150",
        "grade 3 shown 3 no tag no cost panel; hovered none, cloud off",
        "grade 3 shown 3 no tag no cost panel",
    };
    EXPECT_EQ(expected, seen);
    ExpectCleanLog({"Warning: the stored preference \"collection_item2\" is 7; 3 is used (0..3)"});
}

// Silver bought with 200 piasters at 150 leaves 50 and stores grade 2. The buttons come only
// when the fade-in has ended; a click on another item while the panel is open changes nothing;
// a second buy call during the fade-out buys nothing more. With 50 piasters the gold (300)
// opens no panel; with enough, Cancel buys nothing.
TEST_F(CollectionsTest, ThePanelBuysTheNextGradeOnceAndCancelBuysNothing) {
    Probe probe;
    Profile profile;
    profile.piasters = 200;
    profile.grades = {0, 1, 0, 0, 0};
    EnterStore(probe, profile);
    std::vector<std::string> seen;
    bool buttonsInFadeIn = false;
    Do(probe, [] { SendClick(ItemX(1), kItemY); });
    Each(probe, [&] {
        TPanelBuyCollection* panel = Screen()->GetBuyPanel();
        if (panel && panel->GetState() == TPanelBuy::kFadingIn && TopModalChild("button_buy"))
            buttonsInFadeIn = true;
        return TopModalChild("button_buy") != nullptr;
    });
    Do(probe, [&] {
        TPanelBuyCollection* panel = Screen()->GetBuyPanel();
        seen.push_back("panel for " + std::to_string(panel->GetItem()->GetCollection() + 1) + " state " +
                       std::to_string(panel->GetState()) + " texts" + PanelTexts(*panel) +
                       (Screen()->IsModal() ? " modal" : ""));
        SendClick(ItemX(0), kItemY);
    });
    Ticks(probe, 2);
    Do(probe, [&] {
        seen.push_back("after a click on 1: panel for " +
                       std::to_string(Screen()->GetBuyPanel()->GetItem()->GetCollection() + 1));
        ClickWindow("button_buy");
    });
    Do(probe, [&] {
        LuaDo("ButtonBuyCollectionClick()");
        seen.push_back("bought: grades " + Grades() + " piasters " + std::to_string(GetPiastersNumber()) + " state " +
                       std::to_string(Screen()->GetBuyPanel()->GetState()) +
                       (TopModalChild("button_buy") ? " buttons" : " no buttons"));
    });
    AddPanelGone(probe);
    Do(probe, [&] {
        seen.push_back(std::string("gone: ") + (Screen()->IsModal() ? "modal" : "not modal") + ", grades " + Grades() +
                       " piasters " + std::to_string(GetPiastersNumber()));
        SendClick(ItemX(1), kItemY);
    });
    Ticks(probe, 3);
    Do(probe, [&] {
        seen.push_back(std::string("too little: ") + (Screen()->GetBuyPanel() ? "panel" : "no panel"));
        SetPiastersNumber(1000);
    });
    AddOpenPanel(probe, 1);
    Do(probe, [] { ClickWindow("button_cancel"); });
    AddPanelGone(probe);
    Do(probe, [&] { seen.push_back("cancelled: grades " + Grades() + " piasters " + std::to_string(GetPiastersNumber())); });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(buttonsInFadeIn);
    const std::vector<std::string> expected = {
        // The title over the text and the price, with no shadow under it.
        "panel for 2 state 2 texts \"Add this piece to your collection?\"@1 \"Price: 150 piasters\"@1 "
        "\"Antiquary\"@2 modal",
        "after a click on 1: panel for 2",
        "bought: grades 02000 piasters 50 state 3 no buttons",
        "gone: not modal, grades 02000 piasters 50",
        "too little: no panel",
        "cancelled: grades 02000 piasters 1000",
    };
    EXPECT_EQ(expected, seen);
    ExpectCleanLog();
}

// The collections' panel over the third collection's silver (200): its price in "color_dis" at
// 150 piasters and in "color" at 200; a hide during the fade-in takes the whole fade-out, as a
// hide from the shown panel does; its buttons exist only while it is shown.
TEST_F(CollectionsTest, ThePanelColoursThePriceAndAlwaysFadesOutFully) {
    Probe probe;
    Profile profile;
    profile.grades = {0, 0, 1, 0, 0};
    EnterStore(probe, profile);
    std::vector<std::string> seen;
    auto frame = [](TPanelBuyCollection& panel) {
        CollectionsTick();
        TGlobals::GetInstance()->UpdateTimers();
        panel.Update();
    };
    Do(probe, [&] {
        for (const int piasters : {150, 199, 200, 201}) {
            SetPiastersNumber(piasters);
            TPanelBuyCollection panel(Item(2));
            panel.Show();
            const OC50::TTextSpritePtr price = DrawnTextStarting(panel.GetPanelSprite(), "Price");
            seen.push_back(std::to_string(piasters) + ": " + ColourText(price->GetTextGraphic()->GetColor()));
        }
        for (const int hideAfter : {2, 40}) {
            TPanelBuyCollection panel(Item(2));
            panel.Show();
            std::string buttons;
            for (int i = 0; i < hideAfter; ++i) {
                frame(panel);
                buttons += TopModalChild("button_buy") ? "B" : ".";
            }
            panel.Hide();
            int frames = 0;
            while (!panel.IsClosed() && frames < 100) {
                frame(panel);
                buttons += TopModalChild("button_buy") ? "B" : ".";
                ++frames;
            }
            seen.push_back("hidden after " + std::to_string(hideAfter) + ": closed after " + std::to_string(frames) +
                           " frames, buttons while shown only " +
                           (buttons.find_first_of('B') == std::string::npos ||
                                    buttons.find_last_of('B') < size_t(hideAfter)
                                ? "yes"
                                : "no"));
        }
    });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "150: 180,50,40,255",
        "199: 180,50,40,255",
        "200: 40,110,40,255",
        "201: 40,110,40,255",
        "hidden after 2: closed after 16 frames, buttons while shown only yes",
        "hidden after 40: closed after 16 frames, buttons while shown only yes",
    };
    EXPECT_EQ(expected, seen);
    ExpectCleanLog();
}

// The last gold of five queues trophy 27 and, with 0 to 26 already won, trophy 28: both are
// recorded at the purchase and announced one after the other once the buy panel has gone, each
// with its sound; the way back is shut while a trophy panel shows and opens after the last.
TEST_F(CollectionsTest, TheLastGoldWinsTrophies27And28AnnouncedAfterTheBuyPanel) {
    Probe probe;
    Profile profile;
    profile.grades = {3, 3, 3, 3, 2};
    profile.trophiesWon = 27;
    EnterStore(probe, profile);
    std::vector<std::string> seen;
    bool trophyUnderBuyPanel = false;
    bool backOpenUnderTrophy = false;
    int panels = 0;
    NewTrophyPanel isNew;
    AddOpenPanel(probe, 4);
    Do(probe, [&] {
        ClickWindow("button_buy");
    });
    Do(probe, [&] {
        std::string queue;
        for (int trophy : Screen()->GetTrophyQueue())
            queue += std::to_string(trophy) + " ";
        seen.push_back("bought: grades " + Grades() + ", queue " + queue + "stored 27 " +
                       std::to_string(GetTrophy(27)) + " 28 " + std::to_string(GetTrophy(28)));
    });
    // Each panel is closed with its OK button as soon as it offers it.
    Each(probe, [&] {
        TCollections* screen = Screen();
        if (screen->GetTrophyPanel() && screen->GetBuyPanel())
            trophyUnderBuyPanel = true;
        if (screen->GetTrophyPanel() && Enabled("btn_back"))
            backOpenUnderTrophy = true;
        if (isNew(screen->GetTrophyPanel()))
            ++panels;
        if (screen->GetTrophyPanel() && TopModalChild("trophy_ok"))
            ClickWindow("trophy_ok");
        return panels == 2 && !screen->GetTrophyPanel() && screen->GetTrophyQueue().empty();
    });
    Ticks(probe, 2);
    Do(probe, [&] {
        seen.push_back(std::string("after: ") + (Screen()->IsModal() ? "modal" : "not modal") + ", back " +
                       (Enabled("btn_back") ? "on" : "off"));
    });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(trophyUnderBuyPanel);
    EXPECT_FALSE(backOpenUnderTrophy);
    EXPECT_EQ(2, panels);
    EXPECT_EQ(2, Sounds("audio/sfx/trophy_collected.ogg"));
    const std::vector<std::string> expected = {
        "bought: grades 33333, queue 27 28 stored 27 1 28 1",
        "after: not modal, back on",
    };
    EXPECT_EQ(expected, seen);
    ExpectCleanLog();
}

// At level 5 with tutorials on and no grade of the first collection: the greeting (OK by a
// click of the screen), then "hint02" holds every item but the first and the way back; a click
// on the first opens its panel and ends "hint02"; under "hint03" Cancel is refused; the purchase
// ends "hint03", which frees the screen. Switched off under "hint02", the tutorial goes and
// frees the screen at once.
TEST_F(CollectionsTest, TheTutorialHoldsTheScreenUntilTheFirstPurchaseOrUntilSwitchedOff) {
    for (const bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "switched off" : "played through");
        Probe probe;
        Profile profile;
        profile.level = 5;
        profile.tutorials = true;
        EnterStore(probe, profile);
        std::vector<std::string> seen;
        auto state = [] {
            TCollections* screen = Screen();
            std::string locked;
            for (int c = 0; c < 5; ++c)
                locked += Item(c) && Item(c)->IsLocked() ? "L" : "-";
            const TTimedHint* hint = screen->GetHints().GetRunning();
            return std::string("hint ") + (hint ? hint->GetName().CStr() : "none") + ", queue " +
                   std::to_string(screen->GetHints().GetQueueSize()) + ", locks " + locked +
                   (screen->IsHintLocked() ? " held" : "") + ", back " + OnOff("btn_back") +
                   ", switch " + (Enabled("tutorials_off") ? "on" : "off");
        };
        auto running = [](const char* name) {
            const TTimedHint* hint = Screen()->GetHints().GetRunning();
            return hint && hint->GetName() == name && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
        };
        Do(probe, [&] { seen.push_back(state()); });
        Each(probe, [&] { return running("hint01"); });
        Do(probe, [] { SendClick(512, 600); });
        Each(probe, [&] { return running("hint02"); });
        Do(probe, [&] {
            seen.push_back(state());
            SendClick(ItemX(1), kItemY);
        });
        Ticks(probe, 3);
        Do(probe, [&] { seen.push_back(std::string("item 2 clicked: ") + (Screen()->GetBuyPanel() ? "panel" : "no panel")); });
        if (switchOff) {
            Do(probe, [] { ClickWindow("tutorials_off"); });
            Ticks(probe, 3);
            Do(probe, [&] { seen.push_back(state()); });
        } else {
            AddOpenPanel(probe, 0);
            Each(probe, [&] { return running("hint03"); });
            Do(probe, [] { ClickWindow("button_cancel"); });
            Ticks(probe, 3);
            Do(probe, [&] {
                seen.push_back(state() + ", panel " + (Screen()->GetBuyPanel() ? "open" : "gone"));
                ClickWindow("button_buy");
            });
            Each(probe, [] { return !Screen()->GetHints().GetRunning() && !Screen()->GetBuyPanel(); });
            Do(probe, [&] { seen.push_back(state() + ", grades " + Grades()); });
        }
        AddClose(probe);
        EXPECT_EQ(0, Run(probe));
        std::vector<std::string> expected = {
            "hint hint01, queue 2, locks -----, back on, switch on",
            "hint hint02, queue 1, locks -LLLL held, back off, switch on",
            "item 2 clicked: no panel",
        };
        if (switchOff) {
            expected.push_back("hint none, queue 0, locks -----, back on, switch off");
        } else {
            expected.push_back("hint hint03, queue 0, locks -LLLL held, back off, switch on, panel open");
            expected.push_back("hint none, queue 0, locks -----, back on, switch on, grades 10000");
        }
        EXPECT_EQ(expected, seen);
        ExpectCleanLog();
    }
}

// The tutorial as a player follows it (the greeting's own OK button, a click on the first item,
// Buy, or Cancel once nothing asks for the purchase), with files that end early, switched off at
// each hint, and with too few piasters for the first bronze (it lets go before it holds the
// screen): whichever way it ends, nothing stays held, and the way back is open. One run
// reopens the screen for each row, each time with the row's file and profile.
TEST_F(CollectionsTest, TheTutorialLeavesNothingHeldWhateverItsFileOrTheSwitchOrThePiasters) {
    const std::string sample = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/collections.xml");
    const auto upTo = [&sample](const char* last) {
        // The sample's file with the hints after `last` left out.
        std::string file = sample;
        const std::string close = std::string("</") + last + ">";
        const size_t from = file.find(close) + close.size();
        file.erase(from, file.find("</collections>") - from);
        return file;
    };
    struct Row {
        const char* name;
        std::string hints;
        const char* offAt;
        int piasters;
        const char* expected;
        // The first item clicked while the greeting fades (its panel opens before hint02 starts)
        // and bought once hint02 shows.
        bool early = false;
    };
    const std::vector<Row> rows = {
        {"sample", sample, "", 5, "ran hint01 hint02 hint03, grades 10000, locks -----, back on"},
        {"ends after hint01", upTo("hint01"), "", 5, "ran hint01 hint02 hint03, grades 00000, locks -----, back on"},
        {"ends after hint02", upTo("hint02"), "", 5, "ran hint01 hint02 hint03, grades 00000, locks -----, back on"},
        {"off at hint01", sample, "hint01", 5, "ran hint01, grades 00000, locks -----, back on"},
        {"off at hint02", sample, "hint02", 5, "ran hint01 hint02, grades 00000, locks -----, back on"},
        {"off at hint03", sample, "hint03", 5, "ran hint01 hint02 hint03, grades 00000, locks -----, back on"},
        {"four piasters", sample, "", 4, "ran hint01, grades 00000, locks -----, back on"},
        {"bought under hint02", sample, "", 5, "ran hint01 hint02, grades 10000, locks -----, back on", true},
    };
    const std::string assets = UseOwnAssets({});
    Probe probe;
    Profile profile;
    profile.level = 5;
    profile.tutorials = true;
    EnterStore(probe, profile);
    AddClose(probe);
    std::vector<std::string> seen;
    std::string ran;
    bool off = false;
    bool greeted = false;
    for (const Row& row : rows) {
        Do(probe, [&, row] {
            WriteOwnAsset(assets, "config/hints/collections.xml", row.hints);
            TResourceManager::GetInstance()->ReloadConfig();
            TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("tutorialsoff", 0, -2, false);
            SetCollectionItem(0, 0);
            SetPiastersNumber(row.piasters);
            ran.clear();
            off = false;
            greeted = false;
            ClickWindow("antiquary");
        });
        Each(probe, [] { return Screen() != nullptr; });
        // What the player does for the hint that shows, frame by frame, until nothing is left;
        // frames of 100 ms (the longest the timers take), so the delays and fades take fewer.
        Each(probe, [&, row] {
            gCollectionsNow += 84;
            const TTimedHint* hint = Screen()->GetHints().GetRunning();
            const std::string name = hint ? hint->GetName().CStr() : "";
            if (!name.empty() && ran.find(name) == std::string::npos)
                ran += (ran.empty() ? "" : " ") + name;
            const bool shown = hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
            if (!off && shown && name == row.offAt) {
                ClickWindow("tutorials_off");
                off = true;
            } else if (shown && name == "hint01" && TopModalChild("hint_button")) {
                ClickWindow("hint_button");
                greeted = true;
            } else if (row.early && greeted && name == "hint01" && !shown && !Screen()->GetBuyPanel() &&
                       Item(0)->GetGrade() == 0) {
                SendClick(ItemX(0), kItemY);
            } else if (row.early && name == "hint02" && TopModalChild("button_buy")) {
                ClickWindow("button_buy");
            } else if (shown && name == "hint02" && !Screen()->GetBuyPanel()) {
                SendClick(ItemX(0), kItemY);
            } else if (shown && name == "hint03" && TopModalChild("button_buy")) {
                ClickWindow("button_buy");
            } else if (!hint && TopModalChild("button_cancel")) {
                // Nothing asks for the purchase any more: the panel can be left.
                ClickWindow("button_cancel");
            }
            return Screen()->GetHints().IsIdle() && !Screen()->GetBuyPanel();
        });
        Ticks(probe, 3);
        Do(probe, [&, row] {
            std::string locks;
            for (int c = 0; c < 5; ++c)
                locks += Item(c) && Item(c)->IsLocked() ? "L" : "-";
            seen.push_back(std::string(row.name) + ": ran " + ran + ", grades " + Grades() + ", locks " + locks +
                           (Screen()->IsHintLocked() ? " held" : "") + ", back " + (Enabled("btn_back") ? "on" : "off"));
        });
        AddClose(probe);
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(std::string(row.name) + ": " + row.expected);
    EXPECT_EQ(expected, seen);
    // The files that end early are named once each as they are read, with the names they hold;
    // the steps they lack pass without a bubble.
    ExpectCleanLog({"Warning: config/hints/collections.xml: root/collections <collections>: holds no <hint02>, "
                    "<hint03>, hints its tutorial plays (it holds <hint01>); the tutorial goes on without them",
                    "Warning: config/hints/collections.xml: root/collections <collections>: holds no <hint03>, a "
                    "hint its tutorial plays (it holds <hint01>, <hint02>); the tutorial goes on without it"});
}

// The developer keys in cheat mode, and none of them without it.
TEST_F(CollectionsTest, TheDeveloperKeysChangePiastersAndGradesOnlyInCheatMode) {
    struct Row {
        int key;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {'1', "piasters 110, grades 01230, shown 01230"},  {'7', "piasters 110, grades 11111, shown 11111"},
        {'8', "piasters 110, grades 22222, shown 22222"},  {'9', "piasters 110, grades 33333, shown 33333"},
        {'0', "piasters 110, grades 00000, shown 00000"},  {'R', "piasters 110, grades 00000, shown 00000, reload"},
        {'5', "piasters 110, grades 00000, shown 00000, reload"},
    };
    for (const bool cheats : {true, false}) {
        SCOPED_TRACE(cheats ? "cheats on" : "cheats off");
        Probe probe;
        Profile profile;
        profile.piasters = 100;
        profile.grades = {0, 1, 2, 3, 0};
        profile.trophiesWon = 27; // "9" wins 27; the queue is looked at too
        EnterStore(probe, profile);
        std::vector<std::string> seen;
        Do(probe, [cheats] { SetCheats(cheats); });
        for (const Row& row : rows) {
            const int key = row.key;
            Do(probe, [key] { SendKey(key); });
            Do(probe, [&] {
                std::string shown;
                for (int c = 0; c < 5; ++c)
                    shown += std::to_string(Item(c) ? ShownGrade(c) : -1);
                seen.push_back("piasters " + std::to_string(GetPiastersNumber()) + ", grades " + Grades() +
                               ", shown " + shown + (Screen()->IsReloadOnClose() ? ", reload" : ""));
            });
        }
        Do(probe, [] { SetCheats(true); });
        AddClose(probe);
        EXPECT_EQ(0, Run(probe));
        ASSERT_EQ(seen.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(cheats ? rows[i].expected : std::string("piasters 100, grades 01230, shown 01230"), seen[i])
                << char(rows[i].key);
    }
}

// Bad collection files: one warning for a missing file and one for a file without "graphics",
// whose items show nothing and are never hit; a negative price gains nothing and a missing one
// is free, with the piasters at INT_MAX; colours "nan"; a collection placed over another is the
// one hovered; a buy panel without its image stays at the item's point. Nothing crashes.
TEST_F(CollectionsTest, BadCollectionFilesAreWarnedAndNeverCrashTheScreen) {
    const std::string assets = UseOwnAssets({});
    RemoveOwnAsset(assets, "config/collections/collection03.xml");
    WriteOwnAsset(assets, "config/collections/collection04.xml",
                  "<root position=\"712,360\" bbox=\"-60,-70;60,-70;60,70;-60,70\"/>");
    std::string fifth = qztest::ReadFile(assets + "/config/collections/collection05.xml");
    ASSERT_NE(fifth.find("position=\"912,360\""), std::string::npos);
    fifth.replace(fifth.find("position=\"912,360\""), 18, "position=\"112,360\"");
    fifth.replace(fifth.find("available_text_color=\"40,110,40,255\""), 36, "available_text_color=\"nan\"");
    WriteOwnAsset(assets, "config/collections/collection05.xml", fifth);
    WriteOwnAsset(assets, "config/collections_costs.xml",
                  "<root collection01_01=\"-5\" collection05_01=\"7\" collection05_02=\"abc\" "
                  "collection02_01=\"150\"/>");
    RemoveOwnAsset(assets, "game/game_ui/panel_buy.png");

    Probe probe;
    Profile profile;
    profile.piasters = INT_MAX;
    EnterStore(probe, profile);
    std::vector<std::string> seen;
    for (const int c : {2, 3}) {
        Do(probe, [c] { SendMouseMove(ItemX(c), kItemY); });
        Ticks(probe, 2);
        Do(probe, [&, c] {
            seen.push_back("item " + std::to_string(c + 1) + ": " + (Item(c) ? "made" : "none") + ", graphics " +
                           (Item(c) && Item(c)->GetGraphics() ? "yes" : "no") + ", hovered " +
                           (Hovered() ? "yes" : "no"));
        });
    }
    Do(probe, [] { SendMouseMove(ItemX(0), kItemY); });
    Ticks(probe, 2);
    Do(probe, [&] {
        const TCollectionItem* hovered = Hovered();
        seen.push_back("over 1 and 5: hovered " + (hovered ? std::to_string(hovered->GetCollection() + 1) : "none") +
                       ", price " + std::to_string(hovered ? hovered->GetPrice() : -1) + ", colour " +
                       (hovered ? ColourOf(ItemElement(hovered->GetCollection(), "price_text")) : ""));
    });
    AddOpenPanel(probe, 0);
    Do(probe, [&] {
        const OC50::TVec2 at = Screen()->GetBuyPanel()->GetPosition();
        seen.push_back("panel at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
        ClickWindow("button_buy");
    });
    AddPanelGone(probe);
    Do(probe, [&] { seen.push_back("bought 5: grades " + Grades() + " piasters " + std::to_string(GetPiastersNumber())); });
    // Its next grade's price is no number: not for sale, so a click opens no panel and buys nothing.
    Do(probe, [] { SendClick(ItemX(0), kItemY); });
    Ticks(probe, 5);
    Do(probe, [&] {
        seen.push_back(std::string("a click on 5: ") + (TopModalChild("button_buy") ? "a buy panel" : "no panel") +
                       ", grades " + Grades());
    });
    // Collection 5 is gone from under the pointer's place only once bought up; 1 lies under it.
    Do(probe, [] { Screen()->OnItemClick(OC50::TVec2(float(ItemX(1)), float(kItemY))); });
    Each(probe, [] { return TopModalChild("button_buy") != nullptr; });
    Do(probe, [] { ClickWindow("button_buy"); });
    AddPanelGone(probe);
    Do(probe, [&] { seen.push_back("bought 2: grades " + Grades() + " piasters " + std::to_string(GetPiastersNumber())); });
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "item 3: made, graphics no, hovered no",
        "item 4: made, graphics no, hovered no",
        "over 1 and 5: hovered 5, price 7, colour 0,0,0,255",
        "panel at 112,360",
        "bought 5: grades 00001 piasters 2147483640",
        "a click on 5: no panel, grades 00001",
        "bought 2: grades 01001 piasters 2147483490",
    };
    EXPECT_EQ(expected, seen);
    const std::string log = Log();
    EXPECT_EQ(1, int(LogProblemsNaming(log, {"collections_costs.xml: root \"collection05_02\" is \"abc\"; not for sale"})
                         .size()))
        << log;
    EXPECT_EQ(1, int(LogProblemsNaming(log, {"collections_costs.xml: root \"collection01_01\" is \"-5\"; 0 is used"})
                         .size()))
        << log;
    EXPECT_EQ(1, int(LogProblemsNaming(log, {"collection03.xml"}).size())) << log;
    EXPECT_EQ(1, int(LogProblemsNaming(log, {"collection04.xml"}).size())) << log;
}

// The sample with two doors open, the pointer's item in the cloud and its buy panel up, as
// OpenGL draws it.
TEST_F(CollectionsTest, TheSampleScreenMatchesItsReviewedImage) {
    Probe probe;
    probe.realDisplay = true;
    Profile profile;
    profile.furthest = 2;
    profile.piasters = 500;
    profile.grades = {1, 0, 0, 0, 0};
    EnterStore(probe, profile);
    Do(probe, [] { SendMouseMove(ItemX(1), kItemY); });
    Ticks(probe, 2);
    AddOpenPanel(probe, 1);
    Each(probe, [] {
        TClickSparkles* sparkles = TClickSparkles::Get();
        return !sparkles || sparkles->GetEffectCount() == 0;
    });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    AddClose(probe);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "collections_screen"));
    ExpectCleanLog();
}

} // namespace collectionstest
