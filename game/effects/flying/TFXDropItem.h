#pragma once
// An item that falls to the floor ("fx_item_drop"); on arrival it lies at the end point in the
// level's item holder.

#include "game/effects/flying/TFXMoveImage.h"

class TFXDropItem : public TFXMoveImage {
public:
    TFXDropItem(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t kind, bool passive,
                float startDelay);
    ~TFXDropItem() override;

private:
    int32_t m_kind;
    bool m_passive;
};
