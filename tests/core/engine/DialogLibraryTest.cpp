// Dialogs of the Lua dialog library run by the engine main in this process: a dialog file of a
// test asset tree opened with DoModal from the window script's coroutine, driven by input sent
// through the window's message path frame by frame, and closed in each way the library knows.
#include "core/engine/TWindowMessages.h"
#include "core/engine/display_mode.h"
#include "core/engine/engine_main.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "core/sound/TSoundManager.h"
#include "core/windows/TButton.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/window/window_main.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace OC50;

// One scripted step: runs once the game has taken in the step before (no event or message waits to
// be delivered), the dialog's script has reached the stage and the window exists. A step waits for
// that state however long frames take; its one time bound is the batch runner's.
struct Step {
    std::string stage;
    std::string window;
    std::function<void()> action;
};

struct Scenario {
    std::vector<Step> steps;
    size_t next = 0;
    std::vector<std::string> done;
    std::string stage;
    std::map<std::string, std::string> answers;  // gAnswers as the last frame found it
    const char* lua = nullptr;
    bool movieHeldAtClose = true;
};

Scenario* gScenario = nullptr;

TPlatformData* Data() { return TPlatform::GetInstance()->GetData(); }
TWindowManager* Manager() { return TPlatform::GetInstance()->GetWindowManager(); }
TWindowScript* Script() { return Manager()->GetScript(); }

std::string Global(const char* name) {
    lua_State* L = Script()->GetOwnState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "nil";
    lua_pop(L, 1);
    return value;
}

TWindow* Find(const std::string& name) {
    TModalWindow* top = Manager()->GetTopModal();
    return top ? top->FindChild(TString(name.c_str()), -1) : nullptr;
}

void Send(qzwin::EventKind kind, auto&& fill) {
    qzwin::Event event;
    event.kind = kind;
    fill(event);
    TWindowMessages::MsgProc(Data(), event);
}

void ClickAt(int x, int y) {
    for (const qzwin::EventKind kind : {qzwin::EventKind::ButtonDown, qzwin::EventKind::ButtonUp})
        Send(kind, [&](qzwin::Event& e) {
            e.button = qzwin::kButtonLeft;
            e.x = x;
            e.y = y;
        });
}

void Click(const std::string& name) {
    TWindow* window = Find(name);
    ASSERT_NE(window, nullptr) << name;
    const TRect r = window->GetGlobalRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A key as the window layer reports it: down, the character it types (when it types one), up.
void Key(int key, uint32_t codePoint, uint32_t modifiers = 0) {
    Send(qzwin::EventKind::KeyDown, [&](qzwin::Event& e) {
        e.virtualKey = key;
        e.modifiers = modifiers;
    });
    if (codePoint)
        Send(qzwin::EventKind::Char, [&](qzwin::Event& e) { e.codePoint = codePoint; });
    Send(qzwin::EventKind::KeyUp, [&](qzwin::Event& e) {
        e.virtualKey = key;
        e.modifiers = modifiers;
    });
}

std::map<std::string, std::string> ReadAnswers() {
    std::map<std::string, std::string> answers;
    lua_State* L = Script()->GetOwnState();
    lua_getglobal(L, "gAnswers");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_isstring(L, -1))
                answers[lua_tostring(L, -2)] = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return answers;
}

void PostUserMessage(const char* name) { Manager()->PostMessage(new TMessage(TMessage::kUserMessageBase, name, 0)); }

// The dialog's script: each stage opens the options dialog once and notes what DoModal answered
// and which messages the dialog's waits took.
constexpr const char* kScenarioLua = R"(
return function()
  -- The library's WaitForMessage calls itself again after a command: note each message once.
  local wait, noted = WaitForMessage, setmetatable( {}, { __mode = 'k' } )
  function WaitForMessage( ... )
    local m = wait( ... )
    if m ~= nil and not noted[m] then
      noted[m] = true
      local name = m.type == kModalClosed and 'closed' or m.name:gsub( '%c', function( c ) return '#' .. c:byte() end )
      table.insert( gSeen, m.type .. ':' .. name )
    end
    return m
  end
  gAnswers = {}
  local function Open( label )
    gSeen, gInner = {}, nil
    stage = label
    local answer = DoModal( 'scripts/dialogs/options.lua' )
    gAnswers[label] = tostring( answer ) .. ' inner=' .. tostring( gInner ) .. ' ' .. table.concat( gSeen, ',' )
  end
  for _, label in ipairs { 'keys', 'escape', 'apply', 'keep', 'popped', 'swap', 'nested', 'both' } do
    Open( label )
  end
  gAnswers.closedLeft = tostring( next( gClosedWindows ) )

  stage = 'display'
  local shown = DisplayDialog { 'scripts/dialogs/second.lua', extra = 'kept' }
  gAnswers.display = tostring( shown ) .. ' ' .. tostring( gDialogTable.extra )
  stage = 'main'
  DoMainWindow( 'scripts/dialogs/second.lua' )
  gAnswers.main = 'returned after ' .. tostring( gLastMessage.type )

  stage = 'sound'
  PlaySound( 'audio/sfx/buttonclick' )
  PlaySound( 'audio/sfx/nosuchsound' )
  -- Counted at once: how long the click sounds on is the machine's business.
  gAnswers.sound = tostring( SoundsPlaying() )
  Pause( 50 )

  -- A day: only the click ends these pauses, whenever the test's frames come.
  stage = 'pause'
  Pause( 24 * 3600 * 1000, true )
  local a, b = WaitForMessage(), WaitForMessage()
  gAnswers.pause = a.name .. ',' .. b.name

  stage = 'flush'
  Pause( 24 * 3600 * 1000, true )
  FlushMessages()
  gAnswers.flush = tostring( WaitForMessage( 1 ) )

  stage = 'broken'
  local depth = GetWindowDepth()
  local ok, err = pcall( DoModal, 'scripts/dialogs/broken.lua' )
  gAnswers.broken = tostring( ok ) .. ' ' .. tostring( err ) .. ' ' .. tostring( GetWindowDepth() == depth )
  stage = 'done'
end
)";

// The sounds the sound manager has playing, for the scenario's script.
int SoundsPlaying(lua_State* L) {
    TSoundManager* sound = TSoundManager::GetInstance();
    lua_pushinteger(L, sound ? static_cast<lua_Integer>(sound->GetPlayingCount()) : -1);
    return 1;
}

bool Init(const char*) {
    if (!SetDisplayMode(1024, 768, false, false, 0)) return false;
    lua_register(Script()->GetOwnState(), "SoundsPlaying", &SoundsPlaying);
    Script()->DoLuaString(gScenario->lua);
    return true;
}

bool Message(const TWindowEvent* event) {
    if (!event) return true;
    if (event->kind == TWindowEvent::Close) {
        gScenario->movieHeldAtClose = Script()->GetMovieHost() != nullptr;
        TPlatform::GetInstance()->PostQuitMessage(0);
        return true;
    }
    Manager()->HandleEvent(*event);
    return true;
}

void Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !renderer->BeginDraw()) return;
    Manager()->DrawModals();
    renderer->EndDraw(1);
}

// The game has taken in all it was given: no event and no message waits to be delivered (between
// frames the dialog's script is not running: it waits, or it has ended).
bool Settled() { return Data()->GetEventQueue().empty() && Manager()->GetQueuedMessageCount() == 0; }

void Update(float seconds) {
    Manager()->Update(seconds);
    Scenario& s = *gScenario;
    const std::string stage = Global("stage");
    // Where the scenario is, for a run the batch runner has to stop.
    if (stage != s.stage) {
        std::printf("[ stage    ] %s after %zu steps\n", stage.c_str(), s.done.size());
        std::fflush(stdout);
    }
    s.stage = stage;
    s.answers = ReadAnswers();
    // Frames come as fast as the offscreen device allows: each gives the other tests' processes
    // a little of the machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (s.next == s.steps.size()) {
        if (s.stage == "done") TPlatform::GetInstance()->PostQuitMessage(0);
        return;
    }
    const Step& step = s.steps[s.next];
    if (!Settled() || s.stage != step.stage || (!step.window.empty() && !Find(step.window))) return;
    ++s.next;
    step.action();
    s.done.push_back(step.stage);
}

void Shutdown() {}

class DialogLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_oldCwd = fs::current_path();
        fs::create_directories(m_root.File("assets/scripts/dialogs"));
        fs::create_directories(m_root.File("assets/audio/sfx"));
        qztest::WriteFile(m_root.File("assets/settings.xml"),
                          "<settings><gamename>dialogtest</gamename><publisher>qztest</publisher></settings>");
        for (const char* name : {"options", "second", "inner", "broken", "stylefails"})
            fs::copy_file(std::string(QZ_SOURCE_DIR) + "/tests/core/engine/dialogs/" + name + ".lua",
                          m_root.File(std::string("assets/scripts/dialogs/") + name + ".lua"));
        fs::copy_file(std::string(QZ_STAGE_ASSETS) + "/audio/sfx/buttonclick.ogg",
                      m_root.File("assets/audio/sfx/buttonclick.ogg"));
        fs::current_path(m_root.Path());
        fs::remove_all(UserFolder());
        scenario.lua = kScenarioLua;
        gScenario = &scenario;
    }

    void TearDown() override {
        TFlashHost::SetFactory(nullptr);
        gScenario = nullptr;
        SetLogDirectory(nullptr);
        TSettings::Clear();
        std::filesystem::current_path(m_oldCwd);
    }

    int Run() {
        EnginePreInit();
        return EngineMain("", &Init, &Message, &Draw, &Update, &Shutdown, true);
    }

    std::string UserFolder() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/qztest/dialogtest"; }
    std::string Log() const { return qztest::ReadFile(UserFolder() + "/logfile.txt"); }

    Scenario scenario;
    qztest::TempDir m_root{"qzdialog"};

private:
    std::filesystem::path m_oldCwd;
};

} // namespace

TEST_F(DialogLibraryTest, DoModalAnswersHowTheDialogClosed) {
    std::string toggles, title, afterSwap;
    std::string answers;
    TWindow* outer = nullptr;
    auto toggle = [](const char* name) {
        TButton* button = CastToButton(Find(name));
        return button && button->GetToggleState() ? '1' : '0';
    };
    scenario.steps = {
        {"keys", "options",
         [&] {
             if (TText* text = CastToText(Find("title"))) title = text->GetText().CStr();
             toggles += toggle("sound");
             toggles += toggle("easy");
             toggles += toggle("hard");
             Key('S', 's', qzwin::kModControl);
         }},
        {"keys", "options", [] { Click("hard"); }},
        {"keys", "options",
         [&] {
             toggles += ' ';
             toggles += toggle("sound");
             toggles += toggle("easy");
             toggles += toggle("hard");
             Key(13, 13);
         }},
        {"escape", "options", [] { Key(27, 27); }},
        {"apply", "options", [] { Click("apply"); }},
        {"keep", "options", [] { Click("keep"); }},
        {"popped", "options", [] { Manager()->DoPopModal(Manager()->GetTopModal()->GetIdString()); }},
        {"swap", "options", [] { Click("next"); }},
        {"swap", "done",
         [&] {
             afterSwap = Find("next") ? "next still there" : "swapped";
             Key(13, 13);
         }},
        {"nested", "options", [] { Click("nest"); }},
        {"nested", "innerok", [] { Click("innerok"); }},
        {"nested", "options", [] { Key(13, 13); }},
        {"both", "options",
         [&] {
             outer = Manager()->GetTopModal();
             Click("nest");
         }},
        {"both", "innerok", [&] { Manager()->DoPopModal(outer->GetIdString()); }},
        {"display", "done", [] { Key(13, 13); }},
        {"main", "done", [] { Key(13, 13); }},
        // Kept through the pause and found afterwards, newest first; the click on no button ends it.
        {"pause", "",
         [] {
             PostUserMessage("a");
             PostUserMessage("b");
             ClickAt(1000, 700);
         }},
        // Kept through the pause, then flushed.
        {"flush", "",
         [] {
             PostUserMessage("c");
             PostUserMessage("d");
             ClickAt(1000, 700);
         }},
    };
    EXPECT_EQ(0, Run());
    // What DoModal answered, the inner dialog's answer and the messages the waits took, in
    // order ("4:raw:#13" is a key no window took: it reaches the scripts as "press any key").
    const std::map<std::string, std::string> expected = {
        {"keys", "ok inner=nil 3:sound,3:hard,4:raw:#13,2:,3:ok,6:closed"},
        {"escape", "cancel inner=nil 4:raw:#27,2:,3:cancel,6:closed"},
        {"apply", "applied inner=nil 3:apply,6:closed"},
        {"keep", "7 inner=nil 3:keep,6:closed"},
        {"popped", "nil inner=nil 6:closed"},
        // The button whose command swapped the dialog left with it: no message of its own.
        {"swap", "done inner=nil 4:raw:#13,2:,3:done,6:closed"},
        {"nested", "ok inner=innerok 3:nest,3:innerok,6:closed,4:raw:#13,2:,3:ok,6:closed"},
        // Both closed at once: each wait ends, whichever took the other's message.
        {"both", "nil inner=nil 3:nest,6:closed,6:closed"},
        {"closedLeft", "nil"},
        {"display", "done kept"},
        // The first message after the pop (the close button's own) ends the main window's loop.
        {"main", "returned after 3"},
        {"pause", "b,a"},
        {"flush", "nil"},
        {"broken", "false scripts/dialogs/broken.lua:3: broken dialog true"},
    };
    for (const auto& [stage, answer] : expected) EXPECT_EQ(scenario.answers[stage], answer) << stage;
    EXPECT_EQ(scenario.next, scenario.steps.size());
    EXPECT_EQ(title, "Options");
    EXPECT_EQ(toggles, "010 101");
    EXPECT_EQ(afterSwap, "swapped");
    EXPECT_GE(std::atoi(scenario.answers["sound"].c_str()), 1) << scenario.answers["sound"];
    const std::string log = Log();
    EXPECT_EQ(std::string::npos, log.find("Lua Error")) << log;
}

namespace {

// A movie that plays until it is stopped.
class PlayingHost : public TFlashHost {
public:
    PlayingHost(const TString& movie, std::vector<std::string>& journal) : TFlashHost(movie), mJournal(journal) {}
    ~PlayingHost() override { mJournal.push_back("deleted"); }
    bool Start(bool loop, bool translate, bool allowInput) override {
        mJournal.push_back(std::string("start ") + GetMovieName().CStr() + " " + std::to_string(loop) +
                           std::to_string(translate) + std::to_string(allowInput));
        return true;
    }
    bool IsPlaying() override { return true; }
    TString GetVariable(const TString& name, const TString&) override { return TString("movie's ") + name; }
    void Stop() override { mJournal.push_back("stopped"); }

private:
    std::vector<std::string>& mJournal;
};

constexpr const char* kMovieLua = R"(
return function()
  gAnswers = {}
  -- Without a movie or an image the splash modal goes again at once; an image that does not
  -- load ends it too.
  local depth = GetWindowDepth()
  DisplaySplash( 'nomovie.swf' )
  DisplaySplash( 'nomovie.swf', 'images/missing', 100 )
  gAnswers.splash = tostring( GetWindowDepth() == depth )
  gMoviePlayer = 'yes'
  gAnswers.movie = table.concat( { tostring( StartMovie( 'intro.swf', true, false ) ), tostring( IsMoviePlaying() ),
                                   GetMovieVariable( 'frame', 'none' ), tostring( SetMovieVariable( 'lang', 'en' ) ) }, ' ' )
  gAnswers.random = tostring( RandRange( 10, 3 ) >= 3 and RandRange( 10, 3 ) <= 10 and RandFloat() < 1 and RandFloat() >= 0 )
  gAnswers.clipboard = type( StringToClipboard( 'copied' ) )
  gAnswers.string = _GetString( 'NOSUCHLABEL', '', '', '', '', '' )
  stage = 'movie'
  WaitForMessage()
end
)";

} // namespace

TEST_F(DialogLibraryTest, MoviesStartOutsideTheCoroutineAndStopWithTheCloseRequest) {
    std::vector<std::string> journal;
    scenario.lua = kMovieLua;
    // Until the Lua asks for a player, movies go to the engine's own, which finds no such file.
    TFlashHost::SetFactory([&](const TString& movie) -> TFlashHost* {
        if (Global("gMoviePlayer") == "nil") return new TFlashHost(movie);
        return new PlayingHost(movie, journal);
    });
    scenario.steps = {
        {"movie", "",
         [] {
             qzwin::Event close;
             close.kind = qzwin::EventKind::Close;
             TWindowMessages::MsgProc(Data(), close);
         }},
    };
    EXPECT_EQ(0, Run());
    EXPECT_EQ(scenario.answers["splash"], "true");
    EXPECT_EQ(scenario.answers["movie"], "true true movie's frame true");
    EXPECT_EQ(scenario.answers["random"], "true");
    EXPECT_EQ(scenario.answers["clipboard"], "boolean");
    // Labels go to the platform's string table, which marks a missing one.
    EXPECT_EQ(scenario.answers["string"], "#####");
    EXPECT_NE(std::string::npos, Log().find("Missing string for label 'NOSUCHLABEL'"));
    EXPECT_FALSE(scenario.movieHeldAtClose);
    EXPECT_EQ(journal, (std::vector<std::string>{"start intro.swf 010", "stopped", "deleted"}));
    const std::string log = Log();
#ifdef QZ_HAVE_FFMPEG
    // The engine's player looked for the file (and its video names) and found none.
    EXPECT_NE(std::string::npos, log.find("TFlashHost: movie nomovie.swf not found")) << log;
#else
    EXPECT_NE(std::string::npos, log.find("Warning: TFlashHost: no movie player; nomovie.swf not started")) << log;
#endif
    EXPECT_EQ(std::string::npos, log.find("Lua Error")) << log;
}

namespace {

constexpr const char* kStyleLua = R"(
return function()
  gAnswers = {}
  local style = gCurrentDefaultStyle
  local function Open( label, set )
    gStyleToSet = set
    local ok = pcall( DoModal, 'scripts/dialogs/stylefails.lua' )
    gAnswers[label] = tostring( ok ) .. ' ' .. tostring( gCurrentDefaultStyle == style )
  end
  Open( 'table', { font = 'broken' } )
  Open( 'nil', nil )
  local popped = pcall( PopStyle() )
  gAnswers.pop = tostring( popped )
  stage = 'done'
end
)";

} // namespace

// A dialog file that raises after setting a style (a table, or nil) leaves the style as it was.
TEST_F(DialogLibraryTest, ADialogThatRaisesLeavesTheDefaultStyleAsItWas) {
    scenario.lua = kStyleLua;
    EXPECT_EQ(0, Run());
    EXPECT_EQ(scenario.answers["table"], "false true");
    EXPECT_EQ(scenario.answers["nil"], "false true");
    EXPECT_EQ(scenario.answers["pop"], "true");
}

namespace {

// A dialog that answers each message it gets by posting another, until its modal closes.
constexpr const char* kFloodLua = R"(
return function()
  gAnswers = {}
  local id = PushModal( 'scripts/dialogs/options.lua' )
  ReadFile( 'scripts/dialogs/options.lua' )
  stage = 'flood'
  local answered, names = 0, {}
  PostMessage( CreateNamedMessage( kUserMessageBase, 'again' ) )
  repeat
    local m = WaitForMessage()
    if m.name == 'again' then
      answered = answered + 1
      PostMessage( CreateNamedMessage( kUserMessageBase, 'again' ) )
    else
      table.insert( names, m.type == kModalClosed and 'closed' or m.type .. ':' .. ( m.name:gsub( '%c', '#' ) ) )
    end
  until m.type == kModalClosed
  gAnswers.flood = tostring( answered >= 1 and answered <= 16 ) .. ' ' .. table.concat( names, ',' )
  stage = 'done'
end
)";

} // namespace

// Frames go on while such a dialog echoes its messages, the echo ends, and a key still reaches the
// dialog. The step waits for the queue to drain: an echo that went on would hold the test there.
TEST_F(DialogLibraryTest, ADialogAnsweringEachMessageWithAnotherLetsFramesEnd) {
    scenario.lua = kFloodLua;
    scenario.steps = {
        {"flood", "options", [] { Key(27, 27); }},
    };
    EXPECT_EQ(0, Run());
    // The echo is refused after a few rounds, with one line, and the dialog still takes the key.
    EXPECT_EQ(scenario.answers["flood"], "true 4:raw:#,2:,3:cancel,closed");
    const std::string log = Log();
    const std::string refused = "the script's messages are refused";
    const size_t first = log.find(refused);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(refused, first + 1), std::string::npos) << log;
}
