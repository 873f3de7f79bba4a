/*
 * Sets up the result panel by passing kNoTarget to its base, and adds only its class name.
 */
#include "game/screens/TPanelExcellent.h"

TPanelExcellent::TPanelExcellent() : TGameWindowType(kNoTarget) {}

TPanelExcellent::~TPanelExcellent() = default;

const char* TPanelExcellent::GetClassName() const { return "TPanelExcellent"; }
