#include "game/screens/TPanelNormal.h"

OC50::TWindow* TPanelNormal::Create() { return new TPanelNormal(); }

OC50::TClassId TPanelNormal::ClassId() { return reinterpret_cast<OC50::TClassId>(&TPanelNormal::Create); }

TPanelNormal::TPanelNormal() : TResultPanel(kExpertTarget) {}

TPanelNormal::~TPanelNormal() = default;

const char* TPanelNormal::GetClassName() const { return "TPanelNormal"; }

bool TPanelNormal::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TPanelNormal::IsA(OC50::TClassId id) const { return IsKindOf(id); }
