/*
 * Runs the level map. The constructor binds the Lua functions, PostChildrenInit reads the places
 * and has Lua texts build the photos and buttons, and after that script calls and keys change the
 * shown world or the chosen level. Each built widget is found again by its name and kept as a
 * handle, so the getters may return null. The chosen level is stored outside the window:
 * SelectLevel writes it and ButtonStartClick reads it back to pick the next game part. Levels run
 * to 60 but the highest level reached runs to 61, so code that uses it as a level has to cut it
 * first.
 */
#include "game/screens/map/TMetaMap.h"

#include "core/foundation/log.h"
#include "core/windows/TButton.h"
#include "core/windows/TImage.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/player/player_progress.h"
#include "game/screens/kit/screen_flow.h"
#include "game/screens/kit/screen_texts.h"

#include <algorithm>

using OC50::TString;

namespace {

// Compared as characters, as the keyboard hands them over.
constexpr int8_t kMetaMapReloadKey = 0x52;    // 'R'
constexpr int8_t kMetaMapWinAllKey = 0x4F;    // 'O'
constexpr int8_t kMetaMapWinHighestKey = 0x54; // 'T'
constexpr int8_t kMetaMapMiniGameKey = 0x4D;  // 'M'
constexpr int8_t kMetaMapCutSceneKey = 0x43;  // 'C'

// The result the cheat keys record; LevelButtonLook answers it with the expert look.
constexpr int32_t kMetaMapExpertResult = 2;

// A button's look and label font, by the names the description defines.
struct TLevelButtonLook {
    // Both point at string literals, so a look can be returned by value and outlive the call.
    const char* graphics;
    const char* font;
};

// A recorded result decides first, and the tasks only pick between two graphics. Without a result,
// only the highest level reached gets the button font: with highest 7, level 7 has it and level 8
// has the disabled font.
TLevelButtonLook LevelButtonLook(int32_t level, int32_t highest) {
    const int32_t result = GetLevelResult(level);
    const bool tasks = GetLevelTasks(level);
    if (result == 1)
        return {tasks ? "MetaMapLevelTasksButtonGraphics" : "MetaMapLevelButtonGraphics", "MetaMapLevelNormalFont"};
    if (result == 2)
        return {tasks ? "MetaMapLevelExpertTasksButtonGraphics" : "MetaMapLevelExpertButtonGraphics",
                "MetaMapLevelExpertFont"};
    if (level == highest && highest <= kLevelCount)
        return {"MetaMapLevelButtonGraphics", "MetaMapLevelButtonFont"};
    return {"MetaMapLevelButtonGraphics", "MetaMapLevelDisabledFont"};
}

// A child that is missing or is no text is skipped, so a description may leave one out.
void SetChildText(const OC50::TWindow& parent, const char* name, const TString& text) {
    if (OC50::TText* window = FindChildOfKind<OC50::TText>(parent, name))
        window->SetText(text);
}

TString GameString(const char* label, const TString& value = TString()) {
    TGameStrings* strings = TGameStrings::GetInstance();
    const TString none;
    return strings ? strings->GetStringXML(label, value, none, none, none, none) : TString();
}

} // namespace

TGameGlobals<TMetaMap> TMetaMap::LuaGlobals() {
    // The constructor and the destructor both use this one table, so what is unbound matches what
    // was bound.
    static constexpr TGameGlobal<TMetaMap> kGlobals[] = {
        {"SelectNextWorld", &PushGameMember<&TMetaMap::SelectNextWorld>, "shows the next world's page of levels"},
        {"SelectPreviousWorld", &PushGameMember<&TMetaMap::SelectPreviousWorld>,
         "shows the previous world's page of levels"},
        {"SelectLevel", &PushGameMember<&TMetaMap::SelectLevel>,
         "makes that level (1 to the last) the one to play and shows its number; others are refused"},
        {"ButtonStartClick", &PushGameMember<&TMetaMap::ButtonStartClick>,
         "leaves for the chosen level: its cut scene, its mini-game, the level itself or the store first"},
    };
    return kGlobals;
}

TMetaMap::TMetaMap() { BindGameGlobals(*this, LuaGlobals()); }

TMetaMap::~TMetaMap() {
    UnbindGameGlobals(*this, LuaGlobals());
    if (m_reloadOnClose)
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
}

const char* TMetaMap::GetClassName() const { return "TMetaMap"; }

void TMetaMap::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // The keys count from 1 and the arrays from 0: "w2_lvl_07_x" fills the x of
    // m_levelPositions[1][6]. The fallback for a coordinate is 0.
    for (int32_t w = 0; w < kMapWorlds; ++w)
        for (int32_t i = 0; i < kMapLevelsPerWorld; ++i)
            m_levelPositions[w][i] = OC50::TPoint(style.GetInt(MetaMapKey(kMetaMapLevelX, w + 1, i + 1), 0),
                                                  style.GetInt(MetaMapKey(kMetaMapLevelY, w + 1, i + 1), 0));
    // One map takes the photos of all the worlds, so equal layers collide across worlds too, and
    // photos that fall back to layer 0 compete for a single place. The stored point is a pair of
    // indices, world and photo, not a position on the screen.
    for (int32_t w = 0; w < kMapWorlds; ++w)
        for (int32_t p = 0; p < kMapPhotosPerWorld; ++p) {
            m_photoPositions[w][p] = OC50::TPoint(style.GetInt(MetaMapKey(kMetaMapPhotoX, w + 1, p + 1), 0),
                                                  style.GetInt(MetaMapKey(kMetaMapPhotoY, w + 1, p + 1), 0));
            // The first photo of a layer keeps it; a later one is never made.
            m_photoOrder.emplace(style.GetInt(MetaMapKey(kMetaMapPhotoLayer, w + 1, p + 1), 0), OC50::TPoint(w, p));
        }
    // The order matters: the photos and buttons need the places read above, and ShowWorld reaches
    // them through the handles these two calls fill.
    CreatePhotos();
    CreateLevelButtons();
    SetChildText(*this, "progress", GetProgressText());
    // The highest level can be 61, which belongs to no world, so it is cut to 60 before the world
    // is looked up.
    ShowWorld(GetWorldForLevel(std::min(GetHighestLevel(), kLevelCount)));
}

// The mode is read afresh on each tick, so a change made elsewhere shows without the map being
// told. One button and its text are shown while the other pair is hidden.
bool TMetaMap::OnTimer() {
    // The button offers the other mode; the text beside it says what the mode played now does.
    const bool relaxed = TPlayerSettings::PlaysRelaxed();
    ShowChild(*this, "btn_casual_mode", !relaxed);
    ShowChild(*this, "casual_mode_about", !relaxed);
    ShowChild(*this, "btn_expert_mode", relaxed);
    ShowChild(*this, "expert_mode_about", relaxed);
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TMetaMap::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    // The cheats swap to the map's own part because the looks of the buttons are chosen only when
    // they are created; a new result shows once the map is built again.
    const TString reload = GamePartSwapText(kGamePartMetaMap);
    if (key == kMetaMapReloadKey) {
        // Only marked here; the destructor does the reload when this map goes.
        m_reloadOnClose = true;
        RunScreenScript(reload);
    }
    if (key == kMetaMapWinAllKey) {
        for (int32_t level = 1; level <= kLevelCount; ++level)
            RecordLevelResult(kMetaMapExpertResult, level);
        RunScreenScript(reload);
    }
    if (key == kMetaMapWinHighestKey) {
        // At 61 no level is left to win, so nothing is recorded, but the map is still rebuilt.
        const int32_t highest = GetHighestLevel();
        if (highest <= kLevelCount)
            RecordLevelResult(kMetaMapExpertResult, highest);
        RunScreenScript(reload);
    }
    if (key == kMetaMapMiniGameKey)
        RunScreenScript(GamePartSwapText(kGamePartMiniGame));
    if (key == kMetaMapCutSceneKey)
        RunScreenScript(GamePartSwapText(kGamePartCutScene));
    return true;
}

void TMetaMap::SelectNextWorld() {
    // The bound is the number of worlds and not the player's progress; ShowWorld covers progress
    // by hiding the arrow.
    if (m_currentWorld < kMapWorlds)
        ShowWorld(m_currentWorld + 1);
}

void TMetaMap::SelectPreviousWorld() {
    if (m_currentWorld > 1)
        ShowWorld(m_currentWorld - 1);
}

void TMetaMap::SelectLevel(int level) {
    // Stored as it is, any other number would show under a label of another level.
    if (level < 1 || level > kLevelCount) {
        OC50::WriteLog(TString::Format("Warning: TMetaMap: SelectLevel(%d) names no level; ignored", level));
        return;
    }
    // Level 27 has index 26, which splits into world index 1 and button index 6, the seventh
    // button of world 2.
    const int32_t index = level - 1;
    // A missing button does not stop the choice: the number text and the stored level are still
    // set.
    if (OC50::TButton* button = GetLevelButton(index / kMapLevelsPerWorld, index % kMapLevelsPerWorld))
        button->SetToggleState(true);
    SetChildText(*this, "levelnumber", GameString("levelnumber", TString::Format("%d", level)));
    SetLevelNumber(level);
}

void TMetaMap::ButtonStartClick() {
    const int32_t level = GetLevelNumber();
    TResourceManager* resources = TResourceManager::GetInstance();
    // Without the resource manager both numbers are 0, so the choice falls to the level itself or
    // the store.
    const int32_t chapter = resources ? resources->GetCutSceneForLevel(level) : 0;
    const int32_t miniGame = resources ? resources->GetMiniGameForLevel(level) : 0;
    int32_t part = kGamePartStore;
    // The order of the tests decides. A level with both a cut scene and a mini-game opens the cut
    // scene while its result is 0, and the mini-game once it has a result.
    if (chapter > 0 && GetLevelResult(level) == 0) {
        // The swap text carries only the part's number, so the chapter has to be stored before the
        // script runs, and so does the mini-game's number below.
        SetCutsceneChapter(chapter);
        part = kGamePartCutScene;
    } else if (miniGame > 0) {
        SetMgLevelNumber(miniGame);
        part = kGamePartMiniGame;
    } else if (level == GetFirstLevelOfWorld() || level < 4) {
        part = kGamePartLevel;
    }
    RunScreenScript(GamePartSwapText(part));
}

void TMetaMap::CreatePhotos() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (!manager)
        return;
    for (const auto& [layer, place] : m_photoOrder) {
        const int32_t w = place.x;
        const int32_t p = place.y;
        // Window names count through all the worlds, while image names restart in each: world
        // index 2 and photo index 0 give window "photo_11" and image "metamap/photo_03_01".
        const TString name = MetaMapPhotoName(w * kMapPhotosPerWorld + p + 1);
        manager->DoLuaString(this, MetaMapPhotoText(name, m_photoPositions[w][p].x, m_photoPositions[w][p].y,
                                                    MetaMapKey(kMetaMapPhotoImage, w + 1, p + 1)));
        // The new window is picked up by its name. If the text made no image of that name, the
        // handle is set to null and ShowWorld passes over it.
        m_photos[w][p].Set(FindChildOfKind<OC50::TImage>(*this, name.CStr()));
    }
}

void TMetaMap::CreateLevelButtons() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (!manager)
        return;
    // Not cut to 60 here: at 61 no button matches as the next level to play.
    const int32_t highest = GetHighestLevel();
    bool first = true;
    for (int32_t w = kMapWorlds - 1; w >= 0; --w)
        for (int32_t i = kMapLevelsPerWorld - 1; i >= 0; --i) {
            // The reverse of the split in SelectLevel: world index 1 and button index 6 give 1 *
            // 20 + 6 + 1 = 27.
            const int32_t level = w * kMapLevelsPerWorld + i + 1;
            const TLevelButtonLook look = LevelButtonLook(level, highest);
            const TString name = MetaMapLevelButtonName(level);
            manager->DoLuaString(this, MetaMapLevelButtonText(name, m_levelPositions[w][i].x, m_levelPositions[w][i].y,
                                                              look.graphics, look.font, level, level));
            OC50::TButton* button = FindChildOfKind<OC50::TButton>(*this, name.CStr());
            m_levelButtons[w][i].Set(button);
            // The group starts at level 60, so the description's own radio buttons stay apart.
            if (first && button)
                button->AddFlags(kBeginGroup);
            // Cleared after level 60 even when its button is missing, so no later button starts
            // the group in its place.
            first = false;
        }
}

void TMetaMap::ShowWorld(int32_t world) {
    // Cut to 60, so that the highest world is a real one and the last level still counts as
    // unlocked.
    const int32_t highest = std::min(GetHighestLevel(), kLevelCount);
    const int32_t highestWorld = GetWorldForLevel(highest);
    if (OC50::TImage* background = FindChildOfKind<OC50::TImage>(*this, "background"))
        if (TResourceManager* resources = TResourceManager::GetInstance())
            background->SetTexture(resources->GetTexture(TString::Format("metamap/back_%02d", world)), 1.0f);
    const TString location = GameString(TString::Format("lbl_world0%d", world).CStr());
    SetChildText(*this, "location_name", location);
    SetChildText(*this, "location_name_shadow", location);
    if (OC50::TWindow* previous = FindChild("btn_previous_location", -1))
        previous->SetVisible(world > 1);
    if (OC50::TWindow* next = FindChild("btn_next_location", -1))
        next->SetVisible(world < highestWorld);
    // Chosen by number: a button that is missing does not move the selection.
    int32_t selection = 0;
    // All the worlds are walked, since the buttons of the others must be hidden and disabled.
    // Levels rise through the loop, so the last enabled one stays selected: with highest 27, world
    // 2 selects 27 and world 1 selects 20.
    for (int32_t w = 0; w < kMapWorlds; ++w)
        for (int32_t i = 0; i < kMapLevelsPerWorld; ++i) {
            const int32_t level = w * kMapLevelsPerWorld + i + 1;
            const bool shown = w + 1 == world;
            const bool enabled = shown && level <= highest;
            if (enabled)
                selection = level;
            if (OC50::TButton* button = GetLevelButton(w, i)) {
                button->SetVisible(shown);
                SetWindowEnabled(*button, enabled);
            }
        }
    // Level 60 won (61) shows the last photo of world 3 too.
    const int32_t limit = highest == kLevelCount ? kLevelCount + 1 : highest;
    // Each photo stands for four levels and shows once the last of them is below the limit: photo
    // index 1 of world 2 needs 20 + 8 = 28 < limit, so it appears when the highest level is 29.
    for (int32_t w = 0; w < kMapWorlds; ++w)
        for (int32_t p = 0; p < kMapPhotosPerWorld; ++p)
            if (OC50::TImage* photo = GetPhoto(w, p))
                photo->SetVisible(w + 1 == world && w * kMapLevelsPerWorld + 4 * (p + 1) < limit);
    // A world without an unlocked level leaves the selection at 0, and level 1 is taken then. The
    // call also stores the level, so merely paging to another world changes the player's chosen
    // level.
    SelectLevel(selection > 0 ? selection : 1);
    m_currentWorld = world;
}

// A stored number below 1 counts as 1, so the first level is open from the start.
int32_t TMetaMap::GetHighestLevel() { return std::clamp(GetMaxLevelNumber(), 1, kHighestLevelLimit); }

TString TMetaMap::GetProgressText() {
    if (GetWorldFinished(kMapWorlds))
        return "100 %";
    // The levels passed are one fewer than the highest reached, and the division rounds down:
    // highest 30 gives 29 * 100 / 60 = 48.
    return TString::Format("%d %%", (GetHighestLevel() - 1) * 100 / kLevelCount);
}

OC50::TButton* TMetaMap::GetLevelButton(int32_t world, int32_t level) const {
    if (world < 0 || world >= kMapWorlds || level < 0 || level >= kMapLevelsPerWorld)
        return nullptr;
    // The cast fits because CreateLevelButtons stores only windows that FindChildOfKind accepted
    // as buttons.
    return static_cast<OC50::TButton*>(m_levelButtons[world][level].Get());
}

OC50::TImage* TMetaMap::GetPhoto(int32_t world, int32_t photo) const {
    if (world < 0 || world >= kMapWorlds || photo < 0 || photo >= kMapPhotosPerWorld)
        return nullptr;
    // As with the buttons, only windows found to be images are stored. A photo that was never made
    // gives null.
    return static_cast<OC50::TImage*>(m_photos[world][photo].Get());
}
