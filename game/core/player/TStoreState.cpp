/*
 * Fills, steps and serialises the equipment record. Field turns an index into a member, and
 * StepUp, Max, ToStored and FromStored loop over those indexes, so its switch also fixes the
 * layout of the saved blob. LoadFromXml works by attribute name through StoreWord and does not
 * depend on that order.
 */
#include "game/core/player/TStoreState.h"

#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

void TStoreState::Reset() { *this = TStoreState(); }

// Moving a case makes existing saves load into the wrong members. A new field needs a case here
// and a higher kFieldCount, which changes kStoredSize, so FromStored then refuses blobs of the
// former length.
int32_t& TStoreState::Field(size_t i) {
    switch (i) {
    case 0: return waiter_tray_capacity;
    case 1: return drink_places_amount;
    case 2: return drinks_amount;
    case 3: return bar_blender;
    case 4: return fruits_amount01;
    case 5: return fruits_amount02;
    case 6: return coconuts_amount;
    case 7: return blenders_amount;
    case 8: return blender;
    case 9: return juice_places_amount;
    case 10: return ice_boxes_amount;
    case 11: return ice_box[0];
    case 12: return ice_box[1];
    case 13: return water_st;
    case 14: return ice_cream_st;
    case 15: return soda_st;
    case 16: return pipes_amount;
    case 17: return furniture;
    case 18: return tables;
    case 19: return wall;
    case 20: return floor_customers;
    case 21: return floor_waiter;
    default: assert(i == 22); return salute;
    }
}

// The cast lets one switch serve both overloads; the reference is only read and copied out, so a
// const record is not written.
int32_t TStoreState::Field(size_t i) const { return const_cast<TStoreState*>(this)->Field(i); }

namespace {

// A store word of a file: a count or a grade, kept as written (the holders hold each word to what
// they can show, naming it). Read whole ("1e30" is huge, not 1) and saturated; a text that is no
// number reads 0, an empty one the absent value, either named once.
int32_t StoreWord(TDataElement element, const char* name, int32_t absent) {
    // A missing attribute is ordinary and gives the absent value without a warning; one that is
    // present but empty gives the same value and is named.
    if (!element.Has(name))
        return absent;
    const bool given = element.HasText(name);
    double value = 0.0;
    if (!given || !ParseDataNumber(element, name, &value)) {
        const int32_t used = given ? 0 : absent;
        WarnDataValue(element, name, double(used), TDataRange{double(INT32_MIN), double(INT32_MAX)});
        return used;
    }
    // The clamp runs in double, before the cast, because converting a double outside int32_t is
    // undefined. 2.9 becomes 2, -2.9 becomes -2 and 1e30 becomes 2147483647.
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

TStoreState& TStoreState::LoadFromXml(TDataElement element) {
    // Clearing first keeps values of an earlier load out of a null element's result and out of ice
    // boxes beyond the count.
    Reset();
    if (!element)
        return *this;
    waiter_tray_capacity = StoreWord(element, "waiter_tray_capacity", 0);
    drink_places_amount = StoreWord(element, "drink_places_amount", 0);
    drinks_amount = StoreWord(element, "drinks_amount", 0);
    bar_blender = StoreWord(element, "bar_blender", 1);
    fruits_amount01 = StoreWord(element, "fruits_amount01", 0);
    fruits_amount02 = StoreWord(element, "fruits_amount02", 0);
    coconuts_amount = StoreWord(element, "coconuts_amount", 0);
    blenders_amount = StoreWord(element, "blenders_amount", 0);
    blender = StoreWord(element, "blender", 1);
    juice_places_amount = StoreWord(element, "juice_places_amount", 0);
    // Must be read before the loop that uses it: a count of 1 fills ice_box[0] and leaves
    // ice_box[1] at 0, and a count of 0 or less fills neither.
    ice_boxes_amount = StoreWord(element, "ice_boxes_amount", 0);
    // The array has two entries whatever the count says; every box reads the same attribute.
    for (int32_t i = 0; i < ice_boxes_amount && i < 2; ++i)
        ice_box[i] = StoreWord(element, "ice_box", 1);
    water_st = StoreWord(element, "water_st", 0);
    ice_cream_st = StoreWord(element, "ice_cream_st", 0);
    soda_st = StoreWord(element, "soda_st", 0);
    pipes_amount = StoreWord(element, "pipes_amount", 0);
    furniture = StoreWord(element, "furniture", 1);
    tables = StoreWord(element, "tables", 1);
    wall = StoreWord(element, "wall", 1);
    floor_customers = StoreWord(element, "floor_customers", 1);
    floor_waiter = StoreWord(element, "floor_waiter", 1);
    salute = StoreWord(element, "salute", 0);
    return *this;
}

void TStoreState::StepUp(const TStoreState& limit) {
    for (size_t i = 0; i < kFieldCount; ++i) {
        int32_t& field = Field(i);
        // A field at the top of the range stays there instead of wrapping.
        const int32_t next = field == std::numeric_limits<int32_t>::max() ? field : field + 1;
        // The limit also pulls down: with a limit of 3, a field at 2 goes to 3 and a field at 5
        // drops to 3.
        field = std::min(next, limit.Field(i));
    }
}

// Each field is chosen on its own, so the result can equal neither input: 2 and 0 against 1 and 3
// give 2 and 3.
TStoreState TStoreState::Max(const TStoreState& other) const {
    TStoreState out;
    for (size_t i = 0; i < kFieldCount; ++i)
        out.Field(i) = std::max(Field(i), other.Field(i));
    return out;
}

TStoreState::TStored TStoreState::ToStored() const {
    TStored out{};
    for (size_t i = 0; i < kFieldCount; ++i) {
        // Shifting the unsigned form gives the same bytes on each platform: 258 is stored as 02 01
        // 00 00 and -1 as FF FF FF FF.
        const uint32_t v = static_cast<uint32_t>(Field(i));
        for (size_t b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return out;
}

bool TStoreState::FromStored(const uint8_t* data, size_t size) {
    if (!data || size != kStoredSize)
        return false;
    for (size_t i = 0; i < kFieldCount; ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(data[4 * i + b]) << (8 * b);
        // The conversion back wraps modulo 2^32, so 0xFFFFFFFF returns as -1.
        Field(i) = static_cast<int32_t>(v);
    }
    return true;
}
