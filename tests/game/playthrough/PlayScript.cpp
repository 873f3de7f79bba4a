/*
 * Turns a script's text into a list of commands, and checks an expect command against the text of
 * a state dump. ParsePlayScript trims each line, splits it into words and fills one PlayCommand
 * chosen by the first word; the first bad line ends the parse with an empty list and an error
 * naming that line. UnmetExpectation later takes a command that ParseExpect filled, so it relies
 * on the field's dot and on the choice between number and text made at parse time. Nothing is kept
 * between calls.
 */
#include "game/playthrough/PlayScript.h"

#include "platform/window/window_keys.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace qzplay {

namespace {

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& word, int low, int high, int* out) {
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, problem] = std::from_chars(word.data(), end, value);
    // The whole word must be used up: "2x" stops before the x and is refused, and 99999999999 is
    // refused as out of range. On a refusal *out is left alone, so a default the caller put there
    // survives.
    if (problem != std::errc() || stop != end || value < low || value > high)
        return false;
    *out = value;
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // A character other than a blank exists here, so the search from the end cannot fail.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The window layer reports keys only at positions that have a virtual key.
int KeyScancode(const std::string& name) {
    // 0 is the answer for a name that gives no usable key; SDL_SCANCODE_UNKNOWN is 0 too, so no
    // real key is mistaken for it.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN || qzwin::VirtualKeyFromScancode(int(scancode)) == 0)
        return 0;
    return int(scancode);
}

// The order must be that of PlayCommand::Compare: ParseExpect casts an index of this table to the
// enum, and UnmetExpectation indexes the table with the enum.
constexpr const char* kCompareNames[] = {"==", "!=", "<", "<=", ">", ">="};

// A finite decimal number, the whole word.
bool ParseDecimal(const std::string& word, double* out) {
    if (word.empty())
        return false;
    double value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, problem] = std::from_chars(word.data(), end, value);
    // from_chars accepts "nan" and "inf" as numbers, hence the check for a finite value. Such a
    // word then counts as text in an expect line, and ">= nan" is refused because text has no
    // order.
    if (problem != std::errc() || stop != end || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// "section.key", each part non-empty and without blanks.
bool IsField(const std::string& field) {
    // The first dot divides the field, so a key may hold more of them: "minigame.fruit1.x" is key
    // "fruit1.x" in section "minigame".
    const size_t dot = field.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < field.size();
}

// The text after the first `count` words of the line, trimmed.
std::string AfterWords(const std::string& line, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // Each pass moves to the start of a word and then to the blank behind it. For "expect
        // modal.name == Level Result" and a count of 3 that ends behind "==", leaving "Level
        // Result". Cutting from the line keeps the blanks inside the value, which joining the
        // words again would lose.
        at = line.find_first_not_of(" \t", at);
        at = at == std::string::npos ? line.size() : line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return std::string();
    }
    return Trim(line.substr(at));
}

bool ParseExpect(const std::vector<std::string>& words, const std::string& line, PlayCommand* command) {
    // Verb, field, comparison and at least one word of value; the value may have more.
    if (words.size() < 4 || !IsField(words[1]))
        return false;
    const auto name = std::find(std::begin(kCompareNames), std::end(kCompareNames), words[2]);
    if (name == std::end(kCompareNames))
        return false;
    command->kind = PlayCommand::kExpect;
    command->text = words[1];
    command->compare = PlayCommand::Compare(name - std::begin(kCompareNames));
    command->shown = AfterWords(line, 3);
    // The wanted value alone decides here whether the comparison is by number or by text.
    command->numeric = ParseDecimal(command->shown, &command->number);
    // Text has no order here.
    return command->numeric || command->compare == PlayCommand::kEqual || command->compare == PlayCommand::kNotEqual;
}

// Numbers compare exactly, without a tolerance: a dumped 512.50 equals 512.5 but not 512.5001.
template <typename T>
bool Holds(PlayCommand::Compare compare, const T& actual, const T& wanted) {
    switch (compare) {
    case PlayCommand::kEqual:
        return actual == wanted;
    case PlayCommand::kNotEqual:
        return actual != wanted;
    case PlayCommand::kLess:
        return actual < wanted;
    case PlayCommand::kLessOrEqual:
        return actual <= wanted;
    case PlayCommand::kGreater:
        return actual > wanted;
    case PlayCommand::kGreaterOrEqual:
        return actual >= wanted;
    }
    return false;
}

}  // namespace

// An empty answer means the expectation holds. The first dump line with the field decides, and
// later ones are not read.
std::string UnmetExpectation(const PlayCommand& expect, const std::string& dump) {
    const size_t dot = expect.text.find('.');
    const std::string section = expect.text.substr(0, dot) + ": ";
    // Matching from the line's start through the "=" keeps similar names apart: "game: " does not
    // match "minigame: ", and "minigame: fruit1=" does not match "minigame: fruit1.x=512.50".
    const std::string prefix = section + expect.text.substr(dot + 1) + "=";
    std::istringstream in(dump);
    bool sectionSeen = false;
    for (std::string line; std::getline(in, line);) {
        // Only the last message uses this, to tell a missing key from a section that is missing
        // altogether.
        sectionSeen = sectionSeen || line.rfind(section, 0) == 0;
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string actual = line.substr(prefix.size());
        const std::string claim = "expect " + expect.text + " " + kCompareNames[expect.compare] + " " + expect.shown;
        double number = 0;
        // When a number is wanted, a value that is none fails under every comparison, "!="
        // included.
        if (expect.numeric && !ParseDecimal(actual, &number))
            return claim + " does not hold: " + expect.text + " is \"" + actual + "\", not a number";
        if (expect.numeric ? Holds(expect.compare, number, expect.number) : Holds(expect.compare, actual, expect.shown))
            return std::string();
        return claim + " does not hold: " + expect.text + " is " + (expect.numeric ? actual : "\"" + actual + "\"");
    }
    return "the state dump has no field " + expect.text +
           (sectionSeen ? std::string() : " (nor any of section \"" + section.substr(0, section.size() - 2) + "\")");
}

std::string Where(const PlayScript& script, int line) { return script.name + ":" + std::to_string(line) + ": "; }

bool ParsePlayScript(const std::string& name, const std::string& text, PlayScript* script, std::string* error) {
    // Set before any line is read, because Where puts the name into each error.
    script->name = name;
    script->commands.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Blank and comment lines count too, so the numbers match those an editor shows.
        ++number;
        // getline leaves the '\r' of a Windows line end, and Trim does not remove it: it would end
        // up in the text of a "type" line, and a blank line would no longer look empty.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> words = Words(line);
        const std::string& verb = words[0];
        PlayCommand command;
        command.line = number;
        auto fail = [&](const std::string& why) {
            *error = Where(*script, number) + why;
            // Commands already read from earlier lines are dropped, so a failed parse leaves
            // nothing to run.
            script->commands.clear();
            return false;
        };
        if (verb == "frames") {
            command.kind = PlayCommand::kFrames;
            if (words.size() != 2 || !ParseNumber(words[1], 1, kMaxTurnsPerCommand, &command.count))
                return fail("frames takes one count of turns from 1 to " + std::to_string(kMaxTurnsPerCommand));
        } else if (verb == "until") {
            command.kind = PlayCommand::kUntil;
            // Stays in force when the line gives no count.
            command.count = kDefaultUntilTurns;
            if (words.size() < 2 || words.size() > 3 ||
                (words.size() == 3 && !ParseNumber(words[2], 1, kMaxTurnsPerCommand, &command.count)))
                return fail("until takes a window's name and at most one count of turns from 1 to " +
                            std::to_string(kMaxTurnsPerCommand));
            command.text = words[1];
        } else if (verb == "press") {
            command.kind = PlayCommand::kPress;
            if (words.size() != 2)
                return fail("press takes one window's name");
            command.text = words[1];
        } else if (verb == "click") {
            command.kind = PlayCommand::kClick;
            // The bounds are the game's screen, which the run checks; these only keep the numbers sane.
            if (words.size() != 3 || !ParseNumber(words[1], -100000, 100000, &command.x) ||
                !ParseNumber(words[2], -100000, 100000, &command.y))
                return fail("click takes two whole numbers, x and y");
        } else if (verb == "type") {
            command.kind = PlayCommand::kType;
            // Taken from the line, not the words, to keep inner blanks: "type  Ann Lee " gives
            // "Ann Lee". The line is at least four characters long here, so a bare "type" yields
            // an empty text, which is refused below.
            command.text = Trim(line.substr(4));
            if (line.size() < 5 || (line[4] != ' ' && line[4] != '\t') || command.text.empty())
                return fail("type takes the text to type");
        } else if (verb == "key") {
            command.kind = PlayCommand::kKey;
            if (words.size() != 2)
                return fail("key takes one key's name");
            command.text = words[1];
            // Looked up while parsing, so a misspelt key fails before the script is run.
            command.scancode = KeyScancode(words[1]);
            if (command.scancode == 0)
                return fail("no key is named \"" + words[1] + "\"");
        } else if (verb == "hash") {
            command.kind = PlayCommand::kHash;
            if (words.size() != 2)
                return fail("hash takes one label");
            command.text = words[1];
        } else if (verb == "text") {
            command.kind = PlayCommand::kText;
            if (words.size() < 3)
                return fail("text takes a window's name and the text it shows");
            command.text = words[1];
            // The search starts behind the verb's four letters, so a window named "e" is not found
            // inside "text" itself. The rest keeps its inner blanks, as in "Sea  Bar".
            command.shown = Trim(line.substr(line.find(words[1], 4) + words[1].size()));
        } else if (verb == "stall") {
            command.kind = PlayCommand::kStall;
            // The count holds seconds here, not turns.
            if (words.size() != 2 || !ParseNumber(words[1], 1, kMaxStallSeconds, &command.count))
                return fail("stall takes one count of seconds from 1 to " + std::to_string(kMaxStallSeconds));
        } else if (verb == "cheats") {
            command.kind = PlayCommand::kCheats;
            if (words.size() != 1)
                return fail("cheats takes nothing");
        } else if (verb == "bot") {
            command.kind = PlayCommand::kBot;
            command.count = kDefaultBotTurns;
            if (words.size() > 2 || (words.size() == 2 && !ParseNumber(words[1], 1, kMaxTurnsPerCommand, &command.count)))
                return fail("bot takes at most one count of turns from 1 to " + std::to_string(kMaxTurnsPerCommand));
        } else if (verb == "catch") {
            command.kind = PlayCommand::kCatch;
            command.fruits = 1;
            command.count = kDefaultUntilTurns;
            // The first number is the fruits and the second the turns: "catch 3 200" is 3 fruits
            // within 200 turns, and "catch 3" keeps the default bound.
            if (words.size() > 3 || (words.size() >= 2 && !ParseNumber(words[1], 1, kMaxCatchFruits, &command.fruits)) ||
                (words.size() == 3 && !ParseNumber(words[2], 1, kMaxTurnsPerCommand, &command.count)))
                return fail("catch takes at most a count of fruits from 1 to " + std::to_string(kMaxCatchFruits) +
                            " and a count of turns from 1 to " + std::to_string(kMaxTurnsPerCommand));
        } else if (verb == "expect") {
            if (!ParseExpect(words, line, &command))
                return fail("expect takes a field (section.key), one of == != < <= > >= and a value; "
                            "< <= > >= only a number");
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        script->commands.push_back(command);
    }
    return true;
}

}  // namespace qzplay
