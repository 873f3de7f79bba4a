#include "game/screens/TCredits.h"

OC50::TWindow* TCredits::Create() { return new TCredits(); }

OC50::TClassId TCredits::ClassId() { return reinterpret_cast<OC50::TClassId>(&TCredits::Create); }

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

const char* TCredits::GetClassName() const { return "TCredits"; }

bool TCredits::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TCredits::IsA(OC50::TClassId id) const { return IsKindOf(id); }
