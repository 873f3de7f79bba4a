/*
 * Gives the window its class name; everything else comes from TGameWindowType.
 */
#include "game/screens/TTrophies.h"

TTrophies::TTrophies() = default;

TTrophies::~TTrophies() = default;

const char* TTrophies::GetClassName() const { return "TTrophies"; }

