// The include rules of the source tree: the game's layers only look down (core < effects < world <
// screens < minigame < app, each with any feature folders below it), the engine never includes the
// game, the engine's own folders only look down the link order of their libraries (platform <
// foundation < shell < render and sound < windows < sprites < particles; the O3d schema under the
// renderer, the 3D scene above the sprites; engine on top), and outside the engine's platform
// layer the system gives only the C++ library, the C standard headers and the portable libraries
// (no SDL, OpenGL, curl, FFmpeg nor any header of the operating system).
//
// What is judged is what the compiler opens, not how an include is spelled: every game and engine
// source of the build's compile database is preprocessed with its own command and -H, which prints
// each file the compiler enters under the file that included it. The edges are judged by the
// files' real paths (links resolved), so angle brackets, "//", "./", "..", a comment, a macro or a
// link all count where they land. A break is named with the including file's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "support/TempDir.h"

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

// The C standard's headers: portable wherever they are found.
bool IsCStandardHeader(std::string_view name) {
    static const std::set<std::string_view> names = {
        "assert.h",   "complex.h", "ctype.h",  "errno.h",  "fenv.h",      "float.h",    "inttypes.h", "iso646.h",
        "limits.h",   "locale.h",  "math.h",   "setjmp.h", "signal.h",    "stdalign.h", "stdarg.h",   "stdatomic.h",
        "stdbool.h",  "stddef.h",  "stdint.h", "stdio.h",  "stdlib.h",    "string.h",   "tgmath.h",   "time.h",
        "uchar.h",    "wchar.h",   "wctype.h"};
    return names.count(name) != 0;
}

// The libraries every layer may use: they tie the code to no system. Anything else the system
// holds (SDL, OpenGL, EGL, X11, curl, FFmpeg, POSIX, Linux) is for the platform layer alone.
bool IsPortableLibraryHeader(std::string_view name) {
    static const std::array<std::string_view, 11> names = {
        "tinyxml.h",  // XML documents
        "lua.hpp",    // scripts
        "zlib.h",     // compressed streams and containers
        "sqlite3.h",  // the preference database
        "png.h",     "jpeglib.h", "jerror.h", "openjpeg.h",  // the image codecs
        "vorbis/",                                          // the sound decoder
        "ogg/",
        "google/protobuf/",  // the O3d schema's runtime
    };
    return std::any_of(names.begin(), names.end(), [name](std::string_view n) {
        return n.back() == '/' ? name.substr(0, n.size()) == n : name == n;
    });
}

// A file the compiler entered, as the rules see it: a file of the source tree (by its path from
// the root), one the build made, or one of the system (by the name it has below its include
// folder; `standardLibrary` when that folder is the C++ library's).
struct Landed {
    enum class Kind { Tree, Generated, System } kind = Kind::Tree;
    std::string name;
    bool standardLibrary = false;
};

Landed InTree(std::string name) {
    return Landed{Landed::Kind::Tree, std::move(name), false};
}
Landed FromSystem(std::string name, bool standardLibrary = false) {
    return Landed{Landed::Kind::System, std::move(name), standardLibrary};
}

// What is wrong with tree file `path` including `landed`; empty when the include keeps the rules.
std::string IncludeBreak(std::string_view path, const Landed& landed) {
    const bool inGame = path.substr(0, 5) == "game/";
    const bool inEngine = path.substr(0, 6) == "qzlib/";
    const bool inPlatform = path.substr(0, 19) == "qzlib/src/platform/";
    if (!inGame && !inEngine) {
        return {};  // tests, benchmarks and tools drive the system themselves
    }
    if (landed.kind == Landed::Kind::Generated) {
        return {};
    }
    if (landed.kind == Landed::Kind::System) {
        if (inPlatform || landed.standardLibrary || IsCStandardHeader(landed.name) ||
            IsPortableLibraryHeader(landed.name)) {
            return {};
        }
        return "<" + landed.name + "> is a system header, for qzlib/src/platform alone";
    }
    const std::string& target = landed.name;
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

// ---------------------------------------------------------------------------------------------
// Asking the compiler.

// Runs a shell command; answers its exit status and what it wrote to stdout and stderr.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    return pclose(pipe);
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

bool IsBelow(const fs::path& path, const fs::path& folder) {
    const std::string p = path.generic_string(), f = folder.generic_string();
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

// One translation unit to preprocess: the compiler's command without its output and input, the
// folder it runs in, and the source; `forcedBy`, the source whose command forces this header in
// (-include), which -H does not show.
struct Unit {
    std::string command;
    fs::path directory;
    fs::path source;
    fs::path forcedBy;
};

// An include the compiler followed, by both files' real paths. The includer is the file the rules
// judge: a header the build generated, and a platform header that reaches into the system, pass
// their includes on to the tree file that included them, whose directive `through` names.
struct Edge {
    fs::path includer;
    fs::path included;
    std::string spelled;  // the name the compiler found it by (a link's own)
    fs::path through;     // the file the includer's directive names, when not `included`
    bool forced = false;  // the includer's command forces it in
    bool operator<(const Edge& o) const {
        return std::tie(includer, included) < std::tie(o.includer, o.included);
    }
};

// The headers a command forces into its source (-include, -imacros), as written; `rest`, when
// given, gets the command without them.
std::vector<std::string> ForcedIncludes(const std::string& command, std::string* rest = nullptr) {
    std::vector<std::string> forced;
    std::istringstream words(command);
    std::string word;
    bool next = false;
    while (words >> word) {
        const size_t before = forced.size();
        bool option = true;
        if (next) {
            forced.push_back(word);
            next = false;
        } else if (word == "-include" || word == "--include" || word == "-imacros" || word == "--imacros") {
            next = true;
        } else if (word.rfind("--include=", 0) == 0 || word.rfind("--imacros=", 0) == 0) {
            forced.push_back(word.substr(word.find('=') + 1));
        } else if (word.rfind("-include", 0) == 0 && word.rfind("-include-", 0) != 0) {
            forced.push_back(word.substr(8));  // clang's joined spelling
        } else if (word.rfind("-imacros", 0) == 0) {
            forced.push_back(word.substr(8));
        } else {
            option = false;
        }
        if (rest && !option && forced.size() == before) {
            *rest += (rest->empty() ? "" : " ") + word;
        }
    }
    return forced;
}

// The tree the rules are judged on: its root, the build folder inside or beside it, and the
// system's include folders (for the names of system headers).
class IncludeJudge {
public:
    IncludeJudge(fs::path root, fs::path build, const std::string& compiler, const std::string& id)
        : root_(fs::canonical(root)), build_(fs::weakly_canonical(build)), gnu_(id == "GNU") {
        std::string out;
        RunCommand(compiler + " -E -x c++ -v /dev/null -o /dev/null", out);
        std::istringstream lines(out);
        std::string line;
        bool in = false;
        while (std::getline(lines, line)) {
            if (line.rfind("#include <...> search starts here:", 0) == 0) {
                in = true;
            } else if (line.rfind("End of search list.", 0) == 0) {
                in = false;
            } else if (in && !line.empty() && line[0] == ' ') {
                AddSystemFolder(line.substr(1), line.find("/c++/") != std::string::npos);
            }
        }
    }

    const fs::path& Root() const { return root_; }

    // The folders a command adds with -I or -isystem (system names are taken below them too).
    void AddFoldersOf(const std::string& command) {
        std::istringstream words(command);
        std::string word;
        bool next = false;
        while (words >> word) {
            if (next) {
                AddSystemFolder(word, false);
                next = false;
            } else if (word == "-isystem" || word == "-I") {
                next = true;
            } else if (word.rfind("-I", 0) == 0) {
                AddSystemFolder(word.substr(2), false);
            }
        }
    }

    Landed Classify(const fs::path& real) const {
        if (IsBelow(real, build_)) {
            return Landed{Landed::Kind::Generated, real.generic_string(), false};
        }
        if (IsBelow(real, root_)) {
            return InTree(real.lexically_relative(root_).generic_string());
        }
        // The name below the deepest include folder that holds it.
        const std::pair<fs::path, bool>* best = nullptr;
        for (const auto& folder : systemFolders_) {
            if (IsBelow(real, folder.first) &&
                (!best || folder.first.generic_string().size() > best->first.generic_string().size())) {
                best = &folder;
            }
        }
        if (!best) {
            return FromSystem(real.generic_string());
        }
        return FromSystem(real.lexically_relative(best->first).generic_string(), best->second);
    }

    // The tree path of a file the rules judge the includes of (game and engine files), if it is one.
    std::optional<std::string> JudgedFile(const fs::path& real) const {
        if (IsBelow(real, build_) || !IsBelow(real, root_)) {
            return std::nullopt;
        }
        std::string path = real.lexically_relative(root_).generic_string();
        if (path.rfind("game/", 0) != 0 && path.rfind("qzlib/", 0) != 0) {
            return std::nullopt;
        }
        return path;
    }

    // Preprocesses the units (on every core) and gathers the includes they follow; a unit the
    // compiler refuses is named in `failures`.
    std::set<Edge> Edges(const std::vector<Unit>& given, std::vector<std::string>& failures,
                         std::set<fs::path>& entered) const {
        // A forced header is read as a unit of its own, under the source it is forced into and
        // without the forced headers (which -H would not show, itself among them).
        std::vector<Unit> units = given;
        for (const Unit& unit : given) {
            std::string rest;
            for (const std::string& name : ForcedIncludes(unit.command, &rest)) {
                if (const std::optional<fs::path> header = FindForced(unit, name)) {
                    units.push_back(Unit{rest, unit.directory, *header, unit.source});
                }
            }
        }
        std::set<Edge> edges;
        std::mutex lock;
        std::atomic<size_t> next{0};
        auto work = [&] {
            std::map<std::string, fs::path> realPaths;  // the same headers come again in every unit
            for (size_t i = next++; i < units.size(); i = next++) {
                const Unit& unit = units[i];
                std::string out;
                // -M -MG: a header the build generates and has not made yet (a build of this test
                // alone) is taken as made, and not followed.
                const std::string command = "cd " + ShellQuote(unit.directory.string()) + " && " + unit.command +
                                            " -M -MG -H" + (gnu_ ? " -fdirectives-only" : "") +
                                            " -o /dev/null -x c++ " + ShellQuote(unit.source.string());
                const int status = RunCommand(command, out);
                std::set<Edge> found;
                std::set<fs::path> seen;
                std::vector<fs::path> stack{fs::weakly_canonical(unit.source)};
                seen.insert(stack.back());
                if (!unit.forcedBy.empty()) {
                    Edge edge{fs::weakly_canonical(unit.forcedBy), stack.back(), unit.source.filename().string(), {}};
                    edge.forced = true;
                    found.insert(edge);
                    stack.insert(stack.begin(), edge.includer);
                }
                std::istringstream lines(out);
                std::string line;
                while (std::getline(lines, line)) {
                    const size_t depth = line.find_first_not_of('.');
                    if (depth == 0 || depth == std::string::npos || line[depth] != ' ' ||
                        depth + (unit.forcedBy.empty() ? 0 : 1) > stack.size()) {
                        continue;  // not a line of the include tree
                    }
                    fs::path file(line.substr(depth + 1));
                    if (file.is_relative()) {
                        file = unit.directory / file;
                    }
                    auto known = realPaths.find(file.string());
                    if (known == realPaths.end()) {
                        std::error_code error;
                        fs::path real = fs::canonical(file, error);
                        known = realPaths.emplace(file.string(), error ? file.lexically_normal() : real).first;
                    }
                    const fs::path& real = known->second;
                    // A forced header's unit has its source below it.
                    stack.resize(depth + (unit.forcedBy.empty() ? 0 : 1));
                    found.insert(Edge{stack.back(), real, file.filename().string(), {}});
                    if (const std::optional<Edge> passed = PassedOn(stack, real, file.filename().string())) {
                        found.insert(*passed);
                    }
                    seen.insert(real);
                    stack.push_back(real);
                }
                std::lock_guard<std::mutex> hold(lock);
                if (status != 0) {
                    failures.push_back(unit.source.string() + ": the compiler refused it:\n" + out);
                }
                edges.insert(found.begin(), found.end());
                entered.insert(seen.begin(), seen.end());
            }
        };
        std::vector<std::thread> threads;
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        for (unsigned t = 0; t < count; ++t) {
            threads.emplace_back(work);
        }
        for (std::thread& t : threads) {
            t.join();
        }
        return edges;
    }

    // The breaks among the edges and in the directives of the files entered, each
    // "file:line: included: why".
    std::set<std::string> Breaks(const std::set<Edge>& edges, const std::set<fs::path>& entered) const {
        std::set<std::string> breaks;
        for (const fs::path& file : entered) {
            SpelledBreaks(file, breaks);
        }
        for (const Edge& edge : edges) {
            const std::optional<std::string> path = JudgedFile(edge.includer);
            if (!path) {
                continue;
            }
            const Landed landed = Classify(edge.included);
            const std::string why = IncludeBreak(*path, landed);
            if (!why.empty()) {
                breaks.insert(*path + ":" + LineOf(edge) + ": " + landed.name + ": " + why);
            }
        }
        return breaks;
    }

private:
    bool IsPlatformFile(const fs::path& real) const {
        return IsBelow(real, root_ / "qzlib/src/platform") && !IsBelow(real, build_);
    }

    // The edge a file the rules do not judge by itself passes on to the tree file below it on the
    // stack: what a generated header includes, and the system headers a platform header includes
    // for a file outside the platform layer (SDL through a back end's header).
    std::optional<Edge> PassedOn(const std::vector<fs::path>& stack, const fs::path& included,
                                 const std::string& spelled) const {
        const bool system = !IsBelow(included, root_) && !IsBelow(included, build_);
        size_t i = stack.size();
        while (i > 0 && (IsBelow(stack[i - 1], build_) || (system && IsPlatformFile(stack[i - 1])))) {
            --i;
        }
        if (i == stack.size() || i == 0 || !IsBelow(stack[i - 1], root_)) {
            return std::nullopt;
        }
        return Edge{stack[i - 1], included, spelled, stack[i]};
    }

    // A header a command forces in: from the folder the compiler runs in, else its -I folders.
    std::optional<fs::path> FindForced(const Unit& unit, const std::string& name) const {
        std::vector<fs::path> folders{unit.directory};
        std::istringstream words(unit.command);
        std::string word;
        bool next = false;
        while (words >> word) {
            if (next) {
                folders.emplace_back(word);
                next = false;
            } else if (word == "-I" || word == "-isystem" || word == "-iquote") {
                next = true;
            } else if (word.rfind("-I", 0) == 0) {
                folders.emplace_back(word.substr(2));
            }
        }
        std::error_code error;
        for (const fs::path& folder : folders) {
            const fs::path candidate = fs::path(name).is_absolute() ? fs::path(name) : unit.directory / folder / name;
            if (fs::is_regular_file(candidate, error)) {
                return fs::canonical(candidate, error);
            }
        }
        return std::nullopt;
    }

    // A header the compiler had already opened in the unit (a system header, one under #pragma
    // once) is not entered again and -H shows no edge for it; a directive in a branch this compiler
    // skips (another compiler's, another platform's) shows none either. So every directive of the
    // file is read too, whatever branch it stands in, and judged as the file its name finds: the
    // tree's (next to the file for quotes, then below qzlib/src and the root), else the system's.
    void SpelledBreaks(const fs::path& file, std::set<std::string>& breaks) const {
        const std::optional<std::string> path = JudgedFile(file);
        if (!path) {
            return;
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::istringstream lines(WithoutComments(text.str()));
        static const std::regex include("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]");
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch match;
            if (line.find("include") == std::string::npos || !std::regex_search(line, match, include)) {
                continue;
            }
            const std::string name = match[2].str();
            std::error_code error;
            const auto exists = [&error](const fs::path& p) { return fs::is_regular_file(p, error); };
            std::optional<fs::path> inTree;
            for (const fs::path& candidate :
                 {match[1].str() == "\"" ? file.parent_path() / name : fs::path(), root_ / "qzlib/src" / name, root_ / name}) {
                if (!candidate.empty() && exists(candidate)) {
                    inTree = fs::canonical(candidate, error);
                    break;
                }
            }
            if (inTree) {
                const Landed landed = Classify(*inTree);
                const std::string why = IncludeBreak(*path, landed);
                if (!why.empty()) {
                    breaks.insert(*path + ":" + std::to_string(number) + ": " + landed.name + ": " + why);
                }
                continue;
            }
            for (const auto& folder : systemFolders_) {
                if (exists(folder.first / name)) {
                    const Landed landed = Classify(fs::canonical(folder.first / name, error));
                    const std::string why = IncludeBreak(*path, landed);
                    if (!why.empty()) {
                        breaks.insert(*path + ":" + std::to_string(number) + ": " + landed.name + ": " + why);
                    }
                    break;
                }
            }
        }
    }

    // The text with its comments blanked (lines kept), string literals left as they are.
    static std::string WithoutComments(const std::string& text) {
        std::string out = text;
        enum { Code, String, Char, Line, Block } mode = Code;
        for (size_t i = 0; i < out.size(); ++i) {
            const char c = out[i], n = i + 1 < out.size() ? out[i + 1] : '\0';
            switch (mode) {
                case Code:
                    if (c == '"') mode = String;
                    else if (c == '\'') mode = Char;
                    else if (c == '/' && n == '/') mode = Line, out[i] = ' ';
                    else if (c == '/' && n == '*') mode = Block, out[i] = ' ', out[++i] = ' ';
                    break;
                case String:
                case Char:
                    if (c == '\\') ++i;
                    else if (c == (mode == String ? '"' : '\'') || c == '\n') mode = Code;
                    break;
                case Line:
                    if (c == '\n') mode = Code;
                    else out[i] = ' ';
                    break;
                case Block:
                    if (c == '*' && n == '/') mode = Code, out[i] = ' ', out[++i] = ' ';
                    else if (c != '\n') out[i] = ' ';
                    break;
            }
        }
        return out;
    }

    void AddSystemFolder(const std::string& folder, bool standardLibrary) {
        std::error_code error;
        const fs::path real = fs::canonical(folder, error);
        if (!error && !IsBelow(real, root_) && real != root_) {
            systemFolders_.emplace_back(real, standardLibrary);
        }
    }

    // The line of the include that names the file: the first include directive whose text holds
    // the file's name (or its link's), else the first through a macro, else "?".
    static std::string LineOf(const Edge& edge) {
        if (edge.forced) {
            return "-include";
        }
        std::ifstream in(edge.includer);
        static const std::regex directive("^\\s*#\\s*include"), throughMacro("^\\s*#\\s*include\\s+[A-Za-z_]");
        const std::string name = (edge.through.empty() ? edge.included : edge.through).filename().string();
        std::string line, macroLine = "?";
        for (int number = 1; std::getline(in, line); ++number) {
            if (!std::regex_search(line, directive)) {
                continue;
            }
            if (line.find(name) != std::string::npos || line.find(edge.spelled) != std::string::npos) {
                return std::to_string(number);
            }
            if (macroLine == "?" && std::regex_search(line, throughMacro)) {
                macroLine = std::to_string(number);
            }
        }
        return macroLine;
    }

    fs::path root_, build_;
    bool gnu_;
    std::vector<std::pair<fs::path, bool>> systemFolders_;
};

// The compile database's entries: directory, command and file, unescaped.
struct DatabaseEntry {
    std::string directory, command, file;
};

std::vector<DatabaseEntry> ReadCompileDatabase(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    static const std::regex field("\"(directory|command|file)\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<DatabaseEntry> entries;
    DatabaseEntry entry;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), field); it != std::sregex_iterator(); ++it) {
        std::string value;
        const std::string raw = (*it)[2].str();
        for (size_t i = 0; i < raw.size(); ++i) {
            value += raw[i] == '\\' && i + 1 < raw.size() ? raw[++i] : raw[i];
        }
        const std::string key = (*it)[1].str();
        (key == "directory" ? entry.directory : key == "command" ? entry.command : entry.file) = value;
        if (key == "file") {
            entries.push_back(entry);
            entry = DatabaseEntry{};
        }
    }
    return entries;
}

// The command without "-o <object> -c <source>" (CMake's Ninja rules end every command so).
std::string CommandWithoutInput(const std::string& command) {
    const size_t out = command.rfind(" -o ");
    return out == std::string::npos ? command : command.substr(0, out);
}

// ---------------------------------------------------------------------------------------------

TEST(LayerIncludes, RulesName) {
    struct Case {
        const char* path;
        Landed landed;
        bool broken;
    };
    const Case cases[] = {
        // down or level inside the game, with and without feature folders (the flat paths name no
        // real file, so that the move into feature folders leaves them as they are)
        {"game/world/stations/TTable.cpp", InTree("game/world/characters/TWaiter.h"), false},
        {"game/world/TTableFixture.cpp", InTree("game/effects/TFxSprite.h"), false},
        {"game/screens/store/TStore.cpp", InTree("game/world/scenery/TWorldEnvironment.h"), false},
        {"game/app/TGame.cpp", InTree("game/minigame/TMiniGame.h"), false},
        {"game/minigame/TMiniGame.cpp", InTree("game/screens/session/TSessionScreen.h"), false},
        // up
        {"game/core/TGlobals.cpp", InTree("game/effects/TFxSprite.h"), true},
        {"game/world/items/TItem.cpp", InTree("game/screens/hints/THintHolder.h"), true},
        {"game/world/TItemFixture.cpp", InTree("game/screens/THintFixture.h"), true},
        {"game/screens/menu/TMainMenu.cpp", InTree("game/minigame/TMiniGame.h"), true},
        {"game/minigame/TMiniGame.cpp", InTree("game/app/TGame.h"), true},
        {"game/effects/TFXFireworks.cpp", InTree("game/world/items/TSalute.h"), true},
        // the engine and the game
        {"qzlib/src/core/engine/TEngine.cpp", InTree("game/core/TGlobals.h"), true},
        {"qzlib/src/core/engine/TEngine.cpp", InTree("qzlib/src/core/foundation/log.h"), false},
        {"game/core/TGlobals.cpp", InTree("qzlib/src/core/engine/engine_main.h"), false},
        // the engine's own order
        {"qzlib/src/platform/os/os_files.cpp", InTree("qzlib/src/core/foundation/log.h"), true},
        {"qzlib/src/platform/gpu/gl/gl_device.cpp", InTree("qzlib/src/platform/os/os_time.h"), false},
        {"qzlib/src/core/foundation/log.cpp", InTree("qzlib/src/platform/os/os_files.h"), false},
        {"qzlib/src/core/foundation/TXmlDocument.cpp", InTree("qzlib/src/core/render/TRenderer.h"), true},
        {"qzlib/src/core/foundation/log.cpp", InTree("qzlib/src/core/shell/TPlatform.h"), true},
        {"qzlib/src/core/shell/TPlatform.cpp", InTree("qzlib/src/core/foundation/log.h"), false},
        {"qzlib/src/core/render/TRenderer.cpp", InTree("qzlib/src/core/3d/o3d_parse.h"), false},
        {"qzlib/src/core/render/TRenderer.cpp", InTree("qzlib/src/core/sound/TSound.h"), true},
        {"qzlib/src/core/sound/TSound.cpp", InTree("qzlib/src/core/render/TTexture.h"), true},
        {"qzlib/src/core/windows/TWindow.cpp", InTree("qzlib/src/core/sound/TSound.h"), false},
        {"qzlib/src/core/windows/TWindow.cpp", InTree("qzlib/src/core/sprites/TSprite.h"), true},
        {"qzlib/src/core/sprites/TSprite.cpp", InTree("qzlib/src/core/particles/particle_functions.h"), true},
        {"qzlib/src/core/particles/TLuaParticleSystem.cpp", InTree("qzlib/src/core/windows/lua_binding.h"), false},
        {"qzlib/src/core/3d/o3d_parse.cpp", InTree("qzlib/src/core/render/TEffect.h"), true},
        {"qzlib/src/core/3d/scene/TMesh.cpp", InTree("qzlib/src/core/3d/o3d_parse.h"), false},
        {"qzlib/src/core/3d/scene/TMesh.cpp", InTree("qzlib/src/core/sprites/TSprite.h"), false},
        {"qzlib/src/core/3d/scene/TMesh.cpp", InTree("qzlib/src/core/particles/particle_functions.h"), true},
        {"qzlib/src/core/3d/TSchema.cpp", InTree("qzlib/src/core/3d/scene/TMesh.h"), true},
        {"qzlib/src/core/engine/engine_main.cpp", InTree("qzlib/src/core/3d/scene/TMesh.h"), false},
        {"qzlib/src/core/engine/engine_main.cpp", InTree("qzlib/src/core/particles/particle_functions.h"), false},
        {"qzlib/src/core/render/TRenderer.cpp", InTree("qzlib/src/core/engine/engine_main.h"), true},
        // the system: the platform layer names any of it, the rest only the portable part
        {"qzlib/src/platform/window/sdl_window.cpp", FromSystem("SDL.h"), false},
        {"qzlib/src/platform/os/os_files.cpp", FromSystem("sys/stat.h"), false},
        {"qzlib/src/platform/os/os_files.cpp", FromSystem("linux/limits.h"), false},
        {"qzlib/src/core/render/TRenderer.cpp", FromSystem("SDL2/SDL.h"), true},
        {"qzlib/src/core/foundation/TQzSemaphore.cpp", FromSystem("semaphore", true), false},
        {"qzlib/src/core/foundation/TQzSemaphore.cpp", FromSystem("semaphore.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("unistd.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("linux/limits.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("bits/local_lim.h"), true},
        {"game/screens/menu/TOptions.cpp", FromSystem("GL/gl.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("curl/curl.h"), true},
        {"qzlib/src/core/render/TMovie.cpp", FromSystem("libavcodec/avcodec.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("/opt/somewhere/else.h"), true},
        {"game/core/TGlobals.cpp", FromSystem("tinyxml.h"), false},
        {"game/core/TGlobals.cpp", FromSystem("cstdio", true), false},
        {"game/core/TGlobals.cpp", FromSystem("limits.h"), false},
        {"qzlib/src/core/sound/TOggDataSource.cpp", FromSystem("vorbis/vorbisfile.h"), false},
        {"game/core/TGlobals.cpp", Landed{Landed::Kind::Generated, "game/embedded.h", false}, false},
        // tests and benchmarks drive the system themselves
        {"tests/game/ScreenGrab.cpp", FromSystem("X11/Xlib.h"), false},
        {"bench/BenchGame.h", FromSystem("unistd.h"), false},
        {"tests/game/GameRun.cpp", InTree("game/app/TGame.h"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!IncludeBreak(c.path, c.landed).empty(), c.broken) << c.path << " includes " << c.landed.name;
    }
}

// The compiler of the build this test belongs to, and its flags for plain C++.
std::string Compiler() {
    const std::vector<DatabaseEntry> entries = ReadCompileDatabase(fs::path(QZ_BUILD_DIR) / "compile_commands.json");
    if (entries.empty()) {
        return "c++";
    }
    std::istringstream words(entries.front().command);
    std::string compiler;
    words >> compiler;
    return compiler;
}

TEST(LayerIncludes, EverySpellingIsJudgedWhereItLands) {
    // A small tree of scratch files, each including a file of a layer it may not reach (or one
    // it may) in a different spelling, run through the build's own compiler.
    qztest::TempDir dir;
    const fs::path root = fs::path(dir.Path()) / "tree";
    const auto write = [&root](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("game/app/TApp.h", "#pragma once\n");
    write("game/screens/menu/TMenu.h", "#pragma once\n");
    write("game/core/TBase.h", "#pragma once\n");
    write("qzlib/src/core/render/TRenderer.h", "#pragma once\n");
    write("qzlib/src/core/foundation/TString.h", "#pragma once\n");
    fs::create_symlink("../app/TApp.h", root / "game/core/TLinked.h");
    // A core header that climbs, read after its unit has opened the header it climbs to.
    write("game/core/TClimbs.h", "#pragma once\n#include \"game/app/TApp.h\"\n");
    // A header the build generates, which climbs for the file that includes it.
    write("build/gen/TGenerated.h", "#pragma once\n#include \"game/app/TApp.h\"\n");
    // A platform back end's header, which reaches into the system (as gl_api.h reaches OpenGL).
    write("qzlib/src/platform/gpu/gl/gl_api.h", "#pragma once\n#include <linux/limits.h>\n");

    struct Case {
        const char* path;
        const char* text;
        bool broken;
        const char* flags = "";    // more options of the unit's command
        const char* named = nullptr;  // the file the break is named by, when not the unit's source
    };
    const Case cases[] = {
        {"game/core/Angle.cpp", "#include <game/app/TApp.h>\n", true},
        {"qzlib/src/core/foundation/Angle.cpp", "#include <core/render/TRenderer.h>\n", true},
        {"game/core/DoubleSlash.cpp", "#include \"game//app/TApp.h\"\n", true},
        {"game/core/Dot.cpp", "#include \"game/./app/TApp.h\"\n", true},
        {"game/world/Climb.cpp", "#include \"game/world/../screens/menu/TMenu.h\"\n", true},
        {"qzlib/src/core/foundation/FromRoot.cpp", "#include \"qzlib/src/core/render/TRenderer.h\"\n", true},
        {"game/core/Comment.cpp", "#include /* the app */ \"game/app/TApp.h\"\n", true},
        {"game/core/Macro.cpp", "#define QZ_HEADER \"game/app/TApp.h\"\n#include QZ_HEADER\n", true},
        {"game/core/Link.cpp", "#include \"TLinked.h\"\n", true},
        {"game/core/System.cpp", "#include <linux/limits.h>\n", true},
        {"game/core/SystemAgain.cpp", "#include <climits>\n#include <linux/limits.h>\n", true},  // opened already
        {"game/core/SystemSpelled.cpp", "#include <linux/../linux//limits.h>\n", true},
        {"qzlib/src/core/foundation/Game.cpp", "#include \"../../../../game/core/TBase.h\"\n", true},
        // what keeps the rules, in the same spellings
        {"game/app/Angle.cpp", "#include <game/core/TBase.h>\n#include <game/app/TApp.h>\n", false},
        {"game/app/Link.cpp", "#include \"game/core/TLinked.h\"\n", false},
        {"game/app/Engine.cpp", "#include \"qzlib/src/core/render/TRenderer.h\"\n#include <core/foundation/TString.h>\n",
         false},
        {"game/core/Standard.cpp", "#include <vector>\n#include <climits>\n#include <limits.h>\n", false},
        {"qzlib/src/platform/os/System.cpp", "#include <linux/limits.h>\n#include <unistd.h>\n", false},
        // a climb into a header the unit has opened already, under #pragma once
        {"game/app/Twice.cpp", "#include \"game/app/TApp.h\"\n#include \"game/core/TClimbs.h\"\n", true, "",
         "game/core/TClimbs.h"},
        // a header the command forces in, and one forced in through a header of its own
        {"game/core/Forced.cpp", "int forced;\n", true, " -include game/app/TApp.h"},
        {"game/core/ForcedJoined.cpp", "int forced;\n", true, " -includegame/app/TApp.h"},
        {"game/app/ForcedClimb.cpp", "int forced;\n", true, " -include game/core/TClimbs.h", "game/core/TClimbs.h"},
        {"game/app/ForcedDown.cpp", "int forced;\n", false, " -include game/core/TBase.h"},
        // a climb through a header the build generated
        {"game/core/Generated.cpp", "#include \"TGenerated.h\"\n", true, " -Ibuild/gen"},
        {"game/app/Generated.cpp", "#include \"TGenerated.h\"\n", false, " -Ibuild/gen"},
        // the system through a platform back end's header, outside the platform layer
        {"game/core/Backend.cpp", "#include \"platform/gpu/gl/gl_api.h\"\n", true},
        {"qzlib/src/core/render/Backend.cpp", "#include <platform/gpu/gl/gl_api.h>\n", true},
        {"qzlib/src/platform/gpu/Backend.cpp", "#include \"platform/gpu/gl/gl_api.h\"\n", false},
        // a climb in a branch only another compiler or build takes
        {"game/core/ClangOnly.cpp", "#if defined(__clang__)\n#include \"game/app/TApp.h\"\n#endif\n", true},
        {"game/core/NotGcc.cpp", "#ifndef __GNUC__\n#include <game/app/TApp.h>\n#endif\n", true},
    };
    for (const Case& c : cases) {
        write(c.path, c.text);
    }
    const std::string compiler = Compiler();
    IncludeJudge judge(root, root / "build", compiler, QZ_CXX_COMPILER_ID);
    const std::string flags = compiler + " -std=c++20 -I" + ShellQuote((root / "qzlib/src").string()) + " -I" +
                              ShellQuote(root.string());
    for (const Case& c : cases) {
        std::vector<std::string> failures;
        std::set<fs::path> entered;
        const std::set<Edge> edges = judge.Edges({Unit{flags + c.flags, root, root / c.path, {}}}, failures, entered);
        EXPECT_TRUE(failures.empty()) << c.path << ": " << (failures.empty() ? "" : failures.front());
        const std::set<std::string> breaks = judge.Breaks(edges, entered);
        EXPECT_EQ(!breaks.empty(), c.broken) << c.path << ": " << c.text << c.flags;
        const std::string named = c.named ? c.named : c.path;
        for (const std::string& b : breaks) {
            EXPECT_EQ(b.rfind(named + ":", 0), 0u) << b;  // named by the file that includes, with a line
            EXPECT_EQ(b.find(":?:"), std::string::npos) << b;
        }
    }
}

TEST(LayerIncludes, TreeKeepsRules) {
    // Every game and engine source the build compiles, with its own command; a unity batch's
    // sources one by one, with the batch's command.
    const fs::path build = QZ_BUILD_DIR;
    const std::vector<DatabaseEntry> entries = ReadCompileDatabase(build / "compile_commands.json");
    ASSERT_FALSE(entries.empty()) << build;
    std::istringstream words(entries.front().command);
    std::string compiler;
    words >> compiler;
    IncludeJudge judge(QZ_SOURCE_DIR, build, compiler, QZ_CXX_COMPILER_ID);
    const fs::path& root = judge.Root();
    static const std::regex batchLine("^#include \"([^\"]+)\"");
    std::vector<Unit> units;
    std::map<fs::path, Unit> unitOfFolder;  // for headers no source reaches
    for (const DatabaseEntry& entry : entries) {
        const std::string command = CommandWithoutInput(entry.command);
        judge.AddFoldersOf(command);
        std::vector<fs::path> sources;
        const fs::path file = fs::weakly_canonical(entry.file);
        if (file.parent_path().filename() == "qz_unity") {
            std::ifstream batch(file);
            std::string line;
            std::smatch match;
            while (std::getline(batch, line)) {
                if (std::regex_search(line, match, batchLine)) {
                    sources.push_back(fs::weakly_canonical(root / match[1].str()));
                }
            }
        } else {
            sources.push_back(file);
        }
        for (const fs::path& source : sources) {
            if (judge.JudgedFile(source)) {
                units.push_back(Unit{command, entry.directory, source, {}});
                unitOfFolder.emplace(source.parent_path(), units.back());
            }
        }
    }
    ASSERT_GT(units.size(), 300u);
    std::vector<std::string> failures;
    std::set<fs::path> entered;
    std::set<Edge> edges = judge.Edges(units, failures, entered);

    // Headers no source includes, and sources this build does not compile (another compiler's or
    // platform's), are read on their own with the command of the nearest folder.
    std::vector<Unit> headers;
    for (const char* top : {"game", "qzlib"}) {
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = item.path().extension().string();
            if (!item.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".c") ||
                entered.count(fs::canonical(item.path()))) {
                continue;
            }
            const Unit* like = &units.front();
            for (fs::path folder = item.path().parent_path(); IsBelow(folder, root); folder = folder.parent_path()) {
                if (auto found = unitOfFolder.find(folder); found != unitOfFolder.end()) {
                    like = &found->second;
                    break;
                }
            }
            headers.push_back(Unit{like->command, like->directory, item.path(), {}});
        }
    }
    const std::set<Edge> headerEdges = judge.Edges(headers, failures, entered);
    edges.insert(headerEdges.begin(), headerEdges.end());

    for (const std::string& f : failures) {
        ADD_FAILURE() << f;
    }
    for (const std::string& b : judge.Breaks(edges, entered)) {
        ADD_FAILURE() << b;
    }
}

}  // namespace
