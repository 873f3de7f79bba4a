#include "game/screens/TPanelExcellent.h"

OC50::TWindow* TPanelExcellent::Create() { return new TPanelExcellent(); }

OC50::TClassId TPanelExcellent::ClassId() { return reinterpret_cast<OC50::TClassId>(&TPanelExcellent::Create); }

TPanelExcellent::TPanelExcellent() : TResultPanel(kNoTarget) {}

TPanelExcellent::~TPanelExcellent() = default;

const char* TPanelExcellent::GetClassName() const { return "TPanelExcellent"; }

bool TPanelExcellent::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TPanelExcellent::IsA(OC50::TClassId id) const { return IsKindOf(id); }
