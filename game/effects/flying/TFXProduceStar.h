#pragma once
// One star of a group produced for a table ("fx_item_produce"); on arrival it lies at the end
// point in the level's item holder, where the group's stars merge.

#include "game/effects/flying/TFXMoveImage.h"

class TFXProduceStar : public TFXMoveImage {
public:
    TFXProduceStar(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, int32_t groupSize, int32_t index,
                   int32_t table, bool passive, float startDelay);
    ~TFXProduceStar() override;

private:
    int32_t m_groupSize;
    int32_t m_index;
    int32_t m_table;
    bool m_passive;
};
