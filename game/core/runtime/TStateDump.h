#pragma once
// The game's state as canonical text, one "section: key=value" line each, for headless runs that
// compare a play-through with a reviewed one. Each part of the game adds a named section once;
// Write calls every section in name order, so the text does not depend on who added first.
// Numbers are written in whole hundredths, so a dump reads the same on every build. Main thread
// only.

#include "core/foundation/TString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TStateDump {
public:
    using TWriter = std::function<void(TStateDump& dump)>;

    // A later section of the same name replaces the earlier one.
    static void AddSection(const std::string& name, TWriter writer);
    static void ClearSections();
    // Every section's lines.
    static std::string Write();

    void Add(const std::string& key, int64_t value);
    // To 1/100, rounded half away from zero; "nan", "inf" and "-inf" for the others.
    void Add(const std::string& key, double value);
    void Add(const std::string& key, float value) { Add(key, double(value)); }
    void Add(const std::string& key, int32_t value) { Add(key, int64_t(value)); }
    void Add(const std::string& key, bool value) { Add(key, int64_t(value ? 1 : 0)); }
    // Bytes below 0x20, '\\' and 0x7F are written as "\xNN", so a value never breaks a line.
    void Add(const std::string& key, const std::string& value);
    void Add(const std::string& key, const char* value) { Add(key, std::string(value ? value : "")); }
    void Add(const std::string& key, const OC50::TString& value);

    // "1234.56"
    static std::string Hundredths(double value);
    // FNV-1a, 64 bits.
    static uint64_t Hash(const std::string& text);

private:
    explicit TStateDump(const std::string& section) : m_section(section) {}

    std::string m_section;
    std::string m_text;
};
