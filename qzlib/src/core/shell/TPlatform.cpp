/*
 * Brings the engine's global services up and down around a single platform object and forwards
 * everyday calls to the platform data it owns. Construction and destruction are fixed sequences,
 * in which optional subsystems take part through registered service hooks and finished steps are
 * reported to a trace hook. Settings are static, so they work before the platform data is there
 * and after it is gone. The last part of the shutdown relies on this: it asks the metrics host for
 * permission, posts the head of the metrics file, and only then closes HTTP, settings and files.
 */
#include "core/shell/TPlatform.h"

#include "core/foundation/TBlockingWait.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/TRandom.h"
#include "core/foundation/TTaskList.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/create_guid.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TGameState.h"
#include "core/shell/TGameStateHandler.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/shell/TSimpleHttp.h"
#include "core/shell/TStringTable.h"
#include "core/shell/compute_computer_id.h"
#include "platform/net/net_http.h"
#include "platform/os/os_atomic_write.h"
#include "platform/os/os_time.h"
#include "platform/os/os_clock.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace OC50 {

namespace {

// Set in the constructor before the platform data is attached and cleared in the destructor before
// that data is deleted, so a non-null instance does not prove that its data is there.
TPlatform* gInstance = nullptr;

void Trace(const char* step) {
    if (PlatformServices().traceStep)
        PlatformServices().traceStep(step);
}

// Runs a service when its subsystem registered one.
template <typename F, typename... Args>
void Call(const F& service, Args&&... args) {
    if (service)
        service(std::forward<Args>(args)...);
}

// A 32 by 32 arrow with an 8-bit palette.
const unsigned char kSystemCursorPng[597] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x03, 0x00, 0x00, 0x00, 0x44, 0xA4, 0x8A,
    0xC6, 0x00, 0x00, 0x00, 0x09, 0x50, 0x4C, 0x54, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
    0xFF, 0xFF, 0x83, 0xDD, 0xCF, 0xD2, 0x00, 0x00, 0x00, 0x03, 0x74, 0x52, 0x4E, 0x53, 0x00, 0xFF,
    0xFF, 0x44, 0x50, 0xD6, 0x21, 0x00, 0x00, 0x01, 0xA2, 0x74, 0x45, 0x58, 0x74, 0x43, 0x6F, 0x6D,
    0x6D, 0x65, 0x6E, 0x74, 0x00, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78,
    0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x2E,
    0x63, 0x11, 0xCC, 0x00, 0x00, 0x00, 0x4A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0xE5, 0xD2, 0x3B,
    0x0E, 0x00, 0x20, 0x0C, 0x02, 0xD0, 0xD2, 0xFB, 0x1F, 0xDA, 0xFA, 0x9F, 0x5A, 0x34, 0xC6, 0xC1,
    0xC8, 0xFC, 0xC2, 0x02, 0x02, 0x21, 0x01, 0x13, 0x50, 0x30, 0x40, 0x84, 0x81, 0x58, 0x64, 0x10,
    0x8A, 0x02, 0x22, 0x51, 0x41, 0x20, 0x1A, 0xF0, 0x45, 0x07, 0xAE, 0x18, 0xC0, 0x13, 0x13, 0x38,
    0x62, 0x07, 0xE8, 0x55, 0x60, 0x9B, 0x02, 0x38, 0x19, 0x7D, 0xE5, 0x16, 0x6F, 0x54, 0x7C, 0x9D,
    0x04, 0xC9, 0x53, 0x01, 0x0F, 0x99, 0x72, 0x62, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82,
};

// The settings request writes its answer here and IsPostingSuspended reads it, in this run and in
// later ones.
constexpr const char* kSettingsAnswer = "user:postsettings.xml";
constexpr const char* kMetricsFile = "user:metrics.txt";
// A name that never resolves: nothing leaves the machine until a host is configured.
constexpr const char* kDefaultSite = "metrics.invalid";
// The most one exit sends; what lies beyond stays in the file for a later exit.
constexpr unsigned kMetricsHeadBytes = 65536;

// Leading blanks, a sign and digits; no digits read as 0, too many saturate.
long long ReadSaturatedInteger(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    const long long limit = std::numeric_limits<long long>::max();
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        // Tested before multiplying, so nothing overflows: 922337203685477580 followed by 7 is
        // exactly the limit, followed by 8 it becomes the limit as well, and further digits keep
        // it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

// The host part of "site", without a port.
std::string SiteHost(const std::string& site) {
    // A bracketed IPv6 address holds colons of its own: "[::1]:8080" gives "[::1]". Without the
    // closing bracket find answers npos, npos + 1 is 0, and the host is empty.
    if (!site.empty() && site[0] == '[')
        return site.substr(0, site.find(']') + 1);
    return site.substr(0, site.find_first_of(":/"));
}

// The computer id is identifying, so it travels only over verified https; a host whose every
// address is on the loopback interface is this machine, where nothing leaves it (the request
// then keeps to those addresses).
void SetPostRequest(TSimpleHttp& http, const TString& path, bool post, const TString& outputFile) {
    // The scheme and the address restriction come from the same test, so plain http goes together
    // with loopback-only. Splitting them could send the id unencrypted to another machine.
    const std::string site = TPlatform::GetSetting("site", kDefaultSite).CStr();
    const bool loopback = qznet::IsLoopbackHost(SiteHost(site));
    http.SetRequest(TString(((loopback ? "http://" : "https://") + site + path.CStr()).c_str()), post, outputFile);
    http.SetLoopbackOnly(loopback);
}

// The query of the settings request; by default the game's name.
TString PostSettingsQuery() {
    // A configured text is used as it stands and brings its own "?"; only the default game name is
    // escaped.
    return TPlatform::GetSetting("postsettingsparam", TString("?game=") + UrlEncode(TPlatform::GetSetting("gamename")));
}

void WaitForRequest(const TSimpleHttp& http) {
    const TBlockingWait waiting;
    // Every request ends within the HTTP time-outs.
    while (http.GetStatus() == 0)
        SleepWaitStep();
}

// Up to the first 64 KiB of the metrics file; false when it is missing or does not open.
bool ReadMetricsHead(std::string* head) {
    if (!FileExists(TString(kMetricsFile)))
        return false;
    TFile* file = FileOpen(kMetricsFile, 0);
    if (!file)
        return false;
    head->resize(kMetricsHeadBytes);
    head->resize(FileRead(file, head->data(), kMetricsHeadBytes));
    FileClose(file);
    return true;
}

// Removes what the host accepted from the front of the metrics file, so every record leaves
// once and the file does not grow without end. Left alone if its head changed meanwhile.
void DropSentMetrics(const std::string& sent) {
    // Only a file on disk can be rewritten; a name that resolves elsewhere is left as it is.
    const TFileMapValue target = ResolveFilePath(TString(kMetricsFile), true);
    if (!target.IsDisk())
        return;
    std::ifstream in(target.path.CStr(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail())
        return;
    // The file is shortened only if it still starts with the bytes sent; a shorter or replaced
    // file fails this test.
    if (content.compare(0, sent.size(), sent) != 0)
        return;
    std::string error;
    // Records appended behind the sent part are kept: after 65536 of 70000 bytes went out, the
    // last 4464 remain.
    if (!qzos::WriteFileAtomic(target.path.CStr(), std::string_view(content).substr(sent.size()), std::string(), &error))
        WriteLog(TString::FormatPrintf("ERROR: Cannot shorten %s: %s", kMetricsFile, error.c_str()));
}

} // namespace

TPlatform* TPlatform::GetInstance() { return gInstance; }

void TPlatform::Destroy() {
    // The destructor clears gInstance itself, partway through, and deleting null does nothing, so
    // a second call has no effect.
    delete gInstance;
}

namespace {

// Tasks and clocks run on the platform's time, which a host's pause holds still.
std::uint32_t PlatformClockTime() {
    const TPlatform* platform = TPlatform::GetInstance();
    // Without an instance the monotonic clock answers; it does not stop for a host's pause.
    return platform ? platform->GetTime() : static_cast<std::uint32_t>(qzos::MonotonicMs());
}

} // namespace

TPlatform::TPlatform(TPlatformData* data) {
    const TPlatformServices& services = PlatformServices();

    TSettings::EvaluateCheatMode();
    Trace("cheatmode");
    // JPEG-2000 decoding (OpenJPEG) needs no process-wide set-up or clean-up.

    gInstance = this;
    Trace("singleton");

    // Stored before the platform data is known, so the setting hook does not see them.
    SetSetting("memorymax", TString::FormatPrintf("%d", 536870912));
    SetSetting("virtualvram", TString::FormatPrintf("%d", 54525952));
    const TString& commandLine = TPlatformData::CommandLine();
    bool found = false;
    const TString url = GetSwitchValue(commandLine, "-url=", &found);
    if (found)
        SetSetting("downloadurl", url);
    if (commandLine.Find(TString("--stringtest")) >= 0)
        SetSetting("stringtest", "1");
    Trace("derivedsettings");

    // The platform owns the data from here on; the destructor deletes it.
    m_data = data;
    Trace("platformdata");
    // Only now, because PlatformClockTime reaches through the instance into the data.
    TClock::SetTimeSource(&PlatformClockTime);

    std::uint32_t key[12];
    // Three GUIDs of four words each fill words 0-3, 4-7 and 8-11 of the seed.
    for (int i = 0; i < 3; ++i)
        OC50::CreateGuid(key + 4 * i);
    m_data->GetRandom().SeedArray(key, 12);
    Trace("random");

    Call(services.createWindowScript, m_data->GetWindowManager());
    Trace("windowscript");

    // Kept as a setting, which outlives the platform data; the exit post uses it when no other id
    // is set.
    SetSetting("computerid", ComputeComputerId());
    Trace("computerid");

    SetUserDataFolder(m_data->GetUserDataFolder());
    SetCommonDataFolder(m_data->GetCommonDataFolder());
    SetDesktopFolder(m_data->GetDesktopFolder());
    if (GetSettingBool("kestrel"))
        SetKestrelMode(true);
    Trace("folders");

    // False only asks whether posting is switched on and not suspended; no request is sent here.
    // Without kestrel mode or that permission no metrics handler is added.
    if (GetSettingBool("kestrel") || PostSettings(false)) {
        TGameState::GetInstance();
        if (services.createMetricsHandler)
            TGameState::AddHandler(services.createMetricsHandler());
    }
    Trace("metrics");

    InitFileSystem();
    // The built-in cursor belongs to the file system's start-up, but its bytes live here.
    RegisterSystemCursorImage();
    Trace("filesystem");

    if (m_data->GetStringTable()->LoadStartupFiles()) Call(services.enableScriptLabels, m_data->GetWindowManager());
    Trace("strings");

    m_data->SetBuildTag();
    WriteLog(TString::FormatPrintf("%s, version %s.", m_data->GetGameName().CStr(), m_data->GetVersion().CStr()));
    // The exit requests read name and version from the settings, because the platform data is
    // deleted before they run.
    SetSetting("gamename", m_data->GetGameName());
    SetSetting("version", m_data->GetVersion());
    Trace("version");

    Call(services.registerOggSource);
    Trace("ogg");

    m_data->GetAssetManager()->Update();
    Trace("loader");

    if (GetSettingBool("noflipcenter"))
        Call(services.setNoFlipCenter);
    Trace("noflipcenter");
}

TPlatform::~TPlatform() {
    const TPlatformServices& services = PlatformServices();
    // Clocks must let go of PlatformClockTime before the data it reads is deleted.
    TClock::SetTimeSource(nullptr);

    Call(services.releaseSilhouetteScratch);
    Trace("silhouettes");

    m_data->DeleteWindowManager();
    Trace("windowmanager");

    m_data->GetTaskList().DeleteAll();
    Trace("tasks");

    Call(services.destroyVectorFontDrawer);
    Trace("vectorfonts");

    // Loading ends and its finished results are released while renderer and sound manager still
    // exist; both are destroyed next. A missing asset manager or loader is skipped.
    if (TAssetManager* assets = m_data->GetAssetManager()) {
        if (TLoader* loader = assets->GetLoader()) {
            loader->Join();
            loader->Stop();
            loader->ReleaseFinished();
        }
    }
    Trace("loaderstopped");

    Call(services.destroyRenderer);
    Trace("renderer");

    Call(services.destroySoundManager);
    Trace("soundmanager");

    // From here GetInstance answers null, so code run by the deletions below finds no platform
    // instead of one half taken down.
    gInstance = nullptr;
    Trace("singletoncleared");

    m_data->DeleteStringTable();
    m_data->DeleteAssetManager();
    delete m_data;
    m_data = nullptr;
    Trace("platformdatadeleted");

    // Only the static settings and the file layer are used from here on.
    if (PostSettings(true))
        PostExitMetrics();
    // Both posts have ended by now, as each waits for its request. Settings and files are closed
    // after them because the posts read their site, ids and data from there.
    TSimpleHttp::Shutdown();
    Trace("posts");

    TSettings::Clear();
    Trace("settingscleared");

    ShutdownFileSystem();
    Trace("filesystemshutdown");
}

std::uint32_t TPlatform::GetTime() const { return m_data->GetTime(); }

void TPlatform::Sleep(std::uint32_t ms) { TPlatformData::Sleep(ms); }

void TPlatform::PostQuitMessage(int exitCode) { m_data->PostQuit(exitCode); }

// The data is checked here because the instance is reachable in the constructor before the data is
// attached. The other forwarding methods read it unchecked and need a platform whose data is in
// place.
TWindowManager* TPlatform::GetWindowManager() const { return m_data ? m_data->GetWindowManager() : nullptr; }

TAssetManager* TPlatform::GetAssetManager() const { return m_data->GetAssetManager(); }

TStringTable* TPlatform::GetStringTable() const { return m_data->GetStringTable(); }

TTaskList* TPlatform::GetTaskList() const { return &m_data->GetTaskList(); }

void TPlatform::AddTask(TTask* task) { m_data->GetTaskList().Add(task); }

bool TPlatform::RemoveTask(TTask* task) { return m_data->GetTaskList().Remove(task); }

void TPlatform::SetCursor(const std::shared_ptr<TTexture>& texture, int x, int y) {
    // An image not loaded yet would show as the arrow.
    if (texture && PlatformServices().loadTextureNow)
        PlatformServices().loadTextureNow(texture);
    m_data->SetCursor(texture, x, y);
}

void TPlatform::ShowCursor(bool show) { m_data->ShowCursor(show); }

int TPlatform::GetMouseMode() const { return m_data->GetMouseMode(); }

bool TPlatform::IsDeviceAvailable() const { return m_data->IsDeviceAvailable(); }

bool TPlatform::SetClipboardText(const TString& text) { return m_data->SetClipboardText(text); }

TString TPlatform::GetClipboardText() const { return m_data->GetClipboardText(); }

void TPlatform::OpenUrl(const TString& link) { m_data->OpenUrl(link.CStr()); }

// Range and float draws share one generator, so each call moves the sequence for both.
int TPlatform::RandRange(int min, int max) { return m_data->GetRandom().Range(min, max); }

float TPlatform::RandFloat() {
    return UnitFloatFromWord(m_data->GetRandom().NextUInt32());
}

void TPlatform::CreateGuid(void* guid16) {
    if (!guid16)
        return;
    std::uint32_t words[4];
    // Qualified, because the bare name would mean this method and call itself.
    OC50::CreateGuid(words);
    std::memcpy(guid16, words, sizeof words);
}

bool TPlatform::InitSound() {
    return PlatformServices().initSound ? PlatformServices().initSound() : false;
}

TString TPlatform::GetSetting(const TString& key, const TString& defaultValue) {
    return TSettings::GetSetting(key, defaultValue);
}

void TPlatform::SetSetting(const TString& key, const TString& value) { TSettings::SetSetting(key, value); }

void TPlatform::EvaluateCheatMode() { TSettings::EvaluateCheatMode(); }

bool TPlatform::PostSettings(bool send) {
    // Posting has to be switched on in the settings; a stored suspension overrules that before
    // anything is sent.
    if (!GetSettingBool("postmetrics") || IsPostingSuspended())
        return false;
    if (!send)
        return true;
    TSimpleHttp http;
    // The answer goes to the file that IsPostingSuspended checks, so a host can stop the exit post
    // that would follow. The request's own status is not consulted.
    SetPostRequest(http, TString("/servlet/postSettings") + PostSettingsQuery(), false, kSettingsAnswer);
    http.Start(1);
    WaitForRequest(http);
    // A fresh answer counts at once.
    return !IsPostingSuspended();
}

bool TPlatform::IsPostingSuspended() {
    // A missing or unreadable answer, or one without the element or its date, suspends nothing.
    if (!FileExists(TString(kSettingsAnswer)))
        return false;
    TXmlDocument document;
    if (!document.LoadFile(kSettingsAnswer))
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    const TiXmlElement* disable = root ? root->FirstChildElement("disablepostmetrics") : nullptr;
    const char* until = disable ? disable->Attribute("until") : nullptr;
    if (!until)
        return false;
    // A negative number suspends without end, 0 or text without digits not at all, and a positive
    // one until the day it names, when posting resumes. An overlong number saturates and so
    // remains a date far ahead.
    const long long date = ReadSaturatedInteger(until);
    if (date < 0)
        return true;
    return date > 0 && qzos::LocalDateNumber() < date;
}

// Sends one piece of the metrics file and waits for the result. It works only with settings and
// files, since it runs after the platform data is deleted.
void TPlatform::PostExitMetrics() {
    std::string head;
    if (!ReadMetricsHead(&head) || head.empty())
        return;
    // The text sent stops at the first zero byte, which leaves with it.
    const size_t zero = head.find('\0');
    // For a head of "abc", a zero byte and "def", the text is "abc" and 4 bytes count as consumed;
    // "def" waits for a later exit. Without a zero byte substr takes everything, as npos reaches
    // to the end.
    const std::string text = head.substr(0, zero);
    const size_t consumed = zero == std::string::npos ? head.size() : zero + 1;

    const TString game = GetSetting("qzgamehandle");
    const TString version = GetSetting("version");
    const TString variant = "windows";
    const TString portal = GetSetting("portalname");
    // An id set for metrics goes before the computer id.
    const TString guid = GetSetting("postmetricsid", GetSetting("computerid"));
    TSimpleHttp http;
    SetPostRequest(http, TString("/servlet/exitStats"), true, TString());
    http.AddParameter("game", game);
    http.AddParameter("game_version", version);
    http.AddParameter("game_variant", variant);
    http.AddParameter("portalname", portal);
    http.AddParameter("guid", guid);
    http.AddParameter("game_data", TString(text.c_str(), static_cast<int>(text.size())));
    WriteLog(TString::FormatPrintf(
        "PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = '%s', guid = '%s' }",
        game.CStr(), version.CStr(), variant.CStr(), portal.CStr(), guid.CStr()));
    http.Start(1);
    WaitForRequest(http);
    // Only status 1 removes the records; after any other end they stay and can be offered again at
    // a later exit.
    if (http.GetStatus() == 1)
        DropSentMetrics(head.substr(0, consumed));
}

TString GetKeyName(int key) {
    switch (key) {
    case 13: return "Enter";
    case 27: return "Escape";
    case 9: return "Tab";
    case 8: return "Backspace";
    // Negative codes stand for keys without a character, which keeps them apart from the code
    // points handled at the end.
    case -128: return "Up";
    case -127: return "Down";
    case -126: return "Left";
    case -125: return "Right";
    case -124: return "Paste";
    case -123: return "PageUp";
    case -122: return "PageDown";
    case -121: return "ShiftKey";
    case -120: return "ControlKey";
    case -119: return "AltKey";
    case -1: return "Delete";
    default: break;
    }
    // -100 gives F1 and -89 gives F12.
    if (key >= -100 && key <= -89)
        return TString::FormatPrintf("F%d", key + 101);
    // What is left is taken as a Unicode code point, 0x10FFFF being the highest; zero, other
    // negatives and larger values have no name.
    if (key <= 0 || key > 0x10FFFF)
        return TString();
    return TString(static_cast<std::uint32_t>(key));
}

void RegisterSystemCursorImage() {
    // A name that already resolves is kept, so a second call registers nothing and a file supplied
    // under that name takes the place of the arrow.
    if (!ResolveFilePath(TString("__systemcursor__.png"), true).IsEmpty())
        return;
    // The bytes are static, so the registered pointer stays valid for the whole run.
    RegisterMemoryFile(TString("__systemcursor__.png"), kSystemCursorPng, sizeof kSystemCursorPng);
}

} // namespace OC50
