// levelgen: writes the sample game's level file and the configuration the later worlds share
// with world 1.
//
//   levelgen levels <table> <config folder> <out.xml> [bot record]
//     Reads the level table (tools/levelgen/levels.txt, described at its top) and writes the
//     level file: each level's equipment, tasks, customer and monkey lines, its length and its
//     goal and expert money. What an order takes comes from the game's configuration (config/):
//     the stations it visits, their work and blend times, the walk between them on world 1's path
//     at the waiter's speed. A level's load, the share of its clock those errands fill, rises
//     over each world; its clock is its work over that load. Guests of a level without
//     hand-written ones are drawn from what the level's equipment makes, by a generator seeded
//     with the level number, until their errands fill the load of a clock that grows over the
//     world. The bot record (tools/levelgen/bot.txt) holds what the test bot earned on each
//     level's seeds (at least kLeastBotSeeds): the expert value and the goal ask no more than its
//     worst draw earns, so that a prompt player reaches them on draws they were not set from. A
//     level the table gets wrong, or a world whose curve breaks a rule, stops the build naming it.
//
//   levelgen curve <table> <config folder> [bot record]
//     Prints the curve of the levels the table makes as a page of the docs (docs/curve.md).
//
//   levelgen check-curve <table> <config folder> <bot record> <page>
//     Fails naming each row of the page that differs from what "levelgen curve" prints.
//
//   levelgen world <number> <world 1 folder> <out folder> <file>...
//     Writes each named file of world 1's configuration for world <number>: the same layout,
//     with the world's own art ("game/world01/" becomes "game/world0N/").
//
// Same input, same bytes.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The store words a level element may carry, in the order the game's store state keeps them.
const char* const kStoreWords[] = {"waiter_tray_capacity", "drink_places_amount", "drinks_amount", "bar_blender",
                                   "fruits_amount01", "fruits_amount02", "coconuts_amount", "blenders_amount",
                                   "blender", "juice_places_amount", "ice_boxes_amount", "ice_box", "water_st",
                                   "ice_cream_st", "soda_st", "pipes_amount", "furniture", "tables", "wall",
                                   "floor_customers", "floor_waiter", "salute"};
const char* const kTaskKinds[] = {"combo_menu_length", "combo_order_length", "combo_money_length", "customers_catered",
                                  "monkey_catered", "level_score", "use_salute"};

constexpr int kLines = 5;
constexpr int kMonkeyLines = 2;
constexpr int kMaxTasks = 2;
constexpr int kLevelsPerWorld = 20;
constexpr int kWorlds = 3;
// The curve. A drawn level's clock aims from kFirstClock seconds in a world's first level to
// kLastClock in its last; every clock lies within kLeastClock to kMostClock, and a world's
// twenty together last no more than kMostWorldMinutes. What grows harder is the load: the share
// of the clock the errands of a level's guests and monkeys fill, aimed from a world's first
// load to its last. A long level gets fewer guests, not a longer clock.
constexpr double kFirstClock = 100;
constexpr double kLastClock = 300;
constexpr double kLeastClock = 90;
constexpr double kMostClock = 360;
constexpr double kMostWorldMinutes = 80;
constexpr double kFirstLoad[kWorlds] = {0.42, 0.45, 0.48};
constexpr double kLastLoad[kWorlds] = {0.62, 0.64, 0.66};
// No level's load falls below this share of the level's before in its world; a world's first
// level has at most so many of its world's levels easier; its last five levels ask at least so
// much more load than its first five.
constexpr double kLeastLoadStep = 0.9;
constexpr int kMostEasierThanFirst = 2;
constexpr double kLeastLoadRise = 1.15;
// Drawn guests of a level.
constexpr int kLeastDrawnGuests = 3;
constexpr int kMostDrawnGuests = 40;
// The bot's money on its seeds. The middle of a few draws says nothing of the unlucky ones (on
// which the bot earned as little as 70 % of its middle), so the expert value asks the worst
// draw's money with this much to spare, of at least kLeastBotSeeds draws; the worst must earn no
// more than kMostBotOverExpert of it, or the value asks too little. The goal asks at most this
// share of the worst draw.
constexpr int kLeastBotSeeds = 5;
constexpr double kBotOverExpert = 1.1;
constexpr double kMostBotOverExpert = 1.25;
constexpr double kGoalOfWorst = 0.75;
// The tip a guest of the level's type 0 always gives, and the best any other guest gives; a
// served monkey drops a gold coin.
constexpr const char* kTypeZeroTip = "coin_extra";
constexpr const char* kBestTip = "coin_gold";
constexpr const char* kGoodTip = "coin_silver";
constexpr const char* kMonkeyCoin = "coin_gold";

using Store = std::map<std::string, int>;

int Word(const Store& store, const char* word) {
    const auto found = store.find(word);
    return found == store.end() ? 0 : found->second;
}

// An item's name split into its base, its pipe (0 for none) and whether it is iced:
// "<base>[_ice][_pipe0<n>]".
struct ItemName {
    std::string base;
    int pipe = 0;
    bool ice = false;
};

ItemName SplitItemName(const std::string& name) {
    ItemName item{name};
    if (const size_t at = item.base.find("_pipe0"); at != std::string::npos) {
        item.pipe = std::atoi(item.base.c_str() + at + 6);
        item.base.erase(at);
    }
    if (item.base.size() > 4 && item.base.compare(item.base.size() - 4, 4, "_ice") == 0) {
        item.ice = true;
        item.base.erase(item.base.size() - 4);
    }
    return item;
}

// Whether the bar of that equipment makes the item: its base from a stand, a tree, the coconut
// box, the juice bar or the bar's drink plates; ice from an ice box (drinks only); pipe n from
// pipe tray n (coconuts, juices and drinks).
bool Makeable(const std::string& name, const Store& store) {
    const auto [base, pipe, ice] = SplitItemName(name);
    bool made = false;
    bool takesPipe = false;
    if (base == "soda")
        made = Word(store, "soda_st") > 0;
    else if (base == "icecream")
        made = Word(store, "ice_cream_st") > 0;
    else if (base == "fruit01" || base == "fruit02")
        made = Word(store, base == "fruit01" ? "fruits_amount01" : "fruits_amount02") > 0;
    else if (base == "coconut") {
        made = Word(store, "coconuts_amount") > 0;
        takesPipe = true;
    } else if (base == "juice01" || base == "juice02") {
        made = Word(store, "blenders_amount") > 0 && Word(store, "juice_places_amount") > 0 &&
               Word(store, base == "juice01" ? "fruits_amount01" : "fruits_amount02") > 0;
        takesPipe = true;
    } else if (base.size() == 7 && base.compare(0, 5, "drink") == 0) {
        made = Word(store, "drinks_amount") >= std::atoi(base.c_str() + 5) && Word(store, "drink_places_amount") > 0;
        takesPipe = true;
    } else
        return false;
    if (ice && (base.compare(0, 5, "drink") != 0 || Word(store, "ice_boxes_amount") < 1))
        return false;
    if (pipe && (!takesPipe || Word(store, "pipes_amount") < pipe))
        return false;
    return made;
}

struct Guest {
    int line = 1;
    int type = 0;
    double arrival = 0;
    double wait = 0;
    std::vector<std::string> orders;
};

struct Monkey {
    int line = 1;
    double arrival = 0;
    double wait = 0;
    std::string order;
};

// What carries from one level of a world to the next.
struct Carry {
    Store store;
    int lines = 0;
    std::vector<int> monkeys = {0, 0};
    int ordersMin = 1, ordersMax = 1;
    std::vector<int> types = {0};
    double wait = 12;
    int bonus = 10;
};

struct Level {
    int number = 0;
    int row = 0;  // the table's line
    std::string note;
    Carry carry;
    bool handWritten = false;
    std::vector<Guest> guests;
    std::vector<Monkey> monkeys;
    std::vector<std::string> focus;
    std::vector<std::pair<std::string, std::string>> taskWords;  // as the table gives them
    std::vector<std::pair<std::string, int>> tasks;
    int goal = -1, expert = -1;
    double time = -1;
    int dog = 0;
    // Worked out.
    bool done = false;
    int bills = 0, tips = 0, monkeyCoins = 0;
    int orderCount = 0;
    int visits = 0;      // station clicks a player makes
    double work = 0;     // seconds those keep the waiter
    double load = 0;     // the share of the clock the errands fill
    int good = 0;        // what a good player earns
    int lost = 0;        // guests a good player loses
    std::vector<int> bot;  // what the bot earned on each seed, as recorded
};

struct Fail {
    std::string why;
};

// The generator of a level's guests: xorshift32, seeded by the level number.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u ^ 0x9E3779B9u) {
        if (!m_state)
            m_state = 1;
    }
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    int Below(int n) { return n > 0 ? int(Next() % uint32_t(n)) : 0; }

private:
    uint32_t m_state;
};

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

int RoundTo10(double value) { return int(std::lround(value / 10.0)) * 10; }
int FloorTo10(double value) { return int(std::floor(value / 10.0)) * 10; }

// The bot's worst and middle money on a level's seeds.
struct Money {
    int worst = 0;
    double median = 0;
};

Money BotMoney(const Level& level) {
    std::vector<int> earned = level.bot;
    std::sort(earned.begin(), earned.end());
    const size_t n = earned.size();
    return {earned.front(), n % 2 ? earned[n / 2] : (earned[n / 2 - 1] + earned[n / 2]) / 2.0};
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

int ToInt(const std::string& text, int row) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 100000)
        throw Fail{"line " + std::to_string(row) + ": \"" + text + "\" is no count"};
    return int(value);
}

double ToSeconds(const std::string& text, int row) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(value >= 0 && value <= 3600))
        throw Fail{"line " + std::to_string(row) + ": \"" + text + "\" is no time"};
    return value;
}

// The money values of items_costs.xml: every name="number" of its root element.
std::map<std::string, int> ReadCosts(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::map<std::string, int> costs;
    size_t at = all.find("<root");
    while (at != std::string::npos) {
        const size_t equals = all.find("=\"", at);
        if (equals == std::string::npos)
            break;
        size_t nameStart = equals;
        while (nameStart > 0 && (std::isalnum(static_cast<unsigned char>(all[nameStart - 1])) || all[nameStart - 1] == '_'))
            --nameStart;
        const size_t close = all.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        costs[all.substr(nameStart, equals - nameStart)] = std::atoi(all.substr(equals + 2, close - equals - 2).c_str());
        at = close + 1;
    }
    if (costs.empty())
        throw Fail{"no item values in " + path};
    return costs;
}

int Cost(const std::map<std::string, int>& costs, const std::string& name, int row) {
    const auto found = costs.find(name);
    if (found == costs.end())
        throw Fail{"line " + std::to_string(row) + ": no item \"" + name + "\""};
    return found->second;
}

// The items a guest may order: every valued item the level's equipment makes.
std::vector<std::string> Menu(const std::map<std::string, int>& costs, const Store& store) {
    std::vector<std::string> menu;
    for (const auto& [name, value] : costs)
        if (Makeable(name, store))
            menu.push_back(name);
    return menu;
}

// The game's rules an order follows, read from its configuration: where each station is worked
// from, how long its work and blends take, the walk points and the waiter's speed, the guests'
// own state times, the money values.
struct Visit {
    std::string point;  // walk point the station is worked from
    double work = 0;    // seconds there before she can go on (a cut, a blend, the ice)
};

struct Rules {
    std::map<std::string, int> costs;
    double speed = 0;
    std::map<std::string, size_t> points;
    std::vector<std::vector<double>> distance;  // shortest walk between points, in pixels
    std::map<std::string, std::vector<Visit>> bases;
    std::vector<Visit> ice;
    std::map<int, Visit> pipes;
    std::vector<std::string> tables;
    std::string monkeyServe;
    std::string hall;
    // Per level type: appear, read the menu, pay, leave and fade.
    std::map<int, double> guestOwnSeconds;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Fail{"cannot read " + path};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The start tag of the first element of that name ("<name ...>"), or "".
std::string StartTag(const std::string& text, const std::string& name) {
    for (size_t at = text.find("<" + name); at != std::string::npos; at = text.find("<" + name, at + 1)) {
        const char next = at + name.size() + 1 < text.size() ? text[at + name.size() + 1] : '>';
        if (next == ' ' || next == '\n' || next == '>' || next == '/')
            return text.substr(at, text.find('>', at) - at);
    }
    return "";
}

std::string Attribute(const std::string& tag, const std::string& name) {
    for (size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1))
        if (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]))) {
            const size_t start = at + name.size() + 2;
            return tag.substr(start, tag.find('"', start) - start);
        }
    return "";
}

// An attribute of an element of a configuration file, which must be there.
std::string Config(const std::string& folder, const std::string& file, const std::string& element,
                   const std::string& name) {
    const std::string tag = StartTag(ReadText(folder + "/" + file), element);
    const std::string value = Attribute(tag, name);
    if (value.empty())
        throw Fail{file + ": no " + element + " " + name};
    return value;
}

double ConfigSeconds(const std::string& folder, const std::string& file, const std::string& element,
                     const std::string& name) {
    const double value = std::atof(Config(folder, file, element, name).c_str());
    if (!(value >= 0 && value <= 600))
        throw Fail{file + ": " + element + " " + name + " is no time"};
    return value;
}

// The walk points of a path file and the shortest walk between every two of them.
void ReadPath(const std::string& path, Rules& rules) {
    const std::string text = ReadText(path);
    std::vector<std::pair<double, double>> at;
    for (size_t p = text.find("<p "); p != std::string::npos; p = text.find("<p ", p + 1)) {
        const std::string tag = text.substr(p, text.find('>', p) - p);
        const size_t end = text.find("</p>", p);
        const std::string name = Attribute(StartTag(text.substr(p, end - p), "properties"), "name");
        rules.points[name] = at.size();
        at.push_back({std::atof(Attribute(tag, "x").c_str()), std::atof(Attribute(tag, "y").c_str())});
    }
    const size_t n = at.size();
    const double far = 1e12;
    rules.distance.assign(n, std::vector<double>(n, far));
    for (size_t i = 0; i < n; ++i)
        rules.distance[i][i] = 0;
    for (size_t l = text.find("<l "); l != std::string::npos; l = text.find("<l ", l + 1)) {
        const std::string tag = text.substr(l, text.find('>', l) - l);
        const size_t a = size_t(std::atoi(Attribute(tag, "p1").c_str()));
        const size_t b = size_t(std::atoi(Attribute(tag, "p2").c_str()));
        if (a >= n || b >= n)
            throw Fail{path + ": a link to no point"};
        const double length = std::hypot(at[a].first - at[b].first, at[a].second - at[b].second);
        rules.distance[a][b] = rules.distance[b][a] = length;
    }
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                rules.distance[i][j] = std::min(rules.distance[i][j], rules.distance[i][k] + rules.distance[k][j]);
}

Rules ReadRules(const std::string& config) {
    Rules rules;
    rules.costs = ReadCosts(config + "/items_costs.xml");
    ReadPath(config + "/world01/path.xml", rules);
    // The least grade a level may have of each station: the slowest blends and work.
    rules.speed = ConfigSeconds(config, "c_waiter.xml", "root", "speed");
    if (rules.speed < 40)
        throw Fail{"c_waiter.xml: speed below 40"};
    const std::string world = "world01/";
    const auto point = [&](const std::string& file, const std::string& element) {
        const std::string name = Config(config, world + file, element, "control_pnt");
        if (!rules.points.count(name))
            throw Fail{file + ": control point " + name + " is no walk point"};
        return name;
    };
    rules.bases["soda"] = {{point("o_soda_st.xml", "lvl1"), 0}};
    rules.bases["icecream"] = {{point("o_ice_cream_st.xml", "lvl1"), 0}};
    rules.bases["coconut"] = {{point("o_coconut_box.xml", "lvl1"),
                               ConfigSeconds(config, "c_waiter.xml", "root", "time_cut_coconut")}};
    const std::string juiceBar = point("o_blenderengine.xml", "lvl1");
    const std::string barCounter = point("o_barblender.xml", "lvl1");
    for (int n = 1; n <= 2; ++n) {
        const std::string fruit = "fruit0" + std::to_string(n);
        const Visit tree{point("o_tree0" + std::to_string(n) + ".xml", "tree_lvl1"), 0};
        rules.bases[fruit] = {tree};
        // The fruit goes into a blender; the juice comes out on a juice place.
        rules.bases["juice0" + std::to_string(n)] = {
            tree, {juiceBar, ConfigSeconds(config, world + "o_blenderengine.xml", "lvl1", "time_blend_" + fruit)},
            {juiceBar, 0}};
    }
    for (int n = 1; n <= 4; ++n) {
        // Ordered at a drink plate, blended by the bartender, taken from a drink place.
        rules.bases["drink0" + std::to_string(n)] = {
            {barCounter, ConfigSeconds(config, world + "o_barblender.xml", "lvl1", "time_blend0" + std::to_string(n))},
            {barCounter, 0}};
    }
    const std::string iceBox = point("o_ice_st01.xml", "lvl1_01");
    rules.ice = {{iceBox, ConfigSeconds(config, world + "o_ice_st01.xml", "lvl1_01", "time_work")}, {iceBox, 0}};
    for (int n = 1; n <= 3; ++n)
        rules.pipes[n] = {point("o_pipetray0" + std::to_string(n) + ".xml", "lvl1"), 0};
    for (int n = 1; n <= kLines; ++n)
        rules.tables.push_back(point("o_table0" + std::to_string(n) + ".xml", "lvl1"));
    rules.monkeyServe = point("o_monkeytable01.xml", "lvl1");
    rules.hall = "hall";
    if (!rules.points.count(rules.hall))
        throw Fail{"world01/path.xml: no point \"hall\""};
    for (int type = 0; type <= 6; ++type) {
        const std::string element = "customer0" + std::to_string(type + 1);
        double own = 0;
        for (const char* state : {"time_appear", "time_order", "time_pay", "time_exit_happy", "time_disappear"})
            own += ConfigSeconds(config, "c_customers.xml", element, state);
        rules.guestOwnSeconds[type] = own;
    }
    return rules;
}

double Walk(const Rules& rules, const std::string& from, const std::string& to) {
    return rules.distance[rules.points.at(from)][rules.points.at(to)] / rules.speed;
}

// What an order keeps the waiter doing, from her guest's table round the stations it visits and
// back: the walk, the work and blends she waits for, and the clicks.
struct Errand {
    double seconds = 0;
    int visits = 0;
};

Errand Follow(const Rules& rules, const std::string& start, const std::vector<Visit>& visits) {
    Errand errand;
    std::string at = start;
    for (const Visit& visit : visits) {
        errand.seconds += Walk(rules, at, visit.point) + visit.work;
        at = visit.point;
        ++errand.visits;
    }
    errand.seconds += Walk(rules, at, start);
    ++errand.visits;  // back where she started: the table, the monkey
    return errand;
}

Errand OrderErrand(const Rules& rules, const std::string& name, const std::string& table) {
    const auto [base, pipe, ice] = SplitItemName(name);
    std::vector<Visit> visits = rules.bases.at(base);
    if (ice)
        visits.insert(visits.end(), rules.ice.begin(), rules.ice.end());
    if (pipe)
        visits.push_back(rules.pipes.at(pipe));
    return Follow(rules, table, visits);
}

// A guest's errands: the menu and the money (a walk in from the hall and back each), each order.
Errand GuestErrand(const Rules& rules, const Guest& guest) {
    const std::string& table = rules.tables[size_t(guest.line - 1)];
    Errand errand = Follow(rules, rules.hall, {{table, 0}});
    errand.seconds *= 2;
    errand.visits = 2;
    for (const std::string& order : guest.orders) {
        const Errand one = OrderErrand(rules, order, table);
        errand.seconds += one.seconds;
        errand.visits += one.visits;
    }
    return errand;
}

// Seconds a table holds a guest served at once: the guest's own states and the waiter's work.
double TableSeconds(const Rules& rules, const Guest& guest) {
    return rules.guestOwnSeconds.at(guest.type) + GuestErrand(rules, guest).seconds;
}

Errand MonkeyErrand(const Rules& rules, const Monkey& monkey) {
    Errand errand = Follow(rules, rules.hall, {rules.bases.at(monkey.order).front(), {rules.monkeyServe, 0}});
    --errand.visits;  // back in the hall is no click
    return errand;
}

// The level's guests and monkeys drawn from what its equipment makes, by a generator seeded
// with the level number: the monkeys first, then guests until their errands fill about `work`
// seconds (at least three guests).
void Generate(Level& level, const Rules& rules, double work) {
    Random random(uint32_t(level.number));
    const Carry& c = level.carry;
    const std::vector<std::string> menu = Menu(rules.costs, c.store);
    if (menu.empty())
        throw Fail{"line " + std::to_string(level.row) + ": the bar makes nothing"};
    // Plain items are ordered more often than those with ice or a pipe, and those more often
    // than those with both; each item of the level's focus (what it brings in) weighs four plain
    // items more.
    std::vector<std::string> weighted;
    for (const std::string& item : menu) {
        const bool ice = item.find("_ice") != std::string::npos;
        const bool pipe = item.find("_pipe") != std::string::npos;
        int weight = ice && pipe ? 1 : ice || pipe ? 2 : 3;
        if (std::find(level.focus.begin(), level.focus.end(), item) != level.focus.end())
            weight += 4 * 3;
        weighted.insert(weighted.end(), size_t(weight), item);
    }
    for (const std::string& item : level.focus)
        if (std::find(menu.begin(), menu.end(), item) == menu.end())
            throw Fail{"line " + std::to_string(level.row) + ": the focus \"" + item + "\" is not made in level " +
                       std::to_string(level.number)};
    if (c.lines < 1 || c.lines > kLines)
        throw Fail{"line " + std::to_string(level.row) + ": lines must be 1 to 5"};
    std::vector<std::string> fruits;
    for (const char* fruit : {"fruit01", "fruit02"})
        if (Makeable(fruit, c.store))
            fruits.push_back(fruit);
    double filled = 0;
    for (int line = 0; line < kMonkeyLines; ++line)
        for (int m = 0; m < c.monkeys[size_t(line)]; ++m) {
            if (fruits.empty())
                throw Fail{"line " + std::to_string(level.row) + ": monkeys but no fruit tree"};
            Monkey monkey;
            monkey.line = line + 1;
            monkey.arrival = random.Below(6);  // a spread, as the guests'
            monkey.wait = 25;
            monkey.order = fruits[size_t(random.Below(int(fruits.size())))];
            filled += MonkeyErrand(rules, monkey).seconds;
            level.monkeys.push_back(monkey);
        }
    // Bounded: the clock holds no more than a few dozen guests.
    for (int g = 0; g < kMostDrawnGuests; ++g) {
        Guest guest;
        guest.line = g % c.lines + 1;
        // Kept as a small spread on the arrival worked out once the clock is known.
        guest.arrival = random.Below(5);
        guest.type = c.types[size_t(random.Below(int(c.types.size())))];
        guest.wait = c.wait;
        const int count = c.ordersMin + random.Below(c.ordersMax - c.ordersMin + 1);
        for (int o = 0; o < count; ++o)
            guest.orders.push_back(weighted[size_t(random.Below(int(weighted.size())))]);
        // The guest comes when that brings the errands nearer to the aim than it leaves them.
        const double errand = GuestErrand(rules, guest).seconds;
        if (g >= kLeastDrawnGuests && filled + errand / 2 > work)
            break;
        filled += errand;
        level.guests.push_back(guest);
    }
}

// When the last guest leaves: every line seated in turn, a late guest after its delay.
double LastLeaves(const Level& level, const Rules& rules) {
    double finish = 0;
    for (int line = 1; line <= kLines; ++line) {
        double free = 0;
        for (const Guest& guest : level.guests) {
            if (guest.line != line)
                continue;
            const double seated = guest.arrival >= free ? guest.arrival : free + guest.wait;
            free = seated + TableSeconds(rules, guest);
        }
        finish = std::max(finish, free);
    }
    return finish;
}

// A good player loses one guest in so many.
constexpr int kGuestsPerLoss = 8;

// The errands' share of the clock a level aims at: from a world's first level to its last.
double LoadAim(int number) {
    const int world = (number - 1) / kLevelsPerWorld;
    const double along = double((number - 1) % kLevelsPerWorld) / (kLevelsPerWorld - 1);
    return kFirstLoad[world] + (kLastLoad[world] - kFirstLoad[world]) * along;
}

// The clock a drawn level aims at, before its guests round it.
double ClockAim(int number) {
    const double along = double((number - 1) % kLevelsPerWorld) / (kLevelsPerWorld - 1);
    return kFirstClock + (kLastClock - kFirstClock) * along;
}

double CeilTo10(double value) { return std::ceil(value / 10) * 10; }

// The level's clock from its work and the load it aims at, and the drawn guests' and monkeys'
// arrivals spread over it in the order of their work.
void SetClock(Level& level, const Rules& rules) {
    const double clock = std::max(kLeastClock, double(RoundTo10(level.work / LoadAim(level.number))));
    if (!level.handWritten) {
        // The last guest comes in time to be served: the arrivals fill the clock but that guest's
        // own time.
        double done = 0;
        const double span = std::max(10.0, clock - 10 - TableSeconds(rules, level.guests.back()));
        double total = 0;
        for (const Guest& guest : level.guests)
            total += GuestErrand(rules, guest).seconds;
        for (Guest& guest : level.guests) {
            guest.arrival = 2 + std::floor(span * done / total) + guest.arrival;
            done += GuestErrand(rules, guest).seconds;
        }
        for (int line = 0; line < kMonkeyLines; ++line) {
            const int count = level.carry.monkeys[size_t(line)];
            int m = 0;
            for (Monkey& monkey : level.monkeys)
                if (monkey.line == line + 1)
                    monkey.arrival = 20 + 25 * line + std::floor(std::max(0.0, span - 40) * m++ / std::max(1, count)) +
                                     monkey.arrival;
        }
    }
    if (level.time < 0)
        level.time = std::max(clock, CeilTo10(LastLeaves(level, rules) + 10));
}

void Check(Level& level, const Rules& rules) {
    const std::map<std::string, int>& costs = rules.costs;
    const std::string where = "line " + std::to_string(level.row) + ": level " + std::to_string(level.number);
    std::vector<int> values;  // what each guest pays a good player
    for (const Guest& guest : level.guests) {
        if (guest.line < 1 || guest.line > kLines)
            throw Fail{where + ": a guest of line " + std::to_string(guest.line)};
        if (guest.type < 0 || guest.type > 6)
            throw Fail{where + ": a guest of type " + std::to_string(guest.type)};
        if (guest.orders.empty() || guest.orders.size() > 6)
            throw Fail{where + ": a guest with " + std::to_string(guest.orders.size()) + " orders"};
        int bill = 0;
        for (const std::string& order : guest.orders) {
            if (!Makeable(order, level.carry.store))
                throw Fail{where + ": \"" + order + "\" is not made with the level's equipment"};
            bill += Cost(costs, order, level.row);
            ++level.orderCount;
        }
        level.bills += bill;
        level.tips += Cost(costs, guest.type == 0 ? kTypeZeroTip : kBestTip, level.row);
        // A guest served promptly pays a silver tip (type 0 its extra coin).
        values.push_back(bill + Cost(costs, guest.type == 0 ? kTypeZeroTip : kGoodTip, level.row));
        const Errand errand = GuestErrand(rules, guest);
        level.work += errand.seconds;
        level.visits += errand.visits;
    }
    for (const Monkey& monkey : level.monkeys) {
        if (!Makeable(monkey.order, level.carry.store))
            throw Fail{where + ": a monkey wants \"" + monkey.order + "\", which is not made"};
        level.monkeyCoins += Cost(costs, kMonkeyCoin, level.row);
        const Errand errand = MonkeyErrand(rules, monkey);
        level.work += errand.seconds;
        level.visits += errand.visits;
    }
    const int most = level.bills + level.tips + level.monkeyCoins;
    // A good player loses a few guests, the best paying ones here.
    std::sort(values.rbegin(), values.rend());
    level.lost = int(values.size()) / kGuestsPerLoss;
    level.good = level.monkeyCoins;
    for (size_t g = size_t(level.lost); g < values.size(); ++g)
        level.good += values[g];
    // Without the bot's money the goal and the expert value are shares of what a good player
    // earns: the goal lenient in a world's first levels and a little tighter in each later world;
    // the expert value asks 14 % of good play more.
    const int world = (level.number - 1) / kLevelsPerWorld;
    const int inWorld = (level.number - 1) % kLevelsPerWorld;
    const double share = 0.45 + 0.05 * world + 0.1 * inWorld / (kLevelsPerWorld - 1);
    int goal = RoundTo10(level.good * share);
    int expert = RoundTo10(level.good * (share + 0.14));
    if (!level.bot.empty()) {
        // With it, the expert value and the goal ask what the bot, a prompt player, earns on its
        // worst draw, each with room.
        const Money money = BotMoney(level);
        expert = FloorTo10(money.worst / kBotOverExpert);
        goal = std::min(goal, FloorTo10(kGoalOfWorst * money.worst));
    }
    if (level.goal < 0)
        level.goal = goal;
    // A given expert value is tuned by hand, but the bot's worst draw must still reach it with the
    // same room.
    if (level.expert < 0)
        level.expert = expert;
    if (!(level.goal > 0 && level.goal <= level.expert && level.expert <= most))
        throw Fail{where + ": goal " + std::to_string(level.goal) + " and expert " + std::to_string(level.expert) +
                   " do not fit what the guests pay at most, " + std::to_string(most)};
    if (!level.bot.empty()) {
        const Money money = BotMoney(level);
        if (level.goal > kGoalOfWorst * money.worst || money.worst < kBotOverExpert * level.expert ||
            money.worst > kMostBotOverExpert * level.expert)
            throw Fail{where + ": goal " + std::to_string(level.goal) + " and expert " +
                       std::to_string(level.expert) + " against the bot's worst " + std::to_string(money.worst) +
                       " of " + std::to_string(level.bot.size()) + " seeds"};
    }
    SetClock(level, rules);
    level.load = level.work / level.time;
    if (level.time < kLeastClock || level.time > kMostClock)
        throw Fail{where + " lasts " + Number(level.time) + " s, not " + Number(kLeastClock) + " to " +
                   Number(kMostClock)};
    int guests = int(level.guests.size());
    for (const auto& [kind, target] : level.taskWords) {
        if (kind == "level_score" && (target == "goal" || target == "expert"))
            level.tasks.push_back({kind, target == "goal" ? level.goal : level.expert});
        else if (kind == "customers_catered" && !target.empty() && target.back() == '%')
            level.tasks.push_back({kind, int(std::ceil(guests * ToInt(target.substr(0, target.size() - 1), level.row) / 100.0))});
        else
            level.tasks.push_back({kind, ToInt(target, level.row)});
    }
    if (level.tasks.empty())
        level.tasks.push_back({"customers_catered", int(std::ceil(guests * 0.7))});
    if (level.tasks.size() > size_t(kMaxTasks))
        throw Fail{where + ": more than two tasks"};
    for (const auto& [kind, target] : level.tasks) {
        if (std::find(std::begin(kTaskKinds), std::end(kTaskKinds), kind) == std::end(kTaskKinds))
            throw Fail{where + ": no task \"" + kind + "\""};
        bool fits = target > 0;
        if (kind == "customers_catered")
            fits = fits && target <= guests;
        else if (kind == "monkey_catered")
            fits = fits && target <= int(level.monkeys.size());
        else if (kind == "use_salute")
            fits = fits && Word(level.carry.store, "salute") > 0;
        else if (kind == "level_score")
            fits = fits && target <= most;
        else
            fits = fits && target <= 5;
        if (!fits)
            throw Fail{where + ": the task " + kind + " " + std::to_string(target) + " cannot be done"};
    }
}

void ParseLevelWord(Level& level, const std::string& word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0)
        throw Fail{"line " + std::to_string(level.row) + ": \"" + word + "\" is no key=value"};
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    Carry& c = level.carry;
    const int row = level.row;
    if (key[0] == '+') {
        const std::string name = key.substr(1);
        if (std::find_if(std::begin(kStoreWords), std::end(kStoreWords),
                         [&](const char* w) { return name == w; }) == std::end(kStoreWords))
            throw Fail{"line " + std::to_string(row) + ": no store word \"" + name + "\""};
        c.store[name] = ToInt(value, row);
    } else if (key == "lines")
        c.lines = ToInt(value, row);
    else if (key == "monkeys") {
        const std::vector<std::string> counts = Split(value, ',');
        if (counts.size() != size_t(kMonkeyLines))
            throw Fail{"line " + std::to_string(row) + ": monkeys=<line 1>,<line 2>"};
        c.monkeys = {ToInt(counts[0], row), ToInt(counts[1], row)};
    } else if (key == "orders") {
        const std::vector<std::string> range = Split(value, '-');
        if (range.size() != 2)
            throw Fail{"line " + std::to_string(row) + ": orders=<least>-<most>"};
        c.ordersMin = ToInt(range[0], row);
        c.ordersMax = ToInt(range[1], row);
        if (c.ordersMin < 1 || c.ordersMax < c.ordersMin || c.ordersMax > 6)
            throw Fail{"line " + std::to_string(row) + ": orders from 1 to 6"};
    } else if (key == "types") {
        c.types.clear();
        for (const std::string& type : Split(value, ','))
            c.types.push_back(ToInt(type, row));
        if (c.types.empty())
            throw Fail{"line " + std::to_string(row) + ": no types"};
    } else if (key == "wait")
        c.wait = ToSeconds(value, row);
    else if (key == "bonus")
        c.bonus = ToInt(value, row);
    else if (key == "focus")
        level.focus = Split(value, ',');
    else if (key == "tasks") {
        for (const std::string& task : Split(value, ',')) {
            const size_t colon = task.find(':');
            if (colon == std::string::npos)
                throw Fail{"line " + std::to_string(row) + ": tasks=<kind>:<target>,..."};
            level.taskWords.push_back({task.substr(0, colon), task.substr(colon + 1)});
        }
    } else if (key == "goal")
        level.goal = ToInt(value, row);
    else if (key == "expert")
        level.expert = ToInt(value, row);
    else if (key == "time")
        level.time = ToSeconds(value, row);
    else if (key == "dog")
        level.dog = ToInt(value, row);
    else
        throw Fail{"line " + std::to_string(row) + ": no key \"" + key + "\""};
}

// What the bot earned, recorded by its test (QZ_BOT_RECORD): "<level> <seed> <money>" a line;
// the last line of a level and seed counts.
std::map<int, std::vector<int>> ReadBotRecord(const std::string& path) {
    std::map<int, std::vector<int>> bot;
    if (path.empty())
        return bot;
    std::ifstream in(path);
    if (!in)
        throw Fail{"cannot read " + path};
    std::map<int, std::map<long, int>> seeds;
    std::string text;
    for (int row = 1; std::getline(in, text); ++row) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        int level = 0, money = 0;
        long seed = 0;
        if (!(words >> level >> seed >> money) || level < 1 || level > kWorlds * kLevelsPerWorld || money < 0)
            throw Fail{path + ": line " + std::to_string(row) + " is no \"<level> <seed> <money>\""};
        seeds[level][seed] = money;
    }
    for (const auto& [level, bySeed] : seeds) {
        if (bySeed.size() < size_t(kLeastBotSeeds))
            throw Fail{path + ": level " + std::to_string(level) + " played on " + std::to_string(bySeed.size()) +
                       " of the " + std::to_string(kLeastBotSeeds) + " seeds at least its values are set from"};
        for (const auto& [seed, money] : bySeed)
            bot[level].push_back(money);
    }
    return bot;
}

// The curve's rules over each world: the clocks' sum, no sharp step down of the load, the first
// level among the easiest, the load rising from the first levels to the last.
void CheckWorlds(const std::vector<Level>& levels) {
    for (int world = 0; world < kWorlds; ++world) {
        const auto first = levels.begin() + world * kLevelsPerWorld;
        const std::string name = "world " + std::to_string(world + 1);
        double seconds = 0;
        int easier = 0;
        double early = 0, late = 0;
        for (int i = 0; i < kLevelsPerWorld; ++i) {
            const Level& level = first[i];
            seconds += level.time;
            if (i > 0 && level.load < kLeastLoadStep * first[i - 1].load)
                throw Fail{"line " + std::to_string(level.row) + ": level " + std::to_string(level.number) +
                           "'s load " + Number(std::round(level.load * 100)) + " % steps down from " +
                           Number(std::round(first[i - 1].load * 100)) + " % of the level before"};
            if (i > 0 && level.load < first->load)
                ++easier;
            if (i < 5)
                early += level.load;
            if (i >= kLevelsPerWorld - 5)
                late += level.load;
        }
        if (easier > kMostEasierThanFirst)
            throw Fail{name + ": level " + std::to_string(first->number) + " is not among its easiest: " +
                       std::to_string(easier) + " levels have less load"};
        if (late < kLeastLoadRise * early)
            throw Fail{name + ": its last five levels ask no more load than its first five"};
        if (seconds > kMostWorldMinutes * 60)
            throw Fail{name + "'s levels last " + Number(std::round(seconds / 60)) + " minutes, more than " +
                       Number(kMostWorldMinutes)};
    }
}

// The table's top states the load each world rises through; a statement that no longer matches
// kFirstLoad and kLastLoad stops the build.
void CheckStatedLoads(const std::string& path) {
    const std::string text = ReadText(path);
    std::string want = "from " + Number(std::round(100 * kFirstLoad[0])) + " % to " +
                       Number(std::round(100 * kLastLoad[0])) + " % (";
    for (int world = 1; world < kWorlds; ++world)
        want += Number(std::round(100 * kFirstLoad[world])) + "-" + Number(std::round(100 * kLastLoad[world])) +
                (world + 1 < kWorlds ? " %, " : " % in worlds 2 and 3)");
    std::string flat = text;
    for (const char* from : {"\n# ", "\n#"})
        for (size_t at = flat.find(from); at != std::string::npos; at = flat.find(from, at + 1))
            flat.replace(at, std::string(from).size(), " ");
    if (flat.find(want) == std::string::npos)
        throw Fail{path + ": its top does not state the loads levelgen aims at: \"" + want + "\""};
}

std::vector<Level> ReadTable(const std::string& path, const Rules& rules,
                             const std::map<int, std::vector<int>>& bot = {}) {
    std::ifstream in(path);
    if (!in)
        throw Fail{"cannot read " + path};
    std::vector<Level> levels;
    Carry carry;
    std::string text;
    // Ends the level being read: its guests drawn unless hand-written, then checked.
    const auto finish = [&] {
        if (levels.empty() || levels.back().done)
            return;
        Level& level = levels.back();
        level.done = true;
        if (level.handWritten) {
            std::set<int> lines;
            for (const Guest& guest : level.guests)
                lines.insert(guest.line);
            level.carry.lines = lines.empty() ? 0 : *lines.rbegin();
            level.carry.monkeys = {0, 0};
            for (const Monkey& monkey : level.monkeys)
                ++level.carry.monkeys[size_t(monkey.line - 1)];
        } else {
            Generate(level, rules, LoadAim(level.number) * ClockAim(level.number));
        }
        if (const auto found = bot.find(level.number); found != bot.end())
            level.bot = found->second;
        Check(level, rules);
        carry = level.carry;
    };
    for (int row = 1; std::getline(in, text); ++row) {
        std::string note;
        if (const size_t hash = text.find('#'); hash != std::string::npos) {
            note = text.substr(hash + 1);
            text.erase(hash);
            note.erase(0, note.find_first_not_of(' '));
        }
        std::istringstream words(text);
        std::string kind;
        if (!(words >> kind))
            continue;
        if (kind == "world") {
            finish();
            int number = 0;
            words >> number;
            if (number != int(levels.size()) / kLevelsPerWorld + 1)
                throw Fail{"line " + std::to_string(row) + ": world " + std::to_string(number) + " out of turn"};
            carry = Carry();
        } else if (kind == "level") {
            finish();
            Level level;
            level.row = row;
            level.note = note;
            level.carry = carry;
            words >> level.number;
            if (level.number != int(levels.size()) + 1)
                throw Fail{"line " + std::to_string(row) + ": level " + std::to_string(level.number) + " out of turn"};
            std::string word;
            while (words >> word)
                ParseLevelWord(level, word);
            levels.push_back(level);
        } else if ((kind == "guest" || kind == "monkey") && !levels.empty()) {
            Level& level = levels.back();
            level.handWritten = true;
            std::string line, a, b, c;
            if (kind == "guest") {
                Guest guest;
                std::string type, arrival, wait, order;
                if (!(words >> line >> type >> arrival >> wait))
                    throw Fail{"line " + std::to_string(row) + ": guest <line> <type> <arrival> <wait> <order>..."};
                guest.line = ToInt(line, row);
                guest.type = ToInt(type, row);
                guest.arrival = ToSeconds(arrival, row);
                guest.wait = ToSeconds(wait, row);
                while (words >> order)
                    guest.orders.push_back(order);
                level.guests.push_back(guest);
            } else {
                Monkey monkey;
                if (!(words >> line >> a >> b >> monkey.order))
                    throw Fail{"line " + std::to_string(row) + ": monkey <line> <arrival> <wait> <order>"};
                monkey.line = ToInt(line, row);
                if (monkey.line < 1 || monkey.line > kMonkeyLines)
                    throw Fail{"line " + std::to_string(row) + ": monkey line 1 or 2"};
                monkey.arrival = ToSeconds(a, row);
                monkey.wait = ToSeconds(b, row);
                level.monkeys.push_back(monkey);
            }
        } else {
            throw Fail{"line " + std::to_string(row) + ": \"" + kind + "\" starts no row of the table"};
        }
    }
    finish();
    if (levels.size() != size_t(kWorlds * kLevelsPerWorld))
        throw Fail{"the table has " + std::to_string(levels.size()) + " levels, not 60"};
    CheckWorlds(levels);
    return levels;
}

void WriteLevels(const std::vector<Level>& levels, const std::string& path) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Written by tools/levelgen from tools/levelgen/levels.txt; change the table, not this file.\n"
           "     Per level: the money to pass (\"goal\") and for the expert result (\"expert\"), the star\n"
           "     bonus cap, the length in seconds of game time, the equipment the bar has at least (the\n"
           "     store words), at most two tasks, the customers of each line (type, arrival in seconds\n"
           "     after the start, the items ordered, the delay after a busy table frees) and the monkeys\n"
           "     of each monkey line. The note over each level says what it brings, the most its\n"
           "     guests pay (their bills, the best tips: type 0 always the extra coin; the monkeys'\n"
           "     gold coins), what a good player earns (silver tips, a few guests lost), the station\n"
           "     visits its guests and monkeys ask, the seconds those keep the waiter and the load\n"
           "     (the share of the level's time those fill). -->\n"
           "<levels>\n";
    for (const Level& level : levels) {
        out << "  <!-- " << level.number << ": " << (level.note.empty() ? "" : level.note + ". ") << level.guests.size()
            << " guests, " << level.orderCount << " orders, " << level.monkeys.size() << " monkeys: bills "
            << level.bills << ", tips " << level.tips << ", monkeys " << level.monkeyCoins << "; at most "
            << level.bills + level.tips + level.monkeyCoins << "; a good player " << level.good << " ("
            << level.lost << " lost). " << level.visits << " visits, " << Number(std::round(level.work))
            << " s of work, load " << Number(std::round(level.load * 100)) << " %. -->\n";
        out << "  <level" << level.number << " goal=\"" << level.goal << "\" expert=\"" << level.expert
            << "\" max_bonus=\"" << level.carry.bonus << "\" level_time=\"" << Number(level.time) << "\"";
        if (level.dog > 0)
            out << " dog=\"" << level.dog << "\"";
        for (const char* word : kStoreWords)
            if (const auto found = level.carry.store.find(word); found != level.carry.store.end())
                out << "\n          " << word << "=\"" << found->second << "\"";
        out << ">\n    <tasks";
        for (const auto& [kind, target] : level.tasks)
            out << " " << kind << "=\"" << target << "\"";
        out << "/>\n";
        for (int line = 1; line <= kLines; ++line) {
            bool open = false;
            for (const Guest& guest : level.guests) {
                if (guest.line != line)
                    continue;
                if (!open)
                    out << "    <line" << line << ">\n";
                open = true;
                out << "      <customer type=\"" << guest.type << "\" abs_time=\"" << Number(guest.arrival) << "\"";
                for (size_t o = 0; o < guest.orders.size(); ++o)
                    out << " order_" << o + 1 << "=\"" << guest.orders[o] << "\"";
                out << " time=\"" << Number(guest.wait) << "\"/>\n";
            }
            if (open)
                out << "    </line" << line << ">\n";
        }
        for (int line = 1; line <= kMonkeyLines; ++line) {
            bool open = false;
            for (const Monkey& monkey : level.monkeys) {
                if (monkey.line != line)
                    continue;
                if (!open)
                    out << "    <monkey_line" << line << ">\n";
                open = true;
                out << "      <monkey abs_time=\"" << Number(monkey.arrival) << "\" order=\"" << monkey.order
                    << "\" time=\"" << Number(monkey.wait) << "\"/>\n";
            }
            if (open)
                out << "    </monkey_line" << line << ">\n";
        }
        out << "  </level" << level.number << ">\n";
    }
    out << "</levels>\n";
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    if (!file)
        throw Fail{"cannot write " + path};
}

// The curve as a page of the docs: per level what it brings, its guests, orders and monkeys,
// the seconds of work they give the waiter, the clock, the load and its step against the level
// before in the world, good play, the goal and the expert value, and the bot's worst and middle
// money on its seeds; then each world's minutes.
// printf into a string.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size > 0) {
        const size_t at = out.size();
        out.resize(at + size_t(size) + 1);
        std::vsnprintf(&out[at], size_t(size) + 1, format, again);
        out.resize(at + size_t(size));
    }
    va_end(again);
}

std::string Curve(const std::vector<Level>& levels) {
    std::string page;
    Append(page,
        "# The sample's curve\n\n"
        "Written by `levelgen curve` (tools/levelgen/calibrate.sh writes this file); change\n"
        "tools/levelgen/levels.txt or the rules in tools/levelgen/levelgen.cpp, not this page. The test\n"
        "`curve_page` names each row that differs from what levelgen writes.\n\n"
        "Work: the seconds the errands of the level's guests and monkeys keep the waiter (each order a\n"
        "walk from its table round the stations it visits and back, its work and blends waited for in\n"
        "full; the menu and the bill a walk in from the hall each). Load: work against the clock, the\n"
        "measure of difficulty that rises over each world. Good play: every guest served with a silver\n"
        "tip, one in eight lost, the monkeys fed. Bot: what the test bot (`LevelBotTest`) earned on the\n"
        "level's seeds (%d or more), worst and middle; the expert value asks the worst with 10 %% to\n"
        "spare, the goal at most 75 %% of the worst. Bot %%: the worst against the expert value.\n\n"
        "| level | brings | guests | orders | monkeys | work s | clock s | load %% | step | good play | goal | "
        "expert | bot worst | bot middle | bot %% |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
        kLeastBotSeeds);
    for (size_t i = 0; i < levels.size(); ++i) {
        const Level& level = levels[i];
        std::string step;
        if ((level.number - 1) % kLevelsPerWorld != 0) {
            const double percent = std::round(level.load / levels[i - 1].load * 100 - 100);
            step = (percent > 0 ? "+" : "") + Number(percent == 0 ? 0.0 : percent) + " %";
        }
        std::string worst, middle, ratio;
        if (!level.bot.empty()) {
            const Money money = BotMoney(level);
            worst = std::to_string(money.worst);
            middle = Number(money.median);
            ratio = Number(std::round(100 * money.worst / level.expert));
        }
        Append(page, "| %d | %s | %zu | %d | %zu | %.0f | %s | %.0f | %s | %d | %d | %d | %s | %s | %s |\n",
                    level.number, level.note.c_str(), level.guests.size(), level.orderCount, level.monkeys.size(),
                    level.work, Number(level.time).c_str(), 100 * level.load, step.c_str(), level.good, level.goal,
                    level.expert, worst.c_str(), middle.c_str(), ratio.c_str());
    }
    Append(page, "\n| world | minutes | shortest s | longest s | load %% first to last | bot %% of expert |\n"
                "|---|---|---|---|---|---|\n");
    for (int world = 0; world < kWorlds; ++world) {
        double seconds = 0, shortest = 1e9, longest = 0, least = 1e9, most = 0;
        for (int i = 0; i < kLevelsPerWorld; ++i) {
            const Level& level = levels[size_t(world * kLevelsPerWorld + i)];
            seconds += level.time;
            shortest = std::min(shortest, level.time);
            longest = std::max(longest, level.time);
            if (!level.bot.empty()) {
                const double ratio = 100 * BotMoney(level).worst / level.expert;
                least = std::min(least, ratio);
                most = std::max(most, ratio);
            }
        }
        const Level& first = levels[size_t(world * kLevelsPerWorld)];
        const Level& last = levels[size_t(world * kLevelsPerWorld + kLevelsPerWorld - 1)];
        Append(page, "| %d | %.1f | %.0f | %.0f | %.0f to %.0f | %s |\n", world + 1, seconds / 60, shortest, longest,
                    100 * first.load, 100 * last.load,
                    most > 0 ? (Number(std::round(least)) + " to " + Number(std::round(most))).c_str() : "");
    }
    return page;
}

// The page against what levelgen writes: each line that differs, named by its level's or
// world's row where it is one, both ways; true when none does.
bool CheckCurve(const std::string& written, const std::string& pagePath) {
    const std::string page = ReadText(pagePath);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> want = lines(written);
    const std::vector<std::string> have = lines(page);
    // A row is named by the table it stands in (the levels', then the worlds') and its first cell.
    const auto rowName = [](const std::vector<std::string>& text, size_t i) {
        const std::string& line = text[i];
        if (line.size() < 4 || line.compare(0, 2, "| ") != 0 || line[2] < '0' || line[2] > '9')
            return "line " + std::to_string(i + 1);
        bool worlds = false;
        for (size_t k = 0; k < i; ++k)
            worlds = worlds || text[k].compare(0, 9, "| world |") == 0;
        return std::string(worlds ? "world " : "level ") + std::to_string(std::atoi(line.c_str() + 2)) + "'s row";
    };
    int stale = 0;
    for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
        if (i < want.size() && i < have.size() && want[i] == have[i])
            continue;
        ++stale;
        if (i >= have.size())
            std::fprintf(stderr, "%s: %s is missing: levelgen writes \"%s\"\n", pagePath.c_str(),
                         rowName(want, i).c_str(), want[i].c_str());
        else if (i >= want.size())
            std::fprintf(stderr, "%s: %s is more than levelgen writes: \"%s\"\n", pagePath.c_str(),
                         rowName(have, i).c_str(), have[i].c_str());
        else
            std::fprintf(stderr, "%s: %s is stale: the page has \"%s\", levelgen writes \"%s\"\n", pagePath.c_str(),
                         rowName(want, i).c_str(), have[i].c_str(), want[i].c_str());
    }
    if (stale > 0)
        std::fprintf(stderr,
                     "%s: %d line(s) differ from what levelgen writes; after a change of the level table or the rules "
                     "write the page again (tools/levelgen/calibrate.sh, or `levelgen curve` alone when the bot's "
                     "money stays the same)\n",
                     pagePath.c_str(), stale);
    return stale == 0;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// World 1's file for another world: the same layout, the world's own art and words.
void WriteWorldFile(int world, const std::string& from, const std::string& to, const std::string& name) {
    std::ifstream in(from + "/" + name, std::ios::binary);
    if (!in)
        throw Fail{"cannot read " + from + "/" + name};
    std::stringstream text;
    text << in.rdbuf();
    const std::string number = std::to_string(world);
    std::string body = ReplaceAll(text.str(), "world01", "world0" + number);
    body = ReplaceAll(body, "World 1", "World " + number);
    body = ReplaceAll(body, "world 1", "world " + number);
    // The note on top says where the file comes from.
    const std::string note = "<!-- Written by tools/levelgen from config/world01/" + name +
                             ": world 1's layout with world " + number + "'s art. -->\n";
    if (body.compare(0, 5, "<?xml") == 0 && body.find('\n') != std::string::npos)
        body.insert(body.find('\n') + 1, note);
    else
        body.insert(0, note);
    std::ofstream file(to + "/" + name, std::ios::binary);
    file << body;
    if (!file)
        throw Fail{"cannot write " + to + "/" + name};
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "levels" && (argc == 5 || argc == 6)) {
            CheckStatedLoads(argv[2]);
            WriteLevels(ReadTable(argv[2], ReadRules(argv[3]), ReadBotRecord(argc == 6 ? argv[5] : "")), argv[4]);
            return 0;
        }
        if (mode == "curve" && (argc == 4 || argc == 5)) {
            std::fputs(Curve(ReadTable(argv[2], ReadRules(argv[3]), ReadBotRecord(argc == 5 ? argv[4] : ""))).c_str(),
                       stdout);
            return 0;
        }
        if (mode == "check-curve" && argc == 6)
            return CheckCurve(Curve(ReadTable(argv[2], ReadRules(argv[3]), ReadBotRecord(argv[4]))), argv[5]) ? 0 : 1;
        if (mode == "world" && argc >= 5) {
            const int world = std::atoi(argv[2]);
            if (world < 2 || world > 3)
                throw Fail{"world 2 or 3"};
            std::error_code error;
            std::filesystem::create_directories(argv[4], error);
            for (int i = 5; i < argc; ++i)
                WriteWorldFile(world, argv[3], argv[4], argv[i]);
            return 0;
        }
    } catch (const Fail& fail) {
        std::fprintf(stderr, "levelgen: %s\n", fail.why.c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: levelgen levels <table> <config folder> <out.xml> [bot record]\n"
                         "       levelgen curve <table> <config folder> [bot record]\n"
                         "       levelgen check-curve <table> <config folder> <bot record> <page>\n"
                         "       levelgen world <number> <world 1 folder> <out folder> <file>...\n");
    return 2;
}
