#pragma once

#include "core/foundation/TString.h"

namespace OC50 {

// A 16-character text naming this machine, derived from its hardware address so that it stays
// the same from run to run. Without any usable address it is made from a new GUID and so
// differs on every run. Never fails.
TString ComputeComputerId();

} // namespace OC50
