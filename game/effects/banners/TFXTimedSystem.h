#pragma once
// A banner (task completed, goal, expert, time up, the mini-game's level start): the timed texts,
// particle effects and stretching pictures its element describes, each on its own start delay
// and duration, run until the last has ended. The parts are made once, from the element's
// "static_text" children, then its "particles", then its "stretching_sprite" ones; other
// children are left out. A start delay or duration below 0 is read as 0 (named once a level), so
// no part holds the banner (and its level) for good.

#include "game/effects/fx/TFXGameEffect.h"

#include <memory>
#include <vector>

#include "game/core/data/data_element.h"

class TFXTimedSystem : public TFXGameEffect {
public:
    explicit TFXTimedSystem(TDataElement element);
    ~TFXTimedSystem() override;

    // Steps every part; ended parts go; done once none is left.
    void Update() override;

    const std::vector<std::unique_ptr<TFXGameEffect>>& GetParts() const { return m_parts; }

private:
    std::vector<std::unique_ptr<TFXGameEffect>> m_parts;
};
