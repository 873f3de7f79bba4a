#pragma once

namespace OC50 {

// A class id is the address of a class's own ClassId function; kind tests compare these along
// a class's bases (windows, assets, clocks).
using TClassId = void (*)();

} // namespace OC50
