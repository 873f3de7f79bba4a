// The store state record: reading it from store elements, stepping it up against limits, the
// field-wise maximum and the 92-byte stored form.
#include "game/core/GameFixtures.h"
#include "game/core/player/TStoreState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> StoreFields(const TStoreState& s) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
        out.push_back(s.Field(i));
    return out;
}

// The field order: 3 bar_blender, 8 blender, 10 ice_boxes_amount, 11-12 ice_box, 17-21 the
// furniture, tables, wall and the two floors.
std::vector<int32_t> Defaults() { return {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}; }

} // namespace

TEST(StoreState, LoadFromXmlCases) {
    auto doc = qzgametest::LoadFixture("store_states.xml");
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, int32_t>> changes;  // from the defaults
    } cases[] = {
        {"bare", {}},
        // An empty upgrade level reads 1, an empty count 0.
        {"empty_texts", {}},
        {"one_box", {{10, 1}, {11, 3}}},
        {"two_boxes_absent", {{10, 2}, {11, 1}, {12, 1}}},
        {"five_boxes",
         {{0, 4}, {1, 3}, {2, 4}, {3, 2}, {4, 5}, {5, 6}, {6, 1}, {7, 2}, {8, 3}, {9, 2}, {10, 5}, {11, 2}, {12, 2},
          {13, 2}, {14, 1}, {15, 1}, {16, 3}, {17, 2}, {18, 3}, {19, 4}, {20, 5}, {21, 6}, {22, 7}}},
        {"negative_boxes", {{10, -1}}},
        // "abc" is a text that is not a number: 0, not the absent 1.
        {"max_boxes", {{10, INT_MAX}}},
        // Saturated, not cut to the low 32 bits (4294967396 would read 100).
        {"saturating", {{22, INT_MAX}, {18, INT_MIN}, {19, INT_MAX}}},
        {"trailing_text", {{13, 3}, {8, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> expected = Defaults();
        for (auto [i, v] : c.changes)
            expected[i] = v;
        TStoreState s;
        s.waiter_tray_capacity = 99;  // a load starts from zero
        TStoreState& back = s.LoadFromXml(qzgametest::FixtureCase(*doc, c.name));
        EXPECT_EQ(&back, &s);
        EXPECT_EQ(StoreFields(s), expected) << c.name;
    }
    TStoreState s;
    s.tables = 5;
    s.LoadFromXml(nullptr);
    EXPECT_EQ(s, TStoreState());
}

TEST(StoreState, StepUpAndMax) {
    TStoreState limit;
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
        limit.Field(i) = 2;
    TStoreState s;
    for (int32_t expected : {1, 2, 2}) {
        s.StepUp(limit);
        EXPECT_EQ(StoreFields(s), std::vector<int32_t>(TStoreState::kFieldCount, expected));
    }
    // Above its limit drops to it, a limit of 0 gives 0, and INT_MAX saturates instead of wrapping.
    TStoreState odd;
    odd.wall = 5;
    odd.salute = INT_MAX;
    odd.ice_box[1] = INT_MAX;
    TStoreState limits;
    limits.wall = 3;
    limits.salute = INT_MAX;
    limits.ice_box[1] = INT_MAX;
    limits.tables = INT_MIN;
    odd.StepUp(limits);
    EXPECT_EQ(odd.wall, 3);
    EXPECT_EQ(odd.salute, INT_MAX);
    EXPECT_EQ(odd.ice_box[1], INT_MAX);
    EXPECT_EQ(odd.tables, INT_MIN);
    EXPECT_EQ(odd.floor_waiter, 0);

    TStoreState a, b;
    a.tables = 1;
    a.wall = 3;
    b.tables = 2;
    b.wall = 0;
    b.ice_box[0] = -4;
    const TStoreState m = a.Max(b);
    EXPECT_EQ(m.tables, 2);
    EXPECT_EQ(m.wall, 3);
    EXPECT_EQ(m.ice_box[0], 0);
    EXPECT_EQ(a.tables, 1);
    EXPECT_EQ(b.wall, 0);

    TStoreState copy(m);
    EXPECT_EQ(copy, m);
    copy.Reset();
    EXPECT_EQ(copy, TStoreState());
}

TEST(StoreState, StoredFormIs92LittleEndianBytes) {
    TStoreState s;
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
        s.Field(i) = static_cast<int32_t>(i) - 11;
    s.Field(0) = INT_MIN;
    s.Field(22) = INT_MAX;
    const TStoreState::TStored bytes = s.ToStored();
    std::string hex;
    for (uint8_t b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(hex,
              "00000080"  // INT_MIN
              "f6ffffff" "f7ffffff" "f8ffffff" "f9ffffff" "faffffff" "fbffffff" "fcffffff" "fdffffff"
              "feffffff" "ffffffff"
              "00000000"  // field 11, ice_box[0]
              "01000000" "02000000" "03000000" "04000000" "05000000" "06000000" "07000000" "08000000"
              "09000000" "0a000000"
              "ffffff7f");  // INT_MAX
    TStoreState back;
    ASSERT_TRUE(back.FromStored(bytes.data(), bytes.size()));
    EXPECT_EQ(back, s);

    // Any other length is refused and changes nothing.
    std::vector<uint8_t> other(93, 0x11);
    for (size_t size : {size_t{0}, size_t{91}, size_t{93}}) {
        TStoreState kept = s;
        EXPECT_FALSE(kept.FromStored(other.data(), size)) << size;
        EXPECT_EQ(kept, s) << size;
    }
    EXPECT_FALSE(back.FromStored(nullptr, TStoreState::kStoredSize));
}
