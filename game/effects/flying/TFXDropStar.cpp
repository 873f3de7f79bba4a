/*
 * Puts a star into the level's item holder from the destructor, once its inherited fall has
 * landed.
 */
#include "game/effects/flying/TFXDropStar.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXDropStar::TFXDropStar(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t groupSize,
                         int32_t index, bool passive, float startDelay)
    : TFXMoveImage(FindFxElement(kLevelFxParams, "fx_item_drop", "TFXDropStar"), image, start, end, startDelay),
      m_groupSize(groupSize), m_index(index), m_passive(passive) {}

TFXDropStar::~TFXDropStar() {
    // The slot is read at landing, so a holder cleared during the fall gets no star.
    if (TFXItemReceiver* items = HasArrived() ? TFXHandOver::GetLevelItems() : nullptr)
        items->AddBonusStar(m_groupSize, m_index, -1, m_passive, GetEnd());
}
