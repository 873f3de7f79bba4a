#pragma once
// One star of a group that falls to the floor ("fx_item_drop"); on arrival it lies at the end
// point in the level's item holder, belonging to no table, where the group's stars merge.

#include "game/effects/flying/TFXMoveImage.h"

class TFXDropStar : public TFXMoveImage {
public:
    TFXDropStar(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t groupSize, int32_t index,
                bool passive, float startDelay);
    ~TFXDropStar() override;

private:
    int32_t m_groupSize;
    int32_t m_index;
    bool m_passive;
};
