/*
 * Reads the text of a status field from TMetricsData, or returns the constant itself.
 */
#include "core/shell/TGameStateValue.h"

#include "core/shell/TMetricsData.h"

namespace OC50 {

TString TStatusValue::GetText(const TMetricsData& data) const { return data.GetValue(m_text); }

TString TElapsedTimeValue::GetText(const TMetricsData& data) const {
    // Integer division drops the fraction: 1999 gives "1".
    return TString::FormatPrintf("%d", data.GetStopwatchReading(m_text) / 1000);
}

TString TConstValue::GetText(const TMetricsData&) const { return m_text; }

} // namespace OC50
