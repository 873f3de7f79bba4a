/*
 * Builds and runs the record behind the platform singleton: the constructor creates the managers,
 * reads the start-up settings, takes the single-instance lock and finally hooks into the settings
 * store. From then on a stored setting comes back through SettingChanged to OnSettingChanged,
 * which passes it to the matching engine service. Window, cursor, clipboard and device work goes
 * through the function pointers of PlatformServices, which may be unset, so each use checks its
 * pointer first. The command line and window class name live in function-level statics, shared by
 * the whole process and filled by the constructor. The rest builds the hardware report and reads
 * command-line switches.
 */
#include "core/shell/TPlatformData.h"

#include "core/foundation/TBlockingWait.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/log.h"
#include "core/shell/TDeviceSpecs.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/shell/TStringTable.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_executable_version.h"
#include "core/foundation/file_map.h"
#include "platform/os/os_folders.h"
#include "platform/os/os_open_url.h"
#include "platform/os/os_single_instance.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace OC50 {

namespace {

// Constructed on first use, so it can be read at any time; it stays empty until the constructor
// stores the command line.
TString& StartupCommandLine() {
    static TString text;
    return text;
}

TString& ClassName() {
    static TString name;
    return name;
}

// The store's hook is a plain function without a context pointer, so the record is looked up
// through the singleton. Changes that arrive while there is no singleton, or while it has no data,
// are dropped here.
void SettingChanged(const TString& key, const TString& value) {
    if (TPlatform* platform = TPlatform::GetInstance()) {
        if (TPlatformData* data = platform->GetData())
            data->OnSettingChanged(key, value);
    }
}

// The executable's path in lower case without its separators: the name every copy of one
// installation shares.
TString MakeInstanceName(const TString& executablePath) {
    // For example "/opt/Game/Run" becomes "optgamerun". Only A to Z are folded; other bytes,
    // including those of UTF-8 sequences, pass unchanged. Removing the separators lets the result
    // serve as part of a file name and of a window class name.
    std::string name;
    for (const char* p = executablePath.CStr(); *p; ++p) {
        const char c = *p;
        if (c == '/' || c == '\\' || c == ':')
            continue;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return TString(name.c_str());
}

// Where the single-instance lock lives: the runtime folder, else the user's data folder.
std::string GuardFolder(const TString& gameName) {
    // When neither folder can be found the result is empty, and the caller still hands it to
    // Acquire.
    std::string folder = qzos::RuntimeFolder();
    if (!folder.empty())
        return folder;
    char buffer[4096];
    if (GetDataFolderPath(false, gameName.CStr(), buffer, sizeof buffer) == 0)
        return std::string(buffer);
    return std::string();
}

} // namespace

const TString& TPlatformData::CommandLine() { return StartupCommandLine(); }
const TString& TPlatformData::WindowClassName() { return ClassName(); }

TPlatformData* TPlatformData::Create(const char* commandLine, bool allowMultiple) {
    // The product wraps in 32 bits and the remainder keeps the seed between 0 and 104728: at 1000
    // ms, 8627000 % 104729 gives 39222. Two starts that read the same millisecond value get the
    // same std::rand sequence.
    const std::uint32_t ms = static_cast<std::uint32_t>(qzos::MonotonicMs());
    std::srand((ms * 8627u) % 104729u);
    return new TPlatformData(commandLine, allowMultiple);
}

TPlatformData::TPlatformData(const char* commandLine, bool allowMultiple) {
    StartupCommandLine() = TString(commandLine ? commandLine : "");

    const TPlatformServices& services = PlatformServices();
    // Without a window layer the pointer stays null, so users of GetWindowManager must allow for
    // that.
    if (services.createWindowManager)
        m_windowManager = services.createWindowManager();
    m_assetManager = new TAssetManager;
    m_stringTable = new TStringTable;

    m_programFolder = TSettings::GetSetting("programdir");
    m_executablePath = TSettings::GetSetting("exepath");
    m_startupFolder = TSettings::GetSetting("startupdir");

    TString executable = m_executablePath;
    // The operating system is asked only when the "exepath" setting is empty. The local copy
    // serves the instance name; m_executablePath itself stays empty in that case.
    if (executable.IsEmpty())
        executable = TString(qzos::ExecutablePath().c_str());
    m_instanceName = MakeInstanceName(executable);
    ClassName() = m_instanceName + TString("_WNDCLASS");

    // With allowMultiple no guard object exists at all, which is why GetInstanceLockPath and the
    // destructor test the pointer.
    if (!allowMultiple) {
        m_instanceGuard = std::make_unique<qzos::SingleInstance>();
        const std::string folder = GuardFolder(TSettings::GetSetting("gamename", "Orchard Application"));
        const std::string lockName = std::string(m_instanceName.CStr()) + "_MUTEX";
        // The callback only sets an atomic flag, which TakeRaiseRequest later reads and clears, so
        // several requests between two reads count as one. It captures this, so the guard must be
        // released before the record's members go; the destructor sees to that.
        switch (m_instanceGuard->Acquire(folder, lockName, [this] { m_raiseRequested.store(true); })) {
        case qzos::SingleInstance::Result::First:
            break;
        // Construction still runs to its end here. The caller has to ask IsAnotherInstanceRunning
        // and stop by itself.
        case qzos::SingleInstance::Result::AnotherRunning:
            m_anotherInstance = true;
            m_anotherAnswered = m_instanceGuard->OtherAnswered();
            WriteLog(m_anotherAnswered ? TString("Another instance is running; it was asked to come to the front.")
                                       : TString("Another instance is running; it did not answer."));
            break;
        // Failing to get a lock does not prevent the start; a second copy then goes unnoticed.
        case qzos::SingleInstance::Result::Unavailable:
            WriteLog(TString::FormatPrintf("Warning: Single-instance lock unavailable in \"%s\"; running unguarded.",
                                           folder.c_str()));
            break;
        }
    }

    m_assetFolder = GetAssetFolderPath();
    // Zero point of GetTime.
    m_startTime = qzos::MonotonicMs();
    // The three data folders start out as the program folder and keep that value until their
    // setters replace it.
    m_userDataFolder = m_programFolder;
    m_commonDataFolder = m_programFolder;
    m_desktopFolder = m_programFolder;

    // What the executable carries; empty for one that carries none.
    m_version = TString(qzos::ExecutableVersion().c_str());
    m_internalName = TPlatform::GetSetting("internalname", "OrchardGame");
    m_gameName = TPlatform::GetSetting("gamename", "Orchard Application");

    // Installed last, so the hook cannot reach a record whose fields are still being filled.
    TSettings::SetChangeHook(&SettingChanged);
}

std::string TPlatformData::GetInstanceLockPath() const {
    return m_instanceGuard ? m_instanceGuard->LockPath() : std::string();
}

TPlatformData::~TPlatformData() {
    // Unhooked first, so a setting stored during the teardown no longer reaches this object.
    TSettings::SetChangeHook(nullptr);
    m_cursor.reset();
    if (m_instanceGuard)
        m_instanceGuard->Release();
    m_instanceGuard.reset();
    m_eventQueue.clear();
    m_vectorFonts.clear();
    // Normally gone already: the platform destructor deletes these first.
    m_windowManager.reset();
    DeleteStringTable();
    DeleteAssetManager();
}

void TPlatformData::DeleteStringTable() {
    // Clearing the pointer makes a second call harmless: the platform destructor may call this
    // first and the record's own destructor calls it again, where deleting null does nothing.
    delete m_stringTable;
    m_stringTable = nullptr;
}

void TPlatformData::DeleteAssetManager() {
    delete m_assetManager;
    m_assetManager = nullptr;
}

void TPlatformData::SetCallbacks(DrawCallback draw, UpdateCallback update, MessageCallback message,
                                 ShutdownCallback shutdown) {
    m_draw = draw;
    m_update = update;
    m_message = message;
    m_shutdown = shutdown;
}

void TPlatformData::SetBuildTag() {
    TPlatform::SetSetting("buildtag", m_internalName);
}

// Some keys carry a value, while others act as commands whose value is ignored, such as "getspecs"
// or "dumpdxspecs". Keys without a branch need no action, and commands whose service is unset do
// nothing.
void TPlatformData::OnSettingChanged(const TString& key, const TString& value) {
    const TPlatformServices& services = PlatformServices();
    if (key == "memorymax") {
        // The number is passed as tagged text instead of a folder: a value of "256" arrives as
        // "__MEMORYMAX__=256".
        const TString text = TString::FormatPrintf("__MEMORYMAX__=%d", value.ToInt());
        SetLogDirectory(text.CStr());
    } else if (key == "viewportscale") {
        m_viewportScale = value.ToFloat();
    } else if (key == "collectspecs") {
        if (services.collectSpecs)
            services.collectSpecs(value);
    } else if (key == "getspecs") {
        // The answer is itself stored as a setting. Should that store call the hook again, "specs"
        // matches no branch, so the recursion ends there.
        if (services.buildSpecs)
            TPlatform::SetSetting("specs", services.buildSpecs());
    } else if (key == "collectdxspecs") {
        if (services.resourceQuery)
            services.resourceQuery(true);
    } else if (key == "stopdxspecs") {
        if (services.resourceQuery)
            services.resourceQuery(false);
    } else if (key == "dumpdxspecs") {
        if (services.dumpResourceQuery)
            services.dumpResourceQuery();
    }
}

// Milliseconds since construction without the paused time: start 1000, now 6000 and 500 paused
// give 4500. The unsigned subtraction stays right when the 32-bit clock wraps: start 4294967290
// and now 10 give 16. The result itself wraps after about 49.7 days, so compare times by
// difference.
std::uint32_t TPlatformData::GetTime() const {
    const std::uint32_t now = static_cast<std::uint32_t>(qzos::MonotonicMs());
    const std::uint32_t paused = PlatformServices().pausedMs ? PlatformServices().pausedMs() : 0u;
    return now - static_cast<std::uint32_t>(m_startTime) - paused;
}

void TPlatformData::Sleep(std::uint32_t ms) {
    // Has to be a named object: its lifetime spans the sleep, whereas an unnamed temporary would
    // be destroyed before the sleep began.
    const TBlockingWait waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TPlatformData::OpenUrl(const char* link) {
    const std::string url = link ? link : "";
    std::string program;  // empty: the desktop's opener
    // An embedded game hands the link to the program named by "-host=", cut to its first 259
    // bytes. Without that switch the name is empty and the desktop's opener is used.
    if (m_embedded) {
        const TString host = GetSwitchValue(CommandLine(), "-host=");
        program.assign(host.CStr(), static_cast<std::size_t>(std::min(host.ByteLength(), 259)));
    }
    // The scheme is checked before anything is started, so a refused link launches neither the
    // host program nor the desktop's opener.
    if (!qzos::IsOpenableUrl(url)) {
        WriteLog(TString("Warning: Link not opened: only http, https and mailto links are opened."));
        return;
    }
    if (!qzos::OpenUrl(url, program))
        WriteLog(TString::FormatPrintf("Warning: Link not opened: \"%s\" could not be started.",
                                       program.empty() ? "xdg-open" : program.c_str()));
}

bool TPlatformData::SetClipboardText(const TString& text) {
    if (!PlatformServices().setClipboardText) {
        WriteLog(TString("Warning: Clipboard not available: no window layer."));
        return false;
    }
    return PlatformServices().setClipboardText(text);
}

TString TPlatformData::GetClipboardText() {
    TString text;
    if (!PlatformServices().getClipboardText) {
        WriteLog(TString("Warning: Clipboard not available: no window layer."));
        return text;
    }
    // On failure a fresh empty string is returned, so nothing the service may have written into
    // text gets out.
    if (!PlatformServices().getClipboardText(&text))
        return TString();
    return text;
}

void TPlatformData::ShowCursor(bool show) {
    // Repeated calls with the same state end here and do not reach the service. The state is
    // recorded even without a window layer.
    if (show == m_cursorShown)
        return;
    m_cursorShown = show;
    if (PlatformServices().showDeviceCursor)
        PlatformServices().showDeviceCursor(show);
}

void TPlatformData::SetCursor(const std::shared_ptr<TTexture>& image, int x, int y) {
    // Image and hot spot are kept even when no window layer can show them, so the getters still
    // answer with the last request.
    m_cursor = image;
    m_cursorHotSpot = TPoint(x, y);
    const TPlatformServices& services = PlatformServices();
    if (!services.setDeviceCursor) {
        WriteLog(TString("Warning: Cursor not set: no window layer."));
        return;
    }
    services.setDeviceCursor(m_cursor, x, y);
    // The current visibility is applied again after the image change, so a cursor hidden by
    // ShowCursor(false) stays hidden under its new image.
    if (services.showDeviceCursor)
        services.showDeviceCursor(m_cursorShown);
}

void TPlatformData::PostQuit(int exitCode) {
    // The code is stored before the flag, so a thread that sees the quit request also sees an exit
    // code belonging to it. With several calls the last code stored wins.
    m_exitCode.store(exitCode);
    m_quitRequested.store(true);
}

bool TPlatformData::IsDeviceAvailable() const {
    return IsRenderDeviceAvailable();
}

void SleepWaitStep() {
    TPlatformData::Sleep(50);
}

bool IsRenderDeviceAvailable() {
    // Without a renderer service the answer is false, the same as for a device that is not ready.
    return PlatformServices().isDeviceReady ? PlatformServices().isDeviceReady() : false;
}

bool HasPortalHostSwitch() {
    // A plain substring test: the switch counts wherever it stands, with or without a value.
    return TPlatformData::CommandLine().Find(TString("-pq=")) >= 0;
}

TString GetShortPath(const TString& path) {
    return GetFullPath(path);
}

// Takes the first occurrence of name, which must include its "=". In "-wd=/tmp/x -pq=1", asking
// for "-wd=" gives "/tmp/x". In "-wd= -pq=1" it gives an empty text with *found true; only found
// tells that case from an absent switch.
TString GetSwitchValue(const TString& commandLine, const char* name, bool* found) {
    const std::string_view line = commandLine.CStr();
    const std::size_t at = line.find(name);
    if (found)
        *found = at != std::string_view::npos;
    if (at == std::string_view::npos)
        return TString();
    std::string_view value = line.substr(at + std::string_view(name).size());
    // When no blank follows, find returns npos and substr keeps everything to the end of the line.
    value = value.substr(0, value.find(' '));
    // The view is not null-terminated at the blank, so the length has to be passed along.
    return TString(value.data(), static_cast<int>(value.size()));
}

namespace {

// A diagnostic report is some kilobytes; anything far larger is not one and is not parsed.
constexpr long kMaxDiagnosticReportBytes = 4L << 20;

// Copies in the order of names, taking the first child of each name; a null group, meaning the
// report lacks that section, adds nothing.
void CopyGroup(const TiXmlElement* group, TiXmlElement* parent, std::initializer_list<const char*> names) {
    if (!group)
        return;
    for (const char* name : names)
        CopySpecElement(group->FirstChildElement(name), parent);
}

// Passing null through lets lookups be nested: if any level is missing, the whole chain yields
// null and CopyGroup skips the section.
const TiXmlElement* Child(const TiXmlElement* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// The diagnostic file is optional. Each early return leaves root as it was, so the report then
// holds only the device part.
void CopyDiagnosticReport(TiXmlElement* root) {
    TFile file;
    if (!file.Open("user:dxdiag.xml", FileModeRead))
        return;
    // The size is checked before parsing, because LoadFile would build the whole document in
    // memory. The limit is 4L << 20, or 4194304 bytes; a file of exactly that size is still read.
    if (file.GetSize() > kMaxDiagnosticReportBytes) {
        WriteLog(TString::FormatPrintf("Warning: dxdiag.xml left out of the hardware report: %ld bytes.",
                                       file.GetSize()));
        return;
    }
    TXmlDocument report;
    if (!report.LoadFile(&file))
        return;
    const TiXmlElement* diag = report.FirstChildElement("DxDiag");
    if (!diag)
        return;
    CopyGroup(Child(diag, "SystemInformation"), root,
              {"MachineName", "OperatingSystem", "Language", "PageFile", "Processor", "Memory", "DirectXVersion",
               "Processor"});
    // Only the first display device is copied, and likewise only the first sound device below, so
    // further adapters do not appear in the report.
    CopyGroup(Child(Child(diag, "DisplayDevices"), "DisplayDevice"), root,
              {"CardName", "Manufacturer", "ChipType", "DACType", "DeviceKey", "DisplayMemory", "CurrentMode",
               "MonitorMaxRes", "DriverVersion", "DriverDate", "DriverSize", "DDIVersion", "DeviceIdentifier",
               "VendorID", "DeviceID", "RevisionID"});
    CopyGroup(Child(Child(Child(diag, "DirectSound"), "SoundDevices"), "SoundDevice"), root,
              {"Description", "HardwareID", "DriverDate", "DriverSize", "DriverProvider", "PrimaryBuffers"});
}

} // namespace

TString TPlatformData::CollectSystemSpecs(const TDeviceSpecs* device) {
    TXmlDocument document;
    // InsertEndChild stores a clone of the temporary and returns it. The root therefore belongs to
    // document and is valid only as long as document lives.
    TiXmlElement* root = document.InsertEndChild(TiXmlElement("specs"))->ToElement();
    if (!device) {
        AddSpecElement(root, "NoDX9", "DirectX 9 lib not found or couldn't load");
    } else {
        AddSpecElement(root, "MaxTextureSize",
                       TString::FormatPrintf("%dx%d", static_cast<int>(device->maxTextureWidth),
                                             static_cast<int>(device->maxTextureHeight)));
        // Masks and capability bits are written as bare hexadecimal without "0x", so 255 appears
        // as "ff"; sizes and counts are decimal.
        AddSpecElement(root, "PixelShaderMask", TString::FormatPrintf("%x", device->pixelShaderVersion));
        AddSpecElement(root, "VertexShaderMask", TString::FormatPrintf("%x", device->vertexShaderVersion));
        AddSpecElement(root, "MaxSimultaneousTextures",
                       TString::FormatPrintf("%d", static_cast<int>(device->maxSimultaneousTextures)));
        AddSpecElement(root, "MaxPrimitiveCount", TString::FormatPrintf("%d", static_cast<int>(device->maxPrimitiveCount)));
        AddSpecElement(root, "StretchRectFilterCaps", TString::FormatPrintf("%x", device->stretchRectFilterCaps));
        AddSpecElement(root, "TextureAddressCaps", TString::FormatPrintf("%x", device->textureAddressCaps));
        AddSpecElement(root, "PrimitiveMiscCaps", TString::FormatPrintf("%x", device->primitiveMiscCaps));
        AddSpecElement(root, "RasterCaps", TString::FormatPrintf("%x", device->rasterCaps));
        AddSpecElement(root, "DevCaps", TString::FormatPrintf("%x", device->devCaps));
        AddSpecElement(root, "FVFCaps", TString::FormatPrintf("%x", device->fvfCaps));
    }
    CopyDiagnosticReport(root);
    return document.PrintToString();
}

} // namespace OC50
