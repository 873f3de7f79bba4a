#pragma once
// The rows of the level-end tables: each puts one hostile value (or text) into one file of the
// sample tree (or one stored preference) and plays a level over it; the table then asks for the
// result panel within the level's time and the grace, for the one warning that names the value,
// and for no warning written twice. Shared by the level's and the mini-game's tables.
#include "core/foundation/log.h"
#include "core/shell/TPrefsDB.h"
#include "game/GameRun.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "support/HostileScripts.h"
#include "support/TempDir.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace endtable {

// The values every time, speed, scale and count meets.
inline const std::vector<std::string> kHostileValues = {"inf", "-inf", "1e30", "-5", "", "abc"};

struct Row {
    std::string what;
    std::string file;       // asset path; empty for a preference row
    std::string path;       // element path from the root ("root/customer01", "levels/level1/line1/customer[3]");
                            // empty: `value` is the whole text
    std::string attribute;  // "*": every amount below the element
    std::string value;
    // What the one warning names with the file (or the key): the value in quotes by default.
    std::string needle;
    bool sweep = false;
    bool pairs = false;       // a sweep sets two-number places too ("x,y")
    bool named = true;        // a warning names the value (not so for a value in every range)
    std::string preference;   // a stored value of the current player instead of a file
    int extra = 0;            // a kind of play the row asks of the table (its own numbers)
    bool remove = false;      // the attribute is taken out of the element instead of set
    // A hostile script's row: its time limit while the row plays.
    const qztest::HostileScript* script = nullptr;
    // A text one line of the whole log holds, and no other (the needle then names nothing).
    std::string line;
    // The one damaged value gives the row's only warning, whatever it names: a reader that wrote
    // its line for every object it built would pass the needle's count alone.
    bool alone = false;
    // A text no warning of the row holds (a file the damaged one must not make look wrong).
    std::string absent;
    // Asserts what the level uses in place of the damaged value, once play has started.
    std::function<void()> used;
};

inline Row Attr(const std::string& file, const std::string& path, const std::string& attribute,
                const std::string& value, int extra = 0) {
    Row row;
    row.what = file + " " + path + " " + attribute + "=\"" + value + "\"";
    row.file = file;
    row.path = path;
    row.attribute = attribute;
    row.value = value;
    row.needle = "\"" + value + "\"";
    row.extra = extra;
    return row;
}

// The row that takes the attribute out: the one line names the file and `needle`.
inline Row Missing(const std::string& file, const std::string& path, const std::string& attribute,
                   const std::string& needle) {
    Row row = Attr(file, path, attribute, "");
    row.what = file + " " + path + " without " + attribute;
    row.remove = true;
    row.needle = needle;
    return row;
}

inline Row Sweep(const std::string& file, const std::string& path, const std::string& value, bool pairs = false,
                 int extra = 0) {
    Row row = Attr(file, path, "*", value, extra);
    row.what = file + " " + path + " every amount \"" + value + "\"";
    row.sweep = true;
    row.pairs = pairs;
    return row;
}

inline Row Text(const std::string& what, const std::string& file, const std::string& text, const std::string& needle,
                int extra = 0) {
    Row row;
    row.what = what;
    row.file = file;
    row.value = text;
    row.needle = needle;
    row.extra = extra;
    return row;
}

inline Row Preference(const std::string& key, const std::string& value) {
    Row row;
    row.what = "stored " + key + " " + value;
    row.preference = key;
    row.value = value;
    row.needle = value;
    return row;
}

// The sweep's rows: every file meets every hostile value.
inline void AddSweeps(std::vector<Row>& rows, const std::string& file, const std::string& path, bool pairs = false,
                      int extra = 0) {
    for (const std::string& value : kHostileValues)
        rows.push_back(Sweep(file, path, value, pairs, extra));
}

// The same for a file of places only ("x,y"): each names its pair, and -5,-5 is a place like any.
inline void AddPlaceSweeps(std::vector<Row>& rows, const std::string& file, const std::string& path) {
    for (const std::string& value : kHostileValues) {
        Row row = Sweep(file, path, value, true);
        row.needle = value.empty() ? "\"\"" : "\"" + value + "," + value + "\"";
        row.named = value != "-5";
        rows.push_back(row);
    }
}

// The base text with `from` replaced by `to` once; fails the row when there is none.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::string Staged(const std::string& relative) {
    return qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + relative);
}

// Names that are no amount: layers, kinds, flags, alphas, link ends and text boxes.
inline bool IsAmount(const std::string& name, const std::string& text, bool pairs) {
    static const std::set<std::string> kNot = {"layer", "holder_layer", "shadow_layer", "alpha", "hl_alpha",
                                               "visible", "type", "textures_number", "goal_type", "p1", "p2",
                                               "x", "y", "size", "w", "h", "line_padding", "dog", "flip_hor",
                                               "flip_vert", "color", "order"};
    if (kNot.count(name))
        return false;
    static const std::regex kNumber(R"([-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?)");
    static const std::regex kPair(R"([-+]?[0-9.]+ *, *[-+]?[0-9.]+)");
    if (std::regex_match(text, kNumber))
        return true;
    const bool range = name.size() > 6 && name.compare(name.size() - 6, 6, "_range") == 0;
    return std::regex_match(text, kPair) && (range || pairs);
}

inline void SetAmounts(TiXmlElement* element, const std::string& value, bool pairs, int& count) {
    for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const std::string text = a->Value();
        if (!IsAmount(a->Name(), text, pairs))
            continue;
        const bool pair = text.find(',') != std::string::npos;
        a->SetValue((pair && !value.empty() ? value + "," + value : value).c_str());
        ++count;
    }
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        SetAmounts(child, value, pairs, count);
}

// The row's text of the file: the base with its value set. Fails the row when the element (or an
// amount to sweep) is missing, so a row never silently tests nothing.
inline std::string RowText(const Row& row, const std::string& base) {
    if (row.path.empty())
        return row.value;
    TiXmlDocument document;
    document.Parse(base.c_str());
    TiXmlElement* element = document.RootElement();
    std::string rest = row.path;
    const size_t slash = rest.find('/');
    EXPECT_TRUE(element && element->ValueStr() == rest.substr(0, slash)) << row.what;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    while (element && !rest.empty()) {
        const size_t next = rest.find('/');
        // "customer[3]": the third of that name.
        std::string name = rest.substr(0, next);
        const size_t mark = name.find('[');
        const int place = mark == std::string::npos ? 1 : std::atoi(name.c_str() + mark + 1);
        name = name.substr(0, mark);
        element = element->FirstChildElement(name.c_str());
        for (int i = 1; element && i < place; ++i)
            element = element->NextSiblingElement(name.c_str());
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
    }
    EXPECT_NE(nullptr, element) << row.what;
    if (!element)
        return base;
    if (row.sweep) {
        int count = 0;
        SetAmounts(element, row.value, row.pairs, count);
        EXPECT_GT(count, 0) << row.what;
    } else if (row.remove) {
        EXPECT_NE(nullptr, element->Attribute(row.attribute.c_str())) << row.what;
        element->RemoveAttribute(row.attribute.c_str());
    } else {
        element->SetAttribute(row.attribute.c_str(), row.value.c_str());
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

// The row's warnings, as the log gave them.
class WarningWatch {
public:
    // `once`: a text to find in every line of the log, not only in the warnings.
    void Start(const std::string& once = std::string()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.clear();
            m_onceLines.clear();
            m_once = once;
        }
        // The loader's thread logs too.
        OC50::SetLogObserver([this](const OC50::TString& line) {
            const std::string text(line.CStr());
            std::lock_guard<std::mutex> lock(m_mutex);
            if (text.rfind("Warning: ", 0) == 0)
                m_lines.push_back(text);
            if (!m_once.empty())
                for (size_t at = text.find(m_once); at != std::string::npos; at = text.find(m_once, at + 1))
                    m_onceLines.push_back(text);
        });
    }
    static void Stop() { OC50::SetLogObserver(nullptr); }

    // Whether the level wrote what still held it when the grace after its clock ended it.
    bool SawGraceEnd() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(), [](const std::string& line) {
            return line.rfind("Warning: level ", 0) == 0 && line.find(" past its time of ") != std::string::npos;
        });
    }

    // The checks every row makes of its lines.
    void Check(const Row& row) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string name = row.preference.empty() ? row.file : row.preference;
        int naming = 0;
        std::string all;
        for (const std::string& line : m_lines) {
            all += line + "\n";
            naming += line.find(name) != std::string::npos && line.find(row.needle) != std::string::npos;
        }
        if (!row.line.empty()) {
            std::string found;
            for (const std::string& line : m_onceLines)
                found += line + "\n";
            EXPECT_EQ(1u, m_onceLines.size()) << row.what << ": lines holding \"" << m_once << "\"\n"
                                              << found << "warnings:\n" << all;
        } else if (!row.named) {
            EXPECT_EQ(0, naming) << row.what << "\n" << all;
        } else if (row.sweep) {
            EXPECT_GE(naming, 1) << row.what << "\n" << all;
        } else {
            EXPECT_EQ(1, naming) << row.what << "\n" << all;
        }
        if (!row.absent.empty()) {
            for (const std::string& line : m_lines)
                EXPECT_EQ(std::string::npos, line.find(row.absent)) << row.what << ": " << line;
        }
        if (row.alone) {
            EXPECT_EQ(1u, m_lines.size()) << row.what << ": every warning of the row\n" << all;
        }
        std::vector<std::string> sorted = m_lines;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << row.what << " wrote a line twice\n"
                                                                                   << all;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::string m_once;
    std::vector<std::string> m_onceLines;
};

// The run of a table in one game: each row's files written and read again, its level shown and
// played on the test's clock until its result (or the bound), then checked and its files put back.
// The level's and the mini-game's windows are reached through the hooks.
struct TableHooks {
    std::function<void()> endLevel;          // the last row's level goes before files are read again
    std::function<void()> show;
    std::function<bool()> atStartPanel;
    // Starts play; answers the level's time (a level held to an hour has its time ended at once
    // and answers 0: its end must follow within the grace).
    std::function<double()> play;
    std::function<void(const Row&, int frame)> step;  // each frame of play (may do nothing)
    std::function<bool()> atResult;
    std::function<std::string()> holding;    // what keeps the level open, for a failure
    // Set where the rows' levels end in their own time: a level the grace ended fails its row.
    bool checkGrace = false;
    int restoredPreference = 0;
};

class TableRun {
public:
    static constexpr uint64_t kFrameMs = 100;

    TableRun(const std::vector<Row>& rows, std::map<std::string, std::string>& bases, std::string assets,
             TableHooks hooks)
        : m_rows(rows), m_bases(bases), m_assets(std::move(assets)), m_hooks(std::move(hooks)) {}

    // One frame of the table; true once every row has been played.
    bool Step() {
        if (m_index >= m_rows.size())
            return true;
        const Row& row = m_rows[m_index];
        OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
        switch (m_phase) {
        case kPrepare:
            m_hooks.endLevel();
            if (!row.file.empty())
                qzgametest::WriteOwnAsset(m_assets, row.file, RowText(row, m_bases[row.file]));
            if (!row.preference.empty())
                prefs->SetInt(row.preference.c_str(), std::atoi(row.value.c_str()), prefs->GetCurrentUser(), false);
            m_watch.Start(row.line);
            if (row.script)
                qztest::UseTimeLimitOf(row.script);
            TResourceManager::GetInstance()->ReloadConfig();
            m_hooks.show();
            m_phase = kStart;
            return false;
        case kStart:
            if (!m_hooks.atStartPanel())
                return false;
            // A forced end takes a few frames: what holds the level goes, then its banner.
            m_bound = int(std::ceil((m_hooks.play() + kLevelEndGraceSeconds) * 1000.0 / kFrameMs)) + 5;
            if (row.used) {
                SCOPED_TRACE(row.what);
                row.used();
            }
            m_frames = 0;
            m_phase = kPlay;
            return false;
        case kPlay:
            if (!m_hooks.atResult() && ++m_frames <= m_bound) {
                m_hooks.step(row, m_frames);
                return false;
            }
            EXPECT_TRUE(m_hooks.atResult())
                << row.what << ": no result after " << m_frames << " frames; " << m_hooks.holding();
            EXPECT_LE(m_frames, m_bound) << row.what;
            if (m_hooks.checkGrace) {
                EXPECT_FALSE(m_watch.SawGraceEnd()) << row.what << ": the level ended only by the grace; "
                                                    << m_hooks.holding();
            }
            m_watch.Check(row);
            WarningWatch::Stop();
            if (row.script)
                qztest::UseTimeLimitOf(nullptr);
            if (!row.file.empty())
                qzgametest::WriteOwnAsset(m_assets, row.file, m_bases[row.file]);
            if (!row.preference.empty())
                prefs->SetInt(row.preference.c_str(), m_hooks.restoredPreference, prefs->GetCurrentUser(), false);
            ++m_index;
            m_phase = kPrepare;
            return m_index >= m_rows.size();
        }
        return false;
    }
    size_t Played() const { return m_index; }

private:
    enum EPhase { kPrepare, kStart, kPlay };

    const std::vector<Row>& m_rows;
    std::map<std::string, std::string>& m_bases;
    std::string m_assets;
    TableHooks m_hooks;
    EPhase m_phase = kPrepare;
    size_t m_index = 0;
    int m_frames = 0;
    int m_bound = 0;
    WarningWatch m_watch;
};

} // namespace endtable
