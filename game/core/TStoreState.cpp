/*
 * Fills a set of integer store values from XML attributes, raises or merges them, and turns them
 * into bytes and back. Loading names each attribute, while stepping, merging and storing walk the
 * fields by index through Field, so a new field needs a case there, a matching kFieldCount and its
 * own line in LoadFromXml.
 */
#include "game/core/TStoreState.h"

#include "game/core/game_utils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cassert>
#include <limits>

void TStoreState::Reset() { *this = TStoreState(); }

// The index order is also the order of the stored bytes, so moving a case would make bytes stored
// before read into the wrong fields. Indexes run from 0 to 22; the two ice boxes take 11 and 12.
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

int32_t TStoreState::Field(size_t i) const { return const_cast<TStoreState*>(this)->Field(i); }

TStoreState& TStoreState::LoadFromXml(const TiXmlElement* element) {
    // Resetting first makes a null element give the default state and keeps nothing from an
    // earlier load, such as an ice box beyond the count.
    Reset();
    if (!element)
        return *this;
    waiter_tray_capacity = AttributeInt(element, "waiter_tray_capacity");
    drink_places_amount = AttributeInt(element, "drink_places_amount");
    drinks_amount = AttributeInt(element, "drinks_amount");
    bar_blender = AttributeInt(element, "bar_blender", 1);
    fruits_amount01 = AttributeInt(element, "fruits_amount01");
    fruits_amount02 = AttributeInt(element, "fruits_amount02");
    coconuts_amount = AttributeInt(element, "coconuts_amount");
    blenders_amount = AttributeInt(element, "blenders_amount");
    blender = AttributeInt(element, "blender", 1);
    juice_places_amount = AttributeInt(element, "juice_places_amount");
    ice_boxes_amount = AttributeInt(element, "ice_boxes_amount");
    // The array has two entries whatever the count says; every box reads the same attribute.
    for (int32_t i = 0; i < ice_boxes_amount && i < 2; ++i)
        ice_box[i] = AttributeInt(element, "ice_box", 1);
    water_st = AttributeInt(element, "water_st");
    ice_cream_st = AttributeInt(element, "ice_cream_st");
    soda_st = AttributeInt(element, "soda_st");
    pipes_amount = AttributeInt(element, "pipes_amount");
    furniture = AttributeInt(element, "furniture", 1);
    tables = AttributeInt(element, "tables", 1);
    wall = AttributeInt(element, "wall", 1);
    floor_customers = AttributeInt(element, "floor_customers", 1);
    floor_waiter = AttributeInt(element, "floor_waiter", 1);
    salute = AttributeInt(element, "salute");
    return *this;
}

// Each field goes up by one but not past its limit: 2 with limit 3 becomes 3, and 5 with limit 3
// drops to 3.
void TStoreState::StepUp(const TStoreState& limit) {
    for (size_t i = 0; i < kFieldCount; ++i) {
        int32_t& field = Field(i);
        // A field at the top of the range stays there instead of wrapping.
        const int32_t next = field == std::numeric_limits<int32_t>::max() ? field : field + 1;
        field = std::min(next, limit.Field(i));
    }
}

TStoreState TStoreState::Max(const TStoreState& other) const {
    TStoreState out;
    for (size_t i = 0; i < kFieldCount; ++i)
        out.Field(i) = std::max(Field(i), other.Field(i));
    return out;
}

// Each field takes four bytes, lowest first, whatever the machine's byte order: field 11 fills
// bytes 44 to 47, and a value of 258 there is 2, 1, 0, 0.
TStoreState::TStored TStoreState::ToStored() const {
    TStored out{};
    for (size_t i = 0; i < kFieldCount; ++i) {
        const uint32_t v = static_cast<uint32_t>(Field(i));
        for (size_t b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return out;
}

// A null pointer or a wrong size is refused before any field is written, so the state stays as it
// was.
bool TStoreState::FromStored(const uint8_t* data, size_t size) {
    if (!data || size != kStoredSize)
        return false;
    for (size_t i = 0; i < kFieldCount; ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(data[4 * i + b]) << (8 * b);
        Field(i) = static_cast<int32_t>(v);
    }
    return true;
}
