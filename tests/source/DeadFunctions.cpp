/*
 * Finds unused functions by scanning characters, with no parser. TScan blanks the comments of each
 * file (and the literals of C++), splits the rest into identifiers and, for C++, files each as a
 * type, a declaration or a use; IsDeclarationPrefix tells the last two apart by the text before
 * the name on its line. The tallies are pooled over the files and keyed by bare name, so Unused is
 * conclusive only once every file has been added. The order of adding decides just which
 * declaration of a name gets reported.
 */
#include "source/DeadFunctions.h"

#include <algorithm>
#include <cctype>

namespace deadfunctions {

namespace {

// The cast matters: std::isalpha and std::isalnum are undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Words that start a statement or an expression, never a declaration's type.
bool IsStatementWord(std::string_view word) {
    // These catch prefixes shaped just like a type: "return " before a name would otherwise read
    // like "int ".
    static const std::unordered_set<std::string_view> kWords = {
        "return", "else", "case", "default", "throw", "new", "delete", "goto", "do", "co_return", "co_yield",
        "co_await", "not", "and", "or", "typedef", "using", "sizeof", "if", "while", "for", "switch"};
    return kWords.count(word) != 0;
}

// Words before a type that are no type themselves.
bool IsSpecifier(std::string_view word) {
    // A prefix made of these alone names no type, so "explicit " before a constructor is no
    // declaration, while "static int " is one thanks to "int".
    static const std::unordered_set<std::string_view> kWords = {
        "static", "virtual", "inline", "constexpr", "consteval", "explicit", "extern", "friend", "const",
        "volatile", "mutable", "typename", "struct", "class", "enum", "union", "register", "thread_local"};
    return kWords.count(word) != 0;
}

// Names that are never functions of the game.
bool IsKeyword(std::string_view word) {
    // Several of these stand right before "(", as in "if (", and would otherwise be tallied like
    // function names.
    static const std::unordered_set<std::string_view> kWords = {
        "if",      "for",       "while",    "switch",        "return",   "sizeof",  "alignof",  "decltype",
        "catch",   "noexcept",  "operator", "static_assert", "defined",  "alignas", "typeid",   "throw",
        "new",     "delete",    "template", "requires",      "explicit", "__attribute__", "asm", "void"};
    return kWords.count(word) != 0;
}

// substr clamps to the text's length, so a text shorter than `start` compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Past the "<...>" that opens at `at`; npos when it does not close or holds what no template's
// arguments do (an expression "a < b && c > d" is no type).
size_t SkipAngles(std::string_view text, size_t at) {
    // Depth counts nested lists, so in "<std::pair<int, int>>" the first ">" brings it from 2 to 1
    // and the second to 0, which ends the scan. Parentheses pass, as "std::function<void(int)>"
    // needs them. "&&" stops the scan only with a space after it, so "<T&&>" is still accepted.
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && --depth == 0)
            return i + 1;
        else if (c == ';' || c == '{' || c == '}' || c == '=' || c == '|' || c == '?')
            return std::string_view::npos;
        else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&' && i + 2 < text.size() && text[i + 2] == ' ')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// The index of the "<" whose ">" stands at `close`; npos without one.
size_t AnglesBack(std::string_view text, size_t close) {
    int depth = 0;
    // Testing before decrementing lets the loop reach index 0 without the unsigned index wrapping.
    // The walk begins on `close` itself, whose ">" raises the depth to 1.
    for (size_t i = close + 1; i-- > 0;) {
        if (text[i] == '>')
            ++depth;
        else if (text[i] == '<' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string BlankCpp(std::string_view text) {
    std::string out(text);
    size_t i = 0;
    // Overwrites in place and spares newlines, so the result keeps the length of the input and
    // AddCpp can count lines on it.
    const auto blank = [&out](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            const size_t to = end == std::string_view::npos ? text.size() : end;
            blank(i, to);
            i = to;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t to = end == std::string_view::npos ? text.size() : end + 2;
            blank(i, to);
            // The test before the "R" keeps a longer identifier that merely ends in R from opening
            // a raw string. This branch must come before the plain literal one, which would stop
            // at the first inner quote.
            i = to;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !IsIdent(text[i - 1]))) {
            // A raw string: R"delim( ... )delim".
            const size_t open = text.find('(', i + 2);
            if (open == std::string_view::npos) {
                ++i;
                continue;
            }
            // The delimiter is what stands between the quote and "(": for R"x(a)x" it is "x", so
            // only )x" closes the literal and a bare )" inside does not.
            const std::string close = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
            const size_t end = text.find(close, open);
            const size_t to = end == std::string_view::npos ? text.size() : end + close.size();
            blank(i + 1, to);
            i = to;
        } else if (c == '"' || (c == '\'' && (i == 0 || !IsIdent(text[i - 1])))) {
            // A literal (a quote after a digit separates digits: 1'000).
            size_t k = i + 1;
            // A backslash skips the character after it, so an escaped quote does not close the
            // literal. The skip can carry k past the end, hence the std::min below. A newline also
            // ends the scan, which confines an unpaired quote to its own line.
            while (k < text.size() && text[k] != c && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            const size_t to = std::min(k + 1, text.size());
            blank(i + 1, to - 1);
            i = to;
        } else {
            ++i;
        }
    }
    return out;
}

std::string BlankLua(std::string_view text) {
    std::string out(text);
    size_t i = 0;
    while ((i = text.find("--", i)) != std::string_view::npos) {
        size_t to = text.find('\n', i);
        // A long comment: --[[ ... ]] or --[==[ ... ]==].
        if (i + 2 < text.size() && text[i + 2] == '[') {
            size_t k = i + 3;
            while (k < text.size() && text[k] == '=')
                ++k;
            if (k < text.size() && text[k] == '[') {
                // Two "=" after "--[" need the closer "]==]": with i at 0, k stops at 5 and 5 - 0
                // - 3 gives 2. Without a second "[" the comment is an ordinary one, and `to` stays
                // at the end of the line.
                const std::string close = "]" + std::string(k - i - 3, '=') + "]";
                const size_t end = text.find(close, k);
                to = end == std::string_view::npos ? text.size() : end + close.size();
            }
        }
        if (to == std::string_view::npos)
            to = text.size();
        for (size_t k = i; k < to; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
        i = to;
    }
    return out;
}

bool IsDeclarationPrefix(std::string_view prefix) {
    // Only the text after the last ";", "{" or "}" belongs to the name, so "int a; " leaves a
    // blank prefix and is no declaration.
    if (const size_t cut = prefix.find_last_of(";{}"); cut != std::string_view::npos)
        prefix.remove_prefix(cut + 1);
    for (const std::string_view label : {"public:", "protected:", "private:"})
        if (const size_t at = prefix.rfind(label); at != std::string_view::npos)
            prefix.remove_prefix(at + label.size());
    std::string_view p = TrimLeft(prefix);
    while (StartsWith(p, "[[")) {
        const size_t end = p.find("]]");
        if (end == std::string_view::npos)
            return false;
        p = TrimLeft(p.substr(end + 2));
    }
    // The check of the ninth character keeps an identifier that merely begins with "template" from
    // being taken for the keyword.
    if (StartsWith(p, "template") && (p.size() == 8 || !IsIdent(p[8]))) {
        p = TrimLeft(p.substr(8));
        const size_t end = p.empty() || p[0] != '<' ? std::string_view::npos : SkipAngles(p, 0);
        if (end == std::string_view::npos)
            return false;
        p = TrimLeft(p.substr(end));
    }
    // The declared name's own qualification: "TStore::", "TGameWindowType<T>::".
    size_t end = p.size();
    // Peels one qualifier per round from the right. "void TGameWindowType<T>::" loses "::", then
    // "<T>", then the name, leaving "void " as the type. A call such as "TStore::" leaves nothing,
    // and the empty type below rejects it.
    while (end >= 2 && p.substr(end - 2, 2) == "::") {
        end -= 2;
        if (end > 0 && p[end - 1] == '>') {
            const size_t open = AnglesBack(p, end - 1);
            if (open == std::string_view::npos)
                return false;
            end = open;
        }
        size_t start = end;
        while (start > 0 && IsIdent(p[start - 1]))
            --start;
        if (start == end)
            return false;
        end = start;
    }
    const std::string_view type = p.substr(0, end);
    if (type.empty())
        return false;
    // The type has to be set apart from the name by a space, "*" or "&"; this turns away "obj."
    // and "obj->".
    const char last = type.back();
    if (!IsSpace(last) && last != '*' && last != '&')
        return false;
    bool named = false;
    // Every part of the type must be a word, "::", "*", "&" or a closed "<...>". Any other
    // character, such as "=", "(" or "#", marks an expression or a directive: "f(a, " ends in a
    // space but fails at "(".
    for (size_t i = 0; i < type.size();) {
        const char c = type[i];
        if (IsSpace(c) || c == '*' || c == '&') {
            ++i;
        } else if (c == ':' && i + 1 < type.size() && type[i + 1] == ':') {
            i += 2;
        } else if (c == '<') {
            i = SkipAngles(type, i);
            if (i == std::string_view::npos)
                return false;
        } else if (IsIdentStart(c)) {
            size_t k = i;
            while (k < type.size() && IsIdent(type[k]))
                ++k;
            const std::string_view word = type.substr(i, k - i);
            if (IsStatementWord(word))
                return false;
            named = named || !IsSpecifier(word);
            i = k;
        } else {
            return false;
        }
    }
    return named;
}

// Sorts each identifier into exactly one group, testing for a type first, then for a destructor or
// keyword, then for a declaration, and taking what remains as a use. `previous`, `name` and
// `before` are views into the local `text`, which must stay unchanged during the loop.
void TScan::AddCpp(const std::string& path, std::string_view original, bool declares, bool program) {
    const std::string text = BlankCpp(original);
    int line = 1;
    size_t lineStart = 0;
    std::string_view previous; // the identifier before this one
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = ++i;
            continue;
        }
        // Starting only where no identifier character precedes keeps the "x1F" of 0x1F from being
        // read as a name.
        if (!IsIdentStart(c) || (i > 0 && IsIdent(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsIdent(text[end]))
            ++end;
        const std::string_view name(text.data() + i, end - i);
        const std::string_view before = std::string_view(text).substr(lineStart, i - lineStart);
        // `previous` outlasts punctuation and line ends, so "template <class T>" files T as a type
        // too, and "enum class TKind" reaches TKind through "class".
        const bool type = previous == "class" || previous == "struct" || previous == "enum" || previous == "union";
        previous = name;
        // Newlines are skipped as well, so a name whose "(" stands on the next line still counts
        // as followed by one.
        const size_t after = text.find_first_not_of(" \t\r\n", end);
        const bool call = after != std::string::npos && text[after] == '(';
        // For an all-blank prefix find_last_not_of gives npos, and npos + 1 wraps to 0, which
        // yields an empty view.
        const std::string_view trimmed = before.substr(0, before.find_last_not_of(" \t") + 1);
        const bool destructor = !trimmed.empty() && trimmed.back() == '~';
        if (type) {
            m_types.insert(std::string(name));
        } else if (destructor || IsKeyword(name)) {
            // neither a declaration nor a use of a function of the game
        } else if (call && IsDeclarationPrefix(before)) {
            // With `declares` false the name is dropped rather than counted as a use; otherwise a
            // function's own definition in a .cpp file would keep it alive.
            if (declares)
                m_declarations.push_back({std::string(name), path, line});
        } else {
            // No "(" is required here, so "&TThing::Callback" counts, and so does a variable that
            // shares a function's name.
            ++(program ? m_uses : m_testUses)[std::string(name)];
        }
        i = end;
    }
}

// Lua gets no split into declarations and uses: each identifier adds to the tally, even a keyword,
// a word in a string or the name of a function the script itself defines.
void TScan::AddLua(std::string_view original, bool program) {
    const std::string text = BlankLua(original);
    for (size_t i = 0; i < text.size();) {
        if (!IsIdentStart(text[i]) || (i > 0 && IsIdent(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsIdent(text[end]))
            ++end;
        ++(program ? m_uses : m_testUses)[text.substr(i, end - i)];
        i = end;
    }
}

int TScan::Uses(const std::string& name) const {
    // find leaves the map untouched, where operator[] would insert a zero entry and could not be
    // called in a const method.
    const auto found = m_uses.find(name);
    return found == m_uses.end() ? 0 : found->second;
}

int TScan::TestUses(const std::string& name) const {
    const auto found = m_testUses.find(name);
    return found == m_testUses.end() ? 0 : found->second;
}

std::vector<TDeclaration> TScan::Unused(const std::set<std::string>& allowed) const {
    std::vector<TDeclaration> unused;
    std::set<std::string> named;
    for (const TDeclaration& declaration : m_declarations) {
        // A name seen anywhere as a type's is passed over, even when a declaration of it was
        // recorded. Test uses play no part in this decision.
        if (m_types.count(declaration.name) || allowed.count(declaration.name) || Uses(declaration.name) > 0)
            continue;
        // insert reports true only the first time, so overloads and repeated declarations yield
        // one entry, at the place recorded first. Test uses are filled into the copy, while the
        // entries in m_declarations keep 0.
        if (named.insert(declaration.name).second) {
            unused.push_back(declaration);
            unused.back().testUses = TestUses(declaration.name);
        }
    }
    return unused;
}

} // namespace deadfunctions
