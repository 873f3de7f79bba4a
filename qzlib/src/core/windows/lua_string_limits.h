#pragma once

#include <lua.hpp>

#include <cstddef>

namespace OC50 {

// The string library's calls that could hold the game inside one native call, bounded:
// string.find, match, gmatch and gsub search with TPatternMatcher, whose steps count against the
// state's instruction budget (TLuaBudget) and stop at kMaxPatternSteps a call; their subject and
// gsub's result, and string.rep's result, may be at most kMaxStringCallBytes. Past a bound the
// call raises a Lua error naming it.
constexpr std::size_t kMaxStringCallBytes = 4u << 20;
constexpr long kMaxPatternSteps = 10000000;

// Replaces those functions in the state's string table (the one strings index).
void InstallStringLimits(lua_State* L);

} // namespace OC50
