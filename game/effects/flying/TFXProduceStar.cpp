/*
 * Flies one star of a group and, when it is deleted, hands its group size, index, table and
 * passive flag to the level's items.
 */
#include "game/effects/flying/TFXProduceStar.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXProduceStar::TFXProduceStar(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t groupSize,
                               int32_t index, int32_t table, bool passive, float startDelay)
    : TFXMoveImage(FindFxElement(kLevelFxParams, "fx_item_produce", "TFXProduceStar"), image, start, end, startDelay),
      m_groupSize(groupSize), m_index(index), m_table(table), m_passive(passive) {}

TFXProduceStar::~TFXProduceStar() {
    // A star deleted before it has arrived, or with no receiver, is not added.
    if (TFXItemReceiver* items = HasArrived() ? TFXHandOver::GetLevelItems() : nullptr)
        items->AddBonusStar(m_groupSize, m_index, m_table, m_passive, GetEnd());
}
