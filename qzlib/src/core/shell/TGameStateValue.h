#pragma once

// One field of a status block: filled, when the block's record is written, from a stored
// game-state value, a stopwatch or a constant text.

#include "core/foundation/TString.h"

namespace OC50 {

class TMetricsData;

class TGameStateValue {
public:
    explicit TGameStateValue(const TString& text) : m_text(text) {}
    virtual ~TGameStateValue() = default;
    TGameStateValue(const TGameStateValue&) = delete;
    TGameStateValue& operator=(const TGameStateValue&) = delete;

    virtual TString GetText(const TMetricsData& data) const = 0;

protected:
    TString m_text;
};

// The last value stored under a game-state name; empty for a name never set.
class TStatusValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetText(const TMetricsData& data) const override;
};

// A stopwatch's reading in whole seconds; "0" for a name without stopwatch.
class TElapsedTimeValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetText(const TMetricsData& data) const override;
};

class TConstValue : public TGameStateValue {
public:
    using TGameStateValue::TGameStateValue;
    TString GetText(const TMetricsData& data) const override;
};

} // namespace OC50
