#pragma once

// The platform's private record behind TPlatform: owner of the window manager, the asset
// manager and the string table for the whole run; holder of the game's callbacks, the folders,
// the display, cursor and activation state, the per-frame task list and the event queue; and
// the implementation of the small operating-system services (time, links, clipboard, cursor,
// quit). Made first by the engine main, deleted by the platform singleton's destructor.

#include "core/foundation/TPoint.h"
#include "core/foundation/TRandom.h"
#include "core/foundation/TString.h"
#include "core/foundation/TTaskList.h"
#include "core/shell/TWindowEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace qzos {
class SingleInstance;
}

namespace OC50 {

class TAssetManager;
struct TDeviceSpecs;
class TStringTable;
class TTexture;
class TWindowManager;

class TPlatformData {
public:
    using DrawCallback = void (*)();
    using UpdateCallback = void (*)(float seconds);
    using MessageCallback = bool (*)(const TWindowEvent* event);
    using ShutdownCallback = void (*)();

    // Seeds the C library's generator from the clock, then constructs.
    static TPlatformData* Create(const char* commandLine, bool allowMultiple);

    // Unless allowMultiple, guards against a second copy of the program: when another instance
    // holds the guard it is asked to raise its window and IsAnotherInstanceRunning answers true;
    // the engine main then ends with exit code 0.
    TPlatformData(const char* commandLine, bool allowMultiple);
    ~TPlatformData();
    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    bool IsAnotherInstanceRunning() const { return m_anotherInstance; }
    bool DidAnotherInstanceAnswer() const { return m_anotherAnswered; }
    // The single-instance lock file this start took or found taken; empty when it made none.
    std::string GetInstanceLockPath() const;
    // A later start asked this instance to come to the front; answers it once.
    bool TakeRaiseRequest() { return m_raiseRequested.exchange(false); }

    // The settings store's hook, for every setting stored once the platform singleton exists.
    void OnSettingChanged(const TString& key, const TString& value);
    // The hardware report as XML text: the device's capabilities (NoDX9 without a device),
    // then what "user:dxdiag.xml" says of the system, the display and the sound device.
    static TString CollectSystemSpecs(const TDeviceSpecs* device);
    void SetBuildTag();

    // Services (also reached through TPlatform).
    std::uint32_t GetTime() const;
    static void Sleep(std::uint32_t ms);
    void OpenUrl(const char* link);
    bool SetClipboardText(const TString& text);
    TString GetClipboardText();
    void ShowCursor(bool show);
    void SetCursor(const std::shared_ptr<TTexture>& image, int x, int y);
    void PostQuit(int exitCode);
    bool IsQuitRequested() const { return m_quitRequested.load(); }
    int GetExitCode() const { return m_exitCode.load(); }
    void OnOutOfVideoMemory() {}
    bool IsDeviceAvailable() const;

    // Folders (final after SetupDirectories).
    TString GetUserDataFolder() const { return m_userDataFolder; }
    TString GetCommonDataFolder() const { return m_commonDataFolder; }
    TString GetDesktopFolder() const { return m_desktopFolder; }
    void SetUserDataFolder(const TString& folder) { m_userDataFolder = folder; }
    void SetCommonDataFolder(const TString& folder) { m_commonDataFolder = folder; }
    void SetDesktopFolder(const TString& folder) { m_desktopFolder = folder; }
    // "assets/" in the working folder (GetAssetFolderPath); SetupDirectories settles it after "-wd=".
    const TString& GetAssetFolder() const { return m_assetFolder; }
    void SetAssetFolder(const TString& folder) { m_assetFolder = folder; }
    const TString& GetProgramFolder() const { return m_programFolder; }
    const TString& GetExecutablePath() const { return m_executablePath; }
    const TString& GetStartupFolder() const { return m_startupFolder; }

    const TString& GetGameName() const { return m_gameName; }
    const TString& GetVersion() const { return m_version; }
    const TString& GetInternalName() const { return m_internalName; }
    const TString& GetInstanceName() const { return m_instanceName; }

    bool IsEmbedded() const { return m_embedded; }
    void SetEmbedded(bool on) { m_embedded = on; }
    bool IsTestMode() const { return m_testMode; }
    void SetTestMode(bool on) { m_testMode = on; }
    float GetViewportScale() const { return m_viewportScale; }
    void SetViewportScale(float scale) { m_viewportScale = scale; }
    bool IsCursorShown() const { return m_cursorShown; }
    const std::shared_ptr<TTexture>& GetCursorImage() const { return m_cursor; }
    TPoint GetCursorHotSpot() const { return m_cursorHotSpot; }
    bool IsActive() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    bool IsDeviceLost() const { return m_deviceLost; }
    void SetDeviceLost(bool on) { m_deviceLost = on; }
    int GetMouseMode() const { return m_mouseMode; }

    TWindowManager* GetWindowManager() const { return m_windowManager.get(); }
    void DeleteWindowManager() { m_windowManager.reset(); }
    TAssetManager* GetAssetManager() const { return m_assetManager; }
    TStringTable* GetStringTable() const { return m_stringTable; }
    // The platform destructor deletes these before the platform data.
    void DeleteStringTable();
    void DeleteAssetManager();

    TRandom& GetRandom() { return m_random; }
    TTaskList& GetTaskList() { return m_taskList; }
    std::deque<TWindowEvent>& GetEventQueue() { return m_eventQueue; }
    // The vector fonts of the text drawing, by name; owned here, cleared when the data ends.
    std::map<TString, std::shared_ptr<void>>& GetVectorFonts() { return m_vectorFonts; }

    void SetCallbacks(DrawCallback draw, UpdateCallback update, MessageCallback message, ShutdownCallback shutdown);
    DrawCallback GetDrawCallback() const { return m_draw; }
    UpdateCallback GetUpdateCallback() const { return m_update; }
    MessageCallback GetMessageCallback() const { return m_message; }
    ShutdownCallback GetShutdownCallback() const { return m_shutdown; }

    // Display state, written by the display-mode code.
    bool m_letterbox = false;
    std::uint32_t m_gameWidth = 0;
    std::uint32_t m_gameHeight = 0;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
    bool m_hoverTracking = false;
    bool m_leaveTracking = false;

    // The command line given at start-up (read later for "-pq=", "-host=", "-wd=").
    static const TString& CommandLine();
    // The main window's class name: the instance name followed by "_WNDCLASS".
    static const TString& WindowClassName();

private:
    bool m_embedded = false;
    bool m_testMode = false;
    float m_viewportScale = 1.0f;
    bool m_cursorShown = true;
    std::shared_ptr<TTexture> m_cursor;
    TPoint m_cursorHotSpot;
    bool m_active = true;
    bool m_deviceLost = false;
    TString m_assetFolder;
    TString m_programFolder;
    TString m_executablePath;
    TString m_userDataFolder;
    TString m_commonDataFolder;
    TString m_desktopFolder;
    TString m_startupFolder;
    std::uint64_t m_startTime = 0;
    std::map<TString, std::shared_ptr<void>> m_vectorFonts;
    std::shared_ptr<TWindowManager> m_windowManager;
    TAssetManager* m_assetManager = nullptr;
    TStringTable* m_stringTable = nullptr;
    int m_mouseMode = 0;
    TRandom m_random;
    TTaskList m_taskList;
    DrawCallback m_draw = nullptr;
    UpdateCallback m_update = nullptr;
    MessageCallback m_message = nullptr;
    ShutdownCallback m_shutdown = nullptr;
    std::deque<TWindowEvent> m_eventQueue;
    TString m_gameName;
    TString m_version;
    TString m_internalName;
    TString m_instanceName;

    std::unique_ptr<qzos::SingleInstance> m_instanceGuard;
    bool m_anotherInstance = false;
    bool m_anotherAnswered = false;
    std::atomic<bool> m_raiseRequested{false};
    std::atomic<bool> m_quitRequested{false};
    std::atomic<int> m_exitCode{0};
};

// The wait step of the settings and metrics posts: sleeps 50 milliseconds.
void SleepWaitStep();

// Whether the renderer's device exists and is not lost.
bool IsRenderDeviceAvailable();

// Whether "-pq=" occurs in the start-up command line.
bool HasPortalHostSwitch();

// Linux has no short (8.3) path forms: the absolute form of the path, empty on failure.
TString GetShortPath(const TString& path);

// The value of a switch: the text after it up to the first blank or the end; empty when the
// switch is absent (then *found is false).
TString GetSwitchValue(const TString& commandLine, const char* name, bool* found = nullptr);

} // namespace OC50
