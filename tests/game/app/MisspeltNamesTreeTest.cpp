// The rule as a whole: every XML file the staged tree ships, the engine's descriptions and the
// game's data, copied with one attribute and one element misspelt, is named once for each when
// the file's reader reads it, with the file, the element and its text. The descriptions are read
// each by the engine's own reader; the game's data by the running game, from its start through
// the main menu to the result of the first level of each world, and on ways through the screens
// no level reaches (the store, the collections, the mini-game, the menus' rooms, every chapter);
// every file the game read on the way is checked, and every file the tree ships is read by some
// run or listed with the reason none does.
#include "core/engine/engine_main.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/sprites/T2dAnimation.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGameSession.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace misspelttreetest {

using namespace qzgametest;

// A file's damaged copy, the two names it misspells ("" where the file has no such place) and the
// name of the root's child it gives twice ("" where the root has fewer than two children).
struct TMisspelt {
    std::string text;
    std::string attribute;
    std::string element;
    std::string twice;
};

bool Within(const TiXmlElement* element, const TiXmlElement* outer) {
    for (const TiXmlNode* node = element; node; node = node->Parent())
        if (node == outer)
            return true;
    return false;
}

const TiXmlElement* FirstWithAttributes(const TiXmlElement* element, const TiXmlElement* skip) {
    if (Within(element, skip))
        return nullptr;
    if (element->FirstAttribute())
        return element;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (const TiXmlElement* found = FirstWithAttributes(child, skip))
            return found;
    return nullptr;
}

// The top element's last child gets a "q" after its name; so does the last attribute of the first
// element (in the file's order, the root's children first) that holds any outside that child. The
// root's first child, when it is not that last one, is given again right after itself, as it was.
TMisspelt Misspell(const std::string& text) {
    TMisspelt out;
    TiXmlDocument document;
    document.Parse(text.c_str());
    TiXmlElement* root = document.RootElement();
    if (!root)
        return out;
    TiXmlElement* last = nullptr;
    for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
        last = child;
    if (TiXmlElement* first = root->FirstChildElement(); first && first != last) {
        out.twice = first->ValueStr();
        root->InsertAfterChild(first, TiXmlElement(*first));
    }
    const TiXmlElement* holder = nullptr;
    for (const TiXmlElement* child = root->FirstChildElement(); child && !holder; child = child->NextSiblingElement())
        holder = FirstWithAttributes(child, last);
    if (!holder && root->FirstAttribute())
        holder = root;
    if (holder) {
        TiXmlAttribute* attribute = const_cast<TiXmlElement*>(holder)->LastAttribute();
        out.attribute = std::string(attribute->Name()) + "q";
        attribute->SetName(out.attribute.c_str());
    }
    if (last) {
        out.element = std::string(last->Value()) + "q";
        last->SetValue(out.element.c_str());
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    out.text = printer.CStr();
    return out;
}

// The lines naming the file and holding the text.
size_t Naming(const std::vector<std::string>& lines, const std::string& file, const std::string& text) {
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(file) != std::string::npos && line.find(text) != std::string::npos;
    return count;
}

std::string AttributeNeedle(const std::string& name) { return "no attribute `" + name + "` of <"; }
std::string ElementNeedle(const std::string& name) { return "no element <" + name + "> in <"; }
// The line of the root's child given twice: the first counts (its key shared, it is marked by place).
std::string TwiceNeedle(const std::string& root, const std::string& name) {
    return " " + root + "/" + name + "[1] is given more than once; the first counts, not " + root + "/" + name + "[2] ";
}

// Each line once: a sweep that named a name again, or a reader that named what the sweep names.
std::string Repeated(const std::vector<std::string>& lines) {
    std::map<std::string, int> seen;
    std::string repeated;
    for (const std::string& line : lines)
        if (++seen[line] == 2)
            repeated += line + "\n";
    return repeated;
}

// The staged files under the asset folder, by their path below it.
std::vector<std::string> StagedXml() {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(QZ_STAGE_DIR) / "assets";
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(assets))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(fs::relative(entry.path(), assets).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The first element holding the attribute, or named so.
const TiXmlElement* Holding(const TiXmlElement* element, const std::string& attribute) {
    if (!element || attribute.empty())
        return nullptr;
    if (element->Attribute(attribute.c_str()))
        return element;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (const TiXmlElement* found = Holding(child, attribute))
            return found;
    return nullptr;
}

const TiXmlElement* Named(const TiXmlElement* element, const std::string& name) {
    if (!element || name.empty())
        return nullptr;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (child->ValueStr() == name)
            return child;
    return nullptr;
}

std::string Staged(const std::string& file) { return qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + file); }

bool IsDescription(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    return document.RootElement() && document.RootElement()->ValueStr() == "sequence";
}

// Every description of an animated picture, read by the engine's reader with nothing around it.
TEST(MisspeltNamesTreeTest, EveryDescriptionTheTreeShipsNamesItsMisspeltNamesOnceAsItIsRead) {
    qztest::TempDir dir("qzmisspelt");
    OC50::SetUserDataFolder(OC50::TString(dir.Path().c_str()));
    std::mutex mutex;
    std::vector<std::string> lines;
    OC50::ClearWarningsOnce();
    OC50::SetLogObserver([&](const OC50::TString& line) {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
            lines.emplace_back(line.CStr());
    });
    size_t read = 0;
    int index = 0;
    for (const std::string& file : StagedXml()) {
        const std::string staged = Staged(file);
        if (!IsDescription(staged))
            continue;
        const TMisspelt misspelt = Misspell(staged);
        ASSERT_FALSE(misspelt.attribute.empty()) << file;
        ASSERT_FALSE(misspelt.element.empty()) << file;
        // Its own name each: the file system keeps what it mapped.
        const std::string stem = "d" + std::to_string(++index);
        ASSERT_TRUE(qztest::WriteFile(dir.File(stem + ".xml"), misspelt.text));
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.clear();
        }
        auto texture = std::make_shared<OC50::TAnimatedTexture>(OC50::TString(("user:" + stem).c_str()));
        texture->ReadDescription(OC50::TString(""), OC50::TString());
        std::lock_guard<std::mutex> lock(mutex);
        const std::string name = "user:" + stem + ".xml: ";
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        EXPECT_EQ(1u, Naming(lines, name, AttributeNeedle(misspelt.attribute))) << file << "\n" << all;
        EXPECT_EQ(1u, Naming(lines, name, ElementNeedle(misspelt.element))) << file << "\n" << all;
        // Its image given twice: read by name, the first counts and the second is named.
        ASSERT_EQ("img", misspelt.twice) << file;
        EXPECT_EQ(1u, Naming(lines, name, TwiceNeedle("sequence", "img"))) << file << "\n" << all;
        EXPECT_EQ("", Repeated(lines)) << file;
        ++read;
    }
    OC50::SetLogObserver(nullptr);
    OC50::ClearWarningsOnce();
    OC50::ShutdownFileSystem();
    OC50::SetUserDataFolder(OC50::TString());
    // The tree ships hundreds: a table that found none tests nothing.
    EXPECT_GT(read, 200u);
}

std::atomic<uint64_t> gNow{0};

// The warning lines the log writes while a run goes.
class TWarningLines {
public:
    void Start() {
        // A line an earlier run of the process wrote is this run's to write again.
        OC50::ClearWarningsOnce();
        OC50::SetLogObserver([this](const OC50::TString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
                m_lines.emplace_back(line.CStr());
        });
    }
    std::vector<std::string> Stop() {
        OC50::SetLogObserver(nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A description's first timeline given again right after itself, a frame time of its own: the
// copy's text and the first's name and frame time; no text where the description has no timeline.
struct TDoubledTimeline {
    std::string text;
    std::string name;
    int frameTime = 0;
};

TDoubledTimeline DoubleTimeline(const std::string& text) {
    TDoubledTimeline out;
    TiXmlDocument document;
    document.Parse(text.c_str());
    TiXmlElement* root = document.RootElement();
    TiXmlElement* first = root ? root->FirstChildElement("timeline") : nullptr;
    if (!first)
        return out;
    out.name = first->Attribute("name") ? first->Attribute("name") : "main";
    first->QueryIntAttribute("frametime", &out.frameTime);
    TiXmlElement copy(*first);
    copy.SetAttribute("frametime", out.frameTime + 7);
    root->InsertAfterChild(first, copy);
    TiXmlPrinter printer;
    document.Accept(&printer);
    out.text = printer.CStr();
    return out;
}

// Every description with a timeline, its first timeline given twice: the second of the name is
// named once with the file, the element and its text, and the first is the one played.
TEST(MisspeltNamesTreeTest, EveryDescriptionNamesATimelineGivenTwiceAndPlaysTheFirst) {
    qztest::TempDir dir("qztimelines");
    OC50::SetUserDataFolder(OC50::TString(dir.Path().c_str()));
    size_t doubled = 0;
    int index = 0;
    for (const std::string& file : StagedXml()) {
        const std::string staged = Staged(file);
        if (!IsDescription(staged))
            continue;
        const TDoubledTimeline twice = DoubleTimeline(staged);
        if (twice.text.empty())
            continue;
        const std::string stem = "t" + std::to_string(++index);
        ASSERT_TRUE(qztest::WriteFile(dir.File(stem + ".xml"), twice.text));
        TWarningLines warnings;
        warnings.Start();
        auto texture = std::make_shared<OC50::TAnimatedTexture>(OC50::TString(("user:" + stem).c_str()));
        ASSERT_TRUE(texture->ReadDescription(OC50::TString(""), OC50::TString())) << file;
        const std::vector<std::string> lines = warnings.Stop();
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        // The two share their name: each is marked by its place among the timelines.
        const std::string needle =
            "sequence/timeline[1] is given more than once; the first counts, not sequence/timeline[2] <timeline ";
        EXPECT_EQ(1u, Naming(lines, "user:" + stem + ".xml: ", needle)) << file << "\n" << all;
        EXPECT_EQ(1u, lines.size()) << file << "\n" << all;
        EXPECT_EQ(1u, Naming(lines, needle, "frametime=\"" + std::to_string(twice.frameTime + 7) + "\""))
            << file << "\n" << all;
        // Its records as read: the image is not loaded.
        const auto& animations = texture->GetData().animations;
        const auto found = animations.find(OC50::TString(twice.name.c_str()));
        ASSERT_NE(animations.end(), found) << file;
        const auto animation = std::dynamic_pointer_cast<OC50::T2dAnimation>(found->second);
        ASSERT_TRUE(animation) << file;
        EXPECT_EQ(twice.frameTime, animation->GetDefaultFrameTime()) << file;
        ++doubled;
    }
    OC50::ClearWarningsOnce();
    OC50::ShutdownFileSystem();
    OC50::SetUserDataFolder(OC50::TString());
    // The waiter's and the guests' descriptions among them: dozens.
    EXPECT_GT(doubled, 40u);
}

// The descriptions an ice box shows as its door (its "station_open"), by asset name: the game plays
// "open" and "close" of them.
std::set<std::string> IceBoxDoors() {
    std::set<std::string> doors;
    for (const std::string& file : StagedXml()) {
        if (file.find("/o_ice_st") == std::string::npos)
            continue;
        TiXmlDocument document;
        document.Parse(Staged(file).c_str());
        std::vector<const TiXmlElement*> open = {document.RootElement()};
        while (!open.empty()) {
            const TiXmlElement* element = open.back();
            open.pop_back();
            if (!element)
                continue;
            if (element->ValueStr() == "station_open" && element->Attribute("texture"))
                doors.insert(element->Attribute("texture"));
            for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
                open.push_back(child);
        }
    }
    return doors;
}

// A name misspelt as an author's slip does: its last two letters swapped ("main" -> "mani").
std::string Slipped(std::string name) {
    std::swap(name[name.size() - 2], name[name.size() - 1]);
    return name;
}

// The description with each of its timelines of the names misspelt; the names found so.
std::string MisspellTimelines(const std::string& text, const std::vector<std::string>& names, size_t* renamed) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    *renamed = 0;
    TiXmlElement* root = document.RootElement();
    for (TiXmlElement* t = root ? root->FirstChildElement("timeline") : nullptr; t; t = t->NextSiblingElement("timeline")) {
        const std::string name = t->Attribute("name") ? t->Attribute("name") : "main";
        if (std::find(names.begin(), names.end(), name) == names.end())
            continue;
        t->SetAttribute("name", Slipped(name).c_str());
        ++*renamed;
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

// Every description, each timeline the game plays of it misspelt: the first play of the name names
// it once with the file, the description's root and the timelines it holds, the misspelt one
// among them; the sprite stops on its frame, so nothing waits for its end; playing it again writes
// nothing. The same description as shipped plays every one of those names, silently. Each copy
// loads once through the engine's loader, as the game's textures do.
TEST(MisspeltNamesTreeTest, EveryDescriptionNamesATimelineTheGamePlaysMisspeltOnceAndItsSpriteStops) {
    qztest::TempDir dir("qzplayed");
    OC50::SetUserDataFolder(OC50::TString(dir.Path().c_str()));
    OC50::TAssetManager assets;
    assets.Update();
    const std::set<std::string> doors = IceBoxDoors();
    // Two grades of box in each of the three worlds.
    EXPECT_EQ(6u, doors.size());
    size_t played = 0;
    size_t doorsPlayed = 0;
    int index = 0;
    for (const std::string& file : StagedXml()) {
        const std::string staged = Staged(file);
        if (!IsDescription(staged))
            continue;
        const std::string asset = file.substr(0, file.size() - 4);
        std::vector<std::string> names = {"main"};
        if (doors.count(asset)) {
            names.insert(names.end(), {"open", "close"});
            ++doorsPlayed;
        }
        size_t renamed = 0;
        const std::string damaged = MisspellTimelines(staged, names, &renamed);
        ASSERT_EQ(names.size(), renamed) << file << ": the tree ships every timeline the game plays";
        const std::string stem = std::to_string(++index);
        ASSERT_TRUE(qztest::WriteFile(dir.File("u" + stem + ".xml"), staged));
        ASSERT_TRUE(qztest::WriteFile(dir.File("d" + stem + ".xml"), damaged));
        TWarningLines warnings;
        warnings.Start();
        const auto shipped = OC50::TAnimatedTexture::Get(OC50::TString(("user:u" + stem).c_str()), true);
        const auto misspelt = OC50::TAnimatedTexture::Get(OC50::TString(("user:d" + stem).c_str()), true);
        ASSERT_TRUE(shipped && misspelt) << file;
        std::string stopped;
        for (const std::string& name : names) {
            auto sprite = OC50::TAnimatedSprite::Create(0);
            sprite->SetTexture(shipped);
            sprite->Play(OC50::TString(name.c_str()));
            EXPECT_TRUE(sprite->IsAnimating(0)) << file << " " << name;
            // Still playing the shipped timeline when the copy's is asked for.
            sprite->SetTexture(misspelt);
            sprite->Play(OC50::TString(name.c_str()));
            stopped += sprite->IsAnimating(0) ? " playing" : " stopped";
            sprite->Play(OC50::TString(name.c_str()));
        }
        const std::vector<std::string> lines = warnings.Stop();
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        EXPECT_EQ(names.size(), lines.size()) << file << "\n" << all;
        for (const std::string& name : names) {
            const std::string needle = "<timeline name=\"" + name + "\"> for a sprite to play; its timelines are ";
            EXPECT_EQ(1u, Naming(lines, "Warning: user:d" + stem + ".xml: sequence <sequence ", needle))
                << file << " " << name << "\n" << all;
            EXPECT_EQ(1u, Naming(lines, needle, "\"" + Slipped(name) + "\"")) << file << " " << name << "\n" << all;
        }
        std::string expected;
        for (size_t i = 0; i < names.size(); ++i)
            expected += " stopped";
        EXPECT_EQ(expected, stopped) << file;
        ++played;
    }
    OC50::ClearWarningsOnce();
    OC50::ShutdownFileSystem();
    OC50::SetUserDataFolder(OC50::TString());
    EXPECT_GT(played, 200u);
    EXPECT_EQ(doors.size(), doorsPlayed);
}

class MisspeltRun : public GameRun {
protected:
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        qzos::SetMonotonicSource({});
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

// The files of a folder, ".xml" after each name.
std::vector<std::string> Under(const std::string& folder, std::initializer_list<const char*> names) {
    std::vector<std::string> files;
    for (const char* name : names)
        files.push_back(folder + name + ".xml");
    return files;
}

void Add(std::vector<std::string>& to, const std::vector<std::string>& files) {
    to.insert(to.end(), files.begin(), files.end());
}

// What every run reads from its start: the start tables, the sounds and the main menu's sea.
std::vector<std::string> StartUpReads() {
    std::vector<std::string> files = {"config/cutscenes/start.xml", "config/minigame/start.xml", "config/sounds.xml"};
    Add(files, Under("config/mainmenu/", {"environment", "seagulls", "ships"}));
    return files;
}

// What the first level of a world reads: the game's levels, guests, heroes, effects, costs and
// HUD, the world's scenery and walk points, and its bar as the level's words build it.
std::vector<std::string> LevelReads(int level) {
    const int world = (level - 1) / 20 + 1;
    const std::string folder = "config/world0" + std::to_string(world) + "/";
    std::vector<std::string> files = StartUpReads();
    Add(files, {"levels/pack01.xml", "config/fx_params.xml", "config/items_costs.xml", "config/tasks_costs.xml",
                "config/game_ui/panel_status.xml", "config/game_ui/panel_timer.xml"});
    Add(files, Under("config/", {"c_bartender", "c_customers", "c_waiter"}));
    Add(files, Under(folder, {"environment", "path", "seagulls", "ships", "o_barblender", "o_barcounter",
                              "o_blenderengine", "o_blenders_table", "o_cooler_table", "o_floor", "o_ice_st01",
                              "o_ice_st_table", "o_item", "o_monkeytable01", "o_monkeytable02", "o_pipetray01",
                              "o_pipetray02", "o_pipetray03", "o_table01", "o_table02", "o_trashbin", "o_tree01",
                              "o_tree02", "o_wall"}));
    if (level == 1)
        Add(files, {"config/hints/level01.xml", "config/game_ui/panel_hint.xml"});
    if (world > 1)
        Add(files, Under(folder, {"o_ice_cream_st", "o_soda_st"}));
    if (world > 2)
        Add(files, Under(folder, {"background", "o_coconut_box", "o_table03", "store_state"}));
    return files;
}

// A way through the game's screens, each reached as the player reaches it.
struct TScreenRoute {
    const char* name;
    void (*add)(Probe& probe);
    // The files the run reads (and so checks) besides the start-up's.
    std::vector<std::string> reads;
    // A file kept as shipped, where its damage would shut the way to another's reader.
    const char* intact = nullptr;
};

void PrintTo(const TScreenRoute& route, std::ostream* out) { *out << route.name; }

// The files no run of the table reads, each with its reason. The engine's other documents (its
// scores, metrics and a 3D scene) are written or loaded from elsewhere: the tree ships none.
const std::map<std::string, std::string> kNotRead = {
    {"config/world01/o_blender02.xml", "a second blender comes only by a purchase: no level's words hold it"},
    {"config/world01/o_blender03.xml", "a third blender comes only by a purchase: no level's words hold it"},
    {"config/world01/o_ice_st02.xml", "a second ice box comes only by a purchase: no level's words hold it"},
    {"config/world02/o_blender02.xml", "a second blender comes only by a purchase: no level's words hold it"},
    {"config/world02/o_blender03.xml", "a third blender comes only by a purchase: no level's words hold it"},
    {"config/world02/o_ice_st02.xml", "a second ice box comes only by a purchase: no level's words hold it"},
    {"config/world03/o_blender02.xml", "a second blender comes only by a purchase: no level's words hold it"},
    {"config/world03/o_blender03.xml", "a third blender comes only by a purchase: no level's words hold it"},
    {"config/world03/o_ice_st02.xml", "a second ice box comes only by a purchase: no level's words hold it"},
    {"config/world02/store_tags.xml",
     "a tag is read only for what the store offers, and the damaged store state of the world offers nothing (its "
     "`max_store_state` misspelt); the reader is the one world 1's store runs with its store state intact"},
    {"config/world03/store_tags.xml",
     "a tag is read only for what the store offers, and the damaged store state of the world offers nothing (its "
     "`max_store_state` misspelt); the reader is the one world 1's store runs with its store state intact"},
    {"strings.xml",
     "the engine's string table, not a data document: it finds each row's two cells by a plain search, so no name "
     "but Row and Data means anything to it and a misspelt one changes no text"},
    {"xsell/xsell.xml",
     "the engine's cross-sell page, read only by the engine's test game's sample dialog (TXSellWindow, with its own "
     "TinyXML loader, not the data document); this game never opens it"},
};

// The engine's settings, read at start-up by the engine's own loader (TSettings, not the data
// document), which names a setting no one reads and a setting given twice; every run checks it.
constexpr const char* kSettingsFile = "settings.xml";

// The files of the run's own assets: everything but the descriptions misspelt, but `intact`.
std::map<std::string, TMisspelt> DamageTheGameFiles(const std::string& assets, const char* intact) {
    std::map<std::string, TMisspelt> damaged;
    for (const std::string& file : StagedXml()) {
        const std::string staged = Staged(file);
        if (IsDescription(staged) || (intact && file == intact))
            continue;
        TMisspelt misspelt = Misspell(staged);
        if (misspelt.text.empty())
            continue;
        WriteOwnAsset(assets, file, misspelt.text);
        damaged[file] = std::move(misspelt);
    }
    return damaged;
}

// Which files the game read, and in them which of the two places: the element that holds the
// misspelt attribute asked anything, the misspelt element's parent asked for children by name.
// A reader that went through all of an element's children takes every name as its own (a
// scenery's objects): a name there is no misspelling. An element its reader left
// out whole with its own line (a collection without its graphics: all its attributes and
// children gone through) has no name named besides.
struct TReadInRun {
    std::vector<std::string> read;
    std::map<std::string, std::pair<bool, bool>> reached;
    // The root's child given twice asked by name, its siblings of the name gone through by no reader.
    std::map<std::string, std::string> secondAsked;
};

// The step that takes what the run read from the game's cache (a document a reader asked anything).
void AddReadInRun(Probe& probe, const std::map<std::string, TMisspelt>& damaged, TReadInRun& out) {
    AddStep(probe, [&damaged, &out] {
        for (const auto& [file, misspelt] : damaged) {
            auto* document =
                dynamic_cast<OC50::TXmlDocument*>(TResourceManager::GetInstance()->GetXmlDocument(file.c_str()));
            if (!document || document->Asked().elements.empty())
                continue;
            out.read.push_back(file);
            const auto& asked = document->Asked().elements;
            const TiXmlElement* holder = Holding(document->RootElement(), misspelt.attribute);
            const TiXmlElement* renamed = Named(document->RootElement(), misspelt.element);
            const auto holding = holder ? asked.find(holder) : asked.end();
            const auto parent = renamed && renamed->Parent() ? asked.find(renamed->Parent()->ToElement()) : asked.end();
            const bool leftOutWhole =
                holding != asked.end() && holding->second.allAttributes && holding->second.allChildren;
            out.reached[file] = {holding != asked.end() && !leftOutWhole,
                                 parent != asked.end() && !parent->second.allChildren};
            const auto root = asked.find(document->RootElement());
            if (!misspelt.twice.empty() && root != asked.end() && !root->second.allChildren &&
                root->second.children.count(misspelt.twice) != 0 && root->second.walked.count(misspelt.twice) == 0)
                out.secondAsked[file] = document->RootElement()->ValueStr();
        }
    });
}

// Each file read: its misspelt attribute and element named once, its doubled child once where
// read by name; the settings' misspelt and doubled setting once; no line twice in the run; and
// every file the run is known to read among those read.
void ExpectEachNamedOnce(const TReadInRun& run, const std::map<std::string, TMisspelt>& damaged,
                         const std::vector<std::string>& lines, const std::vector<std::string>& reads) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    for (const std::string& file : run.read) {
        const TMisspelt& misspelt = damaged.at(file);
        const std::string name = file + ": ";
        if (!misspelt.attribute.empty() && run.reached.at(file).first) {
            EXPECT_EQ(1u, Naming(lines, name, "`" + misspelt.attribute + "`"))
                << file << " `" << misspelt.attribute << "`\n" << all;
        }
        if (!misspelt.element.empty() && run.reached.at(file).second) {
            EXPECT_EQ(1u, Naming(lines, name, "<" + misspelt.element + ">"))
                << file << " <" << misspelt.element << ">\n" << all;
        }
        if (const auto twice = run.secondAsked.find(file); twice != run.secondAsked.end()) {
            EXPECT_EQ(1u, Naming(lines, name, TwiceNeedle(twice->second, misspelt.twice)))
                << file << " <" << misspelt.twice << "> twice\n" << all;
        }
    }
    if (const auto settings = damaged.find(kSettingsFile); settings != damaged.end()) {
        const std::string name = std::string("/") + kSettingsFile + ": settings/";
        EXPECT_EQ(1u, Naming(lines, name, "no setting <" + settings->second.element + ">")) << all;
        EXPECT_EQ(1u, Naming(lines, name + settings->second.twice + "[2] ", "is given more than once; the last counts"))
            << all;
    }
    EXPECT_EQ("", Repeated(lines));
    // A hint file is read by the names its tutorial knows: its renamed hint and its doubled one
    // are among the names asked above.
    for (const std::string& file : run.read)
        if (file.rfind("config/hints/", 0) == 0) {
            EXPECT_TRUE(run.reached.at(file).second) << file << " <" << damaged.at(file).element << ">";
            EXPECT_TRUE(damaged.at(file).twice.empty() || run.secondAsked.count(file)) << file;
        }
    for (const std::string& file : reads)
        EXPECT_NE(run.read.end(), std::find(run.read.begin(), run.read.end(), file)) << file << " was not read";
}

// The game's clock the test's from here on: a tenth of a second a step.
void AddOwnClock(Probe& probe) {
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
    });
}

// A step on the test's clock, run again each frame until it answers true.
void AddUntil(Probe& probe, std::function<bool()> done) {
    probe.steps.push_back([done = std::move(done)] {
        gNow += 100;
        return done();
    });
}

void AddDo(Probe& probe, std::function<void()> body) {
    AddUntil(probe, [body = std::move(body)] {
        body();
        return true;
    });
}

void AddFrames(Probe& probe, int frames) {
    for (int i = 0; i < frames; ++i)
        AddUntil(probe, [] { return true; });
}

// The level window past its fade in, shown, played with three seconds left and over: its result.
// `trophy`: a trophy shown first by the developer's key (the run's cheats on), its panel closed by
// its button.
void AddLevelResult(Probe& probe, bool trophy = false) {
    AddUntil(probe, [] {
        TGame* game = LevelWindow();
        return game && game->GetState() != TGame::kFadingIn && game->GetFadeAlpha() == 0.0f;
    });
    AddDo(probe, [] { LevelWindow()->SendGameMessage("show"); });
    AddUntil(probe, [] { return LevelWindow()->GetState() == TGame::kStartPanel; });
    AddDo(probe, [] { LevelWindow()->SendGameMessage("gameplay"); });
    if (trophy) {
        AddUntil(probe, [] { return LevelWindow()->GetState() == TGame::kPlaying; });
        AddDo(probe, [] { SendKey('X'); });
        // The damaged panel file has no panel: there may be no button to close.
        AddFrames(probe, 10);
        AddDo(probe, [] { ClickTopModalChild("trophy_ok"); });
        AddFrames(probe, 10);
    }
    AddDo(probe, [] { TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(3.0f); });
    AddUntil(probe, [] { return LevelWindow()->GetState() == TGame::kFinishPanel; });
}

// A click on a button of the top dialog once it is there, then until the dialog holding `next` is up.
void AddClick(Probe& probe, const std::string& button, const std::string& next) {
    AddUntil(probe, [button] { return ClickTopModalChild(button); });
    AddUntil(probe, [next] { return TopModalChild(next) != nullptr; });
    AddFrames(probe, 3);
}

// The level played, so that each world's files are read: the first level of each world.
class MisspeltNamesGameTest : public MisspeltRun, public testing::WithParamInterface<int> {};

// The game's data: every file but the descriptions misspelt at once; the game started, its menu
// shown and the first level of a world played to its result. Every file a reader read on the way
// (a document of the game's cache that was asked anything) has its two names named once each.
TEST_P(MisspeltNamesGameTest, EveryDataFileTheGameReadsNamesItsMisspeltNamesOnce) {
    const int level = GetParam();
    const std::map<std::string, TMisspelt> damaged = DamageTheGameFiles(UseOwnAssets({}), nullptr);
    TWarningLines warnings;
    warnings.Start();
    OC50::SetDisplayBackend("null");
    Probe probe;
    AddLevelSteps(probe, level, true);
    AddOwnClock(probe);
    AddLevelResult(probe);
    TReadInRun run;
    AddReadInRun(probe, damaged, run);
    EXPECT_EQ(0, Run(probe));
    // The start-up's, the menu's and the level's files: the level's world (its scenery, ships and
    // walk points), its guests, its hints.
    ExpectEachNamedOnce(run, damaged, warnings.Stop(), LevelReads(level));
    // Enough of the tree reads a child by name to show the rule.
    EXPECT_GT(run.secondAsked.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Worlds, MisspeltNamesGameTest, testing::Values(1, 21, 41));

TMiniGame* MiniGameWindow() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMiniGame*>(root->FindChild("minigame", -1)) : nullptr;
}

// The mini-game window up, shown, played for a while (its fruits thrown) and then with its time
// cleared: its result.
void AddMiniGameResult(Probe& probe) {
    AddUntil(probe, [] {
        TMiniGame* game = MiniGameWindow();
        return game && game->GetState() != TMiniGame::kFadingIn && game->GetFadeAlpha() == 0.0f;
    });
    AddDo(probe, [] { LuaDo("SendMiniGameMessage('show')"); });
    AddUntil(probe, [] { return MiniGameWindow()->GetState() == TMiniGame::kStartPanel; });
    AddDo(probe, [] { LuaDo("SendMiniGameMessage('gameplay')"); });
    AddFrames(probe, 60);
    AddDo(probe, [] { TMiniGameSession::GetInstance()->ClearTimeLeft(); });
    AddUntil(probe, [] { return MiniGameWindow()->GetState() == TMiniGame::kFinishPanel; });
}

// As the result panel's Next leads on from a level.
void AddNext(Probe& probe) {
    AddDo(probe, [] { LuaDo("SendGameMessage('next_level_store')"); });
}

// The store's Start once the store is up, the level window after it.
void AddStoreStart(Probe& probe) {
    AddUntil(probe, [] { return TopModalChild("storewindow") != nullptr; });
    AddFrames(probe, 20);
    AddUntil(probe, [] { return ClickTopModalChild("btn_start"); });
    AddUntil(probe, [] { return TopModalChild("storewindow") == nullptr; });
}

// The first mini-game level with its tutorial, loaded as the game loads it before level 3 (the
// damaged start table's first entry, its `level` misspelt, names no mini-game level any more),
// played to its result; on to level 3 with its dog as the finish panel's button leads, a trophy
// shown there.
void AddMiniGameRoute(Probe& probe) {
    probe.afterInit = [] { SetCheats(); };
    AddUntil(probe, [] { return TopModalChild("mainmenu") != nullptr; });
    AddOwnClock(probe);
    AddDo(probe, [] {
        SetLevelNumber(3);
        SetMgLevelNumber(1);
        LuaDo("DoModal = function() end");
        LuaDo("SetGamePart(5); SwapToModal('scripts/loader.lua');");
    });
    AddMiniGameResult(probe);
    AddDo(probe, [] { LuaDo("SendMiniGameMessage('main_game')"); });
    AddUntil(probe, [] { return MiniGameWindow() == nullptr; });
    AddLevelResult(probe, true);
}

// Level 2 with its tutorial and monkeys to its result, level 3 after it, and the store before
// level 4 with its tutorial, switched off there as the player may; then its Start and level 4.
void AddStoreRoute(Probe& probe) {
    AddLevelSteps(probe, 2, true);
    AddOwnClock(probe);
    AddLevelResult(probe);
    AddNext(probe);
    AddUntil(probe, [] { return LevelWindow() && LevelWindow()->GetState() != TGame::kFinishPanel; });
    AddLevelResult(probe);
    AddNext(probe);
    AddUntil(probe, [] { return TopModalChild("storewindow") != nullptr; });
    AddFrames(probe, 20);
    AddUntil(probe, [] { return ClickTopModalChild("tutorials_off"); });
    AddStoreStart(probe);
    AddLevelResult(probe);
}

// From level 4's result (levels 1 to 4 played before, so four collections are open) through the
// second mini-game level to the store before level 5, where the collections' tutorial leads to
// the antiquary; the collections opened, their tutorial switched off and left; the store's
// Start and level 5 to its result.
void AddCollectionsRoute(Probe& probe) {
    AddStep(probe, [] { LuaDo("gRealDoModal = DoModal"); });
    AddLevelSteps(probe, 4, true);
    AddOwnClock(probe);
    AddLevelResult(probe);
    AddDo(probe, [] {
        for (int level = 1; level <= 4; ++level)
            RecordLevelResult(1, level);
    });
    AddNext(probe);
    AddMiniGameResult(probe);
    AddDo(probe, [] { LuaDo("SendMiniGameMessage('main_game')"); });
    AddUntil(probe, [] { return TopModalChild("storewindow") != nullptr; });
    AddFrames(probe, 20);
    AddDo(probe, [] { LuaDo("DoModal = gRealDoModal"); });
    AddClick(probe, "btn_antiquary", "collections");
    AddFrames(probe, 20);
    AddUntil(probe, [] { return ClickTopModalChild("tutorials_off"); });
    AddFrames(probe, 5);
    AddClick(probe, "btn_back", "storewindow");
    AddDo(probe, [] {
        LuaDo("DoModal = function() end");
        ClickTopModalChild("tutorials_off");
    });
    AddStoreStart(probe);
    AddLevelResult(probe);
}

// The main menu's trophy room, options and credits, each opened by its button and left by its
// own; then Play to the meta map.
void AddMenusRoute(Probe& probe) {
    AddUntil(probe, [] { return TopModalChild("mainmenu") != nullptr; });
    AddOwnClock(probe);
    AddFrames(probe, 5);
    AddClick(probe, "trophies", "trophies");
    AddFrames(probe, 20);
    AddClick(probe, "back", "mainmenu");
    AddClick(probe, "options", "options");
    AddClick(probe, "ok", "mainmenu");
    AddClick(probe, "credits", "credits");
    AddClick(probe, "ok", "mainmenu");
    AddClick(probe, "play", "metamap");
    AddFrames(probe, 20);
}

// The level the meta map's Start leads to (through its chapter or its store) played to its
// result, the levels before it played.
void AddFromMetaMap(Probe& probe, int level, bool chapter) {
    AddUntil(probe, [] { return TopModalChild("metamap") != nullptr; });
    AddFrames(probe, 5);
    AddDo(probe, [level] {
        for (int before = 1; before < level; ++before)
            SetLevelScore(300, before);
        LuaDo("SelectLevel(" + std::to_string(level) + ")");
        LuaDo("ButtonStartClick()");
    });
    if (chapter)
        AddUntil(probe, [] { return TopModalChild("cutscene") != nullptr; });
    AddUntil(probe, [] {
        if (TopModalChild("storewindow"))
            ClickTopModalChild("btn_start");
        return TopModalChild("cutscene") == nullptr && LevelWindow() != nullptr;
    });
    AddLevelResult(probe);
}

// Every cut-scene chapter: the first loaded as the game loads it before level 1 (the damaged start
// table's first entry, its `chapter` misspelt, names none any more); the next three from the meta
// map as its Start leads to them, each level after them played to its result; the last levels of
// worlds 1 and 2 through their stores; the last chapter after level 60's result, played through
// its store. Between levels the result panel's Menu leads to the meta map.
void AddCutScenesRoute(Probe& probe) {
    AddUntil(probe, [] { return TopModalChild("mainmenu") != nullptr; });
    AddOwnClock(probe);
    AddDo(probe, [] {
        LuaDo("DoModal = function() end");
        SetLevelNumber(1);
        SetCutsceneChapter(1);
        LuaDo("SetGamePart(6); SwapToModal('scripts/loader.lua');");
    });
    AddUntil(probe, [] { return TopModalChild("cutscene") != nullptr; });
    AddUntil(probe, [] { return TopModalChild("cutscene") == nullptr && LevelWindow() != nullptr; });
    AddLevelResult(probe);
    for (const int level : {6, 20, 21, 40, 41, 60}) {
        AddDo(probe, [] { LuaDo("SendGameMessage('metamap')"); });
        AddFromMetaMap(probe, level, level == 6 || level == 21 || level == 41);
    }
    AddNext(probe);
    AddUntil(probe, [] { return TopModalChild("cutscene") != nullptr; });
    AddUntil(probe, [] { return TopModalChild("cutscene") == nullptr; });
    AddFrames(probe, 5);
}

const TScreenRoute kScreenRoutes[] = {
    {"MiniGame", &AddMiniGameRoute,
     [] {
         std::vector<std::string> files = {"minigame/levels.xml", "config/hints/minigame.xml", "config/c_dog.xml",
                                           "config/game_ui/panel_status_mg.xml", "config/game_ui/panel_timer_mg.xml",
                                           "config/game_ui/panel_trophy.xml"};
         Add(files, Under("config/minigame/",
                          {"emitters", "environment", "fx_params", "glass", "object", "seagulls", "ships"}));
         Add(files, Under("config/world01/", {"o_coconut_box", "o_cooler", "o_ice_cream_st", "o_soda_st", "o_table03"}));
         return files;
     }(),
     // The developer's key needs the settings' cipher key, which the damaged settings lose.
     kSettingsFile},
    // The store's tags are read for what it offers: with its store state misspelt it offers nothing.
    {"Store", &AddStoreRoute,
     [] {
         std::vector<std::string> files = {"config/c_monkey.xml", "config/hints/level02.xml",
                                           "config/hints/store.xml"};
         Add(files, Under("config/game_ui/", {"panel_buy", "panel_store"}));
         Add(files, Under("config/world01/", {"o_blender01", "store_prices", "store_tags"}));
         return files;
     }(),
     "config/world01/store_state.xml"},
    {"Collections", &AddCollectionsRoute,
     [] {
         std::vector<std::string> files = {"config/collections_costs.xml", "config/hints/collections.xml",
                                           "config/world01/o_drinkplate01.xml", "config/world01/store_state.xml"};
         Add(files, Under("config/collections/", {"collections", "collection01", "collection02", "collection03",
                                                  "collection04", "collection05"}));
         return files;
     }()},
    {"Menus", &AddMenusRoute, Under("config/trophies/", {"environment", "seagulls", "ships", "trophies"})},
    {"CutScenes", &AddCutScenesRoute,
     [] {
         std::vector<std::string> files =
             Under("config/cutscenes/", {"chapter01", "chapter02", "chapter03", "chapter04", "chapter05"});
         Add(files, Under("config/world01/", {"o_salute", "o_table04", "o_table05", "o_drinkplate02",
                                              "o_drinkplate03", "o_drinkplate04"}));
         for (const char* world : {"config/world02/", "config/world03/"})
             Add(files, Under(world, {"o_blender01", "o_cooler", "o_drinkplate01", "o_drinkplate02", "o_drinkplate03",
                                      "o_drinkplate04", "o_salute", "o_table04", "o_table05", "store_prices"}));
         Add(files, Under("config/world02/", {"o_coconut_box", "o_table03", "store_state"}));
         return files;
     }()},
};

class MisspeltNamesScreensTest : public MisspeltRun, public testing::WithParamInterface<TScreenRoute> {};

// The screens no level run reaches, each with the whole damaged tree in place (but the one file a
// route keeps intact): every file read on the way names its misspelt names once.
TEST_P(MisspeltNamesScreensTest, EveryDataFileItsScreensReadNamesItsMisspeltNamesOnce) {
    const TScreenRoute& route = GetParam();
    const std::map<std::string, TMisspelt> damaged = DamageTheGameFiles(UseOwnAssets({}), route.intact);
    TWarningLines warnings;
    warnings.Start();
    OC50::SetDisplayBackend("null");
    Probe probe;
    route.add(probe);
    TReadInRun run;
    AddReadInRun(probe, damaged, run);
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> reads = StartUpReads();
    Add(reads, route.reads);
    ExpectEachNamedOnce(run, damaged, warnings.Stop(), reads);
}

INSTANTIATE_TEST_SUITE_P(Screens, MisspeltNamesScreensTest, testing::ValuesIn(kScreenRoutes),
                         [](const testing::TestParamInfo<TScreenRoute>& info) { return std::string(info.param.name); });

// Every XML file the tree ships is a description (read by the engine's reader above), read by a
// run of the table (which asserts it), the engine's settings (checked in every run), or on the
// list with its reason; a file on the list that a run reads leaves the list.
TEST(MisspeltNamesTreeTest, EveryShippedFileIsReadByARunOrListedWithItsReason) {
    std::set<std::string> reads;
    for (const int level : {1, 21, 41})
        for (const std::string& file : LevelReads(level))
            reads.insert(file);
    for (const TScreenRoute& route : kScreenRoutes)
        reads.insert(route.reads.begin(), route.reads.end());
    std::string unaccounted;
    for (const std::string& file : StagedXml()) {
        const bool listed = kNotRead.count(file) != 0;
        EXPECT_FALSE(listed && reads.count(file) != 0) << file << " is read by a run and listed as not read";
        if (!listed && reads.count(file) == 0 && file != kSettingsFile && !IsDescription(Staged(file)))
            unaccounted += file + "\n";
    }
    EXPECT_EQ("", unaccounted) << "shipped XML files no run reads and no list names";
    for (const auto& [file, reason] : kNotRead)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QZ_STAGE_DIR) / "assets" / file)) << file;
}

} // namespace misspelttreetest
