#pragma once
// Functions the game declares that the program never calls, found by reading the source tree as
// text: each name declared in a game header counts as called when it stands in the program's code
// (the game, the engine, the sample's Lua) other than where a function of that name is declared or
// defined. A use in a test, a benchmark, a fuzz harness or a tool is counted apart: code only they
// call is code the game never runs. Comments and C++ string literals do not count.
// A name is all it knows: an override the engine calls by its base's name is called, and so is a
// function whose name another function shares. Taking a function's address (a callback, a member
// bound to Lua) counts as a call.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace deadfunctions {

// The text with comments and string and character literals blanked; lines stay where they were.
std::string BlankCpp(std::string_view text);
// The same of Lua comments (its strings stay: they may name what a script calls).
std::string BlankLua(std::string_view text);

// Whether the text of the line before a name that "(" follows makes the name declared or defined
// there ("static int ", "void TStore::") rather than called ("return ", "x = ", "obj->").
bool IsDeclarationPrefix(std::string_view prefix);

struct TDeclaration {
    std::string name;
    std::string file;
    int line = 0;
    // Uses outside the program (tests, benchmarks, fuzz harnesses, tools).
    int testUses = 0;
};

class TScan {
public:
    // A C++ file of the tree, relative path and text; with `declares` its declarations are the
    // ones looked for (the game's headers); with `program` its uses are the program's, else a
    // test's.
    void AddCpp(const std::string& path, std::string_view text, bool declares, bool program = true);
    void AddLua(std::string_view text, bool program = true);
    // The first declaration of each name that the program does not use, but for the allowed names;
    // each with the uses outside the program.
    std::vector<TDeclaration> Unused(const std::set<std::string>& allowed = {}) const;
    int Uses(const std::string& name) const;
    int TestUses(const std::string& name) const;
    const std::vector<TDeclaration>& Declarations() const { return m_declarations; }

private:
    std::vector<TDeclaration> m_declarations;
    std::unordered_map<std::string, int> m_uses;
    std::unordered_map<std::string, int> m_testUses;
    std::unordered_set<std::string> m_types;
};

} // namespace deadfunctions
