#pragma once
// Plays a script through the game's own entry and frame path in this process, one main-loop turn
// at a time: SDL's offscreen driver with the "null" GPU back end, no audio device, a fresh data
// folder whose installation has "fullscreen" 0 written first, "nojit", and a clock that starts at a
// fixed time and moves 16 ms a turn (the game's generator seeds from it; the particle generator
// gets a fixed key). Before each turn's update and after it the runner waits until the asset
// loader has nothing left to do. Input goes in as SDL events through the window layer.
//
// The run fails, naming the script's line, when a command cannot be carried out, the game ends
// before the script does, or the log gets a line that starts with "ERROR: " or holds "Warning: ",
// "not found", "Missing string for label" or "Lua error" in any case, whenever it is written: in
// the script's last turn and at the shutdown too.

#include "game/playthrough/PlayScript.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qzplay {

constexpr uint64_t kStartMs = 1000000;
constexpr uint32_t kTurnMs = 16;

struct PlayOptions {
    // The folder whose "assets" the game reads (the staged tree, or one holding a container).
    std::string workFolder;
    // After each turn's commands, and after the game's shutdown; tests plant log lines with them.
    std::function<void(int turn)> afterTurn;
    std::function<void()> afterShutdown;
    // Lines the run is to write (of a damaged file it plays over): each is counted in the
    // outcome instead of failing the run.
    std::vector<std::string> expectedLines;
};

struct PlayOutcome {
    bool passed = false;
    std::string failure;  // "<script>:<line>: why", or why the game did not run
    // Each hash: "hash <label> <16 hex digits>", its dump, a blank line.
    std::string state;
    int turns = 0;
    // How often each of the options' expected lines was written.
    std::map<std::string, int> expectedSeen;
};

// Runs the game once; the data folder is emptied first.
PlayOutcome RunPlayScript(const PlayScript& script, const PlayOptions& options);

// The state text of one hash.
std::string HashBlock(const std::string& label, const std::string& dump);

// The reviewed "<base>.state" beside "<base>.play" against the run's state: on a difference (or
// without a reviewed file) the actual one is written to outputFolder under the same name and the
// answer names the script line of the first hash that differs and the first line that does.
// Empty when they agree.
std::string CompareWithReviewed(const std::string& scriptPath, const PlayScript& script, const std::string& state,
                                const std::string& outputFolder);

}  // namespace qzplay
