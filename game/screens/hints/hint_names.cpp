#include "game/screens/hints/hint_names.h"

#include "game/core/data/data_ranges.h"

#include <cstring>
#include <set>
#include <string>

namespace {

std::vector<TDataElement> ReadHints(TDataElement parent, const THintNames* known) {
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
    if (!known)
        return hints;
    for (const THintName& name : *known)
        if (name.awaited && taken.count(name.name) == 0)
            WarnDataElement(parent, OC50::TString::Format("holds no <%s>, the hint the tutorial waits for; play goes "
                                                          "on without it",
                                                          name.name));
    return hints;
}

} // namespace

bool IsHintNamed(THintNames names, const char* name) {
    for (const THintName& known : names)
        if (std::strcmp(known.name, name) == 0)
            return true;
    return false;
}

std::vector<TDataElement> ReadKnownHints(TDataElement parent, THintNames names) { return ReadHints(parent, &names); }

std::vector<TDataElement> ReadEveryHint(TDataElement parent) { return ReadHints(parent, nullptr); }
