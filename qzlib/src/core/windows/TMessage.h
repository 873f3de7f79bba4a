#pragma once

#include <cstdint>

#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"

namespace OC50 {

class TWindow;

// A message between windows and scripts. The data, when not 0, is the window it is addressed to.
class TMessage {
public:
    static constexpr int kCloseRequest = 1;
    static constexpr int kButtonCommand = 3;
    static constexpr int kUnhandledInput = 4;
    static constexpr int kQuit = 5;
    static constexpr int kLuaAction = 8;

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

private:
    int mType = 0;
    TString mName;
    std::uintptr_t mData = 0;
};

} // namespace OC50
