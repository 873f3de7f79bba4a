/*
 * Keeps the figures that metrics records are made from and writes those records as comma-separated
 * lines. Play time is the platform clock since construction plus a carried amount that LoadTime
 * reads from disk and SaveTime writes back. Loading, saving and records need a folder, so
 * SetFolder has to come first; before that these calls return without effect. The destructor
 * appends a description of the computer, which needs both the folder and a living platform.
 */
#include "core/shell/TMetricsData.h"

#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "platform/os/os_atomic_write.h"
#include "platform/os/os_file_write.h"
#include "platform/os/os_files.h"
#include "platform/os/os_time.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace OC50 {

namespace {

// Two's-complement arithmetic on the stopwatch words without signed overflow.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

} // namespace

TMetricsData::TMetricsData() : m_startTime(Now()) {}

TMetricsData::~TMetricsData() { WriteComputerSpecs(); }

std::uint32_t TMetricsData::Now() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetTime() : 0u;
}

// Unsigned subtraction stays right when the clock wraps past 32 bits: a start at 4294967000 and a
// reading of 704 give 1000 ms.
std::uint32_t TMetricsData::GetTotalTime() const { return Now() - m_startTime + m_carriedTime; }

void TMetricsData::SetFolder(const TString& folder) {
    m_folder = folder;
    m_outputPath = m_folder + m_outputFileName;
    m_timeFilePath = m_folder + "/time.dat";
}

bool TMetricsData::SetOutputFileName(const TString& name) {
    TString file = name;
    if (file.IsEmpty() || file.CStr()[0] != '/')
        file = TString("/") + file;
    const std::string_view text = file.CStr();
    // Each part between slashes is checked, the last one included: "a/../b" is refused, while
    // "a..b" is one part and passes. Members change only after the loop, so a refusal keeps the
    // old name.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('/', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(at, end - at) == "..")
            return false;
        at = end + 1;
    }
    m_outputFileName = file;
    m_outputPath = m_folder + m_outputFileName;
    return true;
}

TString TMetricsData::GetValue(const TString& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? TString() : it->second;
}

std::int32_t TMetricsData::GetStopwatch(const TString& name) const {
    const auto it = m_stopwatches.find(name);
    return it == m_stopwatches.end() ? 0 : it->second;
}

std::int32_t TMetricsData::GetStopwatchReading(const TString& name) const {
    const std::int32_t value = GetStopwatch(name);
    // A watch started from zero at 5000 holds -5000, so at clock 8000 it reads 3000.
    return value >= 0 ? value : Wrap(static_cast<std::uint32_t>(value) + Now());
}

// Only the first character tells a number: "12.5" stays bare, "-5" and an empty field are quoted.
// A quote inside is doubled, so the field a"b becomes "a""b".
std::string TMetricsData::QuoteField(const TString& field) {
    const std::string_view text = field.CStr();
    // A quote or a line end would break the record too, so they are enclosed like a comma.
    const bool quoted = text.empty() || text[0] < '0' || text[0] > '9' ||
                        text.find_first_of(",\"\r\n") != std::string_view::npos;
    std::string out;
    out.reserve(text.size() + 2);
    if (quoted)
        out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    if (quoted)
        out += '"';
    return out;
}

TString TMetricsData::FormatTimestamp() const {
    const qzos::LocalDateTime now = qzos::LocalNow();
    // The commas make this three columns of a record, so WriteRecord adds it without QuoteField.
    // Whole seconds are cut, not rounded: 3725999 ms give 3725.
    return TString::FormatPrintf("%02d.%02d.%04d,%02d:%02d:%02d,%d", now.day, now.month, now.year, now.hour,
                                 now.minute, now.second, static_cast<int>(GetTotalTime() / 1000u));
}

void TMetricsData::WriteRecord(const TString& name, const std::vector<TString>& fields) const {
    // Without a folder the path would name the root of the file system.
    if (m_folder.IsEmpty())
        return;
    std::string line = name.CStr();
    line += ',';
    line += FormatTimestamp().CStr();
    for (const TString& field : fields) {
        line += ',';
        line += QuoteField(field);
    }
    line += "\r\n";
    qzos::AppendToFile(m_outputPath.CStr(), line);
}

// Replaces the carried time instead of adding to it, so a second load does not count earlier runs
// twice.
void TMetricsData::LoadTime() {
    if (m_folder.IsEmpty())
        return;
    std::FILE* file = qzos::OpenStream(m_timeFilePath.CStr(), "rb");
    if (!file)
        return;
    // Room for one byte more than a valid file holds, so that a longer file shows as 5 bytes read
    // and is refused.
    unsigned char bytes[5] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // Anything but exactly 4 bytes is not a time this handler wrote.
    m_carriedTime = got != 4 ? 0u
                             : static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24;
}

void TMetricsData::SaveTime() const {
    if (m_folder.IsEmpty())
        return;
    const std::uint32_t total = GetTotalTime();
    // Lowest byte first, as LoadTime puts them together: 1000 ms is stored as E8 03 00 00.
    const char bytes[4] = {static_cast<char>(total & 0xFF), static_cast<char>((total >> 8) & 0xFF),
                           static_cast<char>((total >> 16) & 0xFF), static_cast<char>((total >> 24) & 0xFF)};
    std::string error;
    if (!qzos::WriteFileAtomic(m_timeFilePath.CStr(), std::string_view(bytes, 4), std::string(), &error))
        WriteLog(TString::FormatPrintf("ERROR: Play time not saved to %s: %s", m_timeFilePath.CStr(), error.c_str()));
}

void TMetricsData::WriteComputerSpecs() const {
    if (m_folder.IsEmpty() || !TPlatform::GetInstance())
        return;
    TPlatform::SetSetting("getspecs", m_folder);
    const TString specs = TPlatform::GetSetting("specs");
    if (specs.IsEmpty())
        return;
    TXmlDocument document;
    document.Parse(specs.CStr());
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (!root)
        return;
    std::vector<TString> names;
    std::vector<TString> texts;
    // Names and texts are filled in step, so column n of the first record titles column n of the
    // second.
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        names.emplace_back(child->Value());
        texts.push_back(ElementText(child));
    }
    WriteRecord("ComputerSpecFields", names);
    WriteRecord("ComputerSpecs", texts);
}

} // namespace OC50
