#pragma once
// The game started in this process through its own entry path (pre-init, its settings, the
// engine main with its five callbacks) on the staged sample tree, with a probe that acts after
// the game's init, once per frame after the game's update, and after the game's shutdown.
// Each test starts from an empty data folder unless it keeps the last run's.

#include "core/foundation/TString.h"
#include "platform/gpu/golden_image.h"
#include "support/EngineText.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qztest {
class TempDir;
}

namespace OC50 {
class TSurfaceTexture;
class TTextGraphic;
class TWindow;
}

class TGame;

namespace qzgametest {

struct Probe {
    // Before the game's init, once the engine is up (the window manager's script included).
    std::function<void()> beforeInit = [] {};
    std::function<void()> afterInit = [] {};
    // Run in turn once a frame after the game's update; a step answering false runs again the
    // next frame. After the last step the window is asked to close.
    std::vector<std::function<bool()>> steps;
    // After the game's draw, before the frame is presented (the back buffer holds the frame).
    std::function<void()> afterDraw = [] {};
    // After the game's message hook handled a close event.
    std::function<void()> afterClose = [] {};
    std::function<void()> afterShutdown = [] {};
    // With no player, the main menu asks for the first one's name at once. Tests of something
    // else start at the menu itself.
    bool askFirstPlayer = false;
    // SDL's offscreen display lists no modes, so the menu would warn of a small display at its
    // first step. Tests of something else count a 1024 by 768 mode as found.
    bool smallDisplayWarning = false;
    int closes = 1;     // close events sent at the end
    // The display back end: OpenGL (llvmpipe here) for tests of what is drawn or of the display
    // itself; the null device for the rest, which records the draws without rasterising them,
    // as headless play does (rasterising took most of a level test's time).
    bool realDisplay = false;
    // The game's clock: the test's (AddTestClock) from the start, so that fades, timers and
    // hints take the same frames however fast frames come; the system's for tests of real time.
    bool systemClock = false;
    // A step waits as long as it needs: the batch runner's limit on the test ends one that waits
    // for good.
};

class GameRun : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the game once; answers its exit code.
    int Run(Probe& probe, const std::string& commandLine = std::string());

    std::string DataFolder() const;          // the game's user data folder
    std::string PrefsPath() const { return DataFolder() + "/prefsdb.dat"; }
    std::string Log() const;

    // The preference file's rows, values deciphered, one "scope key=value" a line: "install"
    // rows, then each profile's ("user N") in position order. Blobs read "hex:" and their bytes.
    std::string DumpPrefs(const std::string& key = "pnuvwyxsRTLK") const;

    // Later runs start in a working folder of this test's own, whose asset folder links every
    // entry of the staged one but the files named here (paths below the asset folder): each is
    // written with its text, or left out without one. Answers the asset folder, where a test may
    // add folders of its own.
    std::string UseOwnAssets(const std::map<std::string, std::optional<std::string>>& files);

private:
    std::string m_oldCwd;
    std::shared_ptr<qztest::TempDir> m_ownTree;
};

// Files of a test's own asset tree (the folder UseOwnAssets answers) below folders linked from
// the staged one: each linked folder on the way becomes a folder of links, so only that file
// changes. Write replaces the file with the text; Remove leaves it out.
void WriteOwnAsset(const std::string& assets, const std::string& relative, const std::string& text);
void RemoveOwnAsset(const std::string& assets, const std::string& relative);

// Each byte as two lower-case hex digits.
std::string HexOf(const std::string& bytes);

// What a text's laid-out lines draw: their characters with the tags left out and the escapes
// worked out, lines joined by "|"; "<none>" without a text.
std::string DrawnText(const OC50::TTextGraphic* text);
// The same of the named text window (or a button's "label") in the top modal's tree.
std::string DrawnLabel(const std::string& name);

// Runs Lua in the window manager's script; the text of an expression's value ("nil" for none).
void LuaDo(const std::string& code);
std::string LuaEval(const std::string& expression);

// A step that ends at once, and one that waits that many frames.
void AddStep(Probe& probe, std::function<void()> body);
void AddWait(Probe& probe, int frames);
// A step that puts the game on the test's clock: from where the system's clock stands it moves
// 16 ms after each frame, so timers and fades take the same frames however long a frame takes.
// The run's end gives the system's clock back.
void AddTestClock(Probe& probe);
// The window of that name in the top modal's tree, or null.
OC50::TWindow* TopModalChild(const std::string& name);
// A left click at that window's centre, in game coordinates, through the game's message hook;
// false when there is no such window.
bool ClickTopModalChild(const std::string& name);
// A step that clicks the top modal's button every tenth frame until `done` answers true: a
// window that fades in may not take the first click.
void AddClickUntil(Probe& probe, const char* button, std::function<bool()> done);
// The level window "thegame", or null.
TGame* LevelWindow();
// The player's cheat mode on (the developer check passes) or off.
void SetCheats(bool on = true);
// Once the main menu is up: a modal of that name pushed over it as DoModal pushes one, holding
// the items of a MakeDialog text (the Lua "after" runs next), then two frames.
void AddDialogOverMenu(Probe& probe, const std::string& name, const std::string& items,
                       const std::string& after = std::string());
// Pops that modal, then two frames.
void AddCloseDialog(Probe& probe, const std::string& name);

// The log's "ERROR", "not found" and "Warning: " lines that hold one of the words.
std::vector<std::string> LogProblemsNaming(const std::string& log, std::initializer_list<const char*> words);

// Appends the steps that post the game's quit message and then wait; a frame long after it means
// the quit did not end the run.
void AddQuitSteps(Probe& probe);

// Appends the steps that leave the main menu for a level (the player's current one, or `level`
// when above 0), its panels kept shut ("DoModal" does nothing), and wait until the level window
// has faded in: nothing covers it then. The player's tutorials are switched off first (the
// sample's first levels lock their stations around a hint) unless `hints` keeps them.
void AddLevelSteps(Probe& probe, int level = 0, bool hints = false);
// The current player's (or, without one, the installation's) "tutorialsoff" set to 1: levels
// start without their tutorial hints.
void SwitchTutorialsOff();

// The game area of a frame as the player sees it (from the letterbox's corner), 1024 by 768:
// Start asks the renderer to capture the next frame drawn; Take answers false until it has.
class FrameCapture {
public:
    void Start();
    bool Take(qztest::Image& frame);

private:
    std::shared_ptr<OC50::TSurfaceTexture> m_texture;
};

// A redraw asked for and the next frame drawn captured into `frame`: a step that starts it and
// one that waits until it is taken.
void AddFrameCapture(Probe& probe, FrameCapture& capture, qztest::Image& frame);

// The frame's top left corner of that size, as the golden images keep it.
qztest::Image TopLeftOf(const qztest::Image& frame, uint32_t width, uint32_t height);
// The frame's area of that size from that corner.
qztest::Image AreaOf(const qztest::Image& frame, uint32_t left, uint32_t top, uint32_t width, uint32_t height);

// Sends an event through the platform's window messages, as SDL would deliver it.
void SendClose();
void SendAltEnter();
void SendActivate(bool active);
// A left click at the point of the game's screen, the pointer moved there first.
void SendClick(int x, int y);
// The pointer moved to the point of the game's screen, no button down.
void SendMouseMove(int x, int y);
// The pointer left the game's window.
void SendMouseLeave();
// A key pressed and released with the modifier bits (qzwin::ModifierBits).
void SendKey(int virtualKey, uint32_t modifiers = 0);
void SendChar(uint32_t codePoint);

using qztest::Str;

} // namespace qzgametest
