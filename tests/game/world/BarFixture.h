#pragma once
// A recorded level session for the bar's tests (the counter, its blender and plates, the
// bartender, the ice stations and the fireworks) and the juice bar's: a waiter who walks 100 px a
// second from "character_start" (500,600), a "places" walk point 200 px below it, no customers,
// the item and trash bin files, and the files the tests give.
#include "game/world/StationEventSession.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/stations/TItemTray.h"

#include <string>

namespace qzgametest {

constexpr const char* kBarWaiter =
    R"(<root bbox="-20,-80;20,-80;20,0;-20,0" speed="100" time_burn_salute="1"><items scale="0.5"/></root>)";

constexpr const char* kBarPath = R"(<root points_quantity="2"><points>
  <p x="500" y="600"><properties name="character_start"/></p>
  <p x="500" y="800"><properties name="places"/></p>
</points><links><l p1="0" p2="1"/></links></root>)";

class BarFixture : public RecordedLevelFixture {
protected:
    void SetUp() override {
        RecordedLevelFixture::SetUp();
        Add("config/c_waiter.xml", kBarWaiter);
        Add("config/world01/path.xml", kBarPath);
        Add("config/c_customers.xml", "<root/>");
        Add("config/world01/o_item.xml", "<root><lvl1 bbox='-12,-12;12,-12;12,12;-12,12' live_time='100'/></root>");
        Add("config/world01/o_monkeytable01.xml", "<root><lvl1/></root>");
        Add("config/world01/o_monkeytable02.xml", "<root><lvl1/></root>");
        Add("config/world01/o_trashbin.xml",
            "<root><lvl1 position='100,650' layer='600' control_pnt='character_start' blink_max_scale='1.2' "
            "blink_speed='2'><graphics holder_layer='0'><station type='sprite'/></graphics></lvl1></root>");
    }

    // The files the tests added, read as at start-up.
    void ReadBarFiles() {
        Mount();
        ReadConfiguration();
    }
    TBartender& Bartender() { return *Characters().GetBartender(); }
    TBarCounter& Counter() { return *Stations().GetBarCounter(); }
};

} // namespace qzgametest
