#pragma once
// A full glass sliding out ("fx_glass_out"); when it goes it pays its piaster, which flies to
// the counter. Main thread only.

#include "game/minigame/effects/TFXMiniGameGlassSlide.h"

class TFXMiniGameGlassOut : public TFXMiniGameGlassSlide {
public:
    TFXMiniGameGlassOut(TDataElement element, int32_t goalType);
    // The piaster starts from the running session's effects, also when the glass goes mid-slide;
    // while the session is torn down there is none, so an abandoned level pays nothing.
    ~TFXMiniGameGlassOut() override;

    int32_t GetGoalType() const { return m_goalType; }

private:
    int32_t m_goalType;
};
