#include "game/core/data/store_config.h"

#include "core/foundation/log.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

using OC50::TString;

namespace {

// Which number fills a placeholder of a name.
enum class Arg : uint8_t { None, Level, Index, Layout };

// A name with up to two placeholders ("%d" or "%02d"), filled in order.
struct Pattern {
    const char* format = nullptr;
    Arg first = Arg::None;
    Arg second = Arg::None;
};

struct KindNames {
    Pattern key;      // price and price tag; none for kinds that are not sold
    Pattern file;     // configuration file
    Pattern element;  // element in it
    // How many of the kind a bar holds: its indices (and the ice boxes' layouts) run 0 to this - 1.
    int objects = 1;
    // Its element holds a place for each number of the kind the bar has: "position01" up to
    // "position<objects>", of which the reader takes the one of the count built.
    bool placedByCount = false;
};

constexpr Arg L = Arg::Level;
constexpr Arg I = Arg::Index;

const KindNames kKinds[kStationKindCount] = {
    /* 0 trash bin */ {{}, {"config/{world}/o_trashbin.xml"}, {"lvl%d", L}},
    /* 1 item tray */ {{}, {}, {}},
    /* 2 ice-cream station */ {{}, {"config/{world}/o_ice_cream_st.xml"}, {"lvl%d", L}},
    /* 3 soda station */ {{}, {"config/{world}/o_soda_st.xml"}, {"lvl%d", L}},
    /* 4 cooler */ {{"cooler_lvl%d", L}, {"config/{world}/o_cooler.xml"}, {"lvl%d", L}},
    /* 5 tree 1 */ {{}, {"config/{world}/o_tree01.xml"}, {"tree_lvl%d", L}},
    /* 6 tree 2 */ {{}, {"config/{world}/o_tree02.xml"}, {"tree_lvl%d", L}},
    /* 7 fruit 1 */ {{"fruit01_%02d", L}, {"config/{world}/o_tree01.xml"}, {"fruit_%02d", I}, bar::kTreeSlots, true},
    /* 8 fruit 2 */ {{"fruit02_%02d", L}, {"config/{world}/o_tree02.xml"}, {"fruit_%02d", I}, bar::kTreeSlots, true},
    /* 9 coconut box */ {{}, {"config/{world}/o_coconut_box.xml"}, {"lvl%d", L}},
    /* 10 blender engine */ {{"blender_engine_lvl%d", L}, {"config/{world}/o_blenderengine.xml"}, {"lvl%d", L}},
    /* 11 blender */
    {{"blender%02d_lvl1", L}, {"config/{world}/o_blender%02d.xml", I}, {"lvl%d", L}, bar::kBlenders, true},
    /* 12 juice place */
    {{"juice_place%02d", I}, {"config/{world}/o_blenderengine.xml"}, {"tray%02d_lvl%d", I, L}, bar::kJuicePlaces, true},
    /* 13 bar counter */ {{"bar_counter_lvl%d", L}, {"config/{world}/o_barcounter.xml"}, {"lvl%d", L}},
    /* 14 bar blender */ {{"bar_blender_lvl%d", L}, {"config/{world}/o_barblender.xml"}, {"lvl%d", L}},
    /* 15 drink place */
    {{"drink_place%02d", I}, {"config/{world}/o_barcounter.xml"}, {"tray%02d_lvl%d", I, L}, bar::kDrinkPlaces},
    /* 16 drink plate 1 */ {{}, {"config/{world}/o_drinkplate01.xml"}, {"plate_lvl%d", L}},
    /* 17 drink plate 2 */ {{}, {"config/{world}/o_drinkplate02.xml"}, {"plate_lvl%d", L}},
    /* 18 drink plate 3 */ {{}, {"config/{world}/o_drinkplate03.xml"}, {"plate_lvl%d", L}},
    /* 19 drink plate 4 */ {{}, {"config/{world}/o_drinkplate04.xml"}, {"plate_lvl%d", L}},
    /* 20 pipe tray 1 */ {{}, {"config/{world}/o_pipetray01.xml"}, {"lvl%d", L}},
    /* 21 pipe tray 2 */ {{}, {"config/{world}/o_pipetray02.xml"}, {"lvl%d", L}},
    /* 22 pipe tray 3 */ {{}, {"config/{world}/o_pipetray03.xml"}, {"lvl%d", L}},
    /* 23 ice box */
    {{"ice_box%02d_lvl%d", I, L}, {"config/{world}/o_ice_st%02d.xml", Arg::Layout}, {"lvl%d_%02d", L, I}, bar::kIceBoxes},
    /* 24 table */ {{"tables_lvl%d", L}, {"config/{world}/o_table%02d.xml", I}, {"lvl%d", L}, bar::kTables},
    /* 25 monkey table */ {{}, {"config/{world}/o_monkeytable%02d.xml", I}, {"lvl%d", L}, bar::kMonkeyTables},
    /* 26 cooler table */ {{}, {"config/{world}/o_cooler_table.xml"}, {"lvl%d", L}},
    /* 27 blenders table */ {{}, {"config/{world}/o_blenders_table.xml"}, {"lvl%d", L}},
    /* 28 ice-boxes table */ {{}, {"config/{world}/o_ice_st_table.xml"}, {"lvl%d", L}},
    /* 29 wall */ {{"wall_lvl%d", L}, {"config/{world}/o_wall.xml"}, {"lvl%d", L}},
    /* 30 customers' floor */
    {{"customers_floor_lvl%d", L}, {"config/{world}/o_floor.xml"}, {"floor_customers_lvl%d", L}},
    /* 31 waiter's floor */ {{"waiter_floor_lvl%d", L}, {"config/{world}/o_floor.xml"}, {"floor_waiter_lvl%d", L}},
    /* 32 salute */ {{"salute_lvl%d", L}, {"config/{world}/o_salute.xml"}, {"lvl%d", L}},
    /* 33 waiter's tray */ {{"waiter_tray_lvl%d", L}, {"config/c_waiter.xml"}, {"waiter_tray_store_lvl%d", L}},
};

constexpr const char* kPricesFile = "config/{world}/store_prices.xml";
constexpr const char* kTagsFile = "config/{world}/store_tags.xml";
constexpr const char* kTaskCostsFile = "config/tasks_costs.xml";
constexpr const char* kItemCostsFile = "config/items_costs.xml";

const KindNames* Kind(int kind) { return kind >= 0 && kind < kStationKindCount ? &kKinds[kind] : nullptr; }

// Index + 1 is worked out in 64 bits: an index of INT_MAX names a step no file has, not a
// negative one.
TString Fill(const Pattern& pattern, int64_t level, int64_t index, int64_t layout) {
    const auto value = [&](Arg arg) { return arg == Arg::Level ? level : arg == Arg::Index ? index + 1 : layout; };
    std::string out;
    const Arg args[2] = {pattern.first, pattern.second};
    int next = 0;
    char number[32];
    for (const char* p = pattern.format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value(args[next++])));
            out += number;
            ++p;
        } else if (p[0] == '%' && p[1] == '0' && p[2] == '2' && p[3] == 'd') {
            std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(value(args[next++])));
            out += number;
            p += 3;
        } else {
            out += *p;
        }
    }
    return TString(out.c_str());
}

bool Uses(const Pattern& pattern, Arg arg) { return pattern.first == arg || pattern.second == arg; }

int Saturate(int64_t value) { return SaturateToInt32(value); }

// Every key the kinds make at the store's grades and objects counts as asked of the prices'
// attributes or the tags' elements: the store reads only those it shows, and a key none makes (a
// misspelt "salute_lvl22") is named.
void AskStoreKeys(TDataElement element, bool attributes) {
    if (!element)
        return;
    for (const KindNames& names : kKinds) {
        if (!names.key.format)
            continue;
        for (int level = 1; level <= bar::kTopGrade; ++level)
            for (int index = 0; index < names.objects; ++index) {
                const TString key = Fill(names.key, level, index, 0);
                if (attributes)
                    element->Has(key.CStr());
                else
                    element->FirstChildElement(key.CStr());
            }
    }
}

TDataElement Prices(const char* who) {
    TDataElement prices = TResourceManager::FindConfigElement(kPricesFile, {"prices"}, who);
    AskStoreKeys(prices, true);
    return prices;
}

// As the store shows it; an item not for sale adds nothing to a sum.
int PriceOf(TDataElement prices, const TString& key) { return std::max(RangedPrice(prices, key.CStr(), 0), 0); }

// The sum of the prices keyed keyOf(n) for n = from + 1 .. to. Only the attributes the file has
// are visited, each once: a step is found from the numbers in an attribute's name, so damaged
// counts in the billions cost no more than a sane one. Only the keys summed are read: a name that
// is no step's key stays unknown, and is named.
int64_t SumSteps(TDataElement prices, int64_t from, int64_t to, const std::function<TString(int64_t)>& keyOf) {
    if (!prices || to <= from)
        return 0;
    int64_t sum = 0;
    for (const TString& attribute : prices->AttributeNames()) {
        const std::string_view name(attribute.CStr(), size_t(attribute.ByteLength()));
        for (size_t at = 0; at < name.size();) {
            const bool negative = name[at] == '-' && at + 1 < name.size() && std::isdigit(uint8_t(name[at + 1]));
            if (!negative && !std::isdigit(uint8_t(name[at]))) {
                ++at;
                continue;
            }
            size_t end = at + (negative ? 1 : 0);
            int64_t n = 0;
            bool tooLong = false;
            for (; end < name.size() && std::isdigit(uint8_t(name[end])); ++end) {
                n = n * 10 + (name[end] - '0');
                tooLong = tooLong || n > INT64_C(1) << 40;
                if (tooLong)
                    n = 0;
            }
            at = end;
            if (negative)
                n = -n;
            if (tooLong || n <= from || n > to)
                continue;
            const TString key = keyOf(n);
            if (std::string_view(key.CStr(), size_t(key.ByteLength())) == name) {
                sum += PriceOf(prices, key);
                break;
            }
        }
    }
    return sum;
}

int64_t PriceSum(TDataElement prices, int kind, int from, int to, int index) {
    const KindNames* names = Kind(kind);
    if (!names || !names->key.format || !prices || to <= from)
        return 0;
    // A key without the level names the same price at every level.
    if (!Uses(names->key, Arg::Level))
        return int64_t(PriceOf(prices, Fill(names->key, 0, index, 0))) * (int64_t(to) - from);
    return SumSteps(prices, from, to, [&](int64_t level) { return Fill(names->key, level, index, 0); });
}

// Places counted by their number (drink and juice places): the price of each place from + 1 to to.
int64_t PlacesSum(TDataElement prices, int kind, int from, int to) {
    return SumSteps(prices, from, to, [&](int64_t place) { return Fill(kKinds[kind].key, 1, place - 1, 0); });
}

std::map<int, int>& TaskCosts() {
    static std::map<int, int> costs;
    return costs;
}

std::map<int, int>& ItemCosts() {
    static std::map<int, int> costs;
    return costs;
}

// Each attribute whose name the lookup knows adds its value unless its entry is there already;
// a name it does not know (a misspelt "sodaa") is named, so the item it meant is seen to pay
// nothing.
void LoadCostFile(const char* path, const char* who, std::map<int, int>& costs, int (*lookup)(TString),
                  int notFound) {
    TDataElement root = TResourceManager::FindConfigElement(path, {"root"}, who);
    for (TDataAttribute a = root ? root->FirstAttribute() : nullptr; a; a = a->Next()) {
        const int key = lookup(TString(a->Name()));
        // Held as a price is: a value of no number is worth nothing (and named), so no sum of
        // the level's money meets the ends of its integer.
        if (key != notFound)
            costs.emplace(key, RangedPrice(root, a->Name(), 0, 0));
        else
            WarnUnknownAttribute(root, a->Name());
    }
}

} // namespace

int GetStorePrice(int kind, int level, int index) {
    const KindNames* names = Kind(kind);
    if (!names || !names->key.format)
        return 0;
    // A price nobody can read leaves the item out of the store.
    return RangedPrice(Prices("GetStorePrice"), Fill(names->key, level, index, 0).CStr(), 0);
}

TDataElement GetStoreTag(int kind, int level, int index) {
    const KindNames* names = Kind(kind);
    if (!names || !names->key.format)
        return nullptr;
    TDataElement tags = TResourceManager::FindConfigElement(kTagsFile, {"tags"}, "GetStoreTag");
    AskStoreKeys(tags, false);
    return tags ? tags->FirstChildElement(Fill(names->key, level, index, 0).CStr()) : nullptr;
}

TDataElement GetStationConfig(int kind, int level, int index, int layout) {
    const KindNames* names = Kind(kind);
    if (!names || !names->file.format)
        return nullptr;
    const TString file = Fill(names->file, level, index, layout);
    TDataElement root = TResourceManager::FindConfigElement(file, {"root"}, "GetStationConfig");
    AskStationParts(file, root);
    TDataElement element = FirstOfName(root, Fill(names->element, level, index, layout).CStr());
    for (int count = 1; element && names->placedByCount && count <= names->objects; ++count)
        element->Has(TString::Format("position%02d", count).CStr());
    return element;
}

namespace {

// The name with its runs of digits left out: the files of one kind's indices and layouts share it.
std::string Undigited(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p)
        if (!std::isdigit(uint8_t(*p)))
            out += *p;
    return out;
}

// Elements of a station's file that are no kind's own: its kind reads them when it needs them.
constexpr struct {
    const char* file;
    const char* element;
} kOtherParts[] = {{"config/{world}/o_blenderengine.xml", "icons"}};

} // namespace

void AskStationParts(const TString& file, TDataElement root) {
    if (!root)
        return;
    const std::string shape = Undigited(file.CStr());
    for (const KindNames& names : kKinds) {
        if (!names.file.format || !names.element.format || Undigited(Fill(names.file, 0, 0, 0).CStr()) != shape)
            continue;
        const int grades = Uses(names.element, Arg::Level) ? bar::kTopGrade : 0;
        for (int level = 0; level <= grades; ++level)
            for (int index = 0; index < names.objects; ++index)
                root->FirstChildElement(Fill(names.element, level, index, 1).CStr());
    }
    for (const auto& part : kOtherParts)
        if (Undigited(part.file) == shape)
            root->FirstChildElement(part.element);
}

int GetStorePriceSum(int kind, int from, int to, int index) {
    const KindNames* names = Kind(kind);
    if (!names || !names->key.format || to <= from)
        return 0;
    return Saturate(PriceSum(Prices("GetStorePriceSum"), kind, from, to, index));
}

int GetStoreStateCost(TStoreState from, TStoreState to) {
    TDataElement prices = Prices("GetStoreStateCost");
    if (!prices)
        return 0;
    // Each term saturates on its own, so sixteen terms cannot overflow the total.
    const auto sum = [&](int kind, int32_t a, int32_t b, int index = 0) {
        return int64_t(Saturate(PriceSum(prices, kind, a, b, index)));
    };
    int64_t cost = sum(kWaiterTray, from.waiter_tray_capacity, to.waiter_tray_capacity);
    cost += Saturate(PlacesSum(prices, kDrinkPlace, from.drink_places_amount, to.drink_places_amount));
    cost += sum(kBarBlender, from.bar_blender, to.bar_blender);
    cost += sum(kFruit01, from.fruits_amount01, to.fruits_amount01);
    cost += sum(kFruit02, from.fruits_amount02, to.fruits_amount02);
    cost += Saturate(PlacesSum(prices, kJuicePlace, from.juice_places_amount, to.juice_places_amount));
    cost += sum(kBlender, from.blenders_amount, to.blenders_amount);
    cost += sum(kBlenderEngine, from.blender, to.blender);
    // The record holds two boxes whatever its count says.
    for (int i = 0; i < to.ice_boxes_amount && i < 2; ++i)
        cost += sum(kIceBox, from.ice_box[i], to.ice_box[i], i);
    cost += sum(kCooler, from.water_st, to.water_st);
    cost += sum(kBarCounter, from.furniture, to.furniture);
    cost += sum(kWall, from.wall, to.wall);
    cost += sum(kCustomersFloor, from.floor_customers, to.floor_customers);
    cost += sum(kWaiterFloor, from.floor_waiter, to.floor_waiter);
    cost += sum(kTable, from.tables, to.tables);
    cost += sum(kSalute, from.salute, to.salute);
    return Saturate(cost);
}

void LoadCosts() {
    LoadItemCosts();
    LoadTaskCosts();
}

void LoadTaskCosts() { LoadCostFile(kTaskCostsFile, "LoadTaskCosts", TaskCosts(), &GetTaskKindByName, kTaskKindCount); }

void LoadItemCosts() { LoadCostFile(kItemCostsFile, "LoadItemCosts", ItemCosts(), &GetItemKindByName, 0); }

int GetTaskCost(int taskKind) {
    const auto found = TaskCosts().find(taskKind);
    return found == TaskCosts().end() ? 0 : found->second;
}

int GetItemCost(int itemCode) {
    const auto found = ItemCosts().find(itemCode);
    return found == ItemCosts().end() ? 0 : found->second;
}

void ForgetCosts() {
    TaskCosts().clear();
    ItemCosts().clear();
}
