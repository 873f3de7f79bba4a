#include "game/screens/TPanelFail.h"

OC50::TWindow* TPanelFail::Create() { return new TPanelFail(); }

OC50::TClassId TPanelFail::ClassId() { return reinterpret_cast<OC50::TClassId>(&TPanelFail::Create); }

TPanelFail::TPanelFail() : TResultPanel(kGoalTarget) {}

TPanelFail::~TPanelFail() = default;

const char* TPanelFail::GetClassName() const { return "TPanelFail"; }

bool TPanelFail::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TPanelFail::IsA(OC50::TClassId id) const { return IsKindOf(id); }
