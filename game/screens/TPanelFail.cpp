/*
 * Sets up the result panel with kGoalTarget and otherwise adds only its class name.
 */
#include "game/screens/TPanelFail.h"

TPanelFail::TPanelFail() : TGameWindowType(kGoalTarget) {}

TPanelFail::~TPanelFail() = default;

const char* TPanelFail::GetClassName() const { return "TPanelFail"; }
