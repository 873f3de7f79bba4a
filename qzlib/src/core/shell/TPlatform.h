#pragma once

// The engine's platform facade: time, sleeping, quitting, the cursor, the clipboard, links,
// random numbers, the per-frame task list and the long-lived managers. It owns the platform
// data; its constructor settles the derived settings, mounts the file system and loads the
// string table, its destructor tears the engine down in a fixed order.

#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TAssetManager;
class TPlatformData;
class TStringTable;
class TTask;
class TTaskList;
class TTexture;
class TWindowManager;

class TPlatform {
public:
    // Takes ownership of the platform data, which must have its folders set up.
    explicit TPlatform(TPlatformData* data);
    ~TPlatform();
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // The singleton or null (before the constructor's first steps and after teardown began).
    static TPlatform* GetInstance();
    // Deletes the singleton (the last step of the engine main).
    static void Destroy();

    TPlatformData* GetData() const { return m_data; }

    std::uint32_t GetTime() const;
    static void Sleep(std::uint32_t ms);
    void PostQuitMessage(int exitCode);

    TWindowManager* GetWindowManager() const;
    TAssetManager* GetAssetManager() const;
    TStringTable* GetStringTable() const;
    TTaskList* GetTaskList() const;
    void AddTask(TTask* task);
    bool RemoveTask(TTask* task);

    void SetCursor(const std::shared_ptr<TTexture>& texture, int x, int y);
    void ShowCursor(bool show);
    int GetMouseMode() const;
    bool IsDeviceAvailable() const;
    bool SetClipboardText(const TString& text);
    TString GetClipboardText() const;
    void OpenUrl(const TString& link);

    int RandRange(int min, int max);
    float RandFloat();
    static void CreateGuid(void* guid16);

    bool InitSound();
    void OnOutOfVideoMemory() {}

    static TString GetSetting(const TString& key, const TString& defaultValue = TString());
    static void SetSetting(const TString& key, const TString& value);
    static void EvaluateCheatMode();
    // Whether posting is on and not suspended; with send, first asks the metrics host again and
    // stores its answer as "user:postsettings.xml". Blocks until the request ends.
    static bool PostSettings(bool send);
    // Whether the stored answer suspends posting today.
    static bool IsPostingSuspended();
    // Posts the head of "user:metrics.txt" with the game's identity; what the host accepted
    // leaves the file. Blocks until the request ends.
    static void PostExitMetrics();

private:
    TPlatformData* m_data = nullptr;
};

// The engine's name of an input event's key code ("Enter", "F1", "A"...).
TString GetKeyName(int key);

// Registers the built-in cursor image as the memory file "__systemcursor__.png" unless such a
// file exists.
void RegisterSystemCursorImage();

} // namespace OC50
