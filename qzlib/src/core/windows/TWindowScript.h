#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/foundation/TClassId.h"
#include "core/windows/TScript.h"

namespace OC50 {

class TWindow;
class TModalWindow;
class TMessage;
class TLuaFunction;

// The Lua script of the windows: dialogs are described and run in it. It keeps the window
// types by name and builds windows from their descriptions.
class TWindowScript : public TScript {
public:
    // Null: a new state with the engine's window types registered.
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // Records the creator (a class's ClassId result) under the name, replacing an earlier one,
    // and defines the Lua function of the name that turns a description into a builder.
    void AddWindowType(const TString& name, TClassId creator);
    // The registered creator, or null. Names are exact and case-sensitive.
    TClassId FindWindowType(const TString& name) const;

    // Builds the window that the description table at the index names by its "typename":
    // creates it, adds it to the current window, initialises it, runs the builders among the
    // table's array entries with it as current window and finishes its initialisation. Null
    // (logged) for an unknown type or a class without a creator.
    TWindow* CreateWindow(lua_State* L, int index);

    // The stack of current windows: new windows are added to its top.
    void SetTopModal(TModalWindow* modal);
    void PushWindow(TWindow* window);
    // The last entry stays.
    void PopWindow();
    TWindow* GetCurrentWindow() const { return mWindows.empty() ? nullptr : mWindows.back(); }

    // Appends the message to the Lua table gMessageQueue and the command to gCommandQueue;
    // the script owns both from here on.
    void QueueMessage(TMessage* message, TLuaFunction* command);

private:
    std::map<std::string, TClassId> mTypes;
    std::vector<TWindow*> mWindows;
};

} // namespace OC50
