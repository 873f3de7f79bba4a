#pragma once
// A station kind for the tests while the real kinds are not built: it loads the element it is
// given as a kind's constructor would, is hit and highlighted the usual way, queues a task on a
// click (where a kind asks the character holder, which queues it), produces one item kind and
// counts its updates and blinks. It can finish itself (done) at a chosen update.
#include "game/world/stations/TStation.h"

#include <cstdint>

namespace stationfixture {

class FixtureStation : public TStation {
public:
    FixtureStation(int32_t kind, int32_t level, int32_t index, const TiXmlElement* element, int32_t item = 0)
        : TStation(level, index), m_kind(kind), m_item(item) {
        LoadFromXml(element);
        SetPosition(GetPosition());
        SetLayer(GetLayer());
    }

    int32_t GetType() override { return m_kind; }
    void Update(float) override {
        if (++updates == doneAtUpdate)
            SetDone(true);
    }
    void OnClick() override {
        if (!IsLocked())
            Enqueue();
    }
    bool HitTest(OC50::TVec2 point) override { return HitTestAndHighlight(point); }
    int32_t GetProducedItemMask() override { return m_item; }
    bool CanGiveItem(int32_t itemKind) override { return m_item != 0 && itemKind == m_item; }
    void Blink() override { ++blinks; }

    using TStation::HideProgress;
    using TStation::ShowProgress;
    using TStation::SignalTrayFull;

    int updates = 0;
    int doneAtUpdate = -1;
    int blinks = 0;

private:
    int32_t m_kind;
    int32_t m_item;
};

} // namespace stationfixture
