/*
 * Sets up the result panel with kExpertTarget and otherwise adds only its class name.
 */
#include "game/screens/TPanelNormal.h"

TPanelNormal::TPanelNormal() : TGameWindowType(kExpertTarget) {}

TPanelNormal::~TPanelNormal() = default;

const char* TPanelNormal::GetClassName() const { return "TPanelNormal"; }
