#include "core/foundation/log.h"

#include "platform/os/os_file_write.h"
#include "platform/os/os_files.h"
#include "platform/os/os_time.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

namespace OC50 {

namespace {

constexpr std::uint32_t kWrapLimit = 102400;
constexpr std::uint32_t kWrapTo = 51200;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
constexpr char kMemoryMaxTag[] = "__MEMORYMAX__";

struct LogState {
    // One lock over open, seek, write and close: lines from several threads never interleave and
    // the write position stays in step with the file.
    std::mutex lock;
    TString path;
    std::uint32_t position = 0;
    int memoryMax = 0;
};

LogState& State() {
    static LogState* state = new LogState; // never destroyed: threads may log during exit
    return *state;
}

int ParseMemoryMax(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

void SetLogDirectory(const char* folder) {
    LogState& state = State();
    const std::size_t tagLength = sizeof kMemoryMaxTag - 1;
    if (folder != nullptr && std::strncmp(folder, kMemoryMaxTag, tagLength) == 0) {
        // "__MEMORYMAX__=<n>": one separator character, then the number.
        const char* number = folder[tagLength] != '\0' ? folder + tagLength + 1 : folder + tagLength;
        std::lock_guard<std::mutex> hold(state.lock);
        state.memoryMax = ParseMemoryMax(number);
        return;
    }

    std::lock_guard<std::mutex> hold(state.lock);
    // An empty folder would put the log at the file system's root.
    if (folder == nullptr || *folder == '\0') {
        state.path = TString();
        return;
    }
    // A folder that cannot be made leaves the path set; its lines are then lost one by one.
    (void)qzos::MakeFolder(folder);
    const std::string path = std::string(folder) + "/logfile.txt";
    std::remove(path.c_str());
    state.path = TString(path.c_str());
    state.position = 0;
}

void WriteLog(const TString& message) {
    TString line = TString::Format("%s: ", qzos::LocalTimeText().c_str());
    line += message;
    line += "\n";

    LogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.path.IsEmpty()) return;

    std::uint32_t offset = state.position;
    std::string bytes;
    if (offset > kWrapLimit) {
        offset = kWrapTo;
        bytes = kWrapBanner;
    }
    bytes.append(line.CStr(), static_cast<std::size_t>(line.ByteLength()));
    const std::int64_t written = qzos::WriteFileAt(state.path.CStr(), offset, bytes);
    if (written < 0) return; // the file could not be opened: the line is lost
    state.position = offset + static_cast<std::uint32_t>(written);
}

TString GetLogFilePath() {
    LogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.path;
}

int GetMemoryCounter() {
    return 0;
}

int GetMemoryMaxCounter() {
    return 0;
}

} // namespace OC50
