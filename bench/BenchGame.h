#pragma once
// Shared by the benchmarks that run the whole game in their own process through its entry (the
// staged tree beside the build folder, a fresh data folder, windowed): finding windows, pressing
// buttons and reading what the device issued.
#include "core/engine/engine_main.h"
#include "core/foundation/TLoader.h"
#include "core/render/TRendererImpl.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/windows/TButton.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/app/game_entry.h"
#include "platform/gpu/gpu_device.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qzbench {

inline qzgpu::Device* GameDevice() {
    OC50::TRendererImpl* impl = OC50::TRendererImpl::GetInstance();
    return impl ? impl->GetDevice() : nullptr;
}

inline OC50::TWindowManager* GameWindows() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

// The named window anywhere on screen (every modal is a child of the root).
inline OC50::TWindow* FindGameWindow(const char* name) {
    OC50::TWindowManager* manager = GameWindows();
    OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? root->FindChild(OC50::TString(name), -1) : nullptr;
}

// The named window of the top modal, when it is shown and enabled.
inline OC50::TWindow* FindInTopModal(const char* name) {
    OC50::TWindowManager* manager = GameWindows();
    OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    OC50::TWindow* window = top ? top->FindChild(OC50::TString(name), -1) : nullptr;
    return window && window->IsEnabledAndVisible() ? window : nullptr;
}

// Presses the named button of the top modal; false when it has none.
inline bool PressInTopModal(const char* name) {
    OC50::TWindow* window = FindInTopModal(name);
    if (!window || !window->IsKindOf(OC50::TButton::ClassId())) return false;
    static_cast<OC50::TButton*>(window)->Press();
    return true;
}

inline bool LoaderIdle() {
    OC50::TLoader* loader = OC50::TLoader::GetInstance();
    return !loader || loader->IsIdle();
}

inline void QuitGame() {
    if (OC50::TPlatform* platform = OC50::TPlatform::GetInstance()) platform->PostQuitMessage(0);
}

// Windowed, with one player already made, so that no first-player dialog covers the menu.
inline void WriteBenchPlayer() {
    OC50::TPrefsDB prefs(true);
    prefs.SetInt("fullscreen", 0, -1, true);
    prefs.SetString("name", OC50::TString("Bench"), 0, true);
    prefs.SetCurrentUser(0);
    prefs.Commit();
}

inline qzgpu::IssueCounts IssueDelta(const qzgpu::IssueCounts& a, const qzgpu::IssueCounts& b) {
    qzgpu::IssueCounts d;
    d.draws = a.draws - b.draws;
    d.primitives = a.primitives - b.primitives;
    d.clears = a.clears - b.clears;
    d.driverCalls = a.driverCalls - b.driverCalls;
    d.fragments = a.fragments - b.fragments;
    d.textureBinds = a.textureBinds - b.textureBinds;
    return d;
}

// The staged tree beside the build folder of this program.
inline std::filesystem::path StageFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "stage";
}

// Runs the game in this process in the staged tree (or a tree of the bench's own), in a fresh data
// folder that is removed afterwards. False when there is no such tree.
inline bool RunGame(const char* tag, OC50::GameInitCallback init, OC50::GameUpdateCallback update,
                    OC50::GameDrawCallback draw = &GameDraw, const std::string& tree = "") {
    const std::string stage = tree.empty() ? StageFolder().string() : tree;
    std::string data = (std::filesystem::temp_directory_path() / (std::string(tag) + "XXXXXX")).string();
    if (!std::filesystem::exists(stage + "/assets") || !mkdtemp(data.data())) return false;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", data.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(stage);
    OC50::EnginePreInit();
    SetGameSettings();
    OC50::EngineMain("", init, &GameMessageHook, draw, update, &GameShutdown, true);
    OC50::TSettings::Clear();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(data);
    return true;
}

}  // namespace qzbench
