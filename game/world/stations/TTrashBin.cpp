/*
 * Empties the waiter's tray as soon as her task here starts, without waiting for the throw's sound
 * and animation. Apart from that, Blink starts a swell that Update steps and copies to the
 * graphics as their scale.
 */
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
    m_swell.Set(1.0f, RangedFloat(element, "blink_max_scale", kSwellScale, 0.0f),
                RangedFloat(element, "blink_speed", kSwellSpeed, 0.0f));
    // Writes back the values already held, so that the setters run again after the load.
    SetPosition(GetPosition());
    SetLayer(GetLayer());
    // May be null, which StartTask allows for.
    m_hover = FindHoverElement("station");
}

void TTrashBin::Update(float seconds) {
    if (!m_swell.Step(seconds))
        return;
    if (TGraphics* graphics = GetGraphics())
        graphics->SetScale(m_swell.GetScale());
}

void TTrashBin::Blink() { m_swell.Start(); }

void TTrashBin::OnClick() { EnqueueForWaiter(); }

bool TTrashBin::HitTest(OC50::TVec2 point) { return HitTestAndStep(point, m_hover); }

void TTrashBin::StartTask() {
    TStation::StartTask();
    // A waiter back while the last throw still plays empties her tray without a second one.
    if (!m_hover || !m_hover->IsAnimating(-1)) {
        // Without a hover element there is no animation to wait for, so the sound plays at each
        // start.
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
