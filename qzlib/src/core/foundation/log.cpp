#include "core/foundation/log.h"

#include "platform/gpu/gpu_errors.h"
#include "platform/os/os_file_write.h"
#include "platform/os/os_files.h"
#include "platform/os/os_time.h"

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace OC50 {

namespace {

constexpr std::uint32_t kWrapLimit = 102400;
constexpr std::uint32_t kWrapTo = 51200;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
constexpr char kMemoryMaxTag[] = "__MEMORYMAX__";
// A run says little before its log opens; a runaway writer must not grow the memory.
constexpr std::size_t kEarlyLineLimit = 256;
// Longer messages are cut, at the start of a character, with a note of how much was left out:
// one line must not reach the wrap point.
constexpr std::size_t kMessageLimit = 8192;

struct LogState {
    // One lock over open, seek, write and close: lines from several threads never interleave and
    // the write position stays in step with the file.
    std::mutex lock;
    TString path;
    std::uint32_t position = 0;
    int memoryMax = 0;
    TString lastDXError;
    // Held while this process logs into the folder: a second instance started meanwhile finds
    // it and adds to the log instead of deleting it under us.
    qzos::FolderClaim folderClaim;
    // Lines written while a run starts, before its log opens, in order.
    bool holdingEarlyLines = false;
    std::vector<std::string> earlyLines;
    std::function<void(const TString&)> observer;
};

LogState& LogStateOf() {
    static LogState* state = new LogState; // never destroyed: threads may log during exit
    return *state;
}

int ParseMemoryMax(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void WriteLine(std::string bytes);

TString Capped(const TString& message) {
    const auto size = static_cast<std::size_t>(message.ByteLength());
    if (size <= kMessageLimit) return message;
    const char* bytes = message.CStr();
    std::size_t cut = kMessageLimit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    TString capped(bytes, static_cast<int>(cut));
    capped += TString::FormatPrintf(" ... (%s more bytes)", std::to_string(size - cut).c_str());
    return capped;
}

} // namespace

void HoldEarlyLogLines() {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    state.holdingEarlyLines = true;
}

void SetLogDirectory(const char* folder) {
    LogState& state = LogStateOf();
    const std::size_t tagLength = sizeof kMemoryMaxTag - 1;
    if (folder != nullptr && std::strncmp(folder, kMemoryMaxTag, tagLength) == 0) {
        // "__MEMORYMAX__=<n>": one separator character, then the number.
        const char* number = folder[tagLength] != '\0' ? folder + tagLength + 1 : folder + tagLength;
        std::lock_guard<std::mutex> hold(state.lock);
        state.memoryMax = ParseMemoryMax(number);
        return;
    }

    std::unique_lock<std::mutex> hold(state.lock);
    // Lines kept until the log opened go first; with logging off they have nowhere to go.
    std::vector<std::string> early;
    early.swap(state.earlyLines);
    state.holdingEarlyLines = false;
    // An empty folder would put the log at the file system's root.
    if (folder == nullptr || *folder == '\0') {
        state.folderClaim.Release();
        state.path = TString();
        return;
    }
    // A folder that cannot be made leaves the path set; its lines are then lost one by one.
    (void)qzos::MakeFolder(folder);
    const std::string path = std::string(folder) + "/logfile.txt";
    state.position = 0;
    const bool alone = state.folderClaim.Claim(folder, [&path] { std::remove(path.c_str()); });
    if (!alone) {
        // Another running instance writes this log: ours go after its lines (past the limit,
        // that is the wrap point), never from byte 0 over them.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) state.position = static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, UINT32_MAX));
    }
    state.path = TString(path.c_str());
    hold.unlock();
    for (std::string& line : early) WriteLine(std::move(line));
}

namespace {
std::atomic<LogLineGate> gLineGate{nullptr};
} // namespace

void SetLogLineGate(LogLineGate gate) {
    gLineGate = gate;
}

void WriteLog(const TString& text) {
    const LogLineGate gate = gLineGate.load(std::memory_order_relaxed);
    if (gate && !gate()) return;
    WriteLogPastGate(text);
}

void WriteLogPastGate(const TString& text) {
    const TString message = Capped(text);
    TString line = TString::Format("%s: ", qzos::LocalTimeText().c_str());
    line += message;
    line += "\n";
    {
        LogState& state = LogStateOf();
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.observer) state.observer(message);
    }
    WriteLine(std::string(line.CStr(), static_cast<std::size_t>(line.ByteLength())));
}

namespace {

void WriteLine(std::string bytes) {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.holdingEarlyLines) {
        if (state.earlyLines.size() < kEarlyLineLimit) state.earlyLines.push_back(std::move(bytes));
        return;
    }
    if (state.path.IsEmpty()) return;

    // Under the file's lock, as another instance ("--multiple") may write the same log.
    const auto place = [&state](std::uint64_t size, std::string& text) -> std::uint64_t {
        std::uint64_t offset = state.position;
        // Lines of another instance since our last one: ours go after them, never over them.
        if (size > offset && size <= kWrapLimit) offset = size;
        // A log cut short or replaced behind our back: writing at the old place would leave a
        // run of zero bytes before the line.
        if (size < offset) offset = size;
        if (offset > kWrapLimit) {
            offset = kWrapTo;
            text.insert(0, kWrapBanner);
        }
        return offset;
    };
    std::uint64_t offset = 0;
    const std::int64_t written = qzos::WriteFileLocked(state.path.CStr(), place, std::move(bytes), &offset);
    if (written < 0) return; // the file could not be opened: the line is lost
    state.position = static_cast<std::uint32_t>(offset + static_cast<std::uint64_t>(written));
}

} // namespace

void SetLogObserver(std::function<void(const TString& message)> observer) {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    state.observer = std::move(observer);
}

TString GetLogFilePath() {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.path;
}

const char* GetDXErrorText(qzplatform::ErrorTable table, std::int32_t code) {
    thread_local std::string answer;
    answer = std::string(qzplatform::ErrorName(table, code)) + ": " + qzplatform::ErrorDescription(table, code);
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lastDXError = TString(answer.c_str());
    return answer.c_str();
}

const char* GetDXErrorText(std::int32_t code) { return GetDXErrorText(qzgpu::Errors(), code); }

TString GetLastDXErrorText() {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.lastDXError;
}

TString DXErrorLine(qzplatform::ErrorTable table, std::int32_t code, const char* file, int line) {
    return TString::FormatPrintf("DX Error: %s (0x%x), File %s, Line %d", GetDXErrorText(table, code),
                                 static_cast<unsigned>(code), file ? file : "", line);
}

TString DXErrorLine(std::int32_t code, const char* file, int line) {
    return DXErrorLine(qzgpu::Errors(), code, file, line);
}

int GetMemoryCounter() {
    return 0;
}

int GetMemoryMaxCounter() {
    return 0;
}

} // namespace OC50
