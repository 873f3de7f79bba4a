#pragma once
// Tells a trophy panel from the one seen before by its sprite, held weakly: the next panel is
// often allocated at the address of the one just deleted, so its pointer tells nothing.

#include "core/sprites/TSprite.h"
#include "game/screens/trophies/TPanelTrophy.h"

#include <memory>

namespace qzgametest {

class NewTrophyPanel {
public:
    // Whether the panel (null for none) is another than at the last call.
    bool operator()(const TPanelTrophy* panel) {
        const bool fresh = panel && panel->GetPanelSprite() != m_last.lock();
        m_last = panel ? panel->GetPanelSprite() : nullptr;
        return fresh;
    }

private:
    std::weak_ptr<OC50::TSprite> m_last;
};

} // namespace qzgametest
