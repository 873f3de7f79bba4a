#include "game/world/stations/TTrashBin.h"

#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/characters/TWaiter.h"

TTrashBin::TTrashBin() : TStation(1, 0) { LoadFromXml(GetStationConfig(kTrashBin, 1, 0, 0)); }

int32_t TTrashBin::GetType() { return kTrashBin; }

void TTrashBin::LoadFromXml(TDataElement element) {
    TStation::LoadFromXml(element);
    m_blinkMax = RangedFloat(element, "blink_max_scale", kSwellScale, 0.0f);
    m_blinkSpeed = RangedFloat(element, "blink_speed", kSwellSpeed, 0.0f);
    SetPosition(GetPosition());
    SetLayer(GetLayer());
    m_hover = FindHoverElement("station");
}

void TTrashBin::Update(float seconds) {
    if (m_direction == 0)
        return;
    m_scale += static_cast<float>(m_direction) * seconds * m_blinkSpeed;
    if (m_direction > 0 && m_scale > m_blinkMax) {
        m_scale = m_blinkMax;
        m_direction = -1;
    } else if (m_direction < 0 && m_scale < 1.0f) {
        m_scale = 1.0f;
        m_direction = 0;
    }
    if (TGraphics* graphics = GetGraphics())
        graphics->SetScale(m_scale);
}

void TTrashBin::Blink() {
    if (m_direction != 0 || !(m_blinkSpeed > 0.0f))
        return;
    m_direction = 1;
    m_scale = 1.0f;
}

void TTrashBin::OnClick() { EnqueueForWaiter(); }

bool TTrashBin::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_hover); }

void TTrashBin::StartTask() {
    TStation::StartTask();
    // A waiter back while the last throw still plays empties her tray without a second one.
    if (!m_hover || !m_hover->IsAnimating(-1)) {
        PlayGameSound("audio/sfx/trashbin.ogg");
        PlayUnlessAnimating(m_hover);
    }
    FinishTask();
}

void TTrashBin::FinishTask() {
    if (TWaiter* waiter = LevelWaiter())
        waiter->ClearTray();
    TStation::FinishTask();
}
