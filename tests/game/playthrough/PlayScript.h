#pragma once
// The input script of a headless play-through, one command a line:
//   frames N         N main-loop turns
//   until W [N]      turns until the top modal shows the window W (fails after N, default 10,000)
//   press W          the pointer moved to, pressed and released at the centre of W in the top modal
//   click X Y        the same at a point of the game's screen
//   type TEXT        the text typed (the rest of the line)
//   key K            the key K (an SDL key name: "Escape", "Return", "A", "F4"...) pressed and released
//   hash LABEL       the game's state dump and its hash recorded under the label
//   text W TEXT      the text window W of the top modal shows TEXT (the rest of the line); else the
//                    run fails
//   stall S          the clock moved on S seconds (1 to 3600) between two turns, as a process stopped
//                    that long (a debugger, a suspended machine, a slow disk) finds it moved
//   cheats           the developer code of this computer given, as "--cheat" gives it: the cheat
//                    keys act from here on
//   expect F OP V    the field F ("section.key") of the game's state dump compared with V by OP,
//                    one of == != < <= > >=: numerically when V is a number (V must be one for
//                    the orderings), else as text (the rest of the line); else the run fails,
//                    naming the value the dump holds
//   bot [N]          the running level played by the test bot, one bot frame a turn, its clicks
//                    and pointer moves sent as input, until the level is over (fails after N,
//                    default 60,000)
//   catch [C] [N]    the next C (default 1) goal fruits of the mini-game clicked in flight, each
//                    where it will be when the click reaches the game and only while no other
//                    fruit lies under the pointer (fails after N, default 10,000, or when a click
//                    does not take its fruit)
// Blank lines and lines starting with '#' say nothing.

#include <string>
#include <vector>

namespace qzplay {

struct PlayCommand {
    enum Kind { kFrames, kUntil, kPress, kClick, kType, kKey, kHash, kText, kCheats, kExpect, kBot, kCatch, kStall };
    enum Compare { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual };

    int line = 0;
    Kind kind = kFrames;
    std::string text;  // the window, the text typed, the key's name, the label or the field
    std::string shown; // the text a text window must show, or the value an expected field is compared with
    Compare compare = kEqual;
    bool numeric = false;  // of expect: the value is a number
    double number = 0;
    int count = 0;     // turns of frames, until, bot and catch; seconds of stall
    int fruits = 0;    // of catch
    int x = 0;
    int y = 0;
    int scancode = 0;  // of key
};

struct PlayScript {
    std::string name;  // the file name messages give
    std::vector<PlayCommand> commands;
};

constexpr int kDefaultUntilTurns = 10000;
// The longest level's clock and its grace at 16 ms a turn, with room.
constexpr int kDefaultBotTurns = 60000;
// Fruits one catch may ask for.
constexpr int kMaxCatchFruits = 1000;
// The longest stall a script may ask for.
constexpr int kMaxStallSeconds = 3600;
// No command may ask for more turns: a script always ends.
constexpr int kMaxTurnsPerCommand = 1000000;

// False with "<name>:<line>: <why>" in *error for the first line that is not a command.
bool ParsePlayScript(const std::string& name, const std::string& text, PlayScript* script, std::string* error);

// "<name>:<line>: "
std::string Where(const PlayScript& script, int line);

// Empty when the expect command holds for the state dump's text; else why not.
std::string UnmetExpectation(const PlayCommand& expect, const std::string& dump);

}  // namespace qzplay
