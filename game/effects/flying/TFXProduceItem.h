#pragma once
// An item a station or a customer produces for a spot ("fx_item_produce"); on arrival it lies
// at the end point in the level's item holder.

#include "game/effects/flying/TFXMoveImage.h"

class TFXProduceItem : public TFXMoveImage {
public:
    TFXProduceItem(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t kind, bool passive,
                   float startDelay);
    ~TFXProduceItem() override;

private:
    int32_t m_kind;
    bool m_passive;
};
