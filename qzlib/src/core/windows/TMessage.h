#pragma once

#include <cstdint>

#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"

namespace OC50 {

class TWindow;

// A message between windows and scripts. The data, when not 0, is the window it is addressed to.
class TMessage {
public:
    // The types; their Lua names are the dialog library's constants of the same names.
    static constexpr int kGeneric = 0;
    static constexpr int kCloseWindow = 1;       // name: the id string of the modal to close
    static constexpr int kDefaultAction = 2;     // Enter or Escape that no button took
    static constexpr int kButtonPress = 3;       // name: the button's
    static constexpr int kPressAnyKey = 4;       // input no window handled
    static constexpr int kQuitNow = 5;
    static constexpr int kModalClosed = 6;       // name: the id string of the modal that went
    static constexpr int kTextEditChanged = 7;
    static constexpr int kCommandOnly = 8;       // a Lua command, with or without a button
    static constexpr int kSliderValChanged = 9;
    static constexpr int kSliderMouseUp = 10;
    static constexpr int kSliderPageUp = 11;
    static constexpr int kSliderPageDown = 12;
    static constexpr int kLowMemoryWarning = 13;
    static constexpr int kUserMessageBase = 1000;  // the first type free for the game

    // A new message of type 0 with an empty name; its address is the class id.
    static TMessage* Create();
    static TClassId ClassId();

    TMessage(int type, const TString& name, std::uintptr_t data = 0);
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsA(TClassId id) const;
    virtual ~TMessage();

    int GetType() const { return mType; }
    const TString& GetName() const { return mName; }
    std::uintptr_t GetData() const { return mData; }
    void SetData(std::uintptr_t data) { mData = data; }
    TWindow* GetTarget() const { return reinterpret_cast<TWindow*>(mData); }
    // How many script posts led to this message: 0 for the engine's, 1 for a script's, one more
    // for each script that answered a script's message with it.
    int GetScriptRound() const { return mScriptRound; }
    void SetScriptRound(int round) { mScriptRound = round; }

protected:
    // For a message that stands for another and copies it.
    void Assign(int type, const TString& name, std::uintptr_t data);

private:
    int mType = 0;
    TString mName;
    std::uintptr_t mData = 0;
    int mScriptRound = 0;
};

} // namespace OC50
