// Graphics groups from arbitrary XML: each of the document's first elements is built as a group
// (its children sprite systems in the registry), every element operation runs on every element
// at several depths, every group operation and fade runs, and the registry draws 60 frames on the
// null device while the effect task steps the effect sprites (the sample click effect's scripts
// are in the file map). Each of those elements also loads an item, which is moved, hit, clicked,
// aged and pulsed with odd kinds and positions. Nothing may crash, hang or outlive its group or
// item. Each also loads a station (pointers, progress bar, graphics), which is moved, layered to
// the ends of the int range, queued, started and finished beyond its pointers, hit and shown
// progress. The same text is also both HUD panel documents: the level HUD is built from them and
// every panel setter runs with extreme values while the frames are drawn.
#include "null_renderer.h"

#include "core/foundation/TTaskList.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "game/effects/TFxSprite.h"
#include "game/effects/TFxSpriteAnimTask.h"
#include "game/effects/TGraphics.h"
#include "game/effects/TSpriteHolder.h"
#include "game/effects/TSpriteSystem.h"
#include "game/core/TResourceManager.h"
#include "game/screens/TLevelHud.h"
#include "game/screens/TStatusPanel.h"
#include "game/screens/TTimerPanel.h"
#include "game/world/TBonusStar.h"
#include "game/world/TItem.h"
#include "game/world/TStation.h"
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

uint64_t gNow = 1000;
OC50::TTaskList gTasks;
// Memory files' bytes outlive their registration.
std::vector<std::string> gScripts;
std::string gPanelText;
const char* const kHudDocuments[] = {"config/game_ui/panel_timer.xml", "config/game_ui/panel_status.xml"};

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

// The fuzzed text as both panel documents, read again in place.
void RegisterPanelDocuments(const std::string& text) {
    gPanelText = text;
    for (const char* name : kHudDocuments)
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
        std::vector<std::unique_ptr<TGraphics>> groups;
        std::vector<std::unique_ptr<TItem>> items;
        std::vector<std::unique_ptr<FuzzStation>> stations;
        // The document's first elements in pre-order, each a group of its own and an item.
        std::vector<const TiXmlElement*> pending;
        if (const TiXmlElement* root = doc.RootElement())
            pending.push_back(root);
        while (!pending.empty() && static_cast<int>(groups.size()) < kMaxGroups) {
            const TiXmlElement* element = pending.back();
            pending.pop_back();
            groups.push_back(std::make_unique<TGraphics>(element));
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
            DrawFrame();
            gNow += TFxSpriteAnimTask::kPeriodMs;
            gTasks.RunAll(0);
        }
    }
    // Whatever a group made goes with it.
    if (TFxSprite::GetLiveCount() != 0 || OC50::TSprite::GetLiveCount() != 0)
        std::abort();
    gTasks.DeleteAll();
    return 0;
}
