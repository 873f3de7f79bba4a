#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/TClassId.h"
#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"

class TFlashHost;

namespace OC50 {

class TAssetLoader;
class TButton;
class TWindow;
class TModalWindow;
class TMessage;
class TLuaFunction;

// The Lua script of the windows: dialogs are described and run in it. It keeps the window
// types by name, builds windows from their descriptions and carries messages and commands to
// the dialog coroutine that waits in HandleGetMessage.
class TWindowScript : public TScript, public TLuaBindable {
public:
    // Where the dialog coroutine stands.
    enum ECoroutineState { kEnded = 0, kNew = 1, kResumed = 2, kWaitingForMessage = 3 };

    // Lua instructions a dialog script, a command or a console line may run without waiting
    // (per resume of the dialog coroutine, or per run on the state); past them it raises "script
    // ran N instructions without waiting". The grace lets the dialog library close the dialog and
    // get back to waiting.
    static constexpr long kInstructionBudget = 20000000;
    static constexpr long kInstructionGrace = 100000;
    // What the state may hold while a script runs (the game's own scripts hold a few MiB).
    static constexpr std::size_t kMemoryCap = std::size_t{128} << 20;

    // Null: a new state with the dialog natives, the engine's window types, the message
    // metatable and the dialog library.
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // Records the creator (a class's ClassId result) under the name, replacing an earlier one,
    // and defines the Lua function of the name that turns a description into a builder.
    void AddWindowType(const TString& name, TClassId creator);
    // The registered creator, or null. Names are exact and case-sensitive.
    TClassId FindWindowType(const TString& name) const;

    // Adds the window to the current window, initialises it from the description on top of the
    // Lua stack and makes it current. A refused window is replaced by a plain one (answering
    // false) so that the description's children still find a parent. L: the state whose
    // stack holds the description (null: the running one).
    bool CreateWindowTree(TWindow* window, lua_State* L = nullptr);

    // The stack of current windows: new windows are added to its top. A destroyed window's
    // entry stays as an empty one, so the builder's closing PopWindow still pairs with it.
    void SetTopModal(TWindow* modal);
    void PushWindow(TWindow* window);
    // The last entry stays.
    void PopWindow();
    TWindow* GetCurrentWindow() const { return mWindows.empty() ? nullptr : mWindows.back(); }
    // Called by the window manager for every window that dies.
    void OnWindowDestroyed(TWindow* window);

    // Stores the flag; answers the previous one.
    bool SetScriptFlag(bool on);
    bool GetScriptFlag() const { return mScriptFlag; }

    // Hands a message (owned from here on; null: a command alone) and a command (deleted here)
    // to the dialog coroutine: at once when it waits in HandleGetMessage, else through
    // gMessageQueue and gCommandQueue.
    bool QueueMessage(TMessage* message, TLuaFunction* command);
    // Takes the function on top of the own state: resumes the waiting coroutine with it, or
    // appends it to gCommandQueue. True: the function is taken over (it will not run twice).
    bool InjectFunction() override;
    // Resumes, then runs the coroutine's gDeferredCommand on the own state and hands its result
    // back, for as long as the coroutine asks for one.
    int Resume(int nargs) override;

    int GetCoroutineState() const { return mCoroutineState; }

    // Stops and deletes the dialogs' movie, as Lua's StopMovie does (the main window's close
    // request).
    void StopMovies();
    TFlashHost* GetMovieHost() const { return mMovieHost.get(); }
    // The asset loader of _Load under "script:argument", or null.
    TAssetLoader* FindLoader(const TString& key) const;

private:
    // Lua natives reading the stack themselves.
    int LuaGenericCreate(lua_State* L);
    int LuaHandleGetMessage(lua_State* L);
    int LuaPostCreate(lua_State* L);
    int LuaPostMessage(lua_State* L);
    TString LuaPushModal(const TString& name);

    // The dialog API (dialog_api.cpp), in the order the constructor binds it.
    void _Load(const TString& script, const TString& argument);
    void _Unload(const TString& script, const TString& argument);
    TString GetLabel(const TString& name);
    void _RegisterHotkey(const TString& key, const TString& command);
    void SetLabel(const TString& name, const TString& text);
    void _SetBitmap(const TString& name, const TString& image, float scale);
    void SetPosition(const TString& name, int x, int y);
    int LuaSetCommand(lua_State* L);
    void SetWindowName(const TString& name);
    int LuaFillRect(lua_State* L);
    void DoSelectLayer(int layer);
    bool SetWindowVisible(const TString& name, bool visible);
    bool GetButtonToggleState(const TString& name);
    void SetButtonToggleState(const TString& name, bool state);
    void RealSetFocus(const TString& name);
    void UpdateWindow();
    void ClearModalChildren();
    int GetWindowDepth();
    int LuaCreateCloseMessage(lua_State* L);
    int LuaPostMessageToParent(lua_State* L);
    bool _StartMovie(const TString& movie, bool translate, bool allowInput);
    bool _IsMoviePlaying();
    bool IsMovieReady();
    void StopMovie();
    TString _GetMovieVariable(const TString& name, const TString& defaultValue);
    bool _SetMovieVariable(const TString& name, const TString& value);
    bool ImageLoaded(const TString& name);
    void DestroyWindow(const TString& name);
    void DoFitToChildren();
    // Posts the message object at index 1; with toParent, addressed to the top modal's parent.
    int PostLuaMessage(lua_State* L, bool toParent);
    // The first window of that name along the top modal and its ancestors, or null.
    TWindow* FindInModalChain(const TString& name) const;

    void BindNatives();
    void PushStandIn(TWindow* window);
    bool IsCurrentStandIn() const;
    void RunLibrary();
    // Whether the coroutine is suspended right inside HandleGetMessage.
    bool IsWaitingForMessage() const;
    // Pushes the message (or the Lua object a wrapper carries) on L; null pushes a command-only
    // message.
    void PushMessage(lua_State* L, TMessage* message);
    // Appends the value on top of the own state to the queue global of that name.
    void AppendToQueue(const char* queue);
    void RunQuietly(const TString& code);

    std::vector<TWindow*> mWindows;
    // Parallel to mWindows: the entry is the enclosing window pushed again for a description
    // that made no window of its own.
    std::vector<bool> mStandIns;
    std::map<std::string, TClassId> mTypes;
    int mCoroutineState = kNew;
    // The coroutine that yielded from HandleGetMessage and has not been resumed since; the
    // explicit form of "the coroutine still waits where it last waited".
    lua_State* mWaitingIn = nullptr;
    bool mScriptFlag = false;
    bool mReplacing = false;  // attaching the plain window made for a refused one
    std::map<std::string, std::unique_ptr<TAssetLoader>> mLoaders;
    std::unique_ptr<TFlashHost> mMovieHost;
};

} // namespace OC50
