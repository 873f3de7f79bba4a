#include "game/playthrough/PlayScript.h"

#include "platform/window/window_keys.h"

#include <SDL.h>

#include <charconv>
#include <sstream>

namespace qzplay {

namespace {

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& word, int low, int high, int* out) {
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, problem] = std::from_chars(word.data(), end, value);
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
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The window layer reports keys only at positions that have a virtual key.
int KeyScancode(const std::string& name) {
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN || qzwin::VirtualKeyFromScancode(int(scancode)) == 0)
        return 0;
    return int(scancode);
}

}  // namespace

std::string Where(const PlayScript& script, int line) { return script.name + ":" + std::to_string(line) + ": "; }

bool ParsePlayScript(const std::string& name, const std::string& text, PlayScript* script, std::string* error) {
    script->name = name;
    script->commands.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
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
            script->commands.clear();
            return false;
        };
        if (verb == "frames") {
            command.kind = PlayCommand::kFrames;
            if (words.size() != 2 || !ParseNumber(words[1], 1, kMaxTurnsPerCommand, &command.count))
                return fail("frames takes one count of turns from 1 to " + std::to_string(kMaxTurnsPerCommand));
        } else if (verb == "until") {
            command.kind = PlayCommand::kUntil;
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
            command.text = Trim(line.substr(4));
            if (line.size() < 5 || (line[4] != ' ' && line[4] != '\t') || command.text.empty())
                return fail("type takes the text to type");
        } else if (verb == "key") {
            command.kind = PlayCommand::kKey;
            if (words.size() != 2)
                return fail("key takes one key's name");
            command.text = words[1];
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
            command.shown = Trim(line.substr(line.find(words[1], 4) + words[1].size()));
        } else if (verb == "cheats") {
            command.kind = PlayCommand::kCheats;
            if (words.size() != 1)
                return fail("cheats takes nothing");
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        script->commands.push_back(command);
    }
    return true;
}

}  // namespace qzplay
