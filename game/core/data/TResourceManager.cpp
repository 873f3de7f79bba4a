#include "game/core/data/TResourceManager.h"

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TStringTable.h"
#include "core/sprites/TAnimatedTexture.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/core/player/player_progress.h"

#include <cstring>
#include <utility>

using OC50::TString;

TResourceManager* TResourceManager::sInstance = nullptr;

namespace {

constexpr uint32_t kLoadSliceMs = 100;
constexpr const char* kCutSceneStarts = "config/cutscenes/start.xml";
constexpr const char* kMiniGameStarts = "config/minigame/start.xml";

int32_t ExtensionKind(const TString& extension) {
    if (extension == ".xml")
        return TResourceManager::kAssetXml;
    if (extension == ".png" || extension == ".jpg")
        return TResourceManager::kAssetTexture;
    return 0;
}

constexpr uint32_t kBehindSliceMs = 4;

// The folders every group starts with.
constexpr const char* kCommonFolders[] = {"buttons", "slider", "surfaces", "fx"};
// What the menus' screens and dialogs use between them.
constexpr const char* kMenuFolders[] = {"buttons", "slider", "surfaces", "fx", "mainmenu", "metamap", "trophies"};

uint32_t PlatformTime() {
    if (const OC50::TPlatform* platform = OC50::TPlatform::GetInstance())
        return platform->GetTime();
    return OC50::TClock::PlatformNow();
}

} // namespace

void TResourceManager::Create() {
    Destroy();
    sInstance = new TResourceManager();
    sInstance->LoadConfigFolder();
    sInstance->LoadCursors();
}

TResourceManager* TResourceManager::GetInstance() { return sInstance; }

void TResourceManager::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TResourceManager::TResourceManager() : m_previousPartMap(&m_partMapB), m_currentPartMap(&m_partMapA) {
    std::vector<TString> names;
    TString name;
    while (OC50::NextFileInDirectory(TString(), &name, true)) {
        // Only the asset tree: "user:", "common:" and other prefixed names are the player's.
        if (std::strchr(name.CStr(), ':') == nullptr)
            names.push_back(name);
    }
    m_assetFiles = ListAssetFiles(names);
}

TResourceManager::~TResourceManager() {
    m_xmlDocuments.clear();
    m_cursorMap.Clear();
    m_partMapA.Clear();
    m_partMapB.Clear();
}

TResourceManager::TPathKinds TResourceManager::ListAssetFiles(const std::vector<TString>& names) {
    TPathKinds files;
    std::vector<TString> xmlFiles;
    for (TString name : names) {
        name.MakeLower();
        const int32_t kind = ExtensionKind(GetExtension(name));
        if (kind == kAssetXml)
            xmlFiles.push_back(name);
        else if (kind != 0)
            files[RemoveExtension(name, TString())] = kind;
    }
    for (const TString& xml : xmlFiles) {
        const auto image = files.find(RemoveExtension(xml, TString()));
        if (image != files.end() && image->second == kAssetTexture)
            image->second = kAssetAnimatedTexture;
        else
            files[xml] = kAssetXml;
    }
    return files;
}

void TResourceManager::ExpandPath(TString& path) {
    if (path.Find(TString("{world}")) < 0)
        return;
    path.Replace("{world}", TString::Format("world0%d", GetCurrentWorld()), OC50::TStringFlags(OC50::TStringFlags::All));
}

std::shared_ptr<OC50::TTexture> TResourceManager::GetTexture(TString path) {
    ExpandPath(path);
    LoadIfBehind(path);
    return m_currentPartMap->GetTexture(path);
}

std::shared_ptr<OC50::TAnimatedTexture> TResourceManager::GetAnimatedTexture(TString path) {
    ExpandPath(path);
    LoadIfBehind(path);
    return m_currentPartMap->GetAnimatedTexture(path);
}

void TResourceManager::LoadIfBehind(const TString& path) {
    const auto behind = m_behindQueue.find(path);
    if (behind == m_behindQueue.end())
        return;
    const int32_t kind = behind->second;
    m_behindQueue.erase(behind);
    LoadEntry(path, kind);
}

std::shared_ptr<OC50::TTexture> TResourceManager::GetCursorTexture(TString path) {
    ExpandPath(path);
    return m_cursorMap.GetTexture(path);
}

TiXmlDocument* TResourceManager::GetXmlDocument(TString path) {
    ExpandPath(path);
    const auto found = m_xmlDocuments.find(path);
    return found == m_xmlDocuments.end() ? nullptr : found->second.get();
}

TDataElement TResourceManager::FindConfigRoot(TString path, const char* rootName) {
    TResourceManager* resources = GetInstance();
    const TiXmlDocument* document = resources ? resources->GetXmlDocument(std::move(path)) : nullptr;
    if (!document)
        return nullptr;
    return TDataElement(rootName ? document->FirstChildElement(rootName) : document->RootElement());
}

TDataElement TResourceManager::FindConfigElement(TString path, std::initializer_list<const char*> names,
                                                       const char* owner, const char* consequence, bool optional) {
    ExpandPath(path);
    TResourceManager* resources = GetInstance();
    const TiXmlDocument* document = resources ? resources->GetXmlDocument(path) : nullptr;
    const TString tail = consequence ? TString::Format("; %s", consequence) : TString();
    if (!document) {
        if (!optional)
            WriteWarningOnce(TString::Format("Warning: %s: \"%s\" is not loaded%s", owner, path, tail));
        return nullptr;
    }
    TDataElement element;
    bool top = true;
    // Below the document's own element the names go through the data element, which records them.
    for (const char* name : names) {
        if (top)
            element = TDataElement(name ? document->FirstChildElement(name) : document->FirstChildElement());
        else
            element = name ? element->FirstChildElement(name) : element->FirstChildElement();
        top = false;
        if (!element) {
            const TString what = name ? TString::Format("\"%s\"", name) : TString("top");
            // Looked up again at every screen or level that reads it: said once.
            WriteWarningOnce(TString::Format("Warning: %s: \"%s\" has no %s element%s", owner, path, what, tail));
            return nullptr;
        }
    }
    return element;
}

int32_t TResourceManager::GetMiniGameForLevel(int32_t level) const {
    const auto found = m_miniGameStarts.find(level);
    return found == m_miniGameStarts.end() ? 0 : found->second;
}

int32_t TResourceManager::GetCutSceneForLevel(int32_t level) const {
    const auto found = m_cutSceneStarts.find(level);
    return found == m_cutSceneStarts.end() ? 0 : found->second;
}

void TResourceManager::QueueFolder(TString folder, bool recursive) {
    ExpandPath(folder);
    folder.MakeLower();
    std::string prefix(folder.CStr(), size_t(folder.ByteLength()));
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // Every path below the folder sorts at or after the folder text and before the first
    // path that no longer begins with it.
    for (auto it = m_assetFiles.lower_bound(TString(prefix.c_str(), int(prefix.size()))); it != m_assetFiles.end();
         ++it) {
        const char* path = it->first.CStr();
        if (std::strncmp(path, prefix.data(), prefix.size()) != 0)
            break;
        if (!recursive && std::strchr(path + prefix.size(), '/') != nullptr)
            continue;
        m_loadQueue[it->first] = it->second;
    }
    m_queuedCount = uint32_t(m_loadQueue.size());
}

void TResourceManager::SwapPartMaps() {
    std::swap(m_previousPartMap, m_currentPartMap);
    m_currentPartMap->Clear();
    m_loadQueue.clear();
    m_behindQueue.clear();
    m_pending.clear();
    m_behindPending.clear();
    m_queuedCount = 0;
    m_progress = 0.0f;
    m_levelGroupWorld = 0;
}

void TResourceManager::QueueMenuFolders(const char* first) {
    SwapPartMaps();
    for (const char* folder : kMenuFolders)
        if (std::strcmp(folder, first) != 0)
            QueueFolder(folder, true);
    m_behindQueue.swap(m_loadQueue);
    QueueFolder(first, true);
}

void TResourceManager::QueueMainMenuGroup() { QueueMenuFolders("mainmenu"); }

void TResourceManager::QueueMetaMapGroup() { QueueMenuFolders("metamap"); }

void TResourceManager::QueueLevelGroup() {
    SwapPartMaps();
    for (const char* folder : kCommonFolders)
        QueueFolder(folder, true);
    for (const char* folder : {"levels", "collections", "trophies"})
        QueueFolder(folder, true);
    QueueFolder("game", false);
    QueueFolder("game/game_ui", true);
    QueueFolder("characters", false);
    for (const char* folder : {"characters/01", "characters/02", "characters/03", "characters/05", "characters/06",
                               "characters/ned", "characters/mirra", "characters/monkey", "characters/dog"})
        QueueFolder(folder, true);
    m_levelGroupWorld = GetCurrentWorld();
    switch (m_levelGroupWorld) {
    case 2:
        for (const char* folder : {"game/world02", "characters/08", "characters/09"})
            QueueFolder(folder, true);
        break;
    case 3:
        for (const char* folder : {"game/world03", "characters/10", "characters/11"})
            QueueFolder(folder, true);
        break;
    default:
        for (const char* folder : {"game/world01", "characters/04", "characters/07"})
            QueueFolder(folder, true);
        break;
    }
}

void TResourceManager::QueueMiniGameGroup() {
    SwapPartMaps();
    for (const char* folder : kCommonFolders)
        QueueFolder(folder, true);
    QueueFolder("minigame", true);
}

void TResourceManager::QueueCutSceneGroup() {
    SwapPartMaps();
    for (const char* folder : kCommonFolders)
        QueueFolder(folder, true);
    QueueFolder("cutscenes", true);
}

void TResourceManager::PrepareGamePart() {
    switch (TGlobals::GetInstance()->GetGamePart()) {
    case kGamePartMenu:
    case kGamePartMainMenu:
        QueueMainMenuGroup();
        break;
    case kGamePartMetaMap:
        QueueMetaMapGroup();
        break;
    case kGamePartLevel:
    case kGamePartStore:
        QueueLevelGroup();
        break;
    case kGamePartMiniGame:
        QueueMiniGameGroup();
        break;
    case kGamePartCutScene:
        QueueCutSceneGroup();
        break;
    default:
        break;
    }
    m_previousPartMap->Clear();
}

void TResourceManager::LoadStep() {
    const uint32_t deadline = PlatformTime() + kLoadSliceMs;
    // At least one entry a step, however slow the clock, so loading always ends. The deadline is
    // compared as a signed difference, so a step across the 32-bit wrap still ends.
    for (bool firstEntry = true; !m_loadQueue.empty() && (firstEntry || int32_t(PlatformTime() - deadline) < 0);
         firstEntry = false) {
        const auto first = m_loadQueue.begin();
        const TString path = first->first;
        if (auto asset = LoadEntry(path, first->second))
            m_pending.emplace_back(path, std::move(asset));
        m_loadQueue.erase(path);
    }
    // The rest of the slice waits for the loader thread rather than spinning frames against it;
    // asking for a load also wakes a loader that a display change suspended. Without a device
    // the wait returns at once and the next step looks again.
    SettlePending();
    OC50::TAssetManager* assets = OC50::TAssetManager::GetInstance();
    while (assets && !m_pending.empty() && int32_t(PlatformTime() - deadline) < 0) {
        assets->QueueLoad(m_pending.front().second, true);
        if (!SettlePending())
            break;
    }
    if ((m_loadQueue.empty() && m_pending.empty()) || m_queuedCount == 0) {
        m_progress = 1.0f;
        return;
    }
    const float progress = 1.0f - float(m_loadQueue.size() + m_pending.size()) / float(m_queuedCount);
    m_progress = progress >= 1.0f ? 0.99f : progress;
}

std::shared_ptr<OC50::TAsset> TResourceManager::LoadEntry(const TString& path, int32_t kind) {
    std::shared_ptr<OC50::TAsset> asset;
    switch (kind) {
    case kAssetXml:
        LoadXmlDocument(path);
        break;
    case kAssetTexture: {
        // Only queued for the loader thread: the image decodes there.
        const auto texture = OC50::TTexture::Get(path);
        asset = texture;
        m_currentPartMap->AddAsset(path, texture);
        break;
    }
    case kAssetAnimatedTexture:
        if (const auto texture = OC50::TAnimatedTexture::Get(path, false)) {
            texture->EnsureLoaded();
            asset = texture;
            m_currentPartMap->AddAsset(path, texture);
        } else {
            m_currentPartMap->AddAsset(path, nullptr);
        }
        break;
    default:
        break;
    }
    if (asset && asset->GetLoadState() == OC50::TAsset::kNotLoaded)
        return asset;
    if (asset)
        ReportFailedImage(path, *asset);
    return nullptr;
}

void TResourceManager::LoadBehindStep() {
    // An image asked for behind the screen is named when it fails, as one of the screen's own is.
    SettleImages(m_behindPending);
    // Behind the loading screen's own queue, never beside it.
    if (m_behindQueue.empty() || !m_loadQueue.empty() || !m_pending.empty())
        return;
    const uint32_t deadline = PlatformTime() + kBehindSliceMs;
    for (int taken = 0; taken < kBehindEntriesPerStep && !m_behindQueue.empty() &&
                        (taken == 0 || int32_t(PlatformTime() - deadline) < 0);
         ++taken) {
        const auto first = m_behindQueue.begin();
        const TString path = first->first;
        const int32_t kind = first->second;
        m_behindQueue.erase(first);
        if (auto asset = LoadEntry(path, kind))
            m_behindPending.emplace_back(path, std::move(asset));
    }
}

bool TResourceManager::SettlePending() { return SettleImages(m_pending); }

bool TResourceManager::SettleImages(TPendingImages& images) {
    const size_t before = images.size();
    // A failed load has settled too: the entry still counts, as when an XML document fails.
    std::erase_if(images, [](const std::pair<TString, std::shared_ptr<OC50::TAsset>>& entry) {
        if (entry.second->GetLoadState() == OC50::TAsset::kNotLoaded)
            return false;
        ReportFailedImage(entry.first, *entry.second);
        return true;
    });
    return images.size() != before;
}

void TResourceManager::ReportFailedImage(const TString& path, const OC50::TAsset& asset) {
    // The image decoders say nothing of a damaged file themselves.
    if (asset.GetLoadState() == OC50::TAsset::kFailed)
        // Asked again by every screen that shows it; said once a level.
        WriteWarningOnce(TString::Format("Warning: TResourceManager: image %s not loaded: it does not decode", path));
}

void TResourceManager::LoadXmlDocument(const TString& path) {
    if (m_xmlDocuments.count(path) != 0)
        return;
    auto document = std::make_unique<OC50::TXmlDocument>();
    // Kept for the whole run: what its readers leave unasked is named as the level or screen that
    // read it ends.
    document->KeepAcrossReadings();
    if (document->LoadFile(path, TIXML_ENCODING_UTF8))
        m_xmlDocuments[path] = std::move(document);
    else
        OC50::WriteLog(TString::Format("Warning: TResourceManager: %s not loaded: %s", path, document->ErrorDesc()));
}

void TResourceManager::LoadConfigFolder() {
    m_loadQueue.clear();
    QueueFolder("config", true);
    for (const auto& [path, kind] : m_loadQueue)
        if (kind == kAssetXml)
            LoadXmlDocument(path);
    m_loadQueue.clear();
    m_queuedCount = 0;
    ReadStartTable(kCutSceneStarts, "chapter", m_cutSceneStarts, &GetChapterPath);
    ReadStartTable(kMiniGameStarts, "level", m_miniGameStarts, nullptr);
}

TString TResourceManager::GetChapterPath(int32_t chapter) {
    return TString::Format("config/cutscenes/chapter%02d.xml", chapter);
}

void TResourceManager::ReadStartTable(const char* path, const char* valueName,
                                      std::map<int32_t, int32_t>& table, TString (*fileOf)(int32_t)) {
    table.clear();
    OC50::TDataReading reading;
    TDataElement root = FindConfigRoot(path, "root");
    if (!root) {
        OC50::WriteLog(TString::Format("Warning: TResourceManager: %s has no \"root\" element; no starts read", path));
        return;
    }
    for (TDataElement e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const int32_t start = AttributeInt(e, "start");
        const int32_t value = AttributeInt(e, valueName);
        // The first element naming a level counts.
        if (!table.emplace(start, value).second) {
            WarnDataElement(e, TString::Format("level %d is given a start before; the first counts", int(start)));
            continue;
        }
        // An entry without its value (a misspelt name, named by the sweep) names no file.
        if (fileOf && e->Has(valueName) && !GetXmlDocument(fileOf(value)))
            WarnDataElement(e, TString::Format("\"%s\" %d has no file %s; the scene before level %d has no pages",
                                               valueName, int(value), fileOf(value), int(start)));
    }
    reading.Sweep(root);
}

void TResourceManager::LoadCursors() {
    for (const char* name : {"cursor/arrow", "cursor/arrow_a"})
        m_cursorMap.AddAsset(name, OC50::TTexture::Get(name));
}

void TResourceManager::ReloadConfig() {
    // Files read again are named again for what they hold wrong.
    ClearWarningsOnce();
    // The prices and rewards follow the files read again (the next level loads them), not the
    // first reading: loading only adds what is missing.
    ForgetCosts();
    for (auto& [path, document] : m_xmlDocuments) {
        // Cleared and read again in place: callers keep their pointers.
        document->Clear();
        if (!document->LoadFile(path, TIXML_ENCODING_UTF8))
            OC50::WriteLog(TString::Format("Warning: TResourceManager: %s not reloaded: %s", path, document->ErrorDesc()));
    }
    // The start-up set, so the player's and the common string files still win over the shipped
    // texts.
    if (const OC50::TPlatform* platform = OC50::TPlatform::GetInstance())
        if (OC50::TStringTable* strings = platform->GetStringTable())
            strings->LoadStartupFiles();
    ReadStartTable(kCutSceneStarts, "chapter", m_cutSceneStarts, &GetChapterPath);
    ReadStartTable(kMiniGameStarts, "level", m_miniGameStarts, nullptr);
}
