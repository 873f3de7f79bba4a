// The tutorial hints' event records: a condition's record against events, field by field, with
// each column's wildcard.
#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/hints/THintWaiterEvent.h"

#include <gtest/gtest.h>

namespace {

// The receiver of Matches is the condition and the argument is the event, so the order of the two
// matters. In a condition the wildcards after the first field are, in turn, 5, 11, 10 and 0; any
// other value there has to be equal in the event.
TEST(HintEventRecordsTest, CustomerRecordsMatchFieldByFieldWithTheirWildcards) {
    const THintCustomerEvent anyCustomer(0, 5, 11, 10, 0);
    // Only the fourth field is fixed here, so an event holding 10 there fails: 10 is a wildcard in
    // the condition alone.
    const THintCustomerEvent orderWait(0, 5, 11, 3, 0);
    // The last field is compared whole, not as a bit mask: an event with 0x5 contains bit 0x4 and
    // still does not match.
    const THintCustomerEvent tableTwoMenu(0, 2, 11, 10, 0x4);
    struct Case {
        THintCustomerEvent event;
        bool any, waiting, tableTwo;
    } cases[] = {
        {{0, 0, 1, 3, 0x200}, true, true, false},
        {{0, 4, 3, 3, 0x80}, true, true, false},
        {{0, 2, 2, 1, 0x4}, true, false, true},
        {{0, 2, 2, 1, 0x5}, true, false, false},
        {{0, 1, 0, 9, 0}, true, false, false},
        // The first field is compared like any other: an event not starting with 0 matches none.
        {{1, 0, 1, 3, 0x200}, false, false, false},
        // Wildcard values sent by an event are plain values.
        {{0, 5, 11, 10, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        // The expectations below print only booleans, so the trace tells which row failed.
        SCOPED_TRACE(testing::Message() << c.event.table << " " << c.event.type << " " << c.event.state << " "
                                        << c.event.request);
        EXPECT_EQ(c.any, anyCustomer.Matches(c.event));
        EXPECT_EQ(c.waiting, orderWait.Matches(c.event));
        EXPECT_EQ(c.tableTwo, tableTwoMenu.Matches(c.event));
    }
    // An exact condition matches its own event only.
    const THintCustomerEvent exact(0, 1, 2, 4, 0x5);
    EXPECT_TRUE(exact.Matches(THintCustomerEvent(0, 1, 2, 4, 0x5)));
    // One differing field, 5 against 4, is enough to refuse the event.
    EXPECT_FALSE(exact.Matches(THintCustomerEvent(0, 1, 2, 5, 0x5)));
}

// Each refusal differs from its condition in a single field that is not a wildcard, so it tests
// that field alone.
TEST(HintEventRecordsTest, StationMonkeyWaiterAndItemRecordsMatchWithTheirWildcards) {
    // Any station's next "finished"; an item kind in a station condition never matches, as
    // stations send 0.
    const THintStationEvent finished(0, -1, 34, 3, 0);
    // 4 is the wildcard of the fourth field, which leaves 0x10 against the event's 0 as the sole
    // reason for the mismatch.
    const THintStationEvent withItem(0, -1, 34, 4, 0x10);
    EXPECT_TRUE(finished.Matches(THintStationEvent(0, 2, 7, 3, 0)));
    EXPECT_TRUE(finished.Matches(THintStationEvent(0, 0, 33, 3, 0)));
    EXPECT_FALSE(finished.Matches(THintStationEvent(0, 2, 7, 2, 0)));
    EXPECT_FALSE(withItem.Matches(THintStationEvent(0, 2, 7, 3, 0)));
    EXPECT_TRUE(THintStationEvent(0, -1, 34, 4, 0).Matches(THintStationEvent(0, 9, 12, 0, 0)));
    // Station 0 is a plain value; the wildcard there is -1.
    EXPECT_FALSE(THintStationEvent(0, 1, 34, 4, 0).Matches(THintStationEvent(0, 0, 12, 0, 0)));
    EXPECT_FALSE(THintStationEvent(0, -1, 5, 4, 0).Matches(THintStationEvent(0, 0, 12, 0, 0)));

    // The wildcards are 4 and then 3, so a 0 in either field asks for exactly 0.
    EXPECT_TRUE(THintMonkeyEvent(0, 4, 3).Matches(THintMonkeyEvent(0, 1, 2)));
    EXPECT_TRUE(THintMonkeyEvent(0, 0, 3).Matches(THintMonkeyEvent(0, 0, 1)));
    EXPECT_FALSE(THintMonkeyEvent(0, 0, 3).Matches(THintMonkeyEvent(0, 1, 1)));
    EXPECT_FALSE(THintMonkeyEvent(0, 4, 0).Matches(THintMonkeyEvent(0, 1, 1)));

    // Here 0 is the wildcard of the second field.
    EXPECT_TRUE(THintWaiterEvent(0, 0).Matches(THintWaiterEvent(0, 0x80)));
    EXPECT_TRUE(THintWaiterEvent(0, 0x80).Matches(THintWaiterEvent(0, 0x80)));
    EXPECT_FALSE(THintWaiterEvent(0, 0x80).Matches(THintWaiterEvent(0, 0x100)));

    EXPECT_TRUE(THintItemEvent(0, 0, 3).Matches(THintItemEvent(0, 0x2000, 2)));
    EXPECT_TRUE(THintItemEvent(0, 0x2000, 3).Matches(THintItemEvent(0, 0x2000, 0)));
    // 0x3000 includes the bit 0x2000, so a mask test would accept this event; equality does not.
    EXPECT_FALSE(THintItemEvent(0, 0x2000, 3).Matches(THintItemEvent(0, 0x3000, 0)));
    EXPECT_TRUE(THintItemEvent(0, 0, 1).Matches(THintItemEvent(0, 0x8000, 1)));
    EXPECT_FALSE(THintItemEvent(0, 0, 1).Matches(THintItemEvent(0, 0x8000, 2)));
    // Both later fields are wildcards, so 7 against 0 in the first field decides.
    EXPECT_FALSE(THintItemEvent(0, 0, 3).Matches(THintItemEvent(7, 0x8000, 2)));
}

} // namespace
