#pragma once
// A collected item flying to its counter ("fx_item_collect"). On arrival a coin adds its money
// value to the level's money and to the tips counter, a star its value to the bonus; other
// kinds (the piaster) credit nothing.

#include "game/effects/flying/TFXMoveImage.h"

class TFXCollectItem : public TFXMoveImage {
public:
    TFXCollectItem(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t kind, int32_t value,
                   float startDelay);
    ~TFXCollectItem() override;

private:
    int32_t m_kind;
    int32_t m_value;
};
