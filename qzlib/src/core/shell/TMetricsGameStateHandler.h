#pragma once

// The game-state handler that turns the game's state changes into metrics records. Every name
// is stored and drives a stopwatch of its own; block commands ("begin-status", "begin-session",
// "begin-elapsed-N", "add-state", "add-timer", "add-value", "end-...") define records written
// when the block ends, after N minutes of total play, or at shutdown. Derived classes decide
// where a record goes (OutputStatus).

#include "core/shell/TGameStateHandler.h"
#include "core/shell/TMetricsData.h"
#include "core/shell/TStatusBlock.h"

#include <map>

namespace OC50 {

class TMetricsGameStateHandler : public TGameStateHandler {
public:
    enum Mode { kIdle = 0, kSession = 1, kStatus = 2, kElapsed = 3, kSkipping = 4 };

    TMetricsGameStateHandler() = default;
    // Saves the time file; the computer-specs records follow with the data. Elapsed blocks still
    // due must be written by the derived class's destructor: OutputStatus is gone by now.
    ~TMetricsGameStateHandler() override;

    bool SetState(const char* name, const char* value) override;
    const char* GetState(const char* name, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryUnused() override;
    // Writes every session block, in the order of their names.
    void Finish() override;

    virtual void OutputStatus(TStatusBlock& block, TMetricsData& data) = 0;

    int GetMode() const { return m_mode; }
    bool IsReady() const { return m_ready; }
    TMetricsData& GetData() { return m_data; }

protected:
    // Writes, and forgets, the elapsed blocks whose minutes of total play have come.
    void WriteDueElapsedBlocks();

private:
    // Answers the name, or empty when the change was a block command or fell inside a block.
    TString RunBlockCommands(const TString& name, const TString& value);
    void BeginElapsed(const TString& name, const TString& value);
    void UpdateStopwatches(const TString& name, const TString& value);

    TMetricsData m_data;
    int m_mode = kIdle;
    bool m_ready = false;
    TStatusBlock* m_current = nullptr;
    std::unique_ptr<TStatusBlock> m_statusBlock;  // the "begin-status" block being defined
    std::map<TString, TStatusBlock> m_sessionBlocks;
    std::map<int, TStatusBlock> m_elapsedBlocks;
    TStatusBlock m_skipBlock;
    TString m_answer;  // what GetState answered last
};

} // namespace OC50
