/*
 * Ties a screen's timer, default focus and data-file check to its life: the record of what is read
 * starts in the constructor, the timer and focus in Init.
 */
#include "game/core/screens/TScreenWindow.h"

#include "core/foundation/TDataElement.h"
#include "core/windows/TModalWindow.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/level_file.h"

namespace {

constexpr int kScreenTimerRepeating = 1;

bool IsScreenFile(TDataElement element) { return !IsLevelSessionFile(element); }

} // namespace

TScreenWindow::TScreenWindow() : m_reading(std::make_unique<OC50::TDataReading>(&IsScreenFile)) {}

TScreenWindow::TScreenWindow(int timerPeriodMs, bool takesDefaultFocus)
    : m_reading(std::make_unique<OC50::TDataReading>(&IsScreenFile)), m_timerPeriodMs(timerPeriodMs),
      m_takesDefaultFocus(takesDefaultFocus) {}

// The reading names what the screen's files hold besides what was read as it goes.
TScreenWindow::~TScreenWindow() = default;

// A derived class that overrides Init has to call this one, as TCustomLoader does, or it gets
// neither timer nor focus.
void TScreenWindow::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    SetTimer(m_timerPeriodMs, kScreenTimerRepeating);
    if (!m_takesDefaultFocus)
        return;
    if (OC50::TModalWindow* modal = GetParentModal())
        modal->SetDefaultFocus(this);
}
