#pragma once
// What the three level result panels share: the earned money and piasters written into their
// dialog, and for each task a coloured text and a check (done) or a cross (not done). The
// panels differ only in which target they write beside the earnings.

#include "game/screens/panels/TLevelPanel.h"

class TResultPanel : public TLevelPanel {
public:
    ~TResultPanel() override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;

protected:
    enum ETarget : int32_t { kNoTarget = 0, kGoalTarget = 1, kExpertTarget = 2 };
    explicit TResultPanel(ETarget target);

private:
    ETarget m_target;
};
