#include "game/playthrough/PlayRunner.h"

#include "core/engine/TDisplay.h"
#include "core/engine/engine_main.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/LevelBot.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/game_entry.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/TStateDump.h"
#include "game/core/level/TTaskHolder.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_display.h"
#include "support/EngineText.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace qzplay {

namespace {

using OC50::TString;

// Watched anywhere in a line; "lua error" in any case, and lines that start with "ERROR: ".
constexpr const char* kWatchedLines[] = {"Warning: ", "not found", "Missing string for label"};
constexpr const char* kWatchedLuaError = "lua error";
constexpr const char* kWatchedStart = "ERROR: ";
// The run has no sound device on purpose: each sound made without one says so, and that says
// nothing about the game.
constexpr const char* kSilentPathLine = "Warning: No DirectSound handle found. No sound device on system?";
constexpr uint32_t kParticleKey[] = {0x5eab1a5u, 0x16u, 0x2024u, 0x51u};
// No SDL audio driver has this name: the sound system takes its no-device path.
constexpr const char* kNoAudioDriver = "qz_no_audio_device";
// A fruit that moved further than this since the turn before is another one at the same address.
constexpr float kMaxFruitStep = 64.0f;
// Pixels round a catch's point that must lie on its fruit, and off every other one.
constexpr int kCatchMargin = 4;

std::atomic<uint64_t> gNow{kStartMs};

struct Run {
    const PlayScript* script = nullptr;
    const PlayOptions* options = nullptr;
    PlayOutcome* outcome = nullptr;
    size_t next = 0;           // the command running or next to run
    int commandTurns = 0;      // turns the running command has had
    int line = 0;              // the line log lines are charged to: the last command that ran
    bool over = false;         // finished or failed; the quit is posted
    std::vector<std::string> sounds;

    // Of a running "bot": the bot and the result it fills.
    std::unique_ptr<qzgametest::LevelBot> bot;
    qzgametest::LevelResult botResult;
    // Of a running "catch": each fruit's place in the turn before, the fruit clicked in the last
    // turn and where, and the fruits taken so far.
    std::map<const TMiniGameObject*, OC50::TVec2> fruitsSeen;
    const TMiniGameObject* aimedFruit = nullptr;
    SDL_Point aimedAt{0, 0};
    int caught = 0;

    std::mutex logLock;
    std::vector<std::string> watchedLines;  // filled on any thread
};

Run* gRun = nullptr;

void EndRun() {
    if (gRun->over)
        return;
    gRun->over = true;
    if (OC50::TPlatform* platform = OC50::TPlatform::GetInstance())
        platform->PostQuitMessage(0);
}

// The first failure stands. One found after the script's last command (in its last turn or at the
// shutdown) fails the run too.
void Fail(int line, const std::string& why) {
    if (!gRun->outcome->failure.empty())
        return;
    gRun->outcome->failure = line > 0 ? Where(*gRun->script, line) + why : gRun->script->name + ": " + why;
    EndRun();
}

bool IsWatched(const std::string& text) {
    if (text == kSilentPathLine)
        return false;
    if (text.rfind(kWatchedStart, 0) == 0)
        return true;
    for (const char* watched : kWatchedLines)
        if (text.find(watched) != std::string::npos)
            return true;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(kWatchedLuaError) != std::string::npos;
}

// However long the turn's loads take: the batch runner's limit on the test ends a loader that
// never gets there.
void WaitForLoader() {
    if (OC50::TLoader* loader = OC50::TLoader::GetInstance())
        qztest::WaitFor([loader] { return loader->IsIdle(); });
}

// `when` follows the quoted line, for lines written after the last turn.
void CheckLog(const std::string& when = std::string()) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(gRun->logLock);
        lines.swap(gRun->watchedLines);
    }
    if (!lines.empty())
        Fail(gRun->line, "the log says \"" + lines.front() + "\"" + when +
                             (lines.size() > 1 ? " (and " + std::to_string(lines.size() - 1) + " more)" : ""));
}

OC50::TWindowManager* Manager() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

// The named window of the top modal (or the modal itself).
OC50::TWindow* FindInTopModal(const std::string& name) {
    OC50::TWindowManager* manager = Manager();
    OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (!top)
        return nullptr;
    if (qztest::Str(top->GetName()) == name)
        return top;
    return top->FindChild(TString(name.c_str()), -1);
}

bool IsShown(const OC50::TWindow* window) {
    for (const OC50::TWindow* w = window; w; w = w->GetParent()) {
        if (!(w->GetFlags() & OC50::TWindow::kVisible))
            return false;
        if (w->GetFlags() & OC50::TWindow::kModal)
            return true;
    }
    return true;
}

uint32_t WindowId() {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    return display ? display->GetWindow().Id() : 0;
}

// A point of the game's screen in the window's pixels, which SDL events carry; the window layer
// maps them back to the back buffer and the letterbox offset comes off.
std::optional<SDL_Point> WindowPoint(int x, int y) {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    if (!display || !platform || !platform->GetData())
        return std::nullopt;
    const OC50::TPoint offset = display->GetLetterboxOffset();
    const int32_t backX = x + offset.x;
    const int32_t backY = y + offset.y;
    uint32_t width = 0, height = 0;
    display->GetWindow().GetClientSize(width, height);
    const uint32_t backWidth = platform->GetData()->m_backBufferWidth;
    const uint32_t backHeight = platform->GetData()->m_backBufferHeight;
    const auto near = [](int32_t back, uint32_t window, uint32_t buffer) {
        return buffer == 0 ? back : int32_t((int64_t(back) * window + buffer - 1) / buffer);
    };
    const int32_t guessX = near(backX, width, backWidth);
    const int32_t guessY = near(backY, height, backHeight);
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            int32_t mappedX = 0, mappedY = 0;
            qzwin::MapWindowToBackBuffer(guessX + dx, guessY + dy, width, height, backWidth, backHeight, mappedX,
                                         mappedY);
            if (mappedX == backX && mappedY == backY)
                return SDL_Point{guessX + dx, guessY + dy};
        }
    return std::nullopt;
}

SDL_Event BlankEvent(Uint32 type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

// The pointer moved to a point of the game's screen; false (and the run fails) when no pixel of
// the window reaches it.
bool PushMove(int x, int y, int line, SDL_Point* at = nullptr) {
    const std::optional<SDL_Point> point = WindowPoint(x, y);
    if (!point) {
        Fail(line, "no pixel of the window reaches the game's point " + std::to_string(x) + " " + std::to_string(y));
        return false;
    }
    SDL_Event move = BlankEvent(SDL_MOUSEMOTION);
    move.motion.windowID = WindowId();
    move.motion.x = point->x;
    move.motion.y = point->y;
    SDL_PushEvent(&move);
    if (at)
        *at = *point;
    return true;
}

bool PushClick(int x, int y, int line) {
    SDL_Point point;
    if (!PushMove(x, y, line, &point))
        return false;
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event button = BlankEvent(type);
        button.button.windowID = WindowId();
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x = point.x;
        button.button.y = point.y;
        SDL_PushEvent(&button);
    }
    return true;
}

void PushText(const std::string& text) {
    // An event holds at most 31 bytes; a character is never split.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (end > start + 1 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        SDL_Event event = BlankEvent(SDL_TEXTINPUT);
        event.text.windowID = WindowId();
        std::memcpy(event.text.text, text.data() + start, end - start);
        SDL_PushEvent(&event);
        start = end;
    }
}

void PushKey(int scancode) {
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event event = BlankEvent(type);
        event.key.windowID = WindowId();
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_Scancode(scancode);
        event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
        SDL_PushEvent(&event);
    }
}

OC50::TRect ScreenRect() {
    OC50::TWindowManager* manager = Manager();
    const OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? root->GetGlobalRect() : OC50::TRect();
}

// The bot's clicks and moves go in as a player's mouse would send them.
void StartBot(int line) {
    gRun->botResult = qzgametest::LevelResult();
    qzgametest::BotInput input;
    input.click = [line](int x, int y) { PushClick(x, y, line); };
    input.move = [line](int x, int y) { PushMove(x, y, line); };
    gRun->bot = std::make_unique<qzgametest::LevelBot>(gRun->botResult, std::move(input));
}

std::string BotUnfinished(int turns) {
    std::string why = "the bot's level was not over after " + std::to_string(turns) + " turns";
    TAppLevelSession* session = TAppLevelSession::Get();
    const TTaskHolder* tasks = session ? session->GetTaskHolder() : nullptr;
    if (!tasks)
        return why + " (no level runs)";
    char state[128];
    std::snprintf(state, sizeof state, " (earned %d of goal %d, %.1f s left)", int(tasks->GetEarned()),
                  int(tasks->GetGoal()), double(tasks->GetTimeLeft()));
    return why + state;
}

// The mini-game's fruits, or null outside a mini-game level.
TMiniGameObjectHolder* MiniGameFruits() {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    return session ? session->GetObjectHolder() : nullptr;
}

// Whether the point, and the points kCatchMargin round it, lie on the fruit (every one when
// `all`, else any) now and one turn on, `step` further.
bool OnFruit(TMiniGameObject& fruit, OC50::TVec2 point, OC50::TVec2 step, bool all) {
    const float m = float(kCatchMargin);
    for (const OC50::TVec2 at : {point, point - step})
        for (const OC50::TVec2 offset : {OC50::TVec2(0, 0), OC50::TVec2(-m, 0), OC50::TVec2(m, 0), OC50::TVec2(0, -m),
                                         OC50::TVec2(0, m)})
            // The plain box test: the fruit's own one also switches its highlight.
            if (fruit.TObject::HitTest(at + offset) != all)
                return !all;
    return all;
}

struct Aim {
    const TMiniGameObject* fruit = nullptr;
    int x = 0;
    int y = 0;
};

// Where a click sent in this turn takes the oldest goal fruit it can: the click reaches the game
// in the next turn, before or after the fruits move there, so the point lies on the fruit at both
// places and off every other fruit at both. A fruit's step is the one it made since the turn before (its gravity adds
// a fraction of a pixel); while any fruit's step is not known yet nothing is aimed at.
std::optional<Aim> AimAtGoalFruit(TMiniGameObjectHolder& holder) {
    struct Path {
        TMiniGameObject* fruit;
        OC50::TVec2 step;
    };
    std::vector<Path> paths;
    std::map<const TMiniGameObject*, OC50::TVec2> seen;
    bool known = true;
    for (const auto& object : holder.GetObjects()) {
        TMiniGameObject* fruit = object.get();
        if (fruit->IsDone())
            continue;
        const OC50::TVec2 now = fruit->GetPosition();
        const auto before = gRun->fruitsSeen.find(fruit);
        const bool same = before != gRun->fruitsSeen.end() && (now - before->second).Length() <= kMaxFruitStep;
        paths.push_back({fruit, same ? now - before->second : OC50::TVec2(0, 0)});
        seen[fruit] = now;
        known = known && same;
    }
    gRun->fruitsSeen.swap(seen);
    if (!known)
        return std::nullopt;
    const OC50::TRect screen = ScreenRect();
    for (const Path& path : paths) {
        if (path.fruit->GetType() != holder.GetGoalType() || path.fruit->IsLocked())
            continue;
        const OC50::TVec2 middle = path.fruit->GetPosition() + path.step * 0.5f;
        const int x = int(std::lround(middle.x));
        const int y = int(std::lround(middle.y));
        if (x - kCatchMargin < screen.left || y - kCatchMargin < screen.top || x + kCatchMargin >= screen.right ||
            y + kCatchMargin >= screen.bottom)
            continue;
        const OC50::TVec2 point{float(x), float(y)};
        if (!OnFruit(*path.fruit, point, path.step, true))
            continue;
        const bool clear = std::none_of(paths.begin(), paths.end(), [&](const Path& other) {
            return other.fruit != path.fruit && OnFruit(*other.fruit, point, other.step, false);
        });
        if (clear)
            return Aim{path.fruit, x, y};
    }
    return std::nullopt;
}

const std::list<std::unique_ptr<TMiniGameObject>>& NoFruits() {
    static const std::list<std::unique_ptr<TMiniGameObject>> none;
    return none;
}

// One turn of "catch": false while it runs on, true once its fruits are taken.
bool CatchStep(const PlayCommand& command) {
    TMiniGameObjectHolder* holder = MiniGameFruits();
    if (gRun->aimedFruit) {
        // Taken: gone from the list, or done and waiting there for the next update.
        bool taken = true;
        const OC50::TVec2 aimedAt(float(gRun->aimedAt.x), float(gRun->aimedAt.y));
        for (const auto& object : holder ? holder->GetObjects() : NoFruits())
            if (object.get() == gRun->aimedFruit && !object->IsDone() &&
                (object->GetPosition() - aimedAt).Length() <= kMaxFruitStep)
                taken = false;
        if (!taken) {
            Fail(command.line, "the click at " + std::to_string(gRun->aimedAt.x) + " " +
                                   std::to_string(gRun->aimedAt.y) + " did not take the goal fruit there");
            return false;
        }
        gRun->aimedFruit = nullptr;
        ++gRun->caught;
    }
    if (gRun->caught >= command.fruits)
        return true;
    if (gRun->commandTurns >= command.count) {
        Fail(command.line, "caught " + std::to_string(gRun->caught) + " of " + std::to_string(command.fruits) +
                               " goal fruits in " + std::to_string(command.count) + " turns");
        return false;
    }
    ++gRun->commandTurns;
    const std::optional<Aim> aim = holder ? AimAtGoalFruit(*holder) : std::nullopt;
    if (aim && PushClick(aim->x, aim->y, command.line)) {
        gRun->aimedFruit = aim->fruit;
        gRun->aimedAt = SDL_Point{aim->x, aim->y};
    }
    return false;
}

void Hash(const std::string& label) {
    gRun->outcome->state += HashBlock(label, TStateDump::Write());
    gRun->sounds.clear();
}

// The commands of this turn: those that take no turn run on into the next one.
void Step() {
    const std::vector<PlayCommand>& commands = gRun->script->commands;
    while (!gRun->over && gRun->next < commands.size()) {
        const PlayCommand& command = commands[gRun->next];
        gRun->line = command.line;
        const auto done = [] {
            ++gRun->next;
            gRun->commandTurns = 0;
            gRun->bot.reset();
            gRun->fruitsSeen.clear();
            gRun->aimedFruit = nullptr;
            gRun->caught = 0;
        };
        switch (command.kind) {
        case PlayCommand::kFrames:
            if (++gRun->commandTurns >= command.count)
                done();
            return;
        case PlayCommand::kUntil: {
            const OC50::TWindow* window = FindInTopModal(command.text);
            if (window && IsShown(window)) {
                done();
                continue;
            }
            if (++gRun->commandTurns >= command.count)
                Fail(command.line, "the top modal showed no window \"" + command.text + "\" in " +
                                       std::to_string(command.count) + " turns");
            return;
        }
        case PlayCommand::kPress: {
            const OC50::TWindow* window = FindInTopModal(command.text);
            if (!window) {
                Fail(command.line, "the top modal has no window \"" + command.text + "\" to press");
                return;
            }
            if (!window->IsEnabledAndVisible()) {
                Fail(command.line, "the window \"" + command.text + "\" is hidden or disabled");
                return;
            }
            const OC50::TRect area = window->GetGlobalRect();
            if (PushClick(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2, command.line))
                done();
            return;
        }
        case PlayCommand::kClick: {
            const OC50::TRect screen = ScreenRect();
            if (command.x < screen.left || command.y < screen.top || command.x >= screen.right ||
                command.y >= screen.bottom) {
                Fail(command.line, "the point " + std::to_string(command.x) + " " + std::to_string(command.y) +
                                       " lies outside the game's screen of " + std::to_string(screen.GetWidth()) +
                                       " by " + std::to_string(screen.GetHeight()));
                return;
            }
            if (PushClick(command.x, command.y, command.line))
                done();
            return;
        }
        case PlayCommand::kType:
            PushText(command.text);
            done();
            return;
        case PlayCommand::kKey:
            PushKey(command.scancode);
            done();
            return;
        case PlayCommand::kHash:
            Hash(command.text);
            done();
            continue;
        case PlayCommand::kStall:
            // The next turn finds the clock moved on by the stall as well as by its own step.
            gNow += uint64_t(command.count) * 1000u;
            done();
            continue;
        case PlayCommand::kCheats:
            // The code the developer check expects of this computer and the game's key.
            OC50::TSettings::SetSetting("cheatcode",
                                        OC50::MakeDeveloperCode(OC50::TSettings::GetSetting("computerid"),
                                                                OC50::TSettings::GetSetting("encryptionkey")));
            done();
            continue;
        case PlayCommand::kExpect: {
            const std::string unmet = UnmetExpectation(command, TStateDump::Write());
            if (!unmet.empty()) {
                Fail(command.line, unmet);
                return;
            }
            done();
            continue;
        }
        case PlayCommand::kBot:
            if (!gRun->bot)
                StartBot(command.line);
            if (gRun->bot->Frame(double(kTurnMs) / 1000.0)) {
                done();
                continue;
            }
            if (++gRun->commandTurns >= command.count)
                Fail(command.line, BotUnfinished(command.count));
            return;
        case PlayCommand::kCatch:
            if (CatchStep(command)) {
                done();
                continue;
            }
            return;
        case PlayCommand::kText: {
            auto* text = dynamic_cast<OC50::TText*>(FindInTopModal(command.text));
            const std::string shown = text ? text->GetText().CStr() : "";
            if (!text || shown != command.shown) {
                Fail(command.line, "the window \"" + command.text + "\" shows " +
                                       (text ? "\"" + shown + "\"" : std::string("no text")) + ", not \"" +
                                       command.shown + "\"");
                return;
            }
            done();
            continue;
        }
        }
    }
    if (!gRun->over) {
        gRun->outcome->passed = true;
        EndRun();
    }
}

// Written through the preference database itself before the game reads it.
void WriteWindowedChoice() {
    OC50::TPrefsDB prefs(true);
    prefs.SetInt("fullscreen", 0, -1, true);
}

bool RunInit(const char* commandLine) {
    WriteWindowedChoice();
    const bool answer = GameInit(commandLine);
    TSoundPlayer::SetPlayObserver([](const TString& name) { gRun->sounds.push_back(qztest::Str(name)); });
    TStateDump::AddSection("frame", [](TStateDump& dump) { dump.Add("turn", gRun->outcome->turns); });
    TStateDump::AddSection("sounds", [](TStateDump& dump) {
        for (size_t i = 0; i < gRun->sounds.size(); ++i)
            dump.Add(std::to_string(i + 1), gRun->sounds[i]);
    });
    CheckLog();
    return answer;
}

void RunUpdate(float) {
    WaitForLoader();
    // The turn's time is the clock's step, not the time the frame took.
    GameUpdate(float(kTurnMs) / 1000.0f);
    ++gRun->outcome->turns;
    Step();
    if (gRun->options->afterTurn)
        gRun->options->afterTurn(gRun->outcome->turns);
    WaitForLoader();
    CheckLog();
    gNow += kTurnMs;
}

void RunShutdown() {
    GameShutdown();
    TSoundPlayer::SetPlayObserver(nullptr);
    if (gRun->options->afterShutdown)
        gRun->options->afterShutdown();
}

// The process-wide settings a run changes, put back afterwards.
class RunEnvironment {
public:
    explicit RunEnvironment(const std::string& workFolder) {
        const char* audio = std::getenv("SDL_AUDIODRIVER");
        if (audio)
            m_audioDriver = audio;
        setenv("SDL_AUDIODRIVER", kNoAudioDriver, 1);
        m_oldCwd = std::filesystem::current_path().string();
        std::filesystem::current_path(workFolder);
        gNow = kStartMs;
        qzos::SetMonotonicSource([] { return gNow.load(); });
        OC50::TLuaParticleSystem::SetFixedRandomKey(kParticleKey, std::size(kParticleKey));
        OC50::SetDisplayBackend("null");
    }
    ~RunEnvironment() {
        OC50::SetLogObserver(nullptr);
        OC50::SetDisplayBackend("gl");
        OC50::TLuaParticleSystem::SetFixedRandomKey(nullptr, 0);
        qzos::SetMonotonicSource({});
        OC50::SetLogDirectory(nullptr);
        OC50::TSettings::Clear();
        std::filesystem::current_path(m_oldCwd);
        if (m_audioDriver)
            setenv("SDL_AUDIODRIVER", m_audioDriver->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    RunEnvironment(const RunEnvironment&) = delete;
    RunEnvironment& operator=(const RunEnvironment&) = delete;

private:
    std::optional<std::string> m_audioDriver;
    std::string m_oldCwd;
};

std::string DataRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/7tides";
}

}  // namespace

std::string HashBlock(const std::string& label, const std::string& dump) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, TStateDump::Hash(dump));
    return "hash " + label + " " + hash + "\n" + dump + "\n";
}

PlayOutcome RunPlayScript(const PlayScript& script, const PlayOptions& options) {
    PlayOutcome outcome;
    Run run;
    run.script = &script;
    run.options = &options;
    run.outcome = &outcome;
    gRun = &run;
    {
        std::filesystem::remove_all(DataRoot());
        RunEnvironment environment(options.workFolder);
        OC50::SetLogObserver([](const TString& message) {
            std::string text = qztest::Str(message);
            if (!IsWatched(text))
                return;
            std::lock_guard<std::mutex> hold(gRun->logLock);
            const std::vector<std::string>& expected = gRun->options->expectedLines;
            if (std::find(expected.begin(), expected.end(), text) != expected.end())
                ++gRun->outcome->expectedSeen[text];
            else
                gRun->watchedLines.push_back(std::move(text));
        });
        OC50::EnginePreInit();
        SetGameSettings();
        OC50::TSettings::SetSetting("nojit", "1");
        OC50::EngineMain("", &RunInit, &GameMessageHook, &GameDraw, &RunUpdate, &RunShutdown, false);
        // Lines of the shutdown count too.
        CheckLog(" while the game shut down");
    }
    if (!run.over) {
        const int line = run.next < script.commands.size() ? script.commands[run.next].line : run.line;
        Fail(line, "the game ended after " + std::to_string(outcome.turns) + " turns, before the script did");
    }
    if (!outcome.failure.empty())
        outcome.passed = false;
    gRun = nullptr;
    return outcome;
}

std::string CompareWithReviewed(const std::string& scriptPath, const PlayScript& script, const std::string& state,
                                const std::string& outputFolder) {
    namespace fs = std::filesystem;
    const fs::path reviewedPath = fs::path(scriptPath).replace_extension(".state");
    const std::string name = reviewedPath.filename().string();
    const fs::path actualPath = fs::path(outputFolder) / name;
    const bool present = fs::exists(reviewedPath);
    const std::string reviewed = present ? qztest::ReadFile(reviewedPath.string()) : std::string();
    if (present && reviewed == state) {
        fs::remove(actualPath);
        return std::string();
    }
    fs::create_directories(outputFolder);
    qztest::WriteFile(actualPath.string(), state);

    // The first line that differs, and the hash whose block holds it.
    std::istringstream want(reviewed), got(state);
    std::string wantLine, gotLine, label;
    int number = 0;
    for (;;) {
        const bool hasWant = bool(std::getline(want, wantLine));
        const bool hasGot = bool(std::getline(got, gotLine));
        ++number;
        if (!hasWant && !hasGot)
            break;
        if (hasGot && gotLine.rfind("hash ", 0) == 0)
            label = gotLine.substr(5, gotLine.find(' ', 5) - 5);
        if (!hasWant || !hasGot || wantLine != gotLine) {
            if (!hasWant)
                wantLine = "<end>";
            if (!hasGot)
                gotLine = "<end>";
            break;
        }
    }
    int line = 0;
    for (const PlayCommand& command : script.commands)
        if (command.kind == PlayCommand::kHash && (line == 0 || command.text == label)) {
            line = command.line;
            if (command.text == label)
                break;
        }
    const std::string where = line > 0 ? Where(script, line) : script.name + ": ";
    if (!present)
        return where + "no reviewed " + name + " beside the script; the run's is " + actualPath.string();
    return where + name + " differs at its line " + std::to_string(number) + ": reviewed \"" + wantLine +
           "\", the run's \"" + gotLine + "\"; the run's file is " + actualPath.string();
}

}  // namespace qzplay
