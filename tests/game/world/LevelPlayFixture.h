#pragma once
// A running level session over LevelFixture's tree: the configuration files a test adds are read
// as at start-up, and frames of the game timer step the session as the level window does.
#include "core/foundation/log.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/LevelFixture.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/characters/TWaiter.h"

#include <functional>
#include <string>
#include <vector>

namespace qzgametest {

// The waiter's tray slots up to her capacity as item kinds, 0 for an empty one: "16,0,0".
inline std::string TrayKinds(const TWaiter& waiter) {
    std::string text;
    for (int slot = 0; slot < waiter.GetCapacity(); ++slot) {
        TItem* item = waiter.GetTrayItem(slot);
        text += (slot ? "," : "") + std::to_string(item ? item->GetType() : 0);
    }
    return text;
}

// The bar every level has, quiet: the bar blender and the counter with a look and no more, and a
// bartender who stands still. Tests of the bar replace these files.
constexpr const char* kQuietBarBlender =
    "<root><lvl1><graphics holder_layer='0'><blender type='sprite'/></graphics></lvl1></root>";
constexpr const char* kQuietBarCounter = "<root><lvl1><graphics holder_layer='0'/></lvl1></root>";
constexpr const char* kQuietBartender = "<root time_stand_range='1000,1000' num_stand_animations='1'/>";

class LevelPlayFixture : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        Add("config/world01/o_barblender.xml", kQuietBarBlender);
        Add("config/world01/o_barcounter.xml", kQuietBarCounter);
        Add("config/c_bartender.xml", kQuietBartender);
    }
    // After Add and Mount: files written after the start-up load are read again in place only
    // once listed, so the resource manager is made again and the costs loaded.
    void ReadConfiguration() {
        TResourceManager::Destroy();
        TResourceManager::Create();
        TResourceManager::GetInstance()->QueueFolder("levels", true);
        TResourceManager::GetInstance()->LoadStep();
        LoadCosts();
    }
    // Frames of 100 ms (the timer's largest step) through the running session.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frame(100);
            TAppLevelSession::Get()->Update();
        }
    }
    // Log lines that start with one of the prefixes gather in m_warnings until EndLevelPlay.
    void WatchWarnings(std::vector<std::string> prefixes) {
        OC50::SetLogObserver([this, prefixes](const OC50::TString& line) {
            const std::string text(line.CStr());
            for (const std::string& prefix : prefixes)
                if (text.rfind(prefix, 0) == 0) {
                    m_warnings.push_back(text);
                    return;
                }
        });
    }
    // Before the fixture's own tear-down: the watch, the session and the sprite registry end.
    void EndLevelPlay() {
        OC50::SetLogObserver(nullptr);
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
    }
    // The frame (counted from 1) in which the condition first holds; -1 after `limit` frames.
    int FramesUntil(const std::function<bool()>& condition, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (condition())
                return i;
        }
        return -1;
    }

    std::vector<std::string> m_warnings;
};

} // namespace qzgametest
