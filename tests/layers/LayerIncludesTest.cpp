// The include rules of the source tree: the game's layers only look down (core < effects < world <
// screens < minigame < app, each with any feature folders below it), the engine never includes the
// game, and only the engine's platform layer includes SDL, OpenGL, curl, the media libraries or the
// operating system's own headers. A break is named with its file, line and include.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game's layers, lowest first.
constexpr std::array<std::string_view, 6> kGameLayers = {"core", "effects", "world", "screens", "minigame", "app"};

// The layer of a game path ("game/world/stations/TTable.h" -> world), if it has one.
std::optional<size_t> GameLayer(std::string_view path) {
    constexpr std::string_view prefix = "game/";
    if (path.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    const std::string_view rest = path.substr(prefix.size());
    const std::string_view top = rest.substr(0, rest.find('/'));
    if (top.size() == rest.size()) {
        return std::nullopt;  // a file of game/ itself
    }
    const auto found = std::find(kGameLayers.begin(), kGameLayers.end(), top);
    if (found == kGameLayers.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - kGameLayers.begin());
}

// Headers that tie code to one system or one back end: only the platform layer names them.
bool IsPlatformHeader(std::string_view header) {
    static const std::regex platform(
        "^(SDL[^/]*\\.h|SDL2/.*|GL/.*|GLES[0-9]*/.*|EGL/.*|KHR/.*|curl/.*|X11/.*|xcb/.*|wayland-.*|"
        "alsa/.*|pulse/.*|libav[a-z]*/.*|libsw[a-z]*/.*|sys/.*|net/.*|netinet/.*|arpa/.*|"
        "(unistd|fcntl|dlfcn|pthread|poll|dirent|spawn|sched|pwd|grp|netdb|termios|semaphore|syslog|"
        "windows|winsock2|ws2tcpip|io|direct)\\.h)$");
    return std::regex_match(header.begin(), header.end(), platform);
}

// What is wrong with file `path` (relative to the source tree) including `header`, written as
// `quoted` ("...") or not (<...>); empty when the include keeps the rules.
std::string IncludeBreak(std::string_view path, std::string_view header, bool quoted) {
    const bool inEngine = path.substr(0, 6) == "qzlib/";
    const bool inPlatform = path.substr(0, 19) == "qzlib/src/platform/";
    if (IsPlatformHeader(header) && (path.substr(0, 5) == "game/" || inEngine) && !inPlatform) {
        return "a platform header outside qzlib/src/platform";
    }
    if (!quoted) {
        return {};
    }
    if (inEngine && header.substr(0, 5) == "game/") {
        return "the engine includes the game";
    }
    const std::optional<size_t> own = GameLayer(path);
    const std::optional<size_t> included = GameLayer(header);
    if (own && included && *included > *own) {
        return "game/" + std::string(kGameLayers[*own]) + " includes the higher layer game/" +
               std::string(kGameLayers[*included]);
    }
    return {};
}

TEST(LayerIncludes, RulesName) {
    struct Case {
        const char* path;
        const char* header;
        bool quoted;
        bool broken;
    };
    const Case cases[] = {
        // down or level inside the game, with and without feature folders (the flat paths name no
        // real file, so that the move into feature folders leaves them as they are)
        {"game/world/stations/TTable.cpp", "game/world/characters/TWaiter.h", true, false},
        {"game/world/TTableFixture.cpp", "game/effects/TFxSprite.h", true, false},
        {"game/screens/store/TStore.cpp", "game/world/scenery/TWorldEnvironment.h", true, false},
        {"game/app/TGame.cpp", "game/minigame/TMiniGame.h", true, false},
        {"game/minigame/TMiniGame.cpp", "game/screens/session/TSessionScreen.h", true, false},
        // up
        {"game/core/TGlobals.cpp", "game/effects/TFxSprite.h", true, true},
        {"game/world/items/TItem.cpp", "game/screens/hints/THintHolder.h", true, true},
        {"game/world/TItemFixture.cpp", "game/screens/THintFixture.h", true, true},
        {"game/screens/menu/TMainMenu.cpp", "game/minigame/TMiniGame.h", true, true},
        {"game/minigame/TMiniGame.cpp", "game/app/TGame.h", true, true},
        {"game/effects/TFXFireworks.cpp", "game/world/items/TSalute.h", true, true},
        // the engine and the game
        {"qzlib/src/core/engine/TEngine.cpp", "game/core/TGlobals.h", true, true},
        {"qzlib/src/core/engine/TEngine.cpp", "core/foundation/log.h", true, false},
        // platform headers
        {"qzlib/src/platform/window/sdl_window.cpp", "SDL.h", false, false},
        {"qzlib/src/platform/os/os_files.cpp", "sys/stat.h", false, false},
        {"qzlib/src/core/render/TRenderer.cpp", "SDL2/SDL.h", false, true},
        {"qzlib/src/core/foundation/TQzSemaphore.cpp", "semaphore", false, false},
        {"qzlib/src/core/foundation/TQzSemaphore.cpp", "semaphore.h", false, true},
        {"game/core/TGlobals.cpp", "unistd.h", false, true},
        {"game/screens/menu/TOptions.cpp", "GL/gl.h", false, true},
        {"game/core/TGlobals.cpp", "curl/curl.h", false, true},
        {"game/core/TGlobals.cpp", "tinyxml.h", false, false},
        {"game/core/TGlobals.cpp", "cstdio", false, false},
        // tests and benchmarks drive the system themselves
        {"tests/game/ScreenGrab.cpp", "X11/Xlib.h", false, false},
        {"bench/BenchGame.h", "unistd.h", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!IncludeBreak(c.path, c.header, c.quoted).empty(), c.broken)
            << c.path << " includes " << c.header;
    }
}

TEST(LayerIncludes, TreeKeepsRules) {
    const fs::path root = QZ_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "game")) << root;
    static const std::regex include("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]");
    std::vector<std::string> breaks;
    size_t files = 0;
    for (const char* top : {"game", "qzlib"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c")) {
                continue;
            }
            ++files;
            const std::string path = entry.path().lexically_relative(root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (line.find("include") == std::string::npos || !std::regex_search(line, match, include)) {
                    continue;
                }
                const std::string why = IncludeBreak(path, match[2].str(), match[1].str() == "\"");
                if (!why.empty()) {
                    breaks.push_back(path + ":" + std::to_string(number) + ": " + match[2].str() + ": " + why);
                }
            }
        }
    }
    EXPECT_GT(files, 100u);
    for (const std::string& b : breaks) {
        ADD_FAILURE() << b;
    }
}

}  // namespace
