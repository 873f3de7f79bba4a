// Graphics groups from arbitrary XML: each of the document's first elements is built as a group
// (its children sprite systems in the registry), every element operation runs on every element
// at several depths, every group operation and fade runs, and the registry draws 60 frames on the
// null device while the effect task steps the effect sprites (the sample click effect's scripts
// are in the file map). Each of those elements also loads an item, which is moved, hit, clicked,
// aged and pulsed with odd kinds and positions. Nothing may crash, hang or outlive its group or
// item. Each also loads a station (pointers, progress bar, graphics), which is moved, layered to
// the ends of the int range, queued, started and finished beyond its pointers, hit and shown
// progress. And each of the first six builds every game effect from the element (as its parameters, its text
// style, its flying graphics), with odd positions, delays and scripts, and steps them 300 frames
// of 16 ms on the game's timers, the game pausing for a while; the ghosts of the moving images
// go to the harness's own owner; each also makes a banner group and a firework of its own over
// a varying number of seated guests. The same text is also both HUD panel documents (the level
// HUD is built from them and every panel setter runs with extreme values while the frames are
// drawn), the level's effect parameters (a level's effect holder runs every factory with odd
// values, the banners asked for every frame, beside the other effects) and the buy panel's
// document: panels over offers at odd places go through every state change, in turns, for 100
// frames on the UI timer while they are drawn. The text is also every document of world 1's bin,
// stands, pipe tray, tree, decor and scenery: each of those is built from it (trees with odd slot
// counts, decor at odd levels), hovered, clicked, started, finished and stepped with odd frame
// times, with the world environment, the ship and seagull holders and a flying scenery made from
// the root. So are the juice bar and the bar (counter, bar blender, plates, ice stations,
// fireworks, bartender), from the root's store words and from words beyond their room.
// It is the trophy panel's document too: trophy panels, one after the other, step on the UI
// timer alongside the effects (OK pressed on some), and no alpha may leave 0..1. Last, the text is
// every store file: the store's model is laid out, hovered, clicked and bought from over it, with
// the store screen's money panel and the antiquary's glow.
#include "null_renderer.h"

#include "core/foundation/TTaskList.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TLevelTask.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/fx/TFXAnimation.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/fx/TFXDebugText.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXDropStar.h"
#include "game/effects/fx/TFXFireworks.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyImage.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/flying/TFXFlyTextImage.h"
#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/minigame/effects/TFXMiniGameCollectObject.h"
#include "game/minigame/effects/TFXMiniGameCollectPiaster.h"
#include "game/minigame/effects/TFXMiniGameThrowAwayObject.h"
#include "game/effects/flying/TFXMoution.h"
#include "game/effects/flying/TFXMoveImage.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/fx/TFXPulseText.h"
#include "game/effects/banners/TFXTimedEffect.h"
#include "game/effects/banners/TFXTimedSystem.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStore.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/store/TStorePanel.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystem.h"
#include "game/screens/store/TBuyOffer.h"
#include "game/screens/hud/TLevelHud.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/hud/TStatusPanel.h"
#include "game/screens/hud/TTimerPanel.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/game_tables.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/items/TBonusStar.h"
#include "game/world/stations/TCoconutBox.h"
#include "game/world/stations/TCooler.h"
#include "game/world/characters/TDog.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/scenery/TFlyingScenery.h"
#include "game/world/stations/TIceCreamSt.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TPipeTray.h"
#include "game/world/stations/TSalute.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "game/world/stations/TSodaSt.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/scenery/TWorldEnvironment.h"
#include "platform/os/os_clock.h"
#include "tests/support/TestPaths.h"

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxGroups = 16;
constexpr int kFrames = 60;
constexpr int kEffectFrames = 300;
// Every effect class is built from each of the first few elements: 300 frames of them all cost
// more than the rest of an input.
constexpr size_t kMaxEffectElements = 6;

uint64_t gNow = 1000;
OC50::TTaskList gTasks;
// Memory files' bytes outlive their registration.
std::vector<std::string> gScripts;
std::string gPanelText;
// Both HUD panels, the level's effect parameters, the buy and trophy panels and world 1's
// documents.
const char* const kFuzzedDocuments[] = {
    "config/game_ui/panel_timer.xml",    "config/game_ui/panel_status.xml", "config/fx_params.xml",
    "config/game_ui/panel_buy.xml",      "config/game_ui/panel_trophy.xml", "config/world01/o_trashbin.xml",
    "config/world01/o_soda_st.xml",      "config/world01/o_ice_cream_st.xml", "config/world01/o_pipetray01.xml",
    "config/world01/o_tree01.xml",       "config/world01/o_wall.xml",       "config/world01/o_floor.xml",
    "config/world01/o_ice_st01.xml",     "config/world01/environment.xml",  "config/world01/ships.xml",
    "config/world01/seagulls.xml",       "config/c_monkey.xml",             "config/c_dog.xml",
    "config/world01/o_cooler.xml",       "config/world01/o_coconut_box.xml", "config/world01/o_blenderengine.xml",
    "config/world01/o_blender01.xml",    "config/world01/o_blender02.xml",  "config/world01/o_blender03.xml",
    "config/world01/o_barcounter.xml",   "config/world01/o_barblender.xml", "config/world01/o_drinkplate01.xml",
    "config/world01/o_drinkplate02.xml", "config/world01/o_drinkplate03.xml", "config/world01/o_drinkplate04.xml",
    "config/world01/o_ice_st02.xml",     "config/world01/o_salute.xml",     "config/c_bartender.xml",
    // The store's model.
    "config/world01/store_state.xml",    "config/world01/store_tags.xml",   "config/world01/store_prices.xml",
    "config/world01/o_table01.xml",      "config/world01/o_tree02.xml",     "config/world01/o_cooler_table.xml",
    "config/world01/o_blenders_table.xml", "config/world01/o_ice_st_table.xml", "config/hints/store.xml",
    "config/hints/collections.xml",
    // The store screen's money panel and the antiquary's glow.
    "config/game_ui/panel_store.xml", "config/collections/collections.xml", "config/collections_costs.xml"};

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every operation of one element; the depths take turns.
void RunElementOperations(TSpriteSystemElement& element, int turn) {
    const int32_t depths[] = {-1, 0, 1, 2, -7};
    const int32_t depth = depths[turn % 5];
    element.SetVisible(turn % 3 != 0);
    element.SetAlpha(0.5f);
    element.SetColor(1.5f, -0.5f, 0.25f, 1.0f);
    element.SetFlipHorizontal(turn % 2 == 0, depth);
    element.SetScale(turn % 4 == 0 ? -1.0f : 1.5f, depth);
    element.AddCustomVector(OC50::TVec2(3e38f, -7.0f), depth);
    element.SetText(OC50::TString("fuzz"));
    for (const int32_t index : {0, 1, -1, 100})
        element.SetTextureIndex(index);
    element.SetFrame(element.GetFrameCount() + turn % 3 - 1);
    element.SetFrame(element.GetFrame());
    element.IsAnimating(depth);
    element.Play(OC50::TString(turn % 2 ? "main" : "none"), depth);
    element.Stop(depth);
    element.StopAndHide();
    element.ShowAndPlay();
    element.SetHighlight(turn % 2 == 1, 1.0f, OC50::TColor(1, 0, 0, 1));
    element.Find(element.GetName());
    element.Find(OC50::TString("missing"));
}

void RunAllElements(TSpriteSystemElement& root) {
    std::vector<TSpriteSystemElement*> pending{&root};
    int turn = 0;
    while (!pending.empty()) {
        TSpriteSystemElement* element = pending.back();
        pending.pop_back();
        RunElementOperations(*element, turn++);
        for (const auto& child : element->GetChildren())
            pending.push_back(child.get());
    }
}

void RunGroupOperations(TGraphics& group, int turn) {
    group.SetPosition(OC50::TVec2(100.0f + 10.0f * float(turn), 120.0f));
    group.SetLayer(turn % 2 ? INT32_MAX : -turn);
    group.SetVisible(true);
    group.SetAlpha(0.75f);
    group.SetHighlight(true, 0.5f, OC50::TColor(1, 1, 0, 1));
    group.SetFlipHorizontal(turn % 2 == 0);
    group.SetScale(1.25f);
    group.AddCustomVector(OC50::TVec2(10, -10));
    group.FindElement(OC50::TString("graphics"));
    group.IsHighlighted();
    group.GetAlpha();
    group.IsHidden();
    group.IsActive();
    switch (turn % 4) {
    case 0:
        group.FadeIn();
        break;
    case 1:
        group.FadeOut();
        break;
    case 2:
        group.SetAlphaState(TGraphics::kAlphaActive);
        break;
    default:
        group.SetAlphaState(turn);
        break;
    }
}

// Every operation of an item loaded from the element.
std::unique_ptr<TItem> MakeItem(const TiXmlElement* element, int turn) {
    const int32_t kinds[] = {0, -1, INT32_MAX, 0x1F000, 0x1000, 0x8000, 0x80 | 0x20000, 0x200 | 0x80000};
    const float ys[] = {100.0f, -3e38f, 3e38f, NAN, 2147483520.0f};
    std::unique_ptr<TItem> item;
    if (turn % 3 == 2)
        item = std::make_unique<TBonusStar>(OC50::TVec2(10.0f, ys[turn % 5]), turn, turn % 4, turn - 8);
    else
        item = std::make_unique<TItem>(OC50::TVec2(10.0f, ys[turn % 5]), kinds[turn % 8]);
    item->LoadFromXml(element);
    item->SetKind(kinds[(turn + 3) % 8]);
    item->SetPosition(OC50::TVec2(NAN, ys[(turn + 1) % 5]));
    item->SetPosition(item->GetPosition());
    item->SetPassive(turn % 4 == 1);
    if (turn % 5 == 3)
        item->Lock();
    item->HitTest(OC50::TVec2(10.0f, 100.0f));
    item->SetHighlight(true, 2.0f);
    item->SetAlpha(-1.0f);
    item->SetScale(OC50::TVec2(1e30f, -1.0f));
    item->SetVisible(turn % 2 == 0);
    item->GetIndex();
    item->CanTakePipe();
    item->CanTakeIce();
    item->IsFruit();
    if (turn % 2)
        item->OnClick();
    return item;
}

// A station of no kind in particular, as every kind loads and drives its base.
class FuzzStation : public TStation {
public:
    FuzzStation(const TiXmlElement* element, int turn) : TStation(turn, turn % 3) {
        LoadFromXml(element);
        SetPosition(GetPosition());
        SetLayer(GetLayer());
    }
    int32_t GetType() override { return 3; }
    void Update(float seconds) override { ShowProgress(seconds * 30.0f, GetTaskCount() % 2 == 0); }
    bool HitTest(OC50::TVec2 point) override { return HitTestAndHighlight(point); }
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    void Run(int turn) {
        const int32_t layers[] = {INT32_MAX, INT32_MIN, 0, -turn};
        SetLayer(layers[turn % 4]);
        SetPosition(OC50::TVec2(turn % 2 ? NAN : 3e38f, -5.0f));
        for (int i = 0; i < 5; ++i)
            Enqueue();
        for (int i = 0; i < 7; ++i)
            StartTask();
        FinishTask();
        HitTest(OC50::TVec2(0.0f, 0.0f));
        ShowProgress(turn % 2 ? NAN : 0.5f, turn % 3 == 0);
        if (turn % 5 == 4)
            HideProgress();
        SignalTrayFull();
        GetControlPoint();
    }
};

// The fuzzed text as every document above, read again in place.
void RegisterPanelDocuments(const std::string& text) {
    gPanelText = text;
    for (const char* name : kFuzzedDocuments)
        OC50::RegisterMemoryFile(name, gPanelText.data(), static_cast<unsigned>(gPanelText.size()));
}

// Every setter of both panels with the values a level can reach and beyond; no level runs, so
// the HUD's own update finds nothing to show.
void RunHud(TLevelHud& hud, int frame) {
    hud.Update();
    if (TTimerPanel* timer = hud.GetTimerPanel()) {
        const float fractions[] = {1.0f, 0.5f, 0.0f, -0.2f, NAN, 3e38f, -INFINITY};
        timer->SetTimeLeft(fractions[frame % 7]);
        timer->SetTimeElapsed(frame % 2 ? 1e30f : NAN);
    }
    TStatusPanel* status = hud.GetStatusPanel();
    if (!status)
        return;
    status->SetMode(frame % 4);
    status->SetGoal(frame % 2 ? INT_MAX : INT_MIN);
    status->SetScore(frame % 3 ? INT_MIN : INT_MAX);
    status->SetPiasters(-frame);
    const float progress[] = {0.0f, 0.5f, 1.0f, 2.0f, -0.2f, NAN, INFINITY};
    status->SetProgress(progress[frame % 7]);
    TTaskHolder::TTaskMap tasks;
    for (int32_t kind = 0; kind < frame % 4; ++kind)
        tasks.emplace(kind * 3 - 1, TLevelTask(kind * 3 - 1, kind ? -5 : 0, INT_MAX, kind % 2 == 0));
    status->SetTasks(tasks);
}

// The owner of the effects built from one input; it takes the ghosts of the moving images, in
// the level and in the mini-game, answers a mini-game's hand-overs and seats the guests a
// firework cheers.
class FuzzEffectOwner : public TFXMiniGameReceiver, public TFXItemReceiver, public TFXGuestCheer {
public:
    int32_t GetSeatedGuestCount() const override { return seated; }
    int32_t CheerSeatedGuests() override { return seated; }
    int32_t seated = 0;
    void AddEffect(TFXGameEffect* effect) override { effects.emplace_back(effect); }
    void AddScore(int32_t) override {}
    void OnObjectCollected() override {}
    void AddItem(int32_t, bool, OC50::TVec2 position) override { Check(position); }
    void AddBonusStar(int32_t, int32_t, int32_t, bool, OC50::TVec2 position) override { Check(position); }
    // No NaN reaches a hand-over.
    static void Check(OC50::TVec2 position) {
        if (std::isnan(position.x) || std::isnan(position.y))
            std::abort();
    }
    std::vector<std::unique_ptr<TFXGameEffect>> effects;
};

// The element's float attribute as the effects' factories would pass it.
float FuzzFloat(const TiXmlElement* element, const char* name, float fallback) {
    const char* text = element->Attribute(name);
    return text ? static_cast<float>(std::strtod(text, nullptr)) : fallback;
}

void AddEffects(FuzzEffectOwner& owner, const TiXmlElement* element, int turn) {
    const float odd[] = {0.0f, -1.0f, NAN, INFINITY, -1e30f, 3e38f, 0.25f};
    const OC50::TVec2 start(FuzzFloat(element, "x", 100.0f), FuzzFloat(element, "y", 200.0f));
    const OC50::TVec2 end(odd[turn % 7] * 10.0f, 300.0f + odd[(turn + 3) % 7]);
    const float delay = FuzzFloat(element, "start_delay", odd[(turn + 1) % 7]);
    const OC50::TString image("game/coin_gold");
    auto& e = owner.effects;
    e.emplace_back(new TFXTimedEffect(element));
    e.emplace_back(new TFXMoveImage(element, image, start, end, delay));
    e.emplace_back(new TFXMoveImage(element, image, start, start, 0.0f));
    e.emplace_back(new TFXDropItem(image, start, end, 0x2000, turn % 2 == 0, delay));
    e.emplace_back(new TFXDropStar(image, start, end, turn, turn - 1, true, delay));
    e.emplace_back(new TFXProduceItem(image, end, start, 0x10, false, delay));
    e.emplace_back(new TFXProduceStar(image, start, end, 3, turn % 3, turn - 2, false, delay));
    e.emplace_back(new TFXCollectItem(image, start, end, 0x2000 | 0x8000, turn, delay));
    e.emplace_back(new TFXMiniGameThrowAwayObject(image, start, end, delay));
    e.emplace_back(new TFXMiniGameCollectPiaster(image, start, end));
    e.emplace_back(new TFXMiniGameCollectObject(image, start, end, delay));
    e.emplace_back(new TFXMoution(image, start, odd[turn % 7], 12.0f, 1.0f, odd[(turn + 2) % 7]));
    auto* flyImage = new TFXFlyImage(start, nullptr);
    flyImage->SetScale(odd[turn % 7]);
    e.emplace_back(flyImage);
    e.emplace_back(new TFXFlyText(start, element, OC50::TString("+5"), turn % 3 - 1));
    e.emplace_back(new TFXFlyTextImage(start, nullptr, element, OC50::TString("x2"), nullptr));
    e.emplace_back(new TFXFlyGraphics(start, element));
    e.emplace_back(new TFXDebugText(element, OC50::TString("debug"), FuzzFloat(element, "seconds", odd[turn % 7])));
    const char* const scripts[] = {"fx/click.lua", "", "fx/none.lua", "fx/sparkle.lua"};
    const char* script = element->Attribute("effect");
    e.emplace_back(new TFXLuaEffect(start.x, start.y, OC50::TString(script ? script : scripts[turn % 4]), turn));
    e.emplace_back(new TFXPulseText(start, element, OC50::TString("pulse"), FuzzFloat(element, "speed", 2.0f),
                                    FuzzFloat(element, "amplitude", 3.0f), FuzzFloat(element, "fade_in", 0.1f),
                                    FuzzFloat(element, "fade_out", odd[turn % 7])));
    e.emplace_back(new TFXAnimation(start, image, FuzzFloat(element, "fade_in", 0.1f), odd[(turn + 4) % 7]));
    e.emplace_back(new TFXTimedSystem(element));
    owner.seated = turn % 6;
    e.emplace_back(new TFXFireworks(start, element));
}

// Every factory of the level's effect holder, the fuzzed text as its parameters, with the values
// a level can pass and beyond.
void AddHolderEffects(TEffectHolder& holder, int turn) {
    const float odd[] = {0.0f, -1.0f, NAN, INFINITY, -1e30f, 3e38f, 512.5f};
    const OC50::TVec2 at(odd[turn % 7], odd[(turn + 2) % 7]);
    holder.AddDebugText(OC50::TString("debug"), odd[(turn + 1) % 7]);
    for (const int32_t kind : {0, 5, 7, 0x1000, 0x2000, 0x8000, 0x18000, 0x100000, -1, INT32_MAX}) {
        holder.AddDropItemFx(kind, at);
        holder.AddItemCollectFx(kind, turn - 2, at, odd[(turn + 3) % 7]);
    }
    for (const int32_t table : {-1, 0, 4, 5, INT32_MIN}) {
        holder.AddMoneyCollectFx(turn * 1000 - 7, table);
        holder.AddStarProduceFx(turn * 250 - 3, at, table);
        holder.ProduceCoin(0x2000, at, table);
        holder.ProduceBonusCoin(0x4000, at, table);
    }
    for (const int32_t type : {6, 7, 8})
        holder.AddFruitGatherFx(type, at, turn);
    holder.AddMoodUpFx(at, 4000);
    holder.AddMoodDownFx(at, INT32_MAX);
    for (const int32_t kind : {-1, 0, 3, 6, 7})
        holder.AddTaskCompletedFx(at, TLevelTask(kind, 1, 1, true));
    for (int32_t count = -3; count <= 7; ++count)
        holder.AddComboFx(turn, count, at);
    for (const int32_t number : {0, 1, 2, -1, 100})
        holder.AddFireworksFx(at, number);
}

void DrawFrame() {
    OC50::TRenderer* renderer = NullRenderer();
    if (renderer && renderer->BeginDraw()) {
        if (renderer->Begin2d()) {
            TSpriteHolder::Instance()->Draw(TSpriteHolder::kAllLayers);
            renderer->End2d();
        }
        renderer->EndDraw(0);
    }
}

class FuzzOffer : public TBuyOffer {
public:
    FuzzOffer(OC50::TVec2 at, int32_t price, bool canBuy) : m_at(at), m_price(price), m_canBuy(canBuy) {}
    OC50::TVec2 GetOfferPosition() const override { return m_at; }
    OC50::TString GetLabel() const override { return OC50::TString("label"); }
    OC50::TString GetDescription() const override { return OC50::TString("description"); }
    int32_t GetPrice() const override { return m_price; }
    bool CanBuy() const override { return m_canBuy; }

private:
    OC50::TVec2 m_at;
    int32_t m_price;
    bool m_canBuy;
};

// Buy panels beside offers at the centre, in a corner and at odd places, each through every
// state change in its own turns (showing, hiding and buttons twice among them) for 100 frames of
// the UI timer; no window script here, so the button texts run nowhere.
void RunBuyPanels(TGlobals& globals) {
    const OC50::TVec2 places[] = {{512.0f, 384.0f}, {100.0f, 600.0f}, {NAN, 5.0f}, {3e38f, -3e38f}};
    for (int i = 0; i < 4; ++i) {
        FuzzOffer offer(places[i], i % 2 ? INT_MIN : INT_MAX, i % 2 == 0);
        TPanelBuy panel(&offer);
        for (int frame = 0; frame < 100; ++frame) {
            switch ((frame * (i + 1)) % 11) {
            case 0:
                panel.Show();
                break;
            case 2:
            case 3:
                panel.ShowButtons();
                break;
            case 5:
                panel.Hide();
                break;
            case 7:
                panel.SetState(frame % 7 - 1);
                break;
            case 8:
                panel.SetPosition(places[(i + frame) % 4].x, places[(i + frame) % 4].y);
                panel.SetAlpha(frame % 2 ? NAN : 0.5f);
                break;
            case 9:
                panel.SetClosed(false);
                break;
            default:
                break;
            }
            gNow += 16;
            globals.UpdateTimers();
            panel.Update();
            panel.IsClosed();
            if (frame % 25 == 0)
                DrawFrame();
        }
    }
}

// The store's model from the fuzzed store files (states, tags, prices, the objects' documents and
// the buy panel's): laid out, its tags hovered in turns and off them, clicked, bought, cancelled
// and the money pushed to the ends of int, for 120 frames of the game timer while it is drawn,
// the money panel from its fuzzed document showing it and the antiquary's glow asked each frame.
void RunStore(TGlobals& globals) {
    TStoreObjectHolder* store = TStoreObjectHolder::Create();
    store->BuildLayout();
    TStorePanelHolder panel;
    for (int frame = 0; frame < 120; ++frame) {
        const auto& tags = store->GetTags();
        OC50::TVec2 point(-1000.0f, -1000.0f);
        if (frame % 17 == 16)
            point = OC50::TVec2(NAN, NAN);
        else if (!tags.empty() && frame % 5 != 4)
            point = tags[size_t(frame / 7) % tags.size()]->GetOfferPosition();
        gNow += frame % 3 ? 16 : 400;
        globals.UpdateTimers();
        store->UpdateHover(point);
        store->Update();
        panel.Update();
        TStore::CanBuyCollectionItem();
        switch (frame % 13) {
        case 5:
        case 9:
            store->OnMouseDown(point);
            break;
        case 6:
        case 7:
            store->ButtonBuyClick();
            break;
        case 11:
            store->ButtonCancelClick();
            break;
        case 12:
            store->AddMoney(frame % 2 ? INT_MAX : INT_MIN);
            store->EndCollectionsHint();
            store->StoreHintButtonClick();
            break;
        default:
            break;
        }
        if (frame % 30 == 0)
            DrawFrame();
    }
    TStoreObjectHolder::Destroy();
}

// A waiter configured by the document's root (as "config/c_waiter.xml" configures her), moved,
// turned, walked, stood, set cutting and lighting, counting combos; without a level her tray has
// no slots.
std::unique_ptr<TWaiter> MakeWaiter(const TiXmlElement* root) {
    auto waiter = std::make_unique<TWaiter>();
    waiter->LoadFromXml(root);
    waiter->InitFromLevel(root);
    const OC50::TVec2 places[] = {{10.0f, 20.0f}, {NAN, 5.0f}, {3e38f, -3e38f}, {-7.5f, 400.0f}};
    for (int i = 0; i < 4; ++i) {
        waiter->SetPosition(places[i]);
        waiter->SetDirection(places[i], places[(i + 1) % 4]);
        waiter->GetRoute().push_back(places[(i + 2) % 4]);
    }
    waiter->SetState(TWaiter::kWalking);
    for (int32_t action : {0, 0, 1, 1, 2, 7, -1})
        waiter->CountComboAction(action, places[0], action);
    waiter->TakeItem(0x40);
    waiter->RemoveItem(0x40);
    waiter->ShowTrayFull();
    return waiter;
}

// Juice bars of the fuzzed store words (the root's "blender", "blenders_amount" and
// "juice_places_amount") and of words beyond the table's room, from the fuzzed documents: their
// blenders filled, blended and finished, their places filled, shifted, hovered and visited,
// without a level (no waiter, no holders).
void RunJuiceBars(const TiXmlElement* root) {
    TStoreState words;
    words.LoadFromXml(root);
    const int32_t bars[][3] = {{words.blender, words.blenders_amount, words.juice_places_amount},
                               {1, 3, 4}, {99, 7, 9}, {0, -1, -1}, {INT32_MAX, INT32_MIN, INT32_MAX}};
    const float steps[] = {1.0f / 60.0f, 0.0f, -1.0f, 1e30f, NAN, 0.5f};
    for (const auto& bar : bars) {
        TBlenderEngine engine(bar[0], bar[1], bar[2]);
        for (int frame = 0; frame < kFrames; ++frame) {
            const OC50::TVec2 point = frame % 3 ? engine.GetPosition() : OC50::TVec2(float(frame * 13 % 1024), 738.0f);
            engine.HitTest(point);
            engine.Update(steps[frame % 6]);
            if (frame % 9 == 4)
                engine.OnClick();
            if (TBlender* blender = engine.GetBlender(frame % 4)) {
                blender->SetState(frame % 6 - 1);
                blender->SetHover(frame % 2 == 0);
                if (frame % 5 == 0)
                    blender->StartTask();
                if (frame % 7 == 0)
                    blender->FinishTask();
            }
            if (TItemTray* place = engine.GetPlace(frame % 5)) {
                place->SetItem(frame % 4 == 0 ? 0 : frame % 4 == 1 ? INT32_MAX : 0x80);
                place->HitTest(place->GetPosition());
                if (frame % 8 == 0)
                    place->OnClick();
                if (frame % 8 == 3)
                    place->StartTask();
            }
            if (engine.CanPlaceJuice() || frame % 10 == 0)
                engine.PlaceJuice(frame % 2 ? 0x80 : 0x100);
            engine.FindTray(frame % 2 ? 34 : 12, frame % 6 - 1, 0x80);
            engine.GetBlendTime(frame % 3 ? 0x10 : 0x20);
            if (frame % 11 == 0)
                engine.StartTask();
            if (frame % 13 == 6) {
                engine.LockAll();
                engine.UnlockStation(12, frame % 3 - 1);
            } else if (frame % 13 == 9) {
                engine.LockStation(frame % 2 ? 10 : 11, -1);
                engine.UnlockAll();
            }
            if (frame % 20 == 0)
                DrawFrame();
        }
    }
}

// The bar from the fuzzed documents: counters of the fuzzed store words' drink places (and of words
// beyond the counter's room) over their bar blenders, the plates, ice stations of both files, the
// fireworks of two levels and the bartender, driven through their states, hovered, clicked,
// worked and stepped with odd frame times, without a level (no waiter, no holders).
void RunBar(const TiXmlElement* root) {
    TStoreState words;
    words.LoadFromXml(root);
    const int32_t bars[][2] = {{words.bar_blender, words.drink_places_amount}, {1, 4}, {99, 7}, {0, -2},
                               {INT32_MAX, INT32_MIN}};
    const float steps[] = {1.0f / 60.0f, 0.0f, -1.0f, 1e30f, NAN, 0.5f};
    for (const auto& bar : bars) {
        TBarBlender blender(bar[0]);
        TBarCounter counter(&blender, words.furniture, bar[1]);
        std::vector<std::unique_ptr<TDrinkPlate>> plates;
        // The four plates and a kind beside them.
        for (int32_t kind = kDrinkPlate01; kind <= kDrinkPlate04 + 1; ++kind)
            plates.push_back(std::make_unique<TDrinkPlate>(kind));
        std::vector<std::unique_ptr<TIceSt>> ices;
        ices.push_back(std::make_unique<TIceSt>(0, words.ice_box[0], 1));
        ices.push_back(std::make_unique<TIceSt>(1, words.ice_box[1], 2));
        ices.push_back(std::make_unique<TIceSt>(0, -5, 7));
        TSalute salute(words.salute);
        TSalute second(2);
        TBartender bartender;
        for (int frame = 0; frame < kFrames; ++frame) {
            const float seconds = steps[frame % 6];
            const OC50::TVec2 point =
                frame % 3 ? OC50::TVec2(10000.0f, 10000.0f) : OC50::TVec2(float(frame * 17 % 1024), 700.0f);
            TDrinkPlate* plate = plates[size_t(frame) % plates.size()].get();
            counter.HitTest(point);
            counter.Update(seconds);
            blender.Update(seconds);
            if (frame % 9 == 4)
                counter.OnClick();
            if (frame % 5 == 0)
                counter.AddOrder(plate);
            if (frame % 11 == 3)
                blender.SetState(frame % 7 - 1);
            if (frame % 13 == 5)
                blender.SetOrder(frame % 2 ? nullptr : plate);
            if (counter.CanPlaceDrink() || frame % 10 == 0)
                counter.PlaceDrink(frame % 2 ? 0x200 : INT32_MAX);
            counter.FindTray(frame % 2 ? 34 : 15, frame % 6 - 1, 0x200);
            if (frame % 17 == 6) {
                counter.LockAll();
                counter.UnlockStation(15, frame % 3 - 1);
            } else if (frame % 17 == 9) {
                counter.LockStation(frame % 2 ? 13 : 15, -1);
                counter.UnlockAll();
            }
            if (TItemTray* place = counter.GetPlace(frame % 5); place && frame % 8 == 3)
                place->StartTask();
            plate->HitTest(point);
            plate->Update(seconds);
            if (frame % 7 == 3)
                plate->StartTask();
            if (frame % 10 == 5)
                plate->OnClick();
            for (const auto& ice : ices) {
                ice->HitTest(point);
                ice->Update(seconds);
                if (frame % 8 == 2)
                    ice->SetState(frame % 7 - 1);
                if (frame % 5 == 1)
                    ice->StartTask();
                if (frame % 6 == 2)
                    ice->FinishTask();
                ice->CanGiveItem(ice->GetProducedItemMask());
            }
            for (TSalute* fireworks : {&salute, &second}) {
                fireworks->HitTest(point);
                fireworks->Update(seconds);
                if (frame % 9 == 1)
                    fireworks->SetState(frame % 4 - 1);
                if (frame % 3 == 0)
                    fireworks->SetGlowPhase(frame % 8 - 1);
                if (frame % 10 == 7)
                    fireworks->OnClick();
                if (frame % 12 == 8)
                    fireworks->StartTask();
            }
            if (frame % 4 == 0)
                bartender.SetState(frame % 8 - 1);
            bartender.Update(seconds);
            if (frame % 20 == 0)
                DrawFrame();
        }
    }
}

// Monkeys and the dog configured by the fuzzed documents, through every state and glow phase,
// fed, hit and stepped with odd frame times; without a level they have no path, orders or items.
void RunAnimals(std::vector<std::unique_ptr<TObject>>& objects) {
    for (int32_t slot : {0, 1, -3}) {
        auto monkey = std::make_unique<TMonkey>(slot);
        TiXmlElement line("monkey");
        line.SetAttribute("order", slot ? "fruit01" : "lobster");
        line.SetAttribute("time", "nan");
        monkey->InitFromLevel(&line);
        for (int32_t state : {int32_t(TMonkey::kAppear), int32_t(TMonkey::kOrderWait), int32_t(TMonkey::kOrderWait),
                          int32_t(TMonkey::kDisappear), int32_t(7)})
            monkey->SetState(state);
        monkey->SetState(TMonkey::kOrderWait);
        for (int32_t phase : {0, 2, 0, 1, 3, 5, -1, 2})
            monkey->SetGlowPhase(phase);
        monkey->SetGlow(true);
        monkey->SetDelayed();
        monkey->UpdateDelay(1e30f);
        monkey->GetWantedItem();
        objects.push_back(std::move(monkey));
    }
    auto dog = std::make_unique<TDog>();
    dog->ChaseItem(nullptr);
    dog->SetState(TDog::kRun);
    dog->SetState(TDog::kSit);
    objects.push_back(std::move(dog));
}

// World 1's bin, stands, pipe tray, trees, cooler, coconut box and decor from the fuzzed
// documents, the monkeys and the dog, and the scenery: hovered on and off, clicked, worked and
// stepped without a level (no waiter, no holders).
void RunWorldObjects(const TiXmlElement* root) {
    std::vector<std::unique_ptr<TObject>> objects;
    objects.push_back(std::make_unique<TTrashBin>());
    objects.push_back(std::make_unique<TSodaSt>());
    objects.push_back(std::make_unique<TIceCreamSt>());
    objects.push_back(std::make_unique<TCoconutBox>());
    for (const int32_t level : {1, 2, -5})
        objects.push_back(std::make_unique<TCooler>(level));
    RunAnimals(objects);
    objects.push_back(std::make_unique<TPipeTray>(kPipeTray01));
    for (const int32_t slots : {-1, 1, 3, 9})
        objects.push_back(std::make_unique<TTree>(kTree01, kFruit01, slots));
    for (const int32_t kind : {kWall, kCustomersFloor, kWaiterFloor, kIceBox, kTree01})
        for (const int32_t level : {0, 1, -5})
            objects.push_back(std::make_unique<TInteriorObject>(kind, level, 0));
    TWorldEnvironment environment;
    TShipHolder ships(root);
    TSeagullHolder gulls(root);
    TFlyingScenery flying(root);
    flying.SetState(TFlyingScenery::kTakeOff);
    const float steps[] = {1.0f / 60.0f, 0.0f, -1.0f, 1e30f, NAN, 0.1f};
    for (int frame = 0; frame < kFrames; ++frame) {
        const float seconds = steps[frame % 6];
        const OC50::TVec2 point = frame % 2 ? OC50::TVec2(10000.0f, 10000.0f) : OC50::TVec2(float(frame * 17 % 1024), 600.0f);
        for (const auto& object : objects) {
            object->HitTest(point);
            object->Update(seconds);
            if (frame % 10 == 5)
                object->OnClick();
            if (auto* monkey = dynamic_cast<TMonkey*>(object.get()); monkey && frame % 9 == 4) {
                monkey->SetGlow(frame % 18 == 4);
                if (frame % 27 == 4)
                    monkey->Feed();
            }
            if (auto* station = dynamic_cast<TStation*>(object.get()); station && frame % 7 == 3) {
                station->Blink();
                station->StartTask();
                station->FinishTask();
                station->CanGiveItem(station->GetProducedItemMask());
            }
        }
        environment.Update();
        ships.Update();
        gulls.Update();
        flying.Update(seconds);
        ships.SetOffset(flying.GetOffset());
        gulls.SetOffset(flying.GetOffset());
        if (frame == kFrames / 2)
            flying.SetState(TFlyingScenery::kLanding);
        DrawFrame();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NullRenderer();
    const uint32_t key[4] = {1, 2, 3, 4};
    OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    qzos::SetMonotonicSource([] { return gNow; });
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&gTasks);
    TSpriteHolder::Create();
    RegisterPanelDocuments("<panel/>");
    // Over the file map, with the panel documents in its configuration cache.
    TResourceManager::Create();
    const char* const scripts[] = {"fx/click.lua", "fx/click/ring.lua", "fx/click/sparkle.lua", "fx/sparkle.lua"};
    gScripts.reserve(std::size(scripts));
    for (const char* name : scripts) {
        const std::string& kept = gScripts.emplace_back(ReadSource(std::string("assets/") + name));
        OC50::RegisterMemoryFile(name, kept.data(), static_cast<unsigned>(kept.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OC50::TXmlDocument doc;
    doc.Parse(text.c_str());
    RegisterPanelDocuments(text);
    TResourceManager::GetInstance()->ReloadConfig();
    {
        TLevelHud hud;
        std::unique_ptr<TWaiter> waiter = MakeWaiter(doc.RootElement());
        std::vector<std::unique_ptr<TGraphics>> groups;
        std::vector<std::unique_ptr<TItem>> items;
        std::vector<std::unique_ptr<FuzzStation>> stations;
        std::vector<const TiXmlElement*> elements;
        // The document's first elements in pre-order, each a group of its own and an item.
        std::vector<const TiXmlElement*> pending;
        if (const TiXmlElement* root = doc.RootElement())
            pending.push_back(root);
        while (!pending.empty() && static_cast<int>(groups.size()) < kMaxGroups) {
            const TiXmlElement* element = pending.back();
            pending.pop_back();
            groups.push_back(std::make_unique<TGraphics>(element));
            elements.push_back(element);
            items.push_back(MakeItem(element, static_cast<int>(items.size())));
            stations.push_back(std::make_unique<FuzzStation>(element, static_cast<int>(stations.size())));
            stations.back()->Run(static_cast<int>(stations.size()));
            std::vector<const TiXmlElement*> children;
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
                children.push_back(child);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        int turn = 0;
        for (const auto& group : groups) {
            for (const auto& system : group->GetSpriteSystems()) {
                system->SetVisible(turn % 2 == 0, turn % 3 == 0);
                RunAllElements(*system);
            }
            RunGroupOperations(*group, turn++);
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            for (const auto& group : groups)
                group->Update(1.0f / 60.0f);
            for (const auto& item : items)
                item->Update(frame % 29 == 28 ? 1e30f : 1.0f / 60.0f);
            for (const auto& station : stations)
                station->Update(1.0f / 60.0f);
            RunHud(hud, frame);
            if (frame % 20 == 10)
                waiter->SetState(frame % 40 < 20 ? TWaiter::kCutting : TWaiter::kLighting);
            waiter->Update(frame % 29 == 28 ? 1e30f : 1.0f / 60.0f);
            DrawFrame();
            gNow += TFxSpriteAnimTask::kPeriodMs;
            gTasks.RunAll(0);
        }
        // The effects, stepped and deleted as an effect holder does; the pulsing and animated
        // ones are set done half way, the rest end themselves or are deleted at the end.
        FuzzEffectOwner owner;
        TFXHandOver::SetLevelEffects(&owner);
        TFXHandOver::SetLevelItems(&owner);
        TFXHandOver::SetMiniGame(&owner);
        TFXHandOver::SetLevelGuests(&owner);
        TGlobals* globals = TGlobals::GetInstance();
        globals->UpdateTimers();
        for (size_t i = 0; i < elements.size() && i < kMaxEffectElements; ++i)
            AddEffects(owner, elements[i], static_cast<int>(i));
        // The holder takes the ghosts while it lives.
        auto holder = std::make_unique<TEffectHolder>();
        AddHolderEffects(*holder, static_cast<int>(size % 7));
        const int32_t trophies[] = {0, 28, -1, 15};
        size_t nextTrophy = 0;
        std::unique_ptr<TPanelTrophy> trophy;
        for (int frame = 0; frame < kEffectFrames; ++frame) {
            if (!trophy && nextTrophy < std::size(trophies)) {
                trophy = std::make_unique<TPanelTrophy>(trophies[nextTrophy], int32_t(nextTrophy % 3));
                ++nextTrophy;
            }
            gNow += 16;
            if (frame == 100 || frame == 140)
                globals->SetGamePause(frame == 100);
            globals->UpdateTimers();
            holder->Update();
            holder->AddGoalCompletedFx();
            holder->AddExpertCompletedFx();
            if (frame == 200)
                holder->AddTimeIsUpFx();
            for (size_t i = 0; i < owner.effects.size(); ++i) {
                TFXGameEffect* effect = owner.effects[i].get();
                if (frame == 150)
                    effect->SetDone(true);
                effect->Update();
                if (effect->IsDone())
                    owner.effects[i].reset();
            }
            std::erase(owner.effects, nullptr);
            if (trophy) {
                if (frame % 50 == 49 && nextTrophy % 2 == 0)
                    trophy->Close();
                trophy->Update();
                const float alpha = trophy->GetPanelSprite()->GetDrawSpec().alpha;
                if (!(alpha >= 0.0f && alpha <= 1.0f))
                    std::abort();
                if (trophy->IsFinished())
                    trophy.reset();
            }
            if (frame % 30 == 0)
                DrawFrame();
            gTasks.RunAll(0);
        }
        holder.reset();
        RunBuyPanels(*globals);
        RunStore(*globals);
        owner.effects.clear();
        trophy.reset();
        TFXHandOver::ClearLevelGuests(&owner);
        TFXHandOver::ClearLevelEffects(&owner);
        TFXHandOver::ClearLevelItems(&owner);
        TFXHandOver::ClearMiniGame(&owner);
        RunWorldObjects(doc.RootElement());
        RunJuiceBars(doc.RootElement());
        RunBar(doc.RootElement());
    }
    // Whatever a group made goes with it.
    if (TFxSprite::GetLiveCount() != 0 || OC50::TSprite::GetLiveCount() != 0)
        std::abort();
    gTasks.DeleteAll();
    return 0;
}
