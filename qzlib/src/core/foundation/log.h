#pragma once

#include "core/foundation/TString.h"
#include "platform/error_table.h"

#include <cstdint>
#include <functional>

// The engine's diagnostic log, "logfile.txt" in the folder given at start-up. Each line is
// written at once (open, write, close), from any thread. Once the file has grown past 102,400
// bytes, writing goes back to byte 51,200, so the first 51,200 bytes (start-up) are always kept.
namespace OC50 {

// A folder: created when missing (one level), the log becomes folder + "/logfile.txt" and any
// old log there is deleted. Null (or an empty text) switches logging off. A text beginning with
// "__MEMORYMAX__" followed by one character and a number only records that number.
void SetLogDirectory(const char* folder);

// A run starts: from now until the next SetLogDirectory, lines are kept (the first 256) and go to
// the log first when a folder opens it; logging switched off drops them. The engine's start calls
// it before it reads its settings, long before the log folder is known.
void HoldEarlyLogLines();

// Appends "<local time>: <message>\n". Dropped without a sound when the file cannot be written.
void WriteLog(const TString& message);

// A gate every WriteLog line of the calling thread passes first (a script's run counts the lines
// written while it is open); false drops the line. Null: every line is written.
using LogLineGate = bool (*)();
void SetLogLineGate(LogLineGate gate);
// WriteLog past the gate: the engine's own report of how a run ended, which the lines the run
// wrote must not push out.
void WriteLogPastGate(const TString& message);

// The current log file path; empty while logging is off.
TString GetLogFilePath();

// Hears every message WriteLog is given (without the time), on the thread that logs it and while
// the log is held, so it must not log itself; a headless run fails on the lines it watches for
// even when the file has wrapped. An empty function stops it.
void SetLogObserver(std::function<void(const TString& message)> observer);

// A fixed message kept in format-escaped form: each "%%" is written as "%".
inline void WriteLogLiteral(const char* text) { WriteLog(UnescapePercent(TString(text))); }

// The text of a platform layer's result code, from that layer's table: its name, ": " and its
// description. Valid on the calling thread until its next call; also kept as the last error text.
const char* GetDXErrorText(qzplatform::ErrorTable table, std::int32_t code);
TString GetLastDXErrorText();
// "DX Error: <text> (0x<code>), File <file>, Line <line>": the line every failed device call logs,
// the GPU's and the sound's alike.
TString DXErrorLine(qzplatform::ErrorTable table, std::int32_t code, const char* file, int line);
// The same for a GPU device result code.
const char* GetDXErrorText(std::int32_t code);
TString DXErrorLine(std::int32_t code, const char* file, int line);

// Memory counters shown by the renderer's statistics; nothing updates them, so both read 0.
int GetMemoryCounter();
int GetMemoryMaxCounter();

} // namespace OC50
