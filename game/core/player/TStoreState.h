#pragma once
// The bar's equipment and upgrade levels as one plain record of 23 signed 32-bit fields,
// copied freely and stored in the player's progress as a 92-byte blob.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/core/data/data_element.h"

class TStoreState {
public:
    static constexpr size_t kFieldCount = 23;
    static constexpr size_t kStoredSize = kFieldCount * 4;
    using TStored = std::array<uint8_t, kStoredSize>;

    // All fields 0.
    TStoreState() = default;
    TStoreState(const TStoreState&) = default;
    TStoreState& operator=(const TStoreState&) = default;

    void Reset();
    // All zero, then each field from the attribute of its name; the upgrade levels read 1 when
    // absent or empty, and the ice boxes that exist all take the one "ice_box" attribute. A null
    // element leaves the record all zero.
    TStoreState& LoadFromXml(TDataElement element);
    // Each field one step up, but not past the limit's field.
    void StepUp(const TStoreState& limit);
    // Field-wise maximum.
    TStoreState Max(const TStoreState& other) const;

    // Field i at byte 4 i, little-endian two's complement.
    TStored ToStored() const;
    // False (the record unchanged) unless the data is exactly kStoredSize bytes.
    bool FromStored(const uint8_t* data, size_t size);

    // Field i in the stored order (0..22); ice_box[0] and ice_box[1] are 11 and 12.
    int32_t& Field(size_t i);
    int32_t Field(size_t i) const;

    friend bool operator==(const TStoreState&, const TStoreState&) = default;

    int32_t waiter_tray_capacity = 0;
    int32_t drink_places_amount = 0;
    int32_t drinks_amount = 0;
    int32_t bar_blender = 0;
    int32_t fruits_amount01 = 0;
    int32_t fruits_amount02 = 0;
    int32_t coconuts_amount = 0;
    int32_t blenders_amount = 0;
    int32_t blender = 0;
    int32_t juice_places_amount = 0;
    int32_t ice_boxes_amount = 0;
    int32_t ice_box[2] = {0, 0};
    int32_t water_st = 0;
    int32_t ice_cream_st = 0;
    int32_t soda_st = 0;
    int32_t pipes_amount = 0;
    int32_t furniture = 0;
    int32_t tables = 0;
    int32_t wall = 0;
    int32_t floor_customers = 0;
    int32_t floor_waiter = 0;
    int32_t salute = 0;
};
