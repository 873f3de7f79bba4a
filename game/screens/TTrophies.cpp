#include "game/screens/TTrophies.h"

OC50::TWindow* TTrophies::Create() { return new TTrophies(); }

OC50::TClassId TTrophies::ClassId() { return reinterpret_cast<OC50::TClassId>(&TTrophies::Create); }

TTrophies::TTrophies() = default;

TTrophies::~TTrophies() = default;

const char* TTrophies::GetClassName() const { return "TTrophies"; }

bool TTrophies::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TTrophies::IsA(OC50::TClassId id) const { return IsKindOf(id); }
