#pragma once
// This process's sockets to the X server that DISPLAY names, watched through the kernel rather
// than through the window system's library: when the server goes away each of them hangs up at
// once, whichever library reads it next. A client library that lost its server may fault on
// the replies it never got, or be stopped by a broken pipe; while a watched connection is hung
// up, either ends the process on the display-lost path as well.
namespace qzos {

// The exit code of a process whose connection to the display died.
constexpr int kDisplayLostExitCode = 3;

// Called once when the display is found lost; the process then ends at once with
// kDisplayLostExitCode, without its exit handlers, which would wait on the dead connection.
void SetDisplayLostHandler(void (*handler)());

// Runs the handler and ends the process. Safe from any thread; the first caller wins.
[[noreturn]] void EndForLostDisplay();

// Guards faults and broken pipes from now on; nothing else changes while the display lives.
// Idempotent.
void GuardDisplayFaults();

// Notes every socket of this process connected to the display's server (none when DISPLAY
// names no X server); returns how many are watched. Call after each connection is opened.
int RecordDisplayConnections();

// True when a watched socket hung up. Async-signal-safe.
bool DisplayConnectionLost();

// Ends the process on the display-lost path when a watched socket hung up.
void CheckDisplayConnection();

// Brackets a call into the window system or its GL: the connection is checked on the way in
// and on the way out.
class DisplayCall {
public:
    DisplayCall() { CheckDisplayConnection(); }
    ~DisplayCall() { CheckDisplayConnection(); }
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;
};

} // namespace qzos
