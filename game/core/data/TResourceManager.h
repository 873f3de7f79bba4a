#pragma once
// The game's cache of assets and configuration. It lists every image and XML file of the asset
// tree once, keeps every XML document under "config" parsed for the whole run, reads the two
// start tables and the cursor images, and loads each game part's group of asset folders a slice
// at a time behind the loading screen. Paths are lower case with '/'; "{world}" in a path
// stands for the current world's folder ("world02"). One instance between the game's init and
// its shutdown; main thread only.
#include "core/foundation/TAssetMap.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TiXmlDocument;
#include "game/core/data/data_element.h"

namespace OC50 {
class TAnimatedTexture;
class TAsset;
class TTexture;
class TXmlDocument;
} // namespace OC50

class TResourceManager {
public:
    // What a listed asset file is.
    enum EAssetKind : int32_t {
        kAssetXml = 1,
        kAssetTexture = 2,
        kAssetAnimatedTexture = 3, // an image whose folder holds an XML file of its base name
    };
    using TPathKinds = std::map<OC50::TString, int32_t>;

    // Deletes an existing instance, makes a new one over the file map, loads the configuration
    // folder and then the cursors.
    static void Create();
    // Null until Create; never makes one.
    static TResourceManager* GetInstance();
    static void Destroy();

    // Lists the asset files of the file map; loads nothing (Create loads the configuration).
    TResourceManager();
    virtual ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // Lookups of what the current game part loaded: exact paths after "{world}" expansion.
    std::shared_ptr<OC50::TTexture> GetTexture(OC50::TString path);
    std::shared_ptr<OC50::TAnimatedTexture> GetAnimatedTexture(OC50::TString path);
    std::shared_ptr<OC50::TTexture> GetCursorTexture(OC50::TString path);
    // The cached document, null when it is not cached (missing or not parsing). The cache owns
    // it and keeps it, at the same address, until the manager goes: ReloadConfig re-reads it in
    // place.
    TiXmlDocument* GetXmlDocument(OC50::TString path);
    // The top element of a cached configuration document named `rootName` ("root" in most of the
    // game's files; null takes the first whatever its name); null while there is no manager, no
    // such document or no such element.
    static TDataElement FindConfigRoot(OC50::TString path, const char* rootName = "root");
    // The element at the end of `names` below a cached configuration document, each the first
    // child element of that name (null: the first whatever its name). Where the document or an
    // element is missing it answers null with one line, "Warning: <owner>: "<path>" is not
    // loaded" or "... has no "<name>" element", with "; <consequence>" after it when one is
    // given; a document the caller may do without (`optional`) goes unsaid.
    static TDataElement FindConfigElement(OC50::TString path, std::initializer_list<const char*> names,
                                                 const char* owner, const char* consequence = nullptr,
                                                 bool optional = false);
    // 0 when no table entry follows the level.
    int32_t GetMiniGameForLevel(int32_t level) const;
    int32_t GetCutSceneForLevel(int32_t level) const;
    // The file of a cut-scene chapter: "config/cutscenes/chapter01.xml".
    static OC50::TString GetChapterPath(int32_t chapter);
    // Replaces every "{world}" with "world0" and the current world's number.
    static void ExpandPath(OC50::TString& path);

    // The file listing: names are lower-cased; images are entered without their extension,
    // XML files with it unless an image of the same base name makes that image animated.
    static TPathKinds ListAssetFiles(const std::vector<OC50::TString>& names);

    // Queues every listed file below the folder ("{world}" expanded, lower-cased); flat takes
    // only the folder's own files.
    void QueueFolder(OC50::TString folder, bool recursive);
    // Each swaps the part maps, empties the new current one and the queue, then queues the
    // group's folders. The two menu groups queue what their first screen draws; the rest of the
    // menus' folders (the other screens and dialogs) go to the queue behind.
    void QueueMainMenuGroup();
    void QueueMetaMapGroup();
    void QueueLevelGroup();
    void QueueMiniGameGroup();
    void QueueCutSceneGroup();
    // The world whose art the level group last queued holds; 0 once another group replaced it
    // (or before any).
    int32_t GetLevelGroupWorld() const { return m_levelGroupWorld; }
    // The group of the current game part (none for a part outside 0..6), then empties the
    // previous part map.
    void PrepareGamePart();
    // Loads from the queue for at most 100 ms of platform time (always at least one entry) and
    // updates the progress. Images decode on the engine's loader thread: an entry counts as
    // loaded once its asset is (or failed), not when it leaves the queue; what is left of the
    // slice waits for them.
    void LoadStep();
    // 0..1; exactly 1 only once the queue is empty and every asset it named has loaded.
    float GetProgress() const { return m_progress; }
    // Once the loading screen's queue is done, asks for a few entries of the queue behind (at
    // most kBehindEntriesPerStep, within a few milliseconds): images decode on the loader thread
    // while the player reads the screen. The game calls it every frame.
    void LoadBehindStep();
    static constexpr int kBehindEntriesPerStep = 8;

    // Loads every XML document under "config" and reads both start tables.
    void LoadConfigFolder();
    void LoadCursors();
    // Re-reads every cached document in place, the string table's start-up set and both start
    // tables; the prices and task rewards read before are forgotten, so the next reading takes
    // the files as they are now.
    void ReloadConfig();

    const TPathKinds& GetAssetFiles() const { return m_assetFiles; }
    const TPathKinds& GetLoadQueue() const { return m_loadQueue; }
    const TPathKinds& GetBehindQueue() const { return m_behindQueue; }
    // Whether entries behind the screen are still queued or decoding.
    bool IsLoadingBehind() const { return !m_behindQueue.empty() || !m_behindPending.empty(); }
    uint32_t GetQueuedCount() const { return m_queuedCount; }

private:
    void SwapPartMaps();
    // The menus' folders: `first` to the queue, the others behind it.
    void QueueMenuFolders(const char* first);
    // Requests one entry into the current part map; the asset when it still has to load.
    std::shared_ptr<OC50::TAsset> LoadEntry(const OC50::TString& path, int32_t kind);
    // A lookup of a path still waiting behind loads it at once.
    void LoadIfBehind(const OC50::TString& path);
    // Drops the assets that have finished loading (a failed one with its log line); answers
    // whether any had.
    bool SettlePending();
    using TPendingImages = std::vector<std::pair<OC50::TString, std::shared_ptr<OC50::TAsset>>>;
    static bool SettleImages(TPendingImages& images);
    // One "Warning: " line naming an image whose load failed.
    static void ReportFailedImage(const OC50::TString& path, const OC50::TAsset& asset);
    void LoadXmlDocument(const OC50::TString& path);
    // Reads the table's entries. fileOf, when given, is the file of what an entry names; an entry
    // whose file was not loaded is named here, where its line is known.
    void ReadStartTable(const char* path, const char* valueName,
                        std::map<int32_t, int32_t>& table, OC50::TString (*fileOf)(int32_t));

    OC50::TAssetMap* m_previousPartMap;
    OC50::TAssetMap* m_currentPartMap;
    OC50::TAssetMap m_partMapA;
    OC50::TAssetMap m_partMapB;
    OC50::TAssetMap m_cursorMap;
    std::map<OC50::TString, std::unique_ptr<OC50::TXmlDocument>> m_xmlDocuments;
    TPathKinds m_assetFiles;
    TPathKinds m_loadQueue;
    TPathKinds m_behindQueue;
    uint32_t m_queuedCount = 0;
    float m_progress = 1.0f;
    int32_t m_levelGroupWorld = 0;
    // Images queued for the loader thread, by path.
    TPendingImages m_pending;
    // Images asked for behind the screen, kept until they settle so a failed one is named.
    TPendingImages m_behindPending;
    std::map<int32_t, int32_t> m_cutSceneStarts;
    std::map<int32_t, int32_t> m_miniGameStarts;

    static TResourceManager* sInstance;
};
