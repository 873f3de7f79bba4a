/*
 * Carries an item's kind and passive flag through a flight; deleting the effect is what delivers
 * the item.
 */
#include "game/effects/flying/TFXProduceItem.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXProduceItem::TFXProduceItem(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t kind,
                               bool passive, float startDelay)
    : TFXMoveImage(FindFxElement(kLevelFxParams, "fx_item_produce", "TFXProduceItem"), image, start, end, startDelay),
      m_kind(kind), m_passive(passive) {}

TFXProduceItem::~TFXProduceItem() {
    // Without an arrival or a level item receiver nothing is added and the item is gone.
    if (TFXItemReceiver* items = HasArrived() ? TFXHandOver::GetLevelItems() : nullptr)
        items->AddItem(m_kind, m_passive, GetEnd());
}
