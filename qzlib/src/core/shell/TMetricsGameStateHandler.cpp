/*
 * Runs each incoming state change through a small mode machine: block commands build lists of
 * values to report, and other changes outside a block update a stopwatch and the stored value.
 * SetState, GetState and the queries first write elapsed blocks that have come due, so timed
 * records depend on the game calling in regularly. Nothing timed is written until a data folder or
 * output file has been announced. One pointer marks the block being defined, and clearing it at
 * the "end-" command releases an elapsed block for writing.
 */
#include "core/shell/TMetricsGameStateHandler.h"

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace OC50 {

namespace {

bool StartsWith(const TString& text, std::string_view prefix) {
    return std::string_view(text.CStr()).substr(0, prefix.size()) == prefix;
}

// The text from a character index on, empty when it is shorter.
TString From(const TString& text, std::size_t index) {
    const std::string_view view = text.CStr();
    return index < view.size() ? TString(view.data() + index, static_cast<int>(view.size() - index)) : TString();
}

// A signed decimal number from the text's leading characters, 0 when there is none; numbers
// beyond the 32-bit range stop at its ends.
int LeadingInt(const TString& text) {
    errno = 0;
    // Read wider than int, so that a value outside the int range can be seen and cut to its ends.
    const long long value = std::strtoll(text.CStr(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

constexpr std::size_t kTimerPrefix = 13;  // "elapsed-time" and one separator
constexpr std::size_t kElapsedPrefix = 14;  // "begin-elapsed" and one separator

} // namespace

TMetricsGameStateHandler::~TMetricsGameStateHandler() {
    if (m_ready)
        m_data.SaveTime();
    m_current = nullptr;
}

void TMetricsGameStateHandler::WriteDueElapsedBlocks() {
    while (m_ready && !m_elapsedBlocks.empty()) {
        // The map is ordered by minutes, so the first block is the next one due and the loop can
        // stop at the first that is not.
        auto first = m_elapsedBlocks.begin();
        // A block still being defined waits for its "end-".
        if (&first->second == m_current)
            break;
        // Whole minutes count: a block for 15 waits at 899999 ms, which is 14 minutes, and is
        // written from 900000 ms on.
        if (m_data.GetTotalTime() / 60000u < static_cast<std::uint32_t>(first->first > 0 ? first->first : 0))
            break;
        OutputStatus(first->second, m_data);
        m_elapsedBlocks.erase(first);
    }
}

bool TMetricsGameStateHandler::SetState(const char* nameText, const char* valueText) {
    const TString name(nameText ? nameText : "");
    const TString value(valueText ? valueText : "");
    // Due blocks go out first, so they are written before this change is stored.
    WriteDueElapsedBlocks();
    const TString answer = RunBlockCommands(name, value);
    // An empty name outside a block also ends here, without a value or a stopwatch.
    if (answer.IsEmpty())
        return true;
    if (answer == "commondatadir")
        return false;
    if (answer == "userdatadir") {
        m_data.SetFolder(value);
        TPlatform::SetSetting("collectspecs", value);
        m_data.LoadTime();
        m_ready = true;
        return false;
    }
    if (answer == "outputfile") {
        if (!m_data.SetOutputFileName(value)) {
            WriteLog(TString::FormatPrintf("Warning: Metrics output file %s refused: it leaves the data folder.",
                                           value.CStr()));
            return false;
        }
        m_data.LoadTime();
        m_ready = true;
        return false;
    }
    UpdateStopwatches(name, value);
    m_data.SetValue(name, value);
    return false;
}

TString TMetricsGameStateHandler::RunBlockCommands(const TString& name, const TString& value) {
    switch (m_mode) {
    case kIdle:
        if (name == "begin-status") {
            m_mode = kStatus;
            m_statusBlock = std::make_unique<TStatusBlock>();
            m_statusBlock->SetName(value);
            m_current = m_statusBlock.get();
        } else if (name == "begin-session") {
            m_mode = kSession;
            // A session name used again opens the same block, and new entries join those already
            // there.
            m_current = &m_sessionBlocks[value];
            m_current->SetName(value);
        } else if (StartsWith(name, "begin-elapsed")) {
            BeginElapsed(name, value);
        } else {
            return name;
        }
        return TString();
    case kSkipping:
        if (StartsWith(name, "end-")) {
            m_mode = kIdle;
            m_current = nullptr;
        }
        return TString();
    default:
        // Any "end-" name closes the open block; what follows the dash is not compared.
        if (StartsWith(name, "end-")) {
            if (m_mode == kStatus && m_statusBlock) {
                OutputStatus(*m_statusBlock, m_data);
                m_statusBlock.reset();
            }
            m_current = nullptr;
            m_mode = kIdle;
        } else if (m_current) {
            // After a refused "begin-elapsed" there is no block: its lines add nothing.
            if (name == "add-state")
                m_current->Add(std::make_shared<TStatusValue>(value));
            else if (name == "add-timer")
                m_current->Add(std::make_shared<TElapsedTimeValue>(value));
            else if (name == "add-value")
                m_current->Add(std::make_shared<TConstValue>(value));
        }
        // Changes that arrive while a block is open are taken and dropped.
        return TString();
    }
}

void TMetricsGameStateHandler::BeginElapsed(const TString& name, const TString& value) {
    // Set before the number is checked, so the lines of a refused block are still swallowed up to
    // its "end-".
    m_mode = kElapsed;
    m_current = nullptr;
    const int minutes = LeadingInt(From(name, kElapsedPrefix));
    if (minutes == 0) {
        m_data.WriteRecord("TKestrelHandlerError", {TString("Incorrect time value in: ") + name});
        return;
    }
    // At 16 full minutes played, "begin-elapsed-17" defines a block, while 16 and 15 are skipped
    // as already past. Negative numbers are skipped too.
    if (minutes > 0 && static_cast<std::uint32_t>(minutes) > m_data.GetTotalTime() / 60000u) {
        m_current = &m_elapsedBlocks[minutes];
        m_current->SetName(value);
        return;
    }
    m_mode = kSkipping;
    m_current = &m_skipBlock;
}

void TMetricsGameStateHandler::UpdateStopwatches(const TString& name, const TString& value) {
    // The stopwatch named after the prefix takes the number as it is: "elapsed-time-level" with
    // "5000" sets "level" to 5000 ms, stopped.
    if (StartsWith(name, "elapsed-time")) {
        m_data.SetStopwatch(From(name, kTimerPrefix), LeadingInt(value));
        return;
    }
    const std::uint32_t now = TMetricsData::Now();
    const std::int32_t s = m_data.GetStopwatch(name);
    // Example: "3" at clock 10000 stores -10000; "0" at 14000 stops it at 4000; "restart" at 20000
    // stores -16000, so at 21000 it reads 5000. Stopping a stopped watch or restarting a running
    // one leaves its value.
    if (value == "0") {
        if (s < 0)
            m_data.SetStopwatch(name, static_cast<std::int32_t>(static_cast<std::uint32_t>(s) + now));
        else
            m_data.SetStopwatch(name, s);
    } else if (StartsWith(value, "restart")) {
        if (s >= 0)
            m_data.SetStopwatch(name, static_cast<std::int32_t>(static_cast<std::uint32_t>(s) - now));
        else
            m_data.SetStopwatch(name, s);
    } else {
        m_data.SetStopwatch(name, static_cast<std::int32_t>(0u - now));
    }
}

const char* TMetricsGameStateHandler::GetState(const char* nameText, const char* value) {
    WriteDueElapsedBlocks();
    const TString name(nameText ? nameText : "");
    if (!StartsWith(name, "elapsed-time"))
        return value;
    m_answer = TString::FormatPrintf("%12d", m_data.GetStopwatchReading(From(name, kTimerPrefix)));
    // The text lives in the handler and changes with the next "elapsed-time" question.
    return m_answer.CStr();
}

bool TMetricsGameStateHandler::QueryRestartMode() {
    WriteDueElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
    WriteDueElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
    WriteDueElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryUnused() {
    WriteDueElapsedBlocks();
    return false;
}

void TMetricsGameStateHandler::Finish() {
    // Blocks stay in the map, so another call writes them again.
    for (auto& [name, block] : m_sessionBlocks)
        OutputStatus(block, m_data);
    m_finished = true;
}

} // namespace OC50
