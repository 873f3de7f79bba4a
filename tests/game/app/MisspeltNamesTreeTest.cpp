// The rule as a whole: every XML file the staged tree ships, the engine's descriptions and the
// game's data, copied with one attribute and one element misspelt, is named once for each when
// the file's reader reads it, with the file, the element and its text. The descriptions are read
// each by the engine's own reader; the game's data by the running game, from its start through
// the main menu to the result of the first level of each world, and every file the game read on
// the way is checked.
#include "core/engine/engine_main.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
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

// The level played, so that each world's files are read: the first level of each world.
class MisspeltNamesGameTest : public GameRun, public testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        qzos::SetMonotonicSource({});
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

std::atomic<uint64_t> gNow{0};

// The game's data: every file but the descriptions misspelt at once; the game started, its menu
// shown and the first level of a world played to its result. Every file a reader read on the way
// (a document of the game's cache that was asked anything) has its two names named once each.
TEST_P(MisspeltNamesGameTest, EveryDataFileTheGameReadsNamesItsMisspeltNamesOnce) {
    const int level = GetParam();
    const std::string assets = UseOwnAssets({});
    std::map<std::string, TMisspelt> damaged;
    for (const std::string& file : StagedXml()) {
        const std::string staged = Staged(file);
        if (IsDescription(staged))
            continue;
        TMisspelt misspelt = Misspell(staged);
        if (misspelt.text.empty())
            continue;
        WriteOwnAsset(assets, file, misspelt.text);
        damaged[file] = std::move(misspelt);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    OC50::SetLogObserver([&](const OC50::TString& line) {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::string(line.CStr()).rfind("Warning: ", 0) == 0)
            lines.emplace_back(line.CStr());
    });
    OC50::SetDisplayBackend("null");
    Probe probe;
    probe.maxFrames = 6000;
    AddLevelSteps(probe, level, true);
    AddStep(probe, [] {
        gNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gNow.load(); });
        LevelWindow()->SendGameMessage("show");
    });
    probe.steps.push_back([] {
        gNow += 100;
        return LevelWindow()->GetState() == TGame::kStartPanel;
    });
    AddStep(probe, [] {
        LevelWindow()->SendGameMessage("gameplay");
        TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(3.0f);
    });
    probe.steps.push_back([] {
        gNow += 100;
        return LevelWindow()->GetState() == TGame::kFinishPanel;
    });
    // Which files the game read, and in them which of the two places: the element that holds the
    // misspelt attribute asked anything, the misspelt element's parent asked for children by
    // name. A parent whose reader went through all its children takes every name as an entry of
    // its own (a scenery's objects, a file's hints): a name there is no misspelling.
    std::vector<std::string> read;
    std::map<std::string, std::pair<bool, bool>> reached;
    // The root's child given twice asked by name, its siblings of the name gone through by no reader.
    std::map<std::string, std::string> secondAsked;
    AddStep(probe, [&damaged, &read, &reached, &secondAsked] {
        for (const auto& [file, misspelt] : damaged) {
            auto* document =
                dynamic_cast<OC50::TXmlDocument*>(TResourceManager::GetInstance()->GetXmlDocument(file.c_str()));
            if (!document || document->Asked().elements.empty())
                continue;
            read.push_back(file);
            const auto& asked = document->Asked().elements;
            const TiXmlElement* holder = Holding(document->RootElement(), misspelt.attribute);
            const TiXmlElement* renamed = Named(document->RootElement(), misspelt.element);
            const auto parent = renamed && renamed->Parent() ? asked.find(renamed->Parent()->ToElement()) : asked.end();
            reached[file] = {holder && asked.count(holder) != 0,
                             parent != asked.end() && !parent->second.allChildren};
            const auto root = asked.find(document->RootElement());
            if (!misspelt.twice.empty() && root != asked.end() && !root->second.allChildren &&
                root->second.children.count(misspelt.twice) != 0 && root->second.walked.count(misspelt.twice) == 0)
                secondAsked[file] = document->RootElement()->ValueStr();
        }
    });
    EXPECT_EQ(0, Run(probe));
    OC50::SetLogObserver(nullptr);

    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    for (const std::string& file : read) {
        const TMisspelt& misspelt = damaged[file];
        const std::string name = file + ": ";
        if (!misspelt.attribute.empty() && reached[file].first) {
            EXPECT_EQ(1u, Naming(lines, name, "`" + misspelt.attribute + "`"))
                << file << " `" << misspelt.attribute << "`\n" << all;
        }
        if (!misspelt.element.empty() && reached[file].second) {
            EXPECT_EQ(1u, Naming(lines, name, "<" + misspelt.element + ">"))
                << file << " <" << misspelt.element << ">\n" << all;
        }
        if (secondAsked.count(file) != 0) {
            EXPECT_EQ(1u, Naming(lines, name, TwiceNeedle(secondAsked[file], misspelt.twice)))
                << file << " <" << misspelt.twice << "> twice\n" << all;
        }
    }
    // No line twice in the run.
    EXPECT_EQ("", Repeated(lines));
    // Enough of the tree reads a child by name to show the rule.
    EXPECT_GT(secondAsked.size(), 10u);
    // The start-up's, the menu's and the level's files: the level's world (its scenery, ships and
    // walk points), its guests, its hints; and a good part of the tree in all.
    EXPECT_GT(read.size(), 30u);
    const std::string world = level <= 20 ? "config/world01/" : level <= 40 ? "config/world02/" : "config/world03/";
    std::vector<std::string> expected = {"levels/pack01.xml", "config/c_customers.xml", "config/c_waiter.xml",
                                         world + "path.xml", world + "environment.xml", world + "ships.xml",
                                         "config/sounds.xml", "config/cutscenes/start.xml"};
    if (level == 1)
        expected.push_back("config/hints/level01.xml");
    if (level > 40)
        expected.push_back(world + "background.xml");
    for (const std::string& file : expected)
        EXPECT_NE(read.end(), std::find(read.begin(), read.end(), file)) << file << " was not read";
}

INSTANTIATE_TEST_SUITE_P(Worlds, MisspeltNamesGameTest, testing::Values(1, 21, 41));

} // namespace misspelttreetest
