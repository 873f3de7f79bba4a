/*
 * Registers the named sections of a state dump and fills each one from whatever window, session or
 * holder is alive when the dump is taken. AddGameStateSections hands TStateDump one callback per
 * section, and the callbacks capture nothing: they look their objects up again at each run. A
 * missing object ends or shortens its section instead of failing, so a reader must accept absent
 * keys. The helpers above the sections find windows by name, turn effects, hints and panels into
 * key and value pairs, and render stored preferences as text. Lists become numbered prefixes that
 * start at 1, such as "item1.".
 */
#include "game/app/game_state_dump.h"

#include "core/render/TTextGraphic.h"
#include "core/shell/TPrefsDB.h"
#include "core/sprites/TTextSprite.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/player/player_progress.h"
#include "game/core/runtime/TStateDump.h"
#include "game/core/level/TTaskHolder.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/flying/TFXCollectItem.h"
#include "game/effects/flying/TFXDropItem.h"
#include "game/effects/flying/TFXDropStar.h"
#include "game/effects/flying/TFXFlyGraphics.h"
#include "game/effects/flying/TFXFlyImage.h"
#include "game/effects/flying/TFXFlyText.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/flying/TFXMoution.h"
#include "game/effects/flying/TFXProduceItem.h"
#include "game/effects/flying/TFXProduceStar.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/minigame/effects/TFXMiniGameGlassSlide.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameStatusPanel.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/collections/TPanelBuyCollection.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/hints/TTimedHint.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TCooler.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TDog.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TFruit.h"
#include "game/world/scenery/TSceneryPass.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "game/world/stations/TSalute.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/scenery/TWorldEnvironment.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stands in for a user number when the preferences of the installation, not of one player, are
// read. It is negative, so it can't be mistaken for a player's number as long as those are zero or
// more, which WritePrefs checks.
constexpr int kInstallation = -1;

// Reads one preference in two calls: the first passes no buffer and serves only to learn the size,
// the second fills a string of exactly that size. A size of zero or less gives an empty string.
// Bytes are kept as stored, a closing zero included, because PrefsValueText decides by that zero
// whether the value is text.
std::string StoredValue(OC50::TPrefsDB& prefs, const OC50::TString& key, int user) {
    const int size = prefs.GetBlob(key, nullptr, 0, user);
    if (size <= 0)
        return std::string();
    // The string must have its full length before the second call, which writes straight into its
    // storage.
    std::string bytes(size_t(size), '\0');
    prefs.GetBlob(key, bytes.data(), size, user);
    return bytes;
}

// Writes every key of one owner, the installation or the current player, with its value as
// readable text. It writes nothing while the settings or their database are missing.
void WritePrefs(TStateDump& dump, bool installation) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    OC50::TPrefsDB* prefs = settings ? settings->GetPrefsDB() : nullptr;
    if (!prefs)
        return;
    const int user = installation ? kInstallation : prefs->GetCurrentUser();
    // With no current player the user number is negative and the section stays empty. Without this
    // test a current user of -1 would equal kInstallation, and the installation's values would
    // appear as the player's.
    if (user < 0 && !installation)
        return;
    // The stored key itself becomes the dump key, with no prefix, so the names in these two
    // sections are whatever the database holds.
    for (const OC50::TString& key : prefs->GetKeys(user))
        dump.Add(std::string(key.CStr()), PrefsValueText(StoredValue(*prefs, key, user)));
}

// The mini-game's hints, HUD values, the level's best score and the piasters.
void WriteMiniGameTutorial(TStateDump& dump, const TMiniGame& window, const TMiniGameSession& session) {
    dump.Add("hints_queued", int(session.GetHintQueueSize()));
    const TTimedHint* hint = session.GetCurrentHint();
    // With no running hint the name is written as an empty text, while AddTimedHint writes "none"
    // for the same case. A reader of the dump has to treat the two forms alike.
    dump.Add("hint", hint ? hint->GetName() : OC50::TString());
    // True only when a hint runs, has a panel and that panel is shown; a hint that has no panel
    // yet counts as not shown.
    dump.Add("hint_shown", hint && hint->GetPanel() && hint->GetPanel()->IsShown());
    dump.Add("timer_frozen", session.IsTimerFrozen());
    if (const TMiniGameHud* hud = window.GetHud()) {
        const TMiniGameStatusPanel* status = hud->GetStatusPanel();
        // The conditional inside the test lets a missing status panel and a missing text sprite
        // take the same way out: neither "hud_points" nor "hud_glass" is written.
        if (const OC50::TTextSprite* points = status ? status->GetPointsText().get() : nullptr) {
            if (points->GetTextGraphic())
                dump.Add("hud_points", points->GetTextGraphic()->GetText());
            // This is the visibility of the points text, not of a glass sprite. It is written even
            // when the sprite has no text graphic, so "hud_glass" can appear without "hud_points".
            dump.Add("hud_glass", points->IsVisible());
        }
        if (const OC50::TTextSprite* score = status ? status->GetScoreText().get() : nullptr)
            if (score->GetTextGraphic())
                dump.Add("hud_score", score->GetTextGraphic()->GetText());
    }
    dump.Add("best_score", GetMgLevelScore(-1));
    dump.Add("piasters", GetPiastersNumber());
}

// Finds the window by its name under the root window. The cast gives null both when no such child
// exists and when the child of that name has another type, so callers need a single null test. The
// pointer is borrowed and is looked up afresh for each dump.
TMiniGame* MiniGameWindow() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMiniGame*>(root->FindChild("minigame", -1)) : nullptr;
}

// Works as MiniGameWindow does, for the window named "collections". The name has to match the one
// the window is created under, or the section stays empty.
TCollections* CollectionsWindow() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TCollections*>(root->FindChild("collections", -1)) : nullptr;
}

// A tutorial's running hint: its name, phase and panel.
void AddTimedHint(TStateDump& dump, const TTimedHint* hint) {
    // The key "hint" is always written, so a reader can tell "no hint is running" from a section
    // that was not filled. The state and panel keys follow only when there is something to
    // describe.
    dump.Add("hint", hint ? std::string(hint->GetName().CStr()) : std::string("none"));
    if (!hint)
        return;
    dump.Add("hint.state", hint->GetState());
    if (const TPanelHint* panel = hint->GetPanel())
        dump.Add("hint.panel", panel->GetState());
}

// Writes the same key in both cases: the panel's state while a panel exists, otherwise the word
// "none". Shared by the store and the collections sections, so both read alike.
void AddBuyPanel(TStateDump& dump, const TPanelBuy* panel) {
    if (panel)
        dump.Add("buy_panel.state", panel->GetState());
    else
        dump.Add("buy_panel.state", "none");
}

// Looks for "thegame" under the root window, as the other two window lookups do. The cast also
// turns a window of another type into null.
TGame* LevelWindow() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TGame*>(root->FindChild("thegame", -1)) : nullptr;
}

// Gives the text a sprite shows, or an empty string when the pointer is null, the sprite is not a
// text sprite, or it has no text graphic yet. A dynamic_cast of a null pointer yields null, so the
// pointer needs no test of its own.
std::string SpriteText(const OC50::TSpritePtr& sprite) {
    const auto* text = dynamic_cast<const OC50::TTextSprite*>(sprite.get());
    const OC50::TTextGraphic* graphic = text ? text->GetTextGraphic() : nullptr;
    return graphic ? std::string(graphic->GetText().CStr()) : std::string();
}

// Names the kind of an effect that WriteEffect has already found to be a TFXMoveImage. The first
// matching type wins, so a type that derives from another one in this chain has to be tested
// before it. A move that matches none of them is plain "move".
const char* MoveImageKind(const TFXGameEffect* effect) {
    if (dynamic_cast<const TFXCollectItem*>(effect))
        return "collect";
    if (dynamic_cast<const TFXProduceItem*>(effect))
        return "produce";
    if (dynamic_cast<const TFXProduceStar*>(effect))
        return "produce_star";
    if (dynamic_cast<const TFXDropItem*>(effect))
        return "drop";
    if (dynamic_cast<const TFXDropStar*>(effect))
        return "drop_star";
    return "move";
}

// What the effect is, what it shows and where it is now: "kind", "what", "x" and "y".
void WriteEffect(TStateDump& dump, const std::string& prefix, const TFXGameEffect* effect) {
    // These defaults remain for an effect that no branch below recognises: it is still listed, as
    // "other", without "what" and with the position as default-constructed. A new effect type
    // therefore needs its own branch to show more.
    std::string kind = "other", what;
    OC50::TVec2 at;
    // The chain tests the general moving image first and leaves the finer distinction to
    // MoveImageKind, so its subtypes share one way of reading image and position.
    if (const auto* image = dynamic_cast<const TFXMoveImage*>(effect)) {
        kind = MoveImageKind(effect);
        what = image->GetImage().CStr();
        at = image->GetPosition();
    } else if (const auto* text = dynamic_cast<const TFXFlyText*>(effect)) {
        kind = "text";
        what = SpriteText(text->GetSprite());
        at = text->GetPosition();
    } else if (const auto* flyImage = dynamic_cast<const TFXFlyImage*>(effect)) {
        // No "what" is set for this kind, so its entry holds just the kind and the position.
        kind = "image";
        at = flyImage->GetPosition();
    } else if (const auto* banner = dynamic_cast<const TFXFlyGraphics*>(effect)) {
        kind = "banner";
        // The banner's words sit in the element named "text" of its graphics. Missing graphics or
        // a missing element both give a null label, and then "what" is left out.
        TSpriteSystemElement* label = banner->GetGraphics() ? banner->GetGraphics()->FindElement(OC50::TString("text")) : nullptr;
        what = label ? SpriteText(label->GetSprite()) : std::string();
        at = banner->GetPosition();
    } else if (const auto* lua = dynamic_cast<const TFXLuaEffect*>(effect)) {
        kind = "lua";
        what = lua->GetSprite()->GetLoadedEffect().CStr();
        // The place comes from the draw matrix: its third vector, m[2], holds the translation, so
        // x and y there are where the sprite is drawn. A matrix that moves by (300, 120) gives x
        // 300 and y 120.
        const OC50::TMat3& m = lua->GetSprite()->GetDrawSpec().matrix;
        at = OC50::TVec2(m[2].x, m[2].y);
    } else if (const auto* slide = dynamic_cast<const TFXMiniGameGlassSlide*>(effect)) {
        kind = "glass";
        // A slide without a glass keeps the default position but is still listed with its kind.
        if (slide->GetGlass())
            at = slide->GetGlass()->GetPosition();
    }
    dump.Add(prefix + "kind", kind);
    // An empty "what" is not written at all, so its absence means either that the kind has none or
    // that its text is empty at the moment. The prefix already ends with a dot: "effect2." gives
    // "effect2.what".
    if (!what.empty())
        dump.Add(prefix + "what", what);
    dump.Add(prefix + "x", at.x);
    dump.Add(prefix + "y", at.y);
}

} // namespace

// Turns a stored value into something printable. Bytes with exactly one zero, at the very end,
// count as text and lose that zero; everything else is written in hexadecimal after "hex:". The
// bytes 'a', 'b', 0 give "ab", the same two letters without the zero give "hex:6162", a lone zero
// gives an empty text, and no bytes at all give "hex:".
std::string PrefsValueText(const std::string& bytes) {
    // The first zero found must also be the last byte. For 'a', 0, 'b', 0 the search stops at 1
    // while the last index is 3, so the value goes on to the hexadecimal form and no part of it is
    // lost.
    if (!bytes.empty() && bytes.back() == '\0' && bytes.find('\0') == bytes.size() - 1)
        return bytes.substr(0, bytes.size() - 1);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex = "hex:";
    // The byte has to be unsigned: a negative char shifted right would index before the digit
    // table. The value 233 gives 233 >> 4 = 14 and 233 & 15 = 9, hence "e9".
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// GameInit calls this once the game's singletons exist, and GameShutdown clears the sections
// before it destroys them. The "game" section depends on that order, since it uses TGlobals
// without a null test. A new section should look its objects up inside the callback, as these do,
// because levels and windows come and go between dumps.
void AddGameStateSections() {
    TStateDump::AddSection("game", [](TStateDump& dump) { dump.Add("part", TGlobals::GetInstance()->GetGamePart()); });
    // Names the window on top of the modal stack. With no window manager or no top window the
    // section has no keys.
    TStateDump::AddSection("modal", [](TStateDump& dump) {
        OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
        const OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
        if (top)
            dump.Add("name", top->GetName());
    });
    // Filled only while the level window is open; both values come from the window, not from the
    // level session.
    TStateDump::AddSection("level", [](TStateDump& dump) {
        if (const TGame* game = LevelWindow()) {
            dump.Add("state", game->GetState());
            dump.Add("fade", game->GetFadeAlpha());
        }
    });
    // Has three depths: without the window nothing is written, without its session only "state"
    // and "exit", and the object and effect parts need their own holders. The tutorial and HUD
    // part comes last and needs only the window and the session.
    TStateDump::AddSection("minigame", [](TStateDump& dump) {
        const TMiniGame* window = MiniGameWindow();
        if (!window)
            return;
        dump.Add("state", window->GetState());
        dump.Add("exit", window->GetPendingAction());
        const TMiniGameSession* session = window->GetSession();
        if (!session)
            return;
        dump.Add("time_left", session->GetTimeLeft());
        dump.Add("score", session->GetScore());
        if (const TMiniGameObjectHolder* objects = session->GetObjectHolder()) {
            dump.Add("count", objects->GetCollectedCount());
            dump.Add("glasses", objects->GetFullGlassCount());
            int index = 0;
            for (const auto& fruit : objects->GetObjects()) {
                // The number is the object's place in the list at this moment, counted from 1, and
                // not a lasting identity: when an earlier object leaves the list, the later ones
                // move down by one in the next dump.
                const std::string prefix = "fruit" + std::to_string(++index) + ".";
                dump.Add(prefix + "kind", fruit->GetType());
                dump.Add(prefix + "x", fruit->GetPosition().x);
                dump.Add(prefix + "y", fruit->GetPosition().y);
                dump.Add(prefix + "lock", fruit->IsLocked());
            }
        }
        if (const TMiniGameEffectHolder* effects = session->GetEffectHolder()) {
            // Negated on purpose of the key's meaning: the value is true while the start of the
            // level is still running and false once it is over.
            dump.Add("level_start", !effects->IsLevelStartOver());
            // The empty glass, while it slides in.
            if (const TFXGameEffect* glassIn = effects->GetGlassIn())
                WriteEffect(dump, "glass_in.", glassIn);
            int index = 0;
            for (const auto& effect : effects->GetEffects())
                WriteEffect(dump, "effect" + std::to_string(++index) + ".", effect.get());
        }
        WriteMiniGameTutorial(dump, *window, *session);
    });
    TStateDump::AddSection("tasks", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
        if (!tasks)
            return;
        dump.Add("earned", tasks->GetEarned());
        dump.Add("goal", tasks->GetGoal());
        dump.Add("expert", tasks->GetExpert());
        dump.Add("bonus", tasks->GetBonus());
        dump.Add("time_left", tasks->GetTimeLeft());
        int index = 0;
        // The map's own key is not used, as each task carries its kind. The numbering follows the
        // map's order.
        for (const auto& [kind, task] : tasks->GetTasks()) {
            const std::string prefix = "task" + std::to_string(++index) + ".";
            dump.Add(prefix + "kind", task.kind);
            dump.Add(prefix + "current", task.current);
            dump.Add(prefix + "target", task.target);
            dump.Add(prefix + "done", task.done);
        }
    });
    TStateDump::AddSection("characters", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
        if (!characters)
            return;
        // This is the holder's own customer count. It need not equal the number of "character"
        // entries below, which also include monkeys and list only those customers found at a
        // table.
        dump.Add("count", characters->GetCustomerCount());
        if (TWaiter* waiter = characters->GetWaiter()) {
            dump.Add("waiter.x", waiter->GetPosition().x);
            dump.Add("waiter.y", waiter->GetPosition().y);
            dump.Add("waiter.action", waiter->GetAction());
            // The tray is one comma-separated text with an entry for each slot up to the capacity,
            // and 0 for an empty one, so a position in the text is a slot. With three slots, an
            // item of type 5 in the first and one of type 2 in the last give "5,0,2".
            std::string tray;
            for (int32_t slot = 0; slot < waiter->GetCapacity(); ++slot) {
                TItem* item = waiter->GetTrayItem(slot);
                tray += (slot ? "," : "") + std::to_string(item ? item->GetType() : 0);
            }
            dump.Add("waiter.tray", tray);
            dump.Add("waiter.combo_action", waiter->GetComboAction());
            dump.Add("waiter.combo_count", waiter->GetComboCount());
        }
        if (TBartender* bartender = characters->GetBartender()) {
            dump.Add("bartender.action", bartender->GetAction());
            dump.Add("bartender.stand", bartender->GetStandIndex());
            dump.Add("bartender.timer", bartender->GetStandTimer());
        }
        // One running number serves both loops. Customers at tables 0 and 3 and a monkey in slot 1
        // become character1, character2 and character3 with the slots 0, 3 and 1. "slot" therefore
        // means a table or a monkey slot depending on "kind".
        int index = 0;
        // The seated customers by table, then the present monkeys by slot.
        for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table) {
            TCustomer* customer = characters->GetTableCustomer(table);
            if (!customer)
                continue;
            const std::string prefix = "character" + std::to_string(++index) + ".";
            dump.Add(prefix + "kind", "customer");
            dump.Add(prefix + "slot", table);
            dump.Add(prefix + "state", customer->GetState());
            dump.Add(prefix + "mood", customer->GetMood());
            dump.Add(prefix + "x", customer->GetPosition().x);
            dump.Add(prefix + "y", customer->GetPosition().y);
        }
        for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot) {
            TMonkey* monkey = characters->GetMonkey(slot);
            if (!monkey)
                continue;
            const std::string prefix = "character" + std::to_string(++index) + ".";
            dump.Add(prefix + "kind", "monkey");
            dump.Add(prefix + "slot", slot);
            dump.Add(prefix + "state", monkey->GetState());
            // The monkey's timer is what the dump calls "patience"; customers have "mood" in its
            // place.
            dump.Add(prefix + "patience", monkey->GetTimer());
            dump.Add(prefix + "x", monkey->GetPosition().x);
            dump.Add(prefix + "y", monkey->GetPosition().y);
        }
        if (TDog* dog = characters->GetDog()) {
            dump.Add("dog.action", dog->GetAction());
            dump.Add("dog.x", dog->GetPosition().x);
            dump.Add("dog.y", dog->GetPosition().y);
        }
    });
    TStateDump::AddSection("items", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TItemHolder* items = session ? session->GetItemHolder() : nullptr;
        if (!items)
            return;
        // The list may hold null entries. They are left out of the count and of the numbering
        // alike, so "count" equals the highest item number: an item, a null and an item give a
        // count of 2, item1 and item2.
        const auto& held = items->GetItems();
        const auto present = std::count_if(held.begin(), held.end(), [](const auto& item) { return item != nullptr; });
        dump.Add("count", static_cast<int64_t>(present));
        int index = 0;
        for (const auto& item : held) {
            if (!item)
                continue;
            const std::string prefix = "item" + std::to_string(++index) + ".";
            dump.Add(prefix + "kind", item->GetType());
            dump.Add(prefix + "x", item->GetPosition().x);
            dump.Add(prefix + "y", item->GetPosition().y);
            dump.Add(prefix + "live", item->GetLiveTime());
            dump.Add(prefix + "passive", item->IsPassive());
            dump.Add(prefix + "locked", item->IsLocked());
        }
    });
    TStateDump::AddSection("stations", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TStationHolder* stations = session ? session->GetStationHolder() : nullptr;
        if (!stations)
            return;
        // Covers every object in the list, decor included. The bar counter and the juice bar are
        // not part of it.
        dump.Add("count", static_cast<int64_t>(stations->GetObjects().size()));
        int index = 0;
        for (const auto& object : stations->GetObjects()) {
            // Two numbers are involved: the one in the prefix is the place in the list from 1,
            // while "index" below is the object's own.
            const std::string prefix = "station" + std::to_string(++index) + ".";
            dump.Add(prefix + "kind", object->GetType());
            dump.Add(prefix + "index", object->GetIndex());
            // Decor has no level or tasks of its own to show.
            if (auto* station = dynamic_cast<TStation*>(object.get())) {
                dump.Add(prefix + "level", station->GetLevel());
                dump.Add(prefix + "tasks", station->GetTaskCount());
            }
            // A tree's slots: the ageing time each fruit has left ("-" an empty slot).
            if (auto* tree = dynamic_cast<TTree*>(object.get())) {
                std::string fruits;
                for (int32_t slot = 0; slot < tree->GetSlotCount(); ++slot) {
                    const TFruit* fruit = tree->GetFruit(slot);
                    // The remaining time is written in hundredths, with the fraction cut off:
                    // 0.256 becomes 25. A tree with such a fruit in the first slot and nothing in
                    // the second gives "25,-".
                    fruits += (slot ? "," : "") + (fruit ? std::to_string(int(fruit->GetRemaining() * 100.0f)) : "-");
                }
                dump.Add(prefix + "fruits", fruits);
            }
            if (auto* bin = dynamic_cast<TTrashBin*>(object.get()))
                dump.Add(prefix + "scale", bin->GetScale());
            if (auto* cooler = dynamic_cast<TCooler*>(object.get()))
                dump.Add(prefix + "glass", cooler->GetState());
            // The type tests are separate and not an else-if chain, so an object gets the keys of
            // every type it matches. Several of them write "state", whose meaning therefore
            // depends on the station's "kind".
            if (auto* barBlender = dynamic_cast<TBarBlender*>(object.get())) {
                dump.Add(prefix + "state", barBlender->GetState());
                dump.Add(prefix + "left", barBlender->GetTimeLeft());
            }
            if (auto* ice = dynamic_cast<TIceSt*>(object.get())) {
                dump.Add(prefix + "state", ice->GetState());
                dump.Add(prefix + "drink", ice->GetDrinkKind());
                dump.Add(prefix + "left", ice->GetTimer());
                dump.Add(prefix + "iced", ice->GetProducedItemMask());
            }
            if (auto* salute = dynamic_cast<TSalute*>(object.get())) {
                dump.Add(prefix + "state", salute->GetState());
                dump.Add(prefix + "glow", salute->GetGlowPhase());
                dump.Add(prefix + "spray", salute->GetSprayTimer());
            }
            // Outside the type tests, so decor reports its lock too.
            dump.Add(prefix + "locked", object->IsLocked());
        }
        // The bar counter, held outside the list: its queue of plates and each place's drink.
        if (TBarCounter* counter = stations->GetBarCounter()) {
            // An empty text marks the first entry, which works because a number never turns into
            // an empty string. No plates give an empty "counter.queue".
            std::string queue;
            for (TDrinkPlate* plate : counter->GetQueue())
                queue += (queue.empty() ? "" : ",") + std::to_string(plate->GetType());
            dump.Add("counter.queue", queue);
            dump.Add("counter.locked", counter->IsLocked());
            for (int32_t j = 0; j < counter->GetPlaceCount(); ++j) {
                TItemTray* place = counter->GetPlace(j);
                // Places are numbered from 1 in the dump but from 0 in GetPlace, so
                // "counter.place1." describes place 0.
                const std::string prefix = "counter.place" + std::to_string(j + 1) + ".";
                // The value is a mask of produced items and not an item type, unlike the numbers
                // in the queue.
                dump.Add(prefix + "item", place->GetProducedItemMask());
                dump.Add(prefix + "reserved", place->IsReserved());
                dump.Add(prefix + "tasks", place->GetTaskCount());
            }
        }
        // The juice bar, held outside the list: each blender's state and time, each place's juice.
        if (TBlenderEngine* engine = stations->GetBlenderEngine()) {
            // The juice bar's keys all begin with "engine." and, like the counter's, are missing
            // altogether when the level has no such station.
            dump.Add("engine.tasks", engine->GetTaskCount());
            dump.Add("engine.locked", engine->IsLocked());
            for (int32_t i = 0; i < engine->GetBlenderCount(); ++i) {
                const TBlender* blender = engine->GetBlender(i);
                const std::string prefix = "engine.blender" + std::to_string(i + 1) + ".";
                dump.Add(prefix + "state", blender->GetState());
                dump.Add(prefix + "left", blender->GetTimeLeft());
            }
            for (int32_t j = 0; j < engine->GetPlaceCount(); ++j) {
                TItemTray* place = engine->GetPlace(j);
                const std::string prefix = "engine.place" + std::to_string(j + 1) + ".";
                dump.Add(prefix + "item", place->GetProducedItemMask());
                dump.Add(prefix + "reserved", place->IsReserved());
                dump.Add(prefix + "tasks", place->GetTaskCount());
            }
        }
    });
    TStateDump::AddSection("effects", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr;
        if (!effects)
            return;
        const auto& held = effects->GetEffects();
        const auto isGhost = [](const TFXGameEffect* effect) { return dynamic_cast<const TFXMoution*>(effect) != nullptr; };
        // The total includes the ghosts, so the number of listed effects is "count" minus
        // "ghosts": five held effects with two ghosts among them give effect1 to effect3.
        dump.Add("count", static_cast<int64_t>(held.size()));
        // The trail ghosts come and go every few frames: counted, not listed.
        dump.Add("ghosts", static_cast<int64_t>(std::count_if(held.begin(), held.end(), isGhost)));
        int index = 0;
        // The number goes up only when an effect is written, since the increment stands inside the
        // guarded call. Skipped ghosts thus leave no gaps.
        for (const TFXGameEffect* effect : held)
            if (!isGhost(effect))
                WriteEffect(dump, "effect" + std::to_string(++index) + ".", effect);
    });
    TStateDump::AddSection("scenery", [](TStateDump& dump) {
        const TLevelSession* session = TLevelSession::GetInstance();
        const TWorldEnvironment* environment = session ? session->GetWorldEnvironment() : nullptr;
        if (!environment)
            return;
        // Writes one holder's objects under the given name, starting again from 1 for each holder,
        // as in "ship1.x" and "seagull1.x". A missing holder adds no keys and does not keep the
        // other from being written.
        const auto passes = [&dump](const char* name, const TSceneryHolder* holder) {
            if (!holder)
                return;
            int index = 0;
            for (const auto& pass : holder->GetObjects()) {
                const std::string prefix = name + std::to_string(++index) + ".";
                dump.Add(prefix + "x", pass->GetPosition().x);
                dump.Add(prefix + "y", pass->GetPosition().y);
                dump.Add(prefix + "wait", pass->GetAppearDelay());
            }
        };
        passes("ship", environment->GetShipHolder());
        passes("seagull", environment->GetSeagullHolder());
    });
    TStateDump::AddSection("trophies", [](TStateDump& dump) {
        // Asks for the application's own session type, as the trophies are reached through it and
        // not through the TLevelSession pointer the earlier sections use.
        const TAppLevelSession* session = TAppLevelSession::Get();
        const TTrophyHolder* trophies = session ? session->GetTrophies() : nullptr;
        if (!trophies)
            return;
        std::string queue;
        // Trophy numbers in queue order, separated by commas; an empty queue is still written, as
        // an empty text.
        for (const int32_t trophy : trophies->GetQueue())
            queue += (queue.empty() ? "" : ",") + std::to_string(trophy);
        dump.Add("queue", queue);
        dump.Add("holds_level", trophies->HoldsLevel());
        if (const TPanelTrophy* panel = trophies->GetPanel()) {
            dump.Add("panel.state", panel->GetState());
            dump.Add("panel.alpha", panel->GetPanelSprite()->GetDrawSpec().alpha);
        } else {
            dump.Add("panel.state", "none");
        }
    });
    // The tutorial: scripts still queued, and the running one's phase, what it still waits for and
    // has to do, and its panel.
    TStateDump::AddSection("hints", [](TStateDump& dump) {
        const TAppLevelSession* session = TAppLevelSession::Get();
        const THintHolder* hints = session ? session->GetHints() : nullptr;
        if (!hints)
            return;
        dump.Add("queued", static_cast<int64_t>(hints->GetQueueSize()));
        const THintScript* script = hints->GetCurrent();
        if (!script) {
            // "script" appears only here, with the value "none". A running script is recognised by
            // "script.state" and the other keys that begin with "script.".
            dump.Add("script", "none");
            return;
        }
        dump.Add("script.state", script->GetState());
        dump.Add("script.start_conditions", static_cast<int64_t>(script->GetStartConditions().size()));
        dump.Add("script.start_actions", static_cast<int64_t>(script->GetStartActions().size()));
        dump.Add("script.finish_conditions", static_cast<int64_t>(script->GetFinishConditions().size()));
        dump.Add("script.finish_actions", static_cast<int64_t>(script->GetFinishActions().size()));
        if (const TPanelHint* panel = script->GetPanel()) {
            dump.Add("panel.state", panel->GetState());
            dump.Add("panel.alpha", panel->GetAlpha());
            dump.Add("panel.button", panel->HasButton());
            // The swell of a click its locks turned away.
            dump.Add("panel.scale", panel->GetPulse().GetScale());
        } else {
            dump.Add("panel.state", "none");
        }
    });
    // The store: the money it offers, its tutorial's running hint and the buy panel.
    TStateDump::AddSection("store", [](TStateDump& dump) {
        // The store's section hangs on this holder and not on a window lookup, so it is filled for
        // as long as the holder exists.
        const TStoreObjectHolder* store = TStoreObjectHolder::GetInstance();
        if (!store)
            return;
        dump.Add("money", store->GetMoney());
        dump.Add("hints_queued", static_cast<int64_t>(store->GetHintQueueSize()));
        AddTimedHint(dump, store->GetRunningHint());
        AddBuyPanel(dump, store->GetBuyPanel());
    });
    // The antiquary's screen over the store: each door's grade ("shut" behind a closed door), its
    // tutorial, the buy panel and the trophies it announces.
    TStateDump::AddSection("collections", [](TStateDump& dump) {
        const TCollections* window = CollectionsWindow();
        if (!window)
            return;
        // One entry for each collection, in index order, so the position tells which door is
        // meant. If the first and third of three had grades 2 and 0 and the second were closed,
        // the text would be "2,shut,0".
        std::string grades;
        for (int32_t collection = 0; collection < TCollectionItem::kCollectionCount; ++collection) {
            const TCollectionItem* item = window->GetItem(collection);
            grades += (grades.empty() ? "" : ",") + (item ? std::to_string(item->GetGrade()) : std::string("shut"));
        }
        dump.Add("grades", grades);
        dump.Add("hints_queued", static_cast<int64_t>(window->GetHints().GetQueueSize()));
        AddTimedHint(dump, window->GetHints().GetRunning());
        AddBuyPanel(dump, window->GetBuyPanel());
        std::string queue;
        // This queue and panel are the window's own, apart from those of the level session in the
        // "trophies" section, hence the different key names.
        for (const int32_t trophy : window->GetTrophyQueue())
            queue += (queue.empty() ? "" : ",") + std::to_string(trophy);
        dump.Add("trophy_queue", queue);
        if (const TPanelTrophy* panel = window->GetTrophyPanel())
            dump.Add("trophy_panel.state", panel->GetState());
        else
            dump.Add("trophy_panel.state", "none");
    });
    // The two preference sections share one writer; true selects the installation's values and
    // false, below, the current player's.
    TStateDump::AddSection("install", [](TStateDump& dump) { WritePrefs(dump, true); });
    TStateDump::AddSection("player", [](TStateDump& dump) { WritePrefs(dump, false); });
}
