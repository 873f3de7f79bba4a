/*
 * Pays a collected item into the running level from the destructor, once the flight inherited from
 * the base class has landed.
 */
#include "game/effects/flying/TFXCollectItem.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/level/TTrophyCounters.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/fx_utils.h"

TFXCollectItem::TFXCollectItem(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t kind,
                               int32_t value, float startDelay)
    : TFXMoveImage(FindFxElement(kLevelFxParams, "fx_item_collect", "TFXCollectItem"), image, start, end, startDelay),
      m_kind(kind), m_value(value) {}

TFXCollectItem::~TFXCollectItem() {
    // Being in the destructor, the credit is given once, when the finished effect is deleted; a
    // flight cut off on the way doesn't ask for the session.
    TLevelSession* session = HasArrived() ? TLevelSession::GetInstance() : nullptr;
    if (!session)
        return;
    // The session's getters are null for holders already gone.
    if (m_kind & item::kCoinMask) {
        // A coin's worth comes from its kind, not from m_value, which counts for stars alone; the
        // coin bits are tested first.
        const int32_t cost = GetItemCost(m_kind);
        if (TTaskHolder* tasks = session->GetTaskHolder())
            tasks->AddMoney(cost);
        if (TTrophyCounters* trophies = session->GetTrophyHolder())
            trophies->AddTips(cost);
    } else if (m_kind & item::kStarMask) {
        if (TTaskHolder* tasks = session->GetTaskHolder())
            tasks->AddBonus(m_value);
    }
}
