// The include rules of the source tree: the game's layers only look down (core < effects < world <
// screens < minigame < app, each with any feature folders below it), the engine never includes the
// game, the engine's own folders only look down the link order of their libraries (platform <
// foundation < shell < render and sound < windows < sprites < particles; the O3d schema under the
// renderer, the 3D scene above the sprites; engine on top), and only the engine's platform layer
// includes SDL, OpenGL, curl, the media libraries or the operating system's own headers. An
// include is judged by the file it names, so a relative one ("../x.h") counts where it lands. A
// break is named with its file, line and include.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The engine's folders below qzlib/src/ that are layers, each with those its library links
// directly: a folder may include itself and everything these reach.
struct EngineLayer {
    std::string_view folder;
    std::vector<std::string_view> links;
};
const std::array<EngineLayer, 11> kEngineLayers = {{
    {"platform", {}},
    {"core/foundation", {"platform"}},
    {"core/shell", {"core/foundation"}},
    {"core/3d", {"core/foundation"}},  // the O3d schema, below the renderer whose effects read it
    {"core/render", {"core/shell", "core/3d"}},
    {"core/sound", {"core/shell"}},
    {"core/windows", {"core/render", "core/sound"}},
    {"core/sprites", {"core/windows"}},
    {"core/particles", {"core/sprites"}},
    {"core/3d/scene", {"core/sprites", "core/3d"}},
    {"core/engine", {"core/particles", "core/3d/scene"}},
}};

// The engine layer of a path of the tree ("qzlib/src/core/3d/scene/TMesh.h" -> core/3d/scene).
std::optional<std::string_view> EngineLayerOf(std::string_view path) {
    constexpr std::string_view prefix = "qzlib/src/";
    if (path.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    const std::string_view rest = path.substr(prefix.size());
    std::optional<std::string_view> best;
    for (const EngineLayer& layer : kEngineLayers) {
        const std::string_view folder = layer.folder;
        if (rest.substr(0, folder.size()) == folder && rest.size() > folder.size() && rest[folder.size()] == '/' &&
            (!best || folder.size() > best->size())) {
            best = folder;
        }
    }
    return best;
}

// Whether engine layer `from` may include layer `to`: itself or what its links reach.
bool EngineLayerReaches(std::string_view from, std::string_view to) {
    if (from == to) {
        return true;
    }
    for (const EngineLayer& layer : kEngineLayers) {
        if (layer.folder == from) {
            for (std::string_view link : layer.links) {
                if (EngineLayerReaches(link, to)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The path of the tree a quoted include names, as the compiler finds it: beside the including
// file first (always so for "./" and "../"), else from the include roots (the repository for
// game/, qzlib/src for the engine). Empty for a header of neither (generated or a library's).
std::string ResolveInclude(std::string_view path, std::string_view header,
                           const std::function<bool(const std::string&)>& exists) {
    const fs::path beside = (fs::path(std::string(path)).parent_path() / std::string(header)).lexically_normal();
    const bool relative = header.substr(0, 2) == "./" || header.substr(0, 3) == "../";
    if (relative || exists(beside.generic_string())) {
        return beside.generic_string();
    }
    if (header.substr(0, 5) == "game/") {
        return std::string(header);
    }
    if (header.substr(0, 5) == "core/" || header.substr(0, 9) == "platform/") {
        return "qzlib/src/" + std::string(header);
    }
    return {};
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
// `quoted` ("...") or not (<...>); empty when the include keeps the rules. `exists` answers whether
// a path of the tree is a file.
std::string IncludeBreak(std::string_view path, std::string_view header, bool quoted,
                         const std::function<bool(const std::string&)>& exists) {
    const bool inEngine = path.substr(0, 6) == "qzlib/";
    const bool inPlatform = path.substr(0, 19) == "qzlib/src/platform/";
    if (IsPlatformHeader(header) && (path.substr(0, 5) == "game/" || inEngine) && !inPlatform) {
        return "a platform header outside qzlib/src/platform";
    }
    if (!quoted) {
        return {};
    }
    const std::string target = ResolveInclude(path, header, exists);
    if (inEngine && target.substr(0, 5) == "game/") {
        return "the engine includes the game";
    }
    const std::optional<size_t> own = GameLayer(path);
    const std::optional<size_t> included = GameLayer(target);
    if (own && included && *included > *own) {
        return "game/" + std::string(kGameLayers[*own]) + " includes the higher layer game/" +
               std::string(kGameLayers[*included]);
    }
    const std::optional<std::string_view> ownEngine = EngineLayerOf(path);
    const std::optional<std::string_view> includedEngine = EngineLayerOf(target);
    if (ownEngine && includedEngine && !EngineLayerReaches(*ownEngine, *includedEngine)) {
        return "qzlib/src/" + std::string(*ownEngine) + " includes qzlib/src/" + std::string(*includedEngine) +
               ", which is not below it";
    }
    return {};
}

// A tree of the named files only, for the table's cases.
bool NoFile(const std::string&) {
    return false;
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
        // relative includes count where they land
        {"game/world/items/TItem.cpp", "../../screens/hints/THintHolder.h", true, true},
        {"game/world/items/TItem.cpp", "./../../screens/hints/THintHolder.h", true, true},
        {"game/screens/hints/THintHolder.cpp", "../../world/items/TItem.h", true, false},
        {"game/world/items/TItem.cpp", "../characters/TWaiter.h", true, false},
        {"game/core/TGlobals.cpp", "../app/TGame.h", true, true},
        {"qzlib/src/core/engine/TEngine.cpp", "../../../../game/core/TGlobals.h", true, true},
        {"qzlib/src/core/foundation/log.cpp", "../render/TRenderer.h", true, true},
        // the engine and the game
        {"qzlib/src/core/engine/TEngine.cpp", "game/core/TGlobals.h", true, true},
        {"qzlib/src/core/engine/TEngine.cpp", "core/foundation/log.h", true, false},
        {"game/core/TGlobals.cpp", "core/engine/engine_main.h", true, false},
        // the engine's own order
        {"qzlib/src/platform/os/os_files.cpp", "core/foundation/log.h", true, true},
        {"qzlib/src/platform/gpu/gl/gl_device.cpp", "platform/os/os_time.h", true, false},
        {"qzlib/src/core/foundation/log.cpp", "platform/os/os_files.h", true, false},
        {"qzlib/src/core/foundation/TXmlDocument.cpp", "core/render/TRenderer.h", true, true},
        {"qzlib/src/core/foundation/log.cpp", "core/shell/TPlatform.h", true, true},
        {"qzlib/src/core/shell/TPlatform.cpp", "core/foundation/log.h", true, false},
        {"qzlib/src/core/render/TRenderer.cpp", "core/3d/o3d_parse.h", true, false},
        {"qzlib/src/core/render/TRenderer.cpp", "core/sound/TSound.h", true, true},
        {"qzlib/src/core/sound/TSound.cpp", "core/render/TTexture.h", true, true},
        {"qzlib/src/core/windows/TWindow.cpp", "core/sound/TSound.h", true, false},
        {"qzlib/src/core/windows/TWindow.cpp", "core/sprites/TSprite.h", true, true},
        {"qzlib/src/core/sprites/TSprite.cpp", "core/particles/particle_functions.h", true, true},
        {"qzlib/src/core/particles/TLuaParticleSystem.cpp", "core/windows/lua_binding.h", true, false},
        {"qzlib/src/core/3d/o3d_parse.cpp", "core/render/TEffect.h", true, true},
        {"qzlib/src/core/3d/scene/TMesh.cpp", "core/3d/o3d_parse.h", true, false},
        {"qzlib/src/core/3d/scene/TMesh.cpp", "core/sprites/TSprite.h", true, false},
        {"qzlib/src/core/3d/scene/TMesh.cpp", "core/particles/particle_functions.h", true, true},
        {"qzlib/src/core/3d/TSchema.cpp", "core/3d/scene/TMesh.h", true, true},
        {"qzlib/src/core/engine/engine_main.cpp", "core/3d/scene/TMesh.h", true, false},
        {"qzlib/src/core/engine/engine_main.cpp", "core/particles/particle_functions.h", true, false},
        {"qzlib/src/core/render/TRenderer.cpp", "core/engine/engine_main.h", true, true},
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
        EXPECT_EQ(!IncludeBreak(c.path, c.header, c.quoted, NoFile).empty(), c.broken)
            << c.path << " includes " << c.header;
    }
}

TEST(LayerIncludes, IncludesResolveBesideTheFileFirst) {
    // A name beside the including file is that file, as the compiler takes it; otherwise the
    // include roots answer, and a name of neither (a library's, a generated one) is not judged.
    const auto besideItem = [](const std::string& path) { return path == "game/world/items/TOrderGlow.h"; };
    EXPECT_EQ(ResolveInclude("game/world/items/TItem.cpp", "TOrderGlow.h", besideItem),
              "game/world/items/TOrderGlow.h");
    EXPECT_EQ(ResolveInclude("game/world/items/TItem.cpp", "TOther.h", besideItem), "");
    EXPECT_EQ(ResolveInclude("game/world/items/TItem.cpp", "../../screens/hints/THintHolder.h", NoFile),
              "game/screens/hints/THintHolder.h");
    EXPECT_EQ(ResolveInclude("game/world/items/TItem.cpp", "core/foundation/log.h", NoFile),
              "qzlib/src/core/foundation/log.h");
    EXPECT_EQ(ResolveInclude("qzlib/src/core/render/TRenderer.cpp", "platform/gpu/gpu_device.h", NoFile),
              "qzlib/src/platform/gpu/gpu_device.h");
    EXPECT_EQ(EngineLayerOf("qzlib/src/core/3d/scene/TMesh.h"), std::optional<std::string_view>("core/3d/scene"));
    EXPECT_EQ(EngineLayerOf("qzlib/src/core/3d/o3d_parse.h"), std::optional<std::string_view>("core/3d"));
    EXPECT_EQ(EngineLayerOf("qzlib/src/platform/error_table.h"), std::optional<std::string_view>("platform"));
    EXPECT_EQ(EngineLayerOf("game/core/TGlobals.h"), std::nullopt);
}

TEST(LayerIncludes, TreeKeepsRules) {
    const fs::path root = QZ_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "game")) << root;
    static const std::regex include("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]");
    std::vector<std::string> breaks;
    size_t files = 0;
    const auto isFile = [&root](const std::string& path) { return fs::is_regular_file(root / path); };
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
                const std::string why = IncludeBreak(path, match[2].str(), match[1].str() == "\"", isFile);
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
