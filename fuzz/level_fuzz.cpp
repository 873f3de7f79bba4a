// Level files from arbitrary text, played: every reader's lookup for levels in and past the
// sixty, then a level session on the fuzzed "levels/pack01.xml" run on a test clock with money
// and task reports each frame, the waiter's calls and the mood keys on every seated guest, and
// the monkey tables' feeding of the level's monkeys (the dog runs on its own).
// Text after a line "<!--customers-->" is "config/c_customers.xml" (else a fixed one of three
// types), so the customers' configuration and the level's lines are fuzzed together. After a
// few seconds of play its time is ended, and the level must then end within a few frames:
// nothing a level file holds may keep a level open for good, crash, or read outside what it was
// given.
#include "core/foundation/file_map.h"
#include "game/app/TAppLevelSession.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/level_file.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TMonkey.h"
#include "level_session_fuzz.h"
#include "platform/os/os_clock.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPlayFrames = 200;
// A level over waits for its banners and effects (the time-up banner runs about 2.7 s) and for
// the player's OK on a trophy panel, which the harness gives.
constexpr int kEndFrames = 600;

uint64_t gNow = 1000;
constexpr const char* kCustomersMark = "<!--customers-->";
constexpr const char* kCustomersPath = "config/c_customers.xml";
constexpr const char* kFuzzCustomers = R"(<root mood_up_from_waiter="1">
  <tables_pos pos01="330,330" pos02="520,330" pos03="710,330" pos04="420,470" pos05="620,470"/>
  <order item_scale="0.8" hl_fade_in_time="0.1" hl_active_time="0.1" hl_fade_out_time="0" hl_hidden_time="0.1">
    <graphics holder_layer="0" alpha_state="hidden"><cloud_glow type="sprite"/><cloud_order type="sprite"/></graphics>
  </order>
  <customer01 time_appear="0.1" time_order="0.1" time_pay="0.1" time_exit_angry="0.1" time_disappear="0"
              time_decrease_mood_point="0.3" mood_initial="3" mood_exit_angry="2"/>
  <customer02 time_appear="0" time_mood_up="0.1" time_exit_happy="0.1" mood_initial="8" mood_exit_happy="1"/>
  <customer03 time_decrease_mood_point="nan" mood_initial="-1"/>
</root>)";

// Quick monkeys of little patience and a dog, so that a level's lines end in its frames.
constexpr const char* kFuzzMonkey = R"(<root speed="400" time_stand="1" off_order="0,-80">
  <order item_scale="0.8" hl_fade_in_time="0.1" hl_active_time="0" hl_fade_out_time="0.1" hl_hidden_time="0.1">
    <graphics holder_layer="0" alpha_state="hidden"><cloud_glow type="sprite"/><order_timer type="sprite"/></graphics>
  </order>
</root>)";
constexpr const char* kFuzzDog = R"(<root speed="300" time_sit_range="0.1,0.3" num_sit_animations="2"/>)";

// The memory files' bytes: they must outlive their registration.
std::string gLevelFile;
std::string gCustomersFile;

void RegisterLevelFile(const std::string& bytes) {
    const size_t mark = bytes.find(kCustomersMark);
    gLevelFile = bytes.substr(0, mark);
    gCustomersFile = mark == std::string::npos ? kFuzzCustomers : bytes.substr(mark + std::strlen(kCustomersMark));
    OC50::RegisterMemoryFile(kLevelFilePath, gLevelFile.data(), unsigned(gLevelFile.size()));
    OC50::RegisterMemoryFile(kCustomersPath, gCustomersFile.data(), unsigned(gCustomersFile.size()));
}

// The table station's calls as the waiter's visits make them, and the mood keys.
void VisitGuests(TCharacterHolder& characters, int frame) {
    for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table) {
        TCustomer* guest = characters.GetTableCustomer(table);
        if (!guest)
            continue;
        switch ((frame + table) % 6) {
        case 0: guest->GiveWater(); break;
        case 1: if (guest->GetRequest() == TCustomer::kRequestMenu) guest->TakeOrder(); break;
        case 2: guest->Serve(); break;
        case 3: if (guest->GetRequest() == TCustomer::kRequestMoney) guest->CollectPayment(); break;
        case 4: guest->SetGlow(frame % 4 < 2); break;
        default: characters.ChangeCustomersMood(frame % 3 - 1); break;
        }
    }
    for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot)
        if (TMonkey* monkey = characters.GetMonkey(slot)) {
            monkey->SetGlow(frame % 4 < 2);
            if (monkey->GetWantedItem() != 0 && (frame + slot) % 5 == 0)
                monkey->Feed();
        }
    if (frame % 40 == 20) {
        characters.LockCustomers();
        characters.LockMonkeys();
    }
    if (frame % 40 == 30) {
        characters.UnlockCustomers();
        characters.UnlockMonkeys();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzos::SetMonotonicSource([] { return gNow; });
    RegisterLevelFile("<levels/>");
    OC50::RegisterMemoryFile("config/c_monkey.xml", kFuzzMonkey, unsigned(std::strlen(kFuzzMonkey)));
    OC50::RegisterMemoryFile("config/c_dog.xml", kFuzzDog, unsigned(std::strlen(kFuzzDog)));
    StartLevelSessionHarness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    RegisterLevelFile(std::string(reinterpret_cast<const char*>(data), size));
    TResourceManager::GetInstance()->ReloadConfig();
    for (int level : {INT_MIN, -1, 0, 1, 6, 7, 60, 61, 999, INT_MAX})
        FindLevelElement(level);

    TLevelSession::Create();
    TAppLevelSession* session = TAppLevelSession::Get();
    if (!session || !session->GetTaskHolder())
        std::abort();
    TTaskHolder& tasks = *session->GetTaskHolder();
    for (int frame = 0; frame < kPlayFrames + kEndFrames && !session->HasLevelEnded(); ++frame) {
        if (frame == kPlayFrames)
            session->EndTime();
        tasks.AddMoney(frame * 7);
        tasks.UpdateTask(frame % 9 - 1, frame);
        tasks.AddBonus(frame % 5 - 2);
        if (TCharacterHolder* characters = session->GetCharacterHolder())
            VisitGuests(*characters, frame);
        if (frame % 50 == 49)
            session->CompleteNextTask();
        if (TTrophyHolder* trophies = session->GetTrophies(); trophies && trophies->IsPanelShown())
            trophies->TrophyButtonOkClick();
        gNow += 16;
        TGlobals::GetInstance()->UpdateTimers();
        session->Update();
        session->GetResult();
        tasks.GetTimeLeftFraction();
        tasks.GetBonusFraction();
    }
    if (!session->HasLevelEnded())
        std::abort();
    TLevelSession::DestroyInstance();
    return 0;
}
