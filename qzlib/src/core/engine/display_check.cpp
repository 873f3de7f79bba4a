/*
 * Opens the display under a time limit and reports a failure on stderr and in the log. The opening
 * call runs on the caller's thread while a watchdog thread waits for it to finish; if the limit
 * passes first, the watchdog reports and ends the whole process.
 */
#include "core/engine/display_check.h"

#include "core/foundation/log.h"
#include "core/shell/setup_directories.h"
#include "platform/window/window_display.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace OC50 {

namespace {

void SayNoDisplay(const TString& gameName, const std::string& why) {
    SayDisplayLine(TString::FormatPrintf("ERROR: No display: %s. Set DISPLAY to a running X server's display, or "
                                         "start the game under xvfb-run -a -s '-screen 0 1024x768x24' as the "
                                         "README says.",
                                         why.c_str()),
                   gameName);
}

} // namespace

void SayDisplayLine(const TString& line, const TString& gameName) {
    std::fprintf(stderr, "%s\n", line.CStr());
    std::fflush(stderr);
    // A log that is already open is kept where it is.
    if (GetLogFilePath().IsEmpty()) {
        const TString folder = GetSpecialFolder(kFolderUserData, gameName);
        if (folder.IsNotEmpty())
            SetLogDirectory(folder.CStr());
    }
    WriteLog(line);
}

bool OpenGameDisplay(const TString& gameName, std::chrono::milliseconds answerLimit) {
    // A server that takes the connection and never answers would hold the first call for ever.
    std::mutex lock;
    std::condition_variable answered;
    // Guarded by the lock; as the wait's condition it also covers an opening that finishes before
    // the watchdog starts waiting.
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (answered.wait_for(hold, answerLimit, [&] { return done; }))
            return;
        const char* display = std::getenv("DISPLAY");
        // The limit is rounded up to whole seconds: 1500 ms reads as 2.
        SayNoDisplay(gameName, std::string("the X server at DISPLAY \"") + (display ? display : "") +
                                   "\" did not answer within " +
                                   std::to_string((answerLimit.count() + 999) / 1000) + " seconds");
        // The caller's thread is still stuck in the opening call, so the process ends without
        // unwinding or running exit handlers.
        std::_Exit(qzwin::kNoDisplayExitCode);
    });
    std::string why;
    const bool opened = qzwin::OpenDisplay(&why);
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    answered.notify_one();
    // The watchdog uses this function's locals by reference, so it must end before they do.
    watchdog.join();
    if (!opened)
        SayNoDisplay(gameName, why);
    return opened;
}

} // namespace OC50
