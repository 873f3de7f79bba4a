#pragma once
// The hints a tutorial knows of a hint file, held against the file as it is read. A screen that
// reacts to hints by name (the store, the collections, the mini-game) declares the names of the
// file's hints with the ones it waits for; a level's scripts, which act on their conditions, are
// known by a table per shipped level file. Only the hints taken are asked of the document, so a
// name no tutorial knows and a second element of one name are left out and named as the file's
// reading ends (its sweep, once, with file, element and text); a name the tutorial waits for that
// the file lacks is named as it is read, and the tutorial then waits for it no longer.

#include "game/core/data/data_element.h"

#include <cstddef>
#include <span>
#include <vector>

struct THintName {
    const char* name;
    // The tutorial lets go of what it holds only when this hint ends.
    bool awaited = false;
};
using THintNames = std::span<const THintName>;

// Hints a file gives at most; the rest are named and left out, so a file cannot size a queue.
constexpr size_t kMaxHints = 64;

// The child elements of `parent` the names know, in the file's order, the first of each name.
// A null parent (no file, no group) gives none and no line.
std::vector<TDataElement> ReadKnownHints(TDataElement parent, THintNames names);
// The same for a file no table knows (a level's own scripts): the first of every name.
std::vector<TDataElement> ReadEveryHint(TDataElement parent);
// Whether the names hold `name`.
bool IsHintNamed(THintNames names, const char* name);
