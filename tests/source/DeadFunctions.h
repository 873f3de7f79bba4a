#pragma once
// Functions the game declares that nothing calls, found by reading the source tree as text: each
// name declared in a game header counts as called when it stands anywhere in the code of the tree
// (the game, its tests, tools and benchmarks, the engine, the sample's Lua) other than where a
// function of that name is declared or defined. Comments and C++ string literals do not count.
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
};

class TScan {
public:
    // A C++ file of the tree, relative path and text; with `declares` its declarations are the
    // ones looked for (the game's headers).
    void AddCpp(const std::string& path, std::string_view text, bool declares);
    void AddLua(std::string_view text);
    // The first declaration of each name that nothing uses, but for the allowed names.
    std::vector<TDeclaration> Unused(const std::set<std::string>& allowed = {}) const;
    int Uses(const std::string& name) const;
    const std::vector<TDeclaration>& Declarations() const { return m_declarations; }

private:
    std::vector<TDeclaration> m_declarations;
    std::unordered_map<std::string, int> m_uses;
    std::unordered_set<std::string> m_types;
};

} // namespace deadfunctions
