// The store's buy panel in the running game, in the store part the game's own loader starts, over
// a fixture offer and on the test's clock, the test driving it as its owner does (the UI timer
// stepped, then the panel): its fades, its place beside the offer, its two Lua buttons (made once,
// removed on hiding and with the panel), the price colour by whether the offer can be bought,
// documents that are missing or hold bad values, and on OpenGL the panel as the player sees it.
#include "core/foundation/TColor.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/store/TBuyOffer.h"
#include "game/screens/store/TPanelBuy.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace panelbuytest {

using namespace qzgametest;

std::atomic<uint64_t> gStoreNow{0};

class FixtureOffer : public TBuyOffer {
public:
    FixtureOffer(float x, float y, int32_t price, bool canBuy) : m_at(x, y), m_price(price), m_canBuy(canBuy) {}
    OC50::TVec2 GetOfferPosition() const override { return m_at; }
    OC50::TString GetLabel() const override { return "Ice box"; }
    OC50::TString GetDescription() const override { return "Keeps the drinks cold"; }
    int32_t GetPrice() const override { return m_price; }
    bool CanBuy() const override { return m_canBuy; }
    void SetCanBuy(bool canBuy) { m_canBuy = canBuy; }

private:
    OC50::TVec2 m_at;
    int32_t m_price;
    bool m_canBuy;
};

// Stands in for the store screen, which draws the sprite holder's panels under the dialog's
// later children, the panel's buttons among them.
class PanelStage : public TGameWindowType<PanelStage> {
public:
    const char* GetClassName() const override { return "PanelStage"; }
    void Draw() override {
        OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
        if (!renderer || !renderer->Begin2d())
            return;
        TSpriteHolder::Instance()->Draw(0);
        renderer->End2d();
    }
};

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Point(OC50::TVec2 p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

std::string FadeRow(const TPanelBuy& panel) {
    const std::string alpha = panel.GetPanelSprite() ? Number(panel.GetPanelSprite()->GetDrawSpec().alpha) : "-";
    return "state " + std::to_string(panel.GetState()) + " alpha " + alpha + (panel.IsClosed() ? " closed" : "");
}

std::string TextOf(const OC50::TTextSpritePtr& text) { return TextShown(text); }

// The price as the panel draws it: the text on the panel that reads "Price".
OC50::TTextSpritePtr PriceShown(const TPanelBuy& panel) { return DrawnTextStarting(panel.GetPanelSprite(), "Price"); }

// The texts on the panel as drawn, each with its layer.
std::string TextsRow(const TPanelBuy& panel) {
    std::string row;
    for (const OC50::TTextSpritePtr& text : DrawnTexts(panel.GetPanelSprite()))
        row += (row.empty() ? "" : " | ") + TextOf(text) + "@" + std::to_string(text->GetLayer());
    return row.empty() ? "-" : row;
}

std::string ColourOf(const OC50::TTextSpritePtr& text) {
    if (!text || !text->GetTextGraphic())
        return "<none>";
    const OC50::TColor c = text->GetTextGraphic()->GetColor();
    return Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," + Number(c.a);
}

// The windows of that name anywhere in the top modal's tree.
int CountWindows(const OC50::TWindow* window, const char* name) {
    int count = window->GetName() == OC50::TString(name) ? 1 : 0;
    const OC50::TWindow::TChildList& children = window->GetChildren();
    auto end = children.End();
    for (auto it = children.Begin(); !it->Equals(*end); it->Next())
        if (OC50::TWindow* const* child = it->Get())
            count += CountWindows(*child, name);
    return count;
}

std::string Buttons() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (!top)
        return "<no modal>";
    return "buy " + std::to_string(CountWindows(top, "button_buy")) + ", cancel " +
           std::to_string(CountWindows(top, "button_cancel"));
}

std::string ButtonRect(const char* name) {
    OC50::TWindow* button = TopModalChild(name);
    if (!button)
        return "<none>";
    const OC50::TRect r = button->GetGlobalRect();
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.GetWidth()) + "x" +
           std::to_string(r.GetHeight());
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PanelBuyTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }

    // From the main menu into the store as the game goes there; from then on the game's clock
    // is the test's and stands between the panel's frames.
    static void EnterStore(Probe& probe) {
        probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
        AddStep(probe, [] { LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');"); });
        probe.steps.push_back([] { return TopModalChild("storewindow") != nullptr; });
        AddStep(probe, [] {
            gStoreNow = qzos::MonotonicMs();
            qzos::SetMonotonicSource([] { return gStoreNow.load(); });
            TGlobals::GetInstance()->UpdateTimers();
        });
    }
    // One frame of the panel's owner: the clock moves, the screen steps the UI timer, then the
    // owner updates the panel.
    static void Frame(TPanelBuy& panel, int ms) {
        gStoreNow += uint64_t(ms);
        TGlobals::GetInstance()->UpdateTimers();
        panel.Update();
    }
    // The store's two functions counted, and every DestroyWindow and Button the panel's texts
    // run recorded with what Lua was given.
    static void RecordButtons() {
        LuaDo("gBuyClicks = 0; gCancelClicks = 0; gDestroyed = {}; gMade = {}\n"
              "function ButtonBuyClick() gBuyClicks = gBuyClicks + 1 end\n"
              "function ButtonCancelClick() gCancelClicks = gCancelClicks + 1 end\n"
              "local destroy = DestroyWindow\n"
              "DestroyWindow = function( name ) table.insert( gDestroyed, name ); destroy( name ) end\n"
              "local button = Button\n"
              "Button = function( t ) table.insert( gMade, t.name .. '@' .. t.x .. ',' .. t.y ); return button( t ) end");
    }
    static std::string Destroyed() { return LuaEval("table.concat( gDestroyed, ' ' )"); }
    static std::string Made() { return LuaEval("table.concat( gMade, ' ' )"); }
    static void ClickCentre(const char* name) {
        OC50::TWindow* window = TopModalChild(name);
        ASSERT_NE(window, nullptr) << name;
        const OC50::TRect r = window->GetGlobalRect();
        SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
    }
    void ExpectCleanLog() const {
        const std::string log = Log();
        for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    }
};

// The sample's fades of 0.25 s in steps of 75 ms: an overshoot ends the fade at full or no
// alpha; the shown panel stands; the closed flag comes with the end of the fade-out and stays.
// The texts as the offer gives them, and the price in the colour of whether it can be bought.
TEST_F(PanelBuyTest, TheSampleFadesInAndOutOnTheUiClockAndShowsTheOffer) {
    Probe probe;
    std::vector<std::string> fades, texts, colours;
    EnterStore(probe);
    AddStep(probe, [&] {
        FixtureOffer offer(200.0f, 300.0f, 150, true);
        TPanelBuy panel(&offer);
        fades.push_back(FadeRow(panel));
        panel.Show();
        fades.push_back(FadeRow(panel));
        for (int i = 0; i < 5; ++i) {
            Frame(panel, 75);
            fades.push_back(FadeRow(panel));
        }
        panel.Hide();
        fades.push_back(FadeRow(panel));
        for (int i = 0; i < 5; ++i) {
            Frame(panel, 75);
            fades.push_back(FadeRow(panel));
        }
        const OC50::TSprite* root = panel.GetPanelSprite().get();
        for (const OC50::TTextSpritePtr& text : DrawnTexts(panel.GetPanelSprite()))
            texts.push_back(TextOf(text) + " layer " + std::to_string(text->GetLayer()) +
                            (text->GetParent() == root ? " on the panel" : " elsewhere"));
        texts.push_back("panel layer " + std::to_string(root->GetLayer()));
        for (const bool canBuy : {true, false}) {
            FixtureOffer priced(600.0f, 500.0f, 2000000000, canBuy);
            TPanelBuy shown(&priced);
            shown.Show();
            colours.push_back(TextOf(PriceShown(shown)) + " @" + ColourOf(PriceShown(shown)));
        }
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(fades, (std::vector<std::string>{
                         "state 4 alpha 1.00", "state 0 alpha 0.00", "state 0 alpha 0.30", "state 0 alpha 0.60",
                         "state 0 alpha 0.90", "state 1 alpha 1.00", "state 1 alpha 1.00", "state 3 alpha 1.00",
                         "state 3 alpha 0.70", "state 3 alpha 0.40", "state 3 alpha 0.10",
                         "state 3 alpha 0.00 closed", "state 3 alpha 0.00 closed"}));
    // As drawn: the label's shadow first, the label last, over everything of the panel.
    EXPECT_EQ(texts, (std::vector<std::string>{"Ice box layer 1 on the panel",
                                               "Keeps the drinks cold layer 1 on the panel",
                                               "Price: 150 $ layer 1 on the panel", "Ice box layer 2 on the panel",
                                               "panel layer 5000"}));
    EXPECT_EQ(colours, (std::vector<std::string>{"Price: 2000000000 $ @0.16,0.43,0.16,1.00",
                                                 "Price: 2000000000 $ @0.71,0.20,0.16,1.00"}));
    ExpectCleanLog();
}

// The sample's 300 by 160 panel beside offers in each quarter of the screen and at its centre,
// its buttons placed from where it was made; a later SetPosition moves neither the sprite nor
// the buttons.
TEST_F(PanelBuyTest, PanelsLeanTowardTheScreenCentreAndTheirButtonsStayWhereTheyWereMade) {
    Probe probe;
    std::vector<std::string> places;
    std::string moved;
    EnterStore(probe);
    AddStep(probe, [&] {
        RecordButtons();
        const OC50::TVec2 offers[] = {{100, 100}, {700, 100}, {100, 600}, {700, 600}, {512, 384}};
        for (const OC50::TVec2 at : offers) {
            LuaDo("gMade = {}");
            FixtureOffer offer(at.x, at.y, 10, true);
            TPanelBuy panel(&offer);
            const OC50::TVec2 sprite(panel.GetPanelSprite()->GetDrawSpec().matrix[2].x,
                                     panel.GetPanelSprite()->GetDrawSpec().matrix[2].y);
            panel.ShowButtons();
            places.push_back(Point(at) + " -> " + Point(panel.GetPosition()) + ", sprite " + Point(sprite) + ", made " +
                             Made());
        }
    });
    std::unique_ptr<FixtureOffer> offer;
    std::unique_ptr<TPanelBuy> panel;
    AddStep(probe, [&] {
        LuaDo("gMade = {}");
        offer = std::make_unique<FixtureOffer>(100.0f, 100.0f, 10, true);
        panel = std::make_unique<TPanelBuy>(offer.get());
        panel->SetPosition(700.0f, 600.0f);
        panel->Show();
        panel->ShowButtons();
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        const auto& at = panel->GetPanelSprite()->GetDrawSpec().matrix[2];
        moved = Point(panel->GetPosition()) + ", sprite " + Point(OC50::TVec2(at.x, at.y)) + ", buttons " +
                ButtonRect("button_buy") + " / " + ButtonRect("button_cancel") + ", made " + Made();
        panel.reset();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(places, (std::vector<std::string>{
                          "100,100 -> 270,200, sprite 270,200, made button_buy@142,228 button_cancel@278,228",
                          "700,100 -> 530,200, sprite 530,200, made button_buy@402,228 button_cancel@538,228",
                          "100,600 -> 270,500, sprite 270,500, made button_buy@142,528 button_cancel@278,528",
                          "700,600 -> 530,500, sprite 530,500, made button_buy@402,528 button_cancel@538,528",
                          "512,384 -> 342,284, sprite 342,284, made button_buy@214,312 button_cancel@350,312"}));
    EXPECT_EQ(moved, "530,500, sprite 270,200, buttons 142,228 120x40 / 278,228 120x40, "
                     "made button_buy@142,228 button_cancel@278,228");
    ExpectCleanLog();
}

// ShowButtons twice makes one pair, whose buttons call the store's functions; hiding runs both
// removals, before ShowButtons too, and still fades out; a panel shown again and deleted with
// its buttons up takes them with it.
TEST_F(PanelBuyTest, TheButtonsAreMadeOnceCallTheStoreAndGoWithHidingOrThePanel) {
    Probe probe;
    std::vector<std::string> seen;
    FixtureOffer offer(300.0f, 200.0f, 10, true);
    std::unique_ptr<TPanelBuy> panel;
    EnterStore(probe);
    AddStep(probe, [&] {
        RecordButtons();
        panel = std::make_unique<TPanelBuy>(&offer);
        panel->Show();
        Frame(*panel, 100);
        Frame(*panel, 100);
        Frame(*panel, 100);
        panel->ShowButtons();
        panel->ShowButtons();
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        seen.push_back("twice: state " + std::to_string(panel->GetState()) + ", " + Buttons());
        ClickCentre("button_cancel");
    });
    AddWait(probe, 2);
    AddStep(probe, [&] { ClickCentre("button_buy"); });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        seen.push_back("clicks: buy " + LuaEval("gBuyClicks") + ", cancel " + LuaEval("gCancelClicks"));
        panel->Hide();
        seen.push_back("hidden: " + FadeRow(*panel) + ", destroyed " + Destroyed());
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        seen.push_back("after a frame: " + Buttons());
        // Hidden before its buttons were asked for.
        panel = std::make_unique<TPanelBuy>(&offer);
        panel->Show();
        panel->Hide();
        seen.push_back("hidden at once: " + FadeRow(*panel) + ", destroyed " + Destroyed());
        for (int i = 0; i < 3; ++i)
            Frame(*panel, 100);
        seen.push_back("then: " + FadeRow(*panel) + ", " + Buttons());
        // Shown again with its buttons up (fully shown, whatever the fade had reached), then
        // deleted.
        panel = std::make_unique<TPanelBuy>(&offer);
        panel->Show();
        panel->ShowButtons();
        panel->Show();
        panel->ShowButtons();
        seen.push_back("shown twice: " + FadeRow(*panel) + ", made " + Made());
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        seen.push_back("before delete: " + Buttons());
        panel.reset();
    });
    AddWait(probe, 2);
    AddStep(probe, [&] { seen.push_back("after delete: " + Buttons() + ", destroyed " + Destroyed()); });
    EXPECT_EQ(0, Run(probe));
    const std::string pair = "button_buy button_cancel";
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "twice: state 2, buy 1, cancel 1",
                        "clicks: buy 1, cancel 1",
                        "hidden: state 3 alpha 1.00, destroyed " + pair,
                        "after a frame: buy 0, cancel 0",
                        "hidden at once: state 3 alpha 0.00, destroyed " + pair + " " + pair,
                        "then: state 3 alpha 0.00 closed, buy 0, cancel 0",
                        "shown twice: state 2 alpha 1.00, made button_buy@342,328 button_cancel@478,328 "
                        "button_buy@342,328 button_cancel@478,328",
                        "before delete: buy 1, cancel 1",
                        "after delete: buy 0, cancel 0, destroyed " + pair + " " + pair + " " + pair}));
    ExpectCleanLog();
}

// Documents that lack the element or hold bad values, read again in place one after the other
// (the sample's panel image left out of the tree, so no panel has a texture), each over an offer
// at the screen's centre: fade times that are no number or negative read 0 and end at the first
// update, one of 1e39 s is held to a minute (still fading after ten frames, until the buttons are
// asked for), the buttons' places are held to the screen's room, colours clamp, each bad value is
// named once, and a panel without its element or texts still runs its states and buttons.
TEST_F(PanelBuyTest, BadDocumentsGiveWarningsAndAPanelThatStillOpensAndCloses) {
    const std::string assets = UseOwnAssets({});
    const char* const documents[] = {
        "<panel_buy fade_in_delay='0.25'/>",
        "<root><panel_timer/></root>",
        ("<root><panel_buy fade_in_delay='nan' fade_out_delay='-1' button_buy_position='1e30,x' "
         "button_cancel_position='-1e30,1e39'><text_price color='abc' color_dis='300,-5'/></panel_buy></root>"),
        "<root><panel_buy fade_in_delay='1e39' fade_out_delay='0'/></root>",
        "<root><panel_buy fade_in_delay='0.05' fade_out_delay='0.02'/></root>",
    };
    WriteOwnAsset(assets, "config/game_ui/panel_buy.xml", documents[0]);
    RemoveOwnAsset(assets, "game/game_ui/panel_buy.png");
    Probe probe;
    std::vector<std::string> rows;
    EnterStore(probe);
    AddStep(probe, [] { RecordButtons(); });
    for (const char* document : documents)
        AddStep(probe, [&, document] {
            WriteOwnAsset(assets, "config/game_ui/panel_buy.xml", document);
            TResourceManager::GetInstance()->ReloadConfig();
            LuaDo("gMade = {}");
            FixtureOffer offer(512.0f, 384.0f, -7, true);
            auto panel = std::make_unique<TPanelBuy>(&offer);
            std::string row = std::string(panel->GetPanelSprite() ? "panel" : "-") +
                              (panel->GetPanelSprite() && panel->GetPanelSprite()->GetTexture() ? " textured" : "") +
                              ", texts " + TextsRow(*panel) +
                              ", at " + Point(panel->GetPosition());
            panel->Show();
            int in = 0;
            while (panel->GetState() == TPanelBuy::kFadingIn && in < 10) {
                Frame(*panel, 16);
                ++in;
            }
            panel->ShowButtons();
            row += ", in " + std::to_string(in) + " " + FadeRow(*panel) + ", made " + Made();
            panel->Hide();
            int out = 0;
            while (!panel->IsClosed() && out < 10) {
                Frame(*panel, 16);
                ++out;
            }
            row += ", out " + std::to_string(out) + " " + FadeRow(*panel);
            for (const bool canBuy : {true, false}) {
                offer.SetCanBuy(canBuy);
                panel->Show();
                row += ", " + ColourOf(PriceShown(*panel));
            }
            rows.push_back(row);
        });
    EXPECT_EQ(0, Run(probe));
    const std::string none = "made button_buy@512,384 button_cancel@512,384";
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "-, texts -, at 512,384, in 1 state 2 alpha -, " + none + ", out 1 state 3 alpha - closed, "
                        "<none>, <none>",
                        "-, texts -, at 512,384, in 1 state 2 alpha -, " + none + ", out 1 state 3 alpha - closed, "
                        "<none>, <none>",
                        "panel, texts Price: - $@1, at 512,384, in 1 state 2 alpha 1.00, made button_buy@2560,384 "
                        "button_cancel@-512,2432, out 1 state 3 alpha 0.00 closed, "
                        "0.00,0.00,0.00,1.00, 1.00,0.00,0.00,1.00",
                        "panel, texts -, at 512,384, in 10 state 2 alpha 1.00, " + none +
                            ", out 1 state 3 alpha 0.00 closed, <none>, <none>",
                        "panel, texts -, at 512,384, in 4 state 2 alpha 1.00, " + none +
                            ", out 2 state 3 alpha 0.00 closed, <none>, <none>"}));
    const std::string log = Log();
    // The store screen's object holder reads its show delay from the same document once.
    const char* const values[] = {
        "root/panel_buy \"fade_in_delay\" is \"nan\"; 0 is used (0..60)",
        "root/panel_buy \"fade_out_delay\" is \"-1\"; 0 is used (0..60)",
        "root/panel_buy/text_price \"color\" is \"abc\"; 0,0,0,255 is used",
        "root/panel_buy/text_price \"color_dis\" is \"300,-5\"; 255,0,0,255 is used",
        "root/panel_buy \"button_buy_position\" is \"1e30,x\"; 2048,0 is used",
        "root/panel_buy \"button_cancel_position\" is \"-1e30,1e39\"; -1024,2048 is used",
        "root/panel_buy \"fade_in_delay\" is \"1e39\"; 60 is used (0..60)",
    };
    // The document whose top element is the panel itself: its attribute, where no reader looks,
    // is named as the store's screen goes.
    EXPECT_EQ(Count(log, "Warning: config/game_ui/panel_buy.xml: panel_buy <panel_buy fade_in_delay=\"0.25\"/>: no "
                         "attribute `fade_in_delay` of <panel_buy>; it is left out"),
              1)
        << log;
    // The element of another panel in this document is no part of the buy panel: named as unknown.
    EXPECT_EQ(Count(log, "Warning: config/game_ui/panel_buy.xml: root/panel_timer <panel_timer/>: no element "
                         "<panel_timer> in <root>; it is left out"),
              1)
        << log;
    EXPECT_EQ(Count(log, "Warning: "), 5 + int(std::size(values))) << log;
    for (const char* value : values)
        EXPECT_EQ(Count(log, std::string("Warning: config/game_ui/panel_buy.xml: ") + value), 1) << value;
    EXPECT_EQ(Count(log, "Warning: TStoreObjectHolder: \"config/game_ui/panel_buy.xml\""), 1) << log;
    EXPECT_EQ(Count(log, "Warning: buy panel: \"config/game_ui/panel_buy.xml\" has no \"root\" element; its panel "
                         "shows nothing"),
              1)
        << log;
    EXPECT_EQ(Count(log, "Warning: buy panel: \"config/game_ui/panel_buy.xml\" has no \"panel_buy\" element"), 1)
        << log;
    // The texts the documents lack, and the image left out, follow their named causes once for
    // each document read again (three lack them), not again for each text of each panel.
    EXPECT_EQ(Count(log, "ERROR: CreateTextSprite: no style element"), 3) << log;
    EXPECT_EQ(Count(log, "Texture asset not found: game/game_ui/panel_buy "), 3) << log;
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
}

// Without its document the panel has no sprites, one warning says so, and it still opens,
// makes its buttons at the offer and closes.
TEST_F(PanelBuyTest, WithoutItsDocumentThePanelStillOpensAndCloses) {
    const std::string assets = UseOwnAssets({});
    RemoveOwnAsset(assets, "config/game_ui/panel_buy.xml");
    Probe probe;
    std::vector<std::string> seen;
    EnterStore(probe);
    AddStep(probe, [&] {
        RecordButtons();
        FixtureOffer offer(40.0f, 700.0f, 10, false);
        auto panel = std::make_unique<TPanelBuy>(&offer);
        seen.push_back(FadeRow(*panel) + " at " + Point(panel->GetPosition()));
        panel->Show();
        Frame(*panel, 16);
        seen.push_back(FadeRow(*panel));
        panel->ShowButtons();
        seen.push_back(FadeRow(*panel) + ", made " + Made());
        panel->Hide();
        Frame(*panel, 16);
        seen.push_back(FadeRow(*panel) + ", destroyed " + Destroyed());
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"state 4 alpha - at 40,700", "state 1 alpha -",
                                              "state 2 alpha -, made button_buy@40,700 button_cancel@40,700",
                                              "state 3 alpha - closed, destroyed button_buy button_cancel"}));
    const std::string log = Log();
    // The store screen's object holder reads its show delay from the same document.
    EXPECT_EQ(Count(log, "Warning: "), 2) << log;
    EXPECT_EQ(Count(log, "Warning: TStoreObjectHolder: \"config/game_ui/panel_buy.xml\" is not loaded"), 1) << log;
    EXPECT_EQ(Count(log, "Warning: buy panel: \"config/game_ui/panel_buy.xml\" is not loaded; its panel shows nothing"),
              1)
        << log;
}

// On OpenGL, drawn by the sprite holder under the store's dialog as the store screen draws it:
// the panel faded in over an offer the player can buy, with its buttons, and over one they
// cannot buy, each compared with its reviewed image.
TEST_F(PanelBuyTest, ThePanelIsDrawnAsReviewedAffordableWithItsButtonsAndNot) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] {
        OC50::TPlatform::GetInstance()->GetWindowManager()->AddWindowType("PanelStage", PanelStage::ClassId());
    };
    FixtureOffer affordable(300.0f, 300.0f, 150, true), dear(300.0f, 300.0f, 5000, false);
    std::unique_ptr<TPanelBuy> panel;
    FrameCapture capture;
    qztest::Image frames[2];
    EnterStore(probe);
    AddStep(probe, [] { LuaDo("MakeDialog{ PanelStage{ name = 'panel_stage', x = 0, y = 0, w = 1024, h = 768 } }"); });
    for (int i = 0; i < 2; ++i) {
        AddStep(probe, [&, i] {
            panel.reset();
            panel = std::make_unique<TPanelBuy>(i == 0 ? &affordable : &dear);
            panel->Show();
            for (int step = 0; step < 4; ++step)
                Frame(*panel, 100);
            if (i == 0)
                panel->ShowButtons();
            SendMouseMove(4, 4);
        });
        AddWait(probe, 3);
        AddStep(probe, [&] { capture.Start(); });
        probe.steps.push_back([&, i] { return capture.Take(frames[i]); });
    }
    AddStep(probe, [&] { panel.reset(); });
    EXPECT_EQ(0, Run(probe));
    // The panel's 300 by 160 image around (470, 400).
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frames[0], 320, 320, 300, 160), QZ_GOLDEN_DIR, "panel_buy_affordable"));
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frames[1], 320, 320, 300, 160), QZ_GOLDEN_DIR, "panel_buy_dear"));
    ExpectCleanLog();
}

} // namespace panelbuytest
