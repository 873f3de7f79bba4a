/*
 * Draws 2000 GUIDs and checks that none repeats and that each carries the version 4 and variant
 * bits.
 */
#include "core/foundation/create_guid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

using namespace OC50;

TEST(CreateGuid, AnswersDistinctVersion4Guids) {
    std::set<std::array<std::uint32_t, 4>> seen;
    for (int i = 0; i < 2000; ++i) {
        std::array<std::uint32_t, 4> guid{};
        CreateGuid(guid.data());
        std::uint8_t bytes[16];
        std::memcpy(bytes, guid.data(), sizeof bytes);
        // Data3 lies in bytes 6 and 7, low byte first, so its top nibble is in byte 7.
        ASSERT_EQ(bytes[7] >> 4, 4) << "version nibble of Data3";
        ASSERT_EQ(bytes[8] >> 6, 2) << "variant bits of Data4[0]";
        ASSERT_TRUE(seen.insert(guid).second) << "repeated GUID";
    }
}
