#pragma once
// The identity every window class the game registers by type name shares: a creator that makes
// the class with its default constructor, the creator's address as the class id, and the kind
// test that asks the base class next. The class names itself (GetClassName). Main thread only.

#include "core/windows/TWindow.h"

template <class T, class Base = OC50::TWindow>
class TGameWindowType : public Base {
public:
    using Base::Base;

    static OC50::TWindow* Create() { return new T(); }
    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&TGameWindowType::Create); }

    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || Base::IsKindOf(id); }
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
};
