/*
 * Runs the whole game inside the test process: Run hands EngineMain five wrappers, each of which
 * calls the game's own callback and gives the probe its turn beside it. Those wrappers find the
 * probe and the current step through file-level variables, so one run is active at a time. The Add
 * functions queue closures on the probe before or during a run, and ProbeUpdate works through
 * them, at most one a frame. Steps act on the game through Lua, window lookups and synthetic
 * events, while the fixture sets up and restores the working folder, the data folder and the clock
 * around them.
 */
#include "game/GameRun.h"

#include "core/engine/TWindowMessages.h"
#include "core/engine/engine_main.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTextMarkupState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TDataCipher.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/app/TGame.h"
#include "game/app/game_entry.h"
#include "game/app/game_state_dump.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/player/player_progress.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_main.h"
#include "support/TempDir.h"
#include "support/WindowClick.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

namespace qzgametest {

using namespace OC50;

namespace {

// Set for the length of Run and null outside it; the wrappers use it without a check.
Probe* gProbe = nullptr;
// Runs one past the last step: with 3 steps, 0 to 2 are the steps, 3 sends the closes and 4 means
// nothing is left to do.
size_t gStep = 0;
// Frames the current step has waited; a step that waits very long says so (the batch runner's
// limit on the test ends a hang, and the last such line names the step).
constexpr int kWaitingNote = 20000;
int gWaited = 0;
// The test's clock, while one of the probe's steps has started it.
constexpr uint64_t kTestClockFrameMs = 16;
// Milliseconds the installed clock source answers; atomic, so a read from another thread is well
// defined.
std::atomic<uint64_t> gTestNow{0};
bool gTestClock = false;
// Whether the running game draws on OpenGL (and frames can be captured).
bool gDrawsPixels = true;

// The engine gets the game's own answer unchanged, and afterInit runs even when that answer is
// false.
bool ProbeInit(const char* commandLine) {
    gProbe->beforeInit();
    const bool answer = GameInit(commandLine);
    // Before the loader swaps the menu in.
    if (!gProbe->askFirstPlayer)
        LuaDo("gAskFirstPlayer = false");
    if (!gProbe->smallDisplayWarning)
        if (TPlayerSettings* settings = TPlayerSettings::GetInstance())
            settings->SetHighResolutionAvailable(true);
    gProbe->afterInit();
    return answer;
}

// The test clock moves after the game's update and before the step, so a step sees the time the
// next update will start from. It keeps moving once the steps are used up, so closing fades still
// progress.
void ProbeUpdate(float seconds) {
    GameUpdate(seconds);
    if (gTestClock)
        gTestNow += kTestClockFrameMs;
    if (gStep > gProbe->steps.size())
        return;
    if (gStep < gProbe->steps.size()) {
        if (gProbe->steps[gStep]()) {
            ++gStep;
            gWaited = 0;
        } else if (++gWaited % kWaitingNote == 0) {
            // Written at 20000 waited frames, 40000 and so on; the count starts again with each
            // step.
            std::fprintf(stderr, "the probe's step %zu of %zu still waits after %d frames\n", gStep,
                         gProbe->steps.size(), gWaited);
        }
        return;
    }
    // Moved past the end before the closes are sent, so later frames return early and the closes
    // go out in one frame only, the one after the last step finished.
    ++gStep;
    for (int i = 0; i < gProbe->closes; ++i)
        SendClose();
}

// The game's hook sees the event first; afterClose then runs once for each close event, whatever
// the hook answered.
bool ProbeMessage(const TWindowEvent* event) {
    const bool answer = GameMessageHook(event);
    if (event && event->kind == TWindowEvent::Close)
        gProbe->afterClose();
    return answer;
}

void ProbeDraw() {
    GameDraw();
    gProbe->afterDraw();
}

void ProbeShutdown() {
    GameShutdown();
    gProbe->afterShutdown();
}

// Without a platform the event is dropped silently.
void Send(const qzwin::Event& event) {
    TPlatform* platform = TPlatform::GetInstance();
    if (platform)
        TWindowMessages::MsgProc(platform->GetData(), event);
}

TWindowScript* Script() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    return manager ? manager->GetScript() : nullptr;
}

} // namespace


// The old folder is noted before the change so that TearDown can return to it. XDG_DATA_HOME must
// be set, since a std::string cannot be built from a null pointer.
void GameRun::SetUp() {
    namespace fs = std::filesystem;
    m_oldCwd = fs::current_path().string();
    fs::current_path(QZ_STAGE_DIR);
    fs::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/7tides");
}

// Undoes process-wide state that the next test would inherit. The working folder is left here,
// before the fixture's members are destroyed, so the folder made by UseOwnAssets is no longer
// current when its TempDir is released.
void GameRun::TearDown() {
    SetLogDirectory(nullptr);
    TSettings::Clear();
    std::filesystem::current_path(m_oldCwd);
}

void StartTestClock();

// The data folder is not emptied here but in SetUp, so a second Run in the same test finds the
// preferences the first one left.
int GameRun::Run(Probe& probe, const std::string& commandLine) {
    gProbe = &probe;
    gStep = 0;
    gWaited = 0;
    gDrawsPixels = probe.realDisplay;
    // Started before the pre-init so that the engine's start already reads the test's time.
    if (!probe.systemClock)
        StartTestClock();
    SetDisplayBackend(gDrawsPixels ? "gl" : "null");
    EnginePreInit();
    SetGameSettings();
    const int code = EngineMain(commandLine.c_str(), &ProbeInit, &ProbeMessage, &ProbeDraw, &ProbeUpdate,
                                &ProbeShutdown, false);
    SetDisplayBackend("gl");
    gDrawsPixels = true;
    gProbe = nullptr;
    // Tests the flag and not probe.systemClock, because an AddTestClock step can have started the
    // clock during a system-clock run.
    if (gTestClock) {
        gTestClock = false;
        qzos::SetMonotonicSource({});
    }
    return code;
}

// The staged entries are linked first and the named files changed afterwards, since
// UnlinkFoldersTo works on those links. QZ_STAGE_DIR has to be absolute: a relative link target
// would be resolved from the link's own folder.
std::string GameRun::UseOwnAssets(const std::map<std::string, std::optional<std::string>>& files) {
    namespace fs = std::filesystem;
    m_ownTree = std::make_shared<qztest::TempDir>("qzgametree");
    const fs::path assets = fs::path(m_ownTree->Path()) / "assets";
    fs::create_directories(assets);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QZ_STAGE_DIR) / "assets"))
        fs::create_symlink(entry.path(), assets / entry.path().filename());
    // A file below a linked folder is written in a folder of links made on the way, never through
    // the link into the staged tree that every other test reads.
    for (const auto& [name, text] : files) {
        if (text)
            WriteOwnAsset(assets.string(), name, *text);
        else
            RemoveOwnAsset(assets.string(), name);
    }
    // Later runs pick up the new tree through the working folder alone, so this must come before
    // Run.
    fs::current_path(m_ownTree->Path());
    return assets.string();
}

std::string GameRun::DataFolder() const {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/7tides/mn_lagoon_fever";
}

std::string GameRun::Log() const { return qztest::ReadFile(DataFolder() + "/logfile.txt"); }

std::string GameRun::DumpPrefs(const std::string& key) const {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(PrefsPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and it still has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return "<no file>";
    }
    TDataCipher cipher(key.c_str());
    auto plain = [&](const void* bytes, int size) {
        // A NULL value and an empty blob both report size 0 and are listed as empty text without
        // deciphering.
        if (size <= 0)
            return std::string();
        std::string out(size_t(size), '\0');
        if (cipher.Decrypt(bytes, size, out.data(), size, false) != 0)
            return std::string("<undecipherable>");
        // The buffer was made as long as the ciphertext; this cuts it to the length the cipher
        // reports.
        out.resize(size_t(cipher.GetResultLength()));
        return PrefsValueText(out);
    };
    std::ostringstream listing;
    // The literal in the first column keeps key and value in columns 1 and 2, as in the users
    // query, so one loop reads both.
    const char* sql =
        "SELECT 'install', g.key, g.value FROM globals g ORDER BY g.install, g.key";
    // An inner join: a profile without stored values gives no line at all.
    const char* users =
        "SELECT u.position, v.key, v.value FROM users u JOIN uservalues v ON v.user = u.id "
        "ORDER BY u.install, u.position, v.key";
    for (const char* query : {sql, users}) {
        sqlite3_stmt* stmt = nullptr;
        // If preparing fails, say for a missing table, stmt stays null, the loop is skipped and
        // finalizing null does nothing.
        sqlite3_prepare_v2(db, query, -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            // Compares the pointers, not the text. A users row at position 2 is listed as "user 2
            // key=value".
            const std::string scope = query == sql ? "install" : "user " + std::to_string(sqlite3_column_int(stmt, 0));
            listing << scope << " " << reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) << "="
                    << plain(sqlite3_column_blob(stmt, 2), sqlite3_column_bytes(stmt, 2)) << "\n";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return listing.str();
}

namespace {

// The asset's path in the own tree, the linked folders on the way made folders of links.
std::filesystem::path UnlinkFoldersTo(const std::string& assets, const std::string& relative) {
    namespace fs = std::filesystem;
    fs::path folder = assets;
    const fs::path path = relative;
    // Stops before the last component: for "a/b/c.lua" it looks at "a", then "a/b". The path needs
    // at least one component, and a folder that does not exist is not created.
    for (auto it = path.begin(); std::next(it) != path.end(); ++it) {
        folder /= *it;
        if (fs::is_symlink(folder)) {
            // The target is read before the link goes. Removing a symlink leaves its target alone,
            // and the links put into the new folder let the next round open the level below in the
            // same way.
            const fs::path target = fs::read_symlink(folder);
            fs::remove(folder);
            fs::create_directory(folder);
            for (const fs::directory_entry& entry : fs::directory_iterator(target))
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        }
    }
    const fs::path file = fs::path(assets) / path;
    // Without this, writing the file would follow the link and change the staged original. A
    // missing file is no error.
    fs::remove(file);
    return file;
}

} // namespace

// ASSERT_TRUE returns from this function only, so the caller carries on after a failed write.
void WriteOwnAsset(const std::string& assets, const std::string& relative, const std::string& text) {
    const std::filesystem::path file = UnlinkFoldersTo(assets, relative);
    ASSERT_TRUE(qztest::WriteFile(file.string(), text)) << relative;
}

void RemoveOwnAsset(const std::string& assets, const std::string& relative) {
    const std::filesystem::path file = UnlinkFoldersTo(assets, relative);
    EXPECT_FALSE(std::filesystem::exists(file)) << relative;
}

std::string HexOf(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    // Taken as unsigned, or a byte from 0x80 up could turn negative and index outside the digits.
    // Byte 0x0A gives "0a".
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string DrawnText(const OC50::TTextGraphic* text) {
    if (!text)
        return "<none>";
    const std::u32string chars = OC50::DecodeText(text->GetText());
    std::u32string drawn;
    const int count = int(chars.size());
    for (const auto& line : text->GetLines()) {
        // Nothing is added while the result is still empty, so leading blank lines leave no bar,
        // but later ones do: blank, "x", blank, "y" gives "x||y".
        if (!drawn.empty())
            drawn += U'|';
        // A run's first and last are inclusive indexes into the decoded characters, not bytes,
        // hence the decoding above; both ends are clamped to the text.
        for (const OC50::TTextRun& run : line->runs)
            for (int i = std::max(run.first, 0); i <= run.last && i < count; ++i) {
                // As the text draws it: a backslash shows the character after it.
                if (chars[size_t(i)] == U'\\' && i + 1 <= run.last && i + 1 < count)
                    ++i;
                // For the characters a, backslash, <, b in one run this gives "a<b". A backslash
                // that ends its run has nothing to escape and is drawn itself.
                drawn += chars[size_t(i)];
            }
    }
    return Str(OC50::EncodeText(drawn));
}

std::string DrawnLabel(const std::string& name) {
    OC50::TWindow* window = TopModalChild(name);
    if (window && !window->IsKindOf(OC50::TText::ClassId()))
        window = window->FindChild("label", -1);
    // Checked again because the "label" child may be missing or of another class; the static_cast
    // below relies on it.
    if (!window || !window->IsKindOf(OC50::TText::ClassId()))
        return "<none>";
    return DrawnText(static_cast<OC50::TText*>(window)->GetTextGraphic());
}

void LuaDo(const std::string& code) {
    if (TWindowScript* script = Script())
        script->DoLuaString(code.c_str());
}

void AddStep(Probe& probe, std::function<void()> body) {
    probe.steps.push_back([body] {
        body();
        return true;
    });
}

void AddWait(Probe& probe, int frames) {
    // The count lives in the stored closure. With frames at 2 it answers false, then true, and the
    // next step runs in the third frame; 0 still takes one frame.
    probe.steps.push_back([frames, n = 0]() mutable { return ++n >= frames; });
}

void StartTestClock() {
    // Seeded from the current reading before the source is swapped, so the game sees no jump in
    // time.
    gTestNow = qzos::MonotonicMs();
    gTestClock = true;
    qzos::SetMonotonicSource([] { return gTestNow.load(); });
}

void AddTestClock(Probe& probe) { AddStep(probe, [] { StartTestClock(); }); }

OC50::TWindow* TopModalChild(const std::string& name) {
    TWindowManager* manager = TWindowManager::Instance();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChild(name.c_str(), -1) : nullptr;
}

bool ClickTopModalChild(const std::string& name) {
    OC50::TWindow* window = TopModalChild(name);
    if (!window)
        return false;
    qztest::ClickWindow(*window);
    return true;
}

TGame* LevelWindow() {
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    // Also null when a window of that name exists but is not a TGame.
    return root ? dynamic_cast<TGame*>(root->FindChild("thegame", -1)) : nullptr;
}

void SetCheats(bool on) {
    // The accepting check stays installed when cheats are switched off; only the setting changes.
    TSettings::SetDeveloperCheck([](const TString&, const TString&, const TString&) { return true; });
    TSettings::SetSetting("cheatcode", on ? "test" : "");
}

void AddDialogOverMenu(Probe& probe, const std::string& name, const std::string& items, const std::string& after) {
    probe.steps.push_back([] {
        TWindowManager* manager = TWindowManager::Instance();
        return manager && manager->GetRootWindow() && manager->GetRootWindow()->FindChild("mainmenu", -1);
    });
    AddStep(probe, [name, items, after] {
        // The name becomes part of a Lua global, so it must fit in an identifier: "ask" is kept as
        // gDialog_ask, which AddCloseDialog reads to pop the same window. The texts are pasted in
        // unescaped, so a quote in the name would break the chunk.
        LuaDo("gDialog_" + name + " = PushModal('" + name + "') MakeDialog{ SetStyle(TextStyle), " + items + " } " + after);
    });
    AddWait(probe, 2);
}

void AddCloseDialog(Probe& probe, const std::string& name) {
    AddStep(probe, [name] { LuaDo("DoPopModal(gDialog_" + name + ")"); });
    AddWait(probe, 2);
}

void AddQuitSteps(Probe& probe) {
    probe.steps.push_back([] {
        LuaDo("PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) )");
        return true;
    });
    // Answers true on the 201st frame. If the game is still running then, the steps are over and
    // ProbeUpdate sends the probe's closes.
    probe.steps.push_back([frames = 0]() mutable { return ++frames > 200; });
}

std::vector<std::string> LogProblemsNaming(const std::string& log, std::initializer_list<const char*> words) {
    std::vector<std::string> problems;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") == std::string::npos && line.find("not found") == std::string::npos &&
            line.find("Warning: ") == std::string::npos)
            continue;
        for (const char* word : words)
            if (line.find(word) != std::string::npos) {
                problems.push_back(line);
                // A line holding several of the words is reported once.
                break;
            }
    }
    return problems;
}

// The settings instance must already exist, so this belongs in a step and not in the code that
// builds the probe.
void SwitchTutorialsOff() { TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("tutorialsoff", 1, -2, false); }

// The button name is kept as a bare pointer and must outlive the run; a string literal does.
void AddClickUntil(Probe& probe, const char* button, std::function<bool()> done) {
    auto frame = std::make_shared<int>(0);
    probe.steps.push_back([button, done, frame] {
        if (done())
            return true;
        // Clicks on the step's frames 0, 10, 20 and so on. As done is asked first, no click
        // follows once it holds.
        if ((*frame)++ % 10 == 0)
            ClickTopModalChild(button);
        return false;
    });
}

void AddLevelSteps(Probe& probe, int level, bool hints) {
    // Looked up when a step runs, since the platform need not exist yet while steps are being
    // added.
    auto manager = [] { return TPlatform::GetInstance()->GetWindowManager(); };
    probe.steps.push_back([manager] {
        TModalWindow* top = manager()->GetTopModal();
        return top && top->FindChild("mainmenu", -1);
    });
    // The level number and the tutorial setting come before the loader is swapped in, so that the
    // level starts with them. DoModal is replaced in the window manager's script and is not put
    // back by these steps.
    probe.steps.push_back([level, hints] {
        if (level > 0)
            SetLevelNumber(level);
        if (!hints)
            SwitchTutorialsOff();
        LuaDo("DoModal = function() end");
        LuaDo("SetGamePart(2); SwapToModal('scripts/loader.lua');");
        return true;
    });
    probe.steps.push_back([] {
        TGame* game = LevelWindow();
        // Both are needed: the state must have left the fade-in and the cover must be fully
        // transparent.
        return game && game->GetState() != TGame::kFadingIn && game->GetFadeAlpha() == 0.0f;
    });
}

// Capture and frame are held by reference and must live until the run has ended. The redraw is
// requested because an unchanged screen might otherwise give no new frame to capture.
void AddFrameCapture(Probe& probe, FrameCapture& capture, qztest::Image& frame) {
    AddStep(probe, [&capture] {
        TWindowManager::Instance()->Invalidate();
        capture.Start();
    });
    probe.steps.push_back([&capture, &frame] { return capture.Take(frame); });
}

void FrameCapture::Start() {
    if (!gDrawsPixels)
        ADD_FAILURE() << "a frame capture needs the probe's realDisplay: the null display draws nothing";
    const TRect screen = TRenderer::GetInstance()->GetImpl()->GetScreenRect();
    // Sized to the whole screen, letterbox bars included; Take cuts out the game area.
    m_texture =
        TSurfaceTexture::Create(uint32_t(screen.GetWidth()), uint32_t(screen.GetHeight()), true, 0, true, true);
    TRenderer::GetInstance()->SetCaptureTexture(m_texture);
    EXPECT_EQ(TRenderer::GetInstance()->GetCaptureTexture(), m_texture);
}

bool FrameCapture::Take(qztest::Image& frame) {
    // The renderer still holding a capture texture means the frame is pending. Without a Start the
    // answer stays false, so a step waiting on it would not end.
    if (!m_texture || TRenderer::GetInstance()->GetCaptureTexture())
        return false;
    const TPoint corner = TRenderer::GetInstance()->GetImpl()->GetLetterboxOffset();
    qzgpu::LockedRect locked;
    EXPECT_EQ(m_texture->GetDeviceTexture()->Lock(qzgpu::LockMode::ReadOnly, locked), qzgpu::kOk);
    frame = qztest::Image(1024, 768);
    for (uint32_t y = 0; y < frame.height; ++y) {
        // The pitch counts bytes, so the row is found on a byte pointer before it is read as
        // 32-bit pixels. With a corner of (128, 16), pixel (0, 0) comes from row 16, column 128.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                            size_t(y + uint32_t(corner.y)) * size_t(locked.pitch));
        for (uint32_t x = 0; x < frame.width; ++x)
            frame.At(x, y) = row[x + uint32_t(corner.x)];
    }
    EXPECT_EQ(m_texture->GetDeviceTexture()->Unlock(), qzgpu::kOk);
    // Dropped so that another Take answers false until Start is called again.
    m_texture.reset();
    return true;
}

// The value travels through a global: "1+1" answers "2" and a nil value "nil". If the chunk fails,
// the global is still nil and the answer is "<error>".
std::string LuaEval(const std::string& expression) {
    TWindowScript* script = Script();
    if (!script)
        return "<no script>";
    script->DoLuaString(("gProbeResult = tostring(" + expression + ")").c_str());
    lua_State* L = script->GetOwnState();
    lua_getfield(L, LUA_GLOBALSINDEX, "gProbeResult");
    const char* text = lua_tostring(L, -1);
    // Copied before the pop, after which Lua may free the string.
    std::string result = text ? text : "<error>";
    lua_pop(L, 1);
    // Cleared so that a later expression that fails cannot answer with this one's text.
    script->DoLuaString("gProbeResult = nil");
    return result;
}

void SendClose() {
    qzwin::Event event;
    event.kind = qzwin::EventKind::Close;
    Send(event);
}

void SendAltEnter() {
    for (const qzwin::EventKind kind : {qzwin::EventKind::KeyDown, qzwin::EventKind::KeyUp}) {
        qzwin::Event event;
        event.kind = kind;
        event.virtualKey = 13;
        event.modifiers = qzwin::kModAlt;
        Send(event);
    }
}

void SendActivate(bool active) {
    qzwin::Event event;
    event.kind = qzwin::EventKind::Activate;
    event.active = active;
    Send(event);
}

void SendClick(int x, int y) {
    qzwin::Event event;
    // One event serves all three kinds, so the move, press and release share the same point.
    event.x = x;
    event.y = y;
    event.button = qzwin::kButtonLeft;
    for (const qzwin::EventKind kind : {qzwin::EventKind::Move, qzwin::EventKind::ButtonDown, qzwin::EventKind::ButtonUp}) {
        event.kind = kind;
        Send(event);
    }
}

qztest::Image TopLeftOf(const qztest::Image& frame, uint32_t width, uint32_t height) {
    return AreaOf(frame, 0, 0, width, height);
}

// The area must lie within the frame; nothing is clipped.
qztest::Image AreaOf(const qztest::Image& frame, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    qztest::Image crop(width, height);
    for (uint32_t y = 0; y < crop.height; ++y)
        for (uint32_t x = 0; x < crop.width; ++x)
            crop.At(x, y) = frame.At(left + x, top + y);
    return crop;
}

void SendMouseMove(int x, int y) {
    qzwin::Event event;
    event.kind = qzwin::EventKind::Move;
    event.x = x;
    event.y = y;
    Send(event);
}

void SendMouseLeave() {
    qzwin::Event event;
    event.kind = qzwin::EventKind::Leave;
    Send(event);
}

// Sends no character event; text input needs SendChar.
void SendKey(int virtualKey, uint32_t modifiers) {
    qzwin::Event event;
    event.virtualKey = virtualKey;
    event.modifiers = modifiers;
    for (const qzwin::EventKind kind : {qzwin::EventKind::KeyDown, qzwin::EventKind::KeyUp}) {
        event.kind = kind;
        Send(event);
    }
}

void SendChar(uint32_t codePoint) {
    qzwin::Event event;
    event.kind = qzwin::EventKind::Char;
    event.codePoint = codePoint;
    Send(event);
}

} // namespace qzgametest
