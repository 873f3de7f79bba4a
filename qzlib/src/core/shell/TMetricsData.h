#pragma once

// What the metrics handler keeps between game-state changes: the last value of every name, a
// stopwatch per name, the play time of this and earlier runs, and where records go. Records
// are appended to the metrics file one line each; the play time lives in "time.dat" beside it.

#include "core/foundation/TString.h"

#include <cstdint>
#include <map>
#include <vector>

namespace OC50 {

class TMetricsData {
public:
    TMetricsData();
    // Writes the computer-specs records.
    ~TMetricsData();
    TMetricsData(const TMetricsData&) = delete;
    TMetricsData& operator=(const TMetricsData&) = delete;

    // The platform's clock, 0 without a platform.
    static std::uint32_t Now();

    // Milliseconds played in this run and the earlier ones.
    std::uint32_t GetTotalTime() const;

    void SetFolder(const TString& folder);
    const TString& GetFolder() const { return m_folder; }
    // A name without a leading "/" gets one; false (nothing changed) for a name that would
    // leave the folder.
    bool SetOutputFileName(const TString& name);
    const TString& GetOutputPath() const { return m_outputPath; }

    // The stored value of a game-state name; empty when never set.
    TString GetValue(const TString& name) const;
    void SetValue(const TString& name, const TString& value) { m_values[name] = value; }

    // Stopwatches: a value of 0 or more is a stopped one's milliseconds, a negative one a running
    // one's milliseconds minus the time it was started.
    bool HasStopwatch(const TString& name) const { return m_stopwatches.count(name) != 0; }
    std::int32_t GetStopwatch(const TString& name) const;
    void SetStopwatch(const TString& name, std::int32_t value) { m_stopwatches[name] = value; }
    // The reading in milliseconds; 0 for a name without stopwatch.
    std::int32_t GetStopwatchReading(const TString& name) const;

    // Appends one record line; dropped (nothing written) without an output file.
    void WriteRecord(const TString& name, const std::vector<TString>& fields) const;
    // The carried time from "time.dat": exactly 4 bytes, else 0; a missing file changes nothing.
    void LoadTime();
    // The total play time into "time.dat", replacing it in one step.
    void SaveTime() const;
    // Local date, time and total seconds: "05.03.2024,14:07:09,3725".
    TString FormatTimestamp() const;
    // A field as it stands in a record: numbers bare, everything else quoted.
    static std::string QuoteField(const TString& field);

private:
    void WriteComputerSpecs() const;

    std::map<TString, TString> m_values;
    std::map<TString, std::int32_t> m_stopwatches;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_carriedTime = 0;
    TString m_folder;
    TString m_outputFileName = "/metrics.txt";
    TString m_outputPath;
    TString m_timeFilePath;
};

} // namespace OC50
