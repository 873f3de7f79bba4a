#include "game/screens/hints/hint_names.h"

#include "game/core/data/data_ranges.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

std::vector<TDataElement> TakeHints(TDataElement parent, const THintNames* known) {
    std::vector<TDataElement> hints;
    if (!parent)
        return hints;
    // Every name the tutorial knows is asked, given or not, and no other: the file counts as read,
    // and the names it holds besides are its sweep's to name, each once.
    if (known)
        for (const THintName& name : *known)
            parent.FirstChildElement(name.name);
    std::set<std::string> taken;
    for (const OC50::TString& name : parent.ChildNames()) {
        if ((known && !IsHintNamed(*known, name.CStr())) || !taken.insert(name.CStr()).second)
            continue;
        TDataElement hint = parent.FirstChildElement(name.CStr());
        if (hints.size() >= kMaxHints) {
            WarnDataElement(hint, OC50::TString::Format("more than %d hints; this one and the rest are left out",
                                                        int(kMaxHints)));
            // Named by this line: the sweep does not name the rest one by one.
            parent.FirstChildElement();
            break;
        }
        hints.push_back(hint);
    }
    return hints;
}

// Names a line lists at most; the rest are counted.
constexpr size_t kMaxListedNames = 16;

std::string Listed(const std::vector<std::string>& names, size_t more = 0) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "<" : ", <") + name + ">";
    if (more > 0)
        text += " and " + std::to_string(more) + " more";
    return text;
}

// One line for the names the tutorial plays that the file lacks, with the names it does hold: a
// misspelt hint is among them, so the author sees both at once. The names no tutorial knows are
// named here and left out; the sweep does not name them again.
void NameMissingHints(TDataElement parent, THintNames names, const std::vector<std::string>& missing) {
    std::set<std::string> seen;
    std::vector<std::string> held;
    std::vector<std::string> unknown;
    size_t heldMore = 0;
    size_t unknownMore = 0;
    for (const OC50::TString& name : parent.ChildNames()) {
        if (!seen.insert(name.CStr()).second)
            continue;
        if (held.size() < kMaxListedNames)
            held.emplace_back(name.CStr());
        else
            ++heldMore;
        if (IsHintNamed(names, name.CStr()))
            continue;
        if (unknown.size() < kMaxListedNames)
            unknown.emplace_back(name.CStr());
        else
            ++unknownMore;
    }
    if (unknownMore > 0) {
        // Too many to ask one by one: every child counts as asked.
        parent.FirstChildElement();
    } else {
        for (const std::string& name : unknown)
            for (TDataElement hint = parent.FirstChildElement(name.c_str()); hint;
                 hint = hint.NextSiblingElement(name.c_str())) {
            }
    }
    const bool one = missing.size() == 1;
    std::string text = "holds no " + Listed(missing) + (one ? ", a hint" : ", hints") + " its tutorial plays (it holds " +
                       (held.empty() ? std::string("none") : Listed(held, heldMore));
    if (!unknown.empty())
        text += "; " + Listed(unknown, unknownMore) + (unknown.size() + unknownMore == 1 ? " is" : " are") +
                " left out";
    text += one ? "); the tutorial goes on without it" : "); the tutorial goes on without them";
    WarnDataElement(parent, OC50::TString(text.c_str()));
}

const THintName* FindHintName(THintNames names, const char* name) {
    for (const THintName& known : names)
        if (std::strcmp(known.name, name) == 0)
            return &known;
    return nullptr;
}

} // namespace

bool IsHintNamed(THintNames names, const char* name) { return FindHintName(names, name) != nullptr; }

bool HintAsksAction(THintNames names, const char* name) {
    const THintName* known = FindHintName(names, name);
    return known && known->asksAction;
}

std::vector<TKnownHint> ReadKnownHints(TDataElement parent, THintNames names) {
    std::vector<TKnownHint> hints;
    if (!parent)
        return hints;
    for (TDataElement hint : TakeHints(parent, &names))
        hints.push_back({OC50::TString(hint.Value()), hint});
    const auto named = [](const char* name) {
        return [name](const TKnownHint& hint) { return hint.name == name; };
    };
    std::vector<std::string> missing;
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::any_of(hints.begin(), hints.end(), named(names[i].name)))
            continue;
        missing.emplace_back(names[i].name);
        // Right after the name before it (given or already put in its place), else first.
        auto at = hints.begin();
        if (i > 0)
            if (const auto before = std::find_if(hints.begin(), hints.end(), named(names[i - 1].name));
                before != hints.end())
                at = before + 1;
        hints.insert(at, TKnownHint{OC50::TString(names[i].name), TDataElement()});
    }
    if (!missing.empty())
        NameMissingHints(parent, names, missing);
    return hints;
}

std::vector<TDataElement> ReadEveryHint(TDataElement parent) { return TakeHints(parent, nullptr); }
