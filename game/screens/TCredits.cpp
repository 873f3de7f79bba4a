#include "game/screens/TCredits.h"

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

const char* TCredits::GetClassName() const { return "TCredits"; }

