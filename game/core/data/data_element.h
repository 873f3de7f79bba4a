#pragma once
// The game reads its data files' elements as the engine's data elements: names, children and
// texts, with every number through the range readers of data_ranges.h.

#include "core/foundation/TDataElement.h"

using OC50::TDataAttribute;
using OC50::TDataElement;
