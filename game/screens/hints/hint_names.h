#pragma once
// The hints a tutorial knows of a hint file, held against the file as it is read. A screen that
// reacts to hints by name (the store, the collections, the mini-game) declares the names of the
// file's hints in the order it plays them; a level's scripts, which act on their conditions, are
// known by a table per shipped level file. Only the hints taken are asked of the document, so a
// name no tutorial knows and a second element of one name are left out and named as the file's
// reading ends (its sweep, once, with file, element and text). A name the tutorial knows that the
// file lacks is named as the file is read, in one line with the names the file does hold, and
// stays in the tutorial's order as a hint without a bubble: its step passes at once, so whatever
// the tutorial does as it starts and ends (what it frees) still happens and no later step waits
// for it.

#include "core/foundation/TString.h"
#include "game/core/data/data_element.h"

#include <cstddef>
#include <span>
#include <vector>

struct THintName {
    const char* name;
    // The hint asks the player to do something else (a click on what it points at, a purchase),
    // by which its owner ends it: a click that closes its bubble goes on to do that too.
    bool asksAction = false;
};
using THintNames = std::span<const THintName>;

// One hint of a tutorial in the order it plays: its element, or none where the file lacks the
// name (a hint without a bubble, whose step passes at once).
struct TKnownHint {
    OC50::TString name;
    TDataElement element;
};

// Hints a file gives at most; the rest are named and left out, so a file cannot size a queue.
constexpr size_t kMaxHints = 64;

// The hints of `parent` the names know, the first of each name: those the file gives in its
// order, each name it lacks right after the one before it among the names. A null parent (no
// file, no group) gives none and no line.
std::vector<TKnownHint> ReadKnownHints(TDataElement parent, THintNames names);
// The same for a file no table knows (a level's own scripts): the first of every name.
std::vector<TDataElement> ReadEveryHint(TDataElement parent);
// Whether the names hold `name`; whether they mark it as asking for another action.
bool IsHintNamed(THintNames names, const char* name);
bool HintAsksAction(THintNames names, const char* name);
