#pragma once
// Assets with scripted loads for the asset, manager, loader and map tests, and a fixture that
// runs an asset manager with its loader the way the platform does.
#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qztest {

// What the fake assets report; outlives them.
struct AssetJournal {
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> loadOrder;
    std::atomic<int> destroyed{0};
    std::atomic<int> destroyedOffMain{0};

    std::vector<std::string> LoadOrder() {
        std::lock_guard<std::mutex> lock(mutex);
        return loadOrder;
    }
};

// A gate that a load waits at until the test opens it.
struct Gate {
    std::atomic<bool> reached{false};
    std::atomic<bool> open{false};

    void Pass() {
        reached = true;
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

class FakeAsset : public OC50::TAsset {
public:
    FakeAsset(AssetJournal* journal, std::string name, int loadMs = 0, bool succeeds = true)
        : m_journal(journal), m_name(std::move(name)), m_loadMs(loadMs), m_succeeds(succeeds) {}
    ~FakeAsset() override {
        ++m_journal->destroyed;
        if (std::this_thread::get_id() != m_journal->mainThread) ++m_journal->destroyedOffMain;
    }

    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&FakeAsset::ClassId); }
    const char* GetClassName() const override { return "FakeAsset"; }
    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }

    bool DoLoad() override {
        ++loads;
        if (gate) gate->Pass();
        if (m_loadMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_loadMs));
        if (onLoad) onLoad(*this);
        std::lock_guard<std::mutex> lock(m_journal->mutex);
        m_journal->loadOrder.push_back(m_name);
        return m_succeeds;
    }
    void Release() override { ++releases; }
    void Restore() override { ++restores; }

    const std::string& Name() const { return m_name; }
    int LoadMs() const { return m_loadMs; }

    // Set before the asset is queued.
    Gate* gate = nullptr;
    std::function<void(FakeAsset&)> onLoad;
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<int> restores{0};

private:
    AssetJournal* m_journal;
    std::string m_name;
    int m_loadMs;
    bool m_succeeds;
};

// Kinds for the kind tests and the map's typed getters.
class FakeTexture : public FakeAsset {
public:
    using FakeAsset::FakeAsset;
    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&FakeTexture::ClassId); }
    const char* GetClassName() const override { return "FakeTexture"; }
    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || FakeAsset::IsKindOf(id); }
};

class FakeAnimatedTexture : public FakeTexture {
public:
    using FakeTexture::FakeTexture;
    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&FakeAnimatedTexture::ClassId); }
    const char* GetClassName() const override { return "FakeAnimatedTexture"; }
    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || FakeTexture::IsKindOf(id); }
};

class FakeSound : public FakeAsset {
public:
    using FakeAsset::FakeAsset;
    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&FakeSound::ClassId); }
    const char* GetClassName() const override { return "FakeSound"; }
    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || FakeAsset::IsKindOf(id); }
};

// Polls (emptying the finished list, as the main loop does) until the condition holds, however
// long that takes: the batch runner's limit on the test ends a hang.
inline void WaitUntil(OC50::TAssetManager* manager, const std::function<bool()>& condition) {
    WaitFor([&] {
        if (condition()) return true;
        if (manager != nullptr) manager->Update();
        return false;
    });
}

// An asset manager with a running loader and a private log; shut down as the platform does.
// Every fake asset must have died on the main thread by the end.
class AssetFixture : public testing::Test {
protected:
    void SetUp() override {
        OC50::SetLogDirectory(m_logDir.Path().c_str());
        manager = std::make_unique<OC50::TAssetManager>();
        manager->Update();
        loader = manager->GetLoader();
        ASSERT_NE(nullptr, loader);
    }
    void TearDown() override {
        ShutDown();
        OC50::SetLogDirectory(nullptr);
        EXPECT_EQ(0, journal.destroyedOffMain.load()) << "an asset died off the main thread";
    }
    void ShutDown() {
        if (!manager) return;
        loader->Join();
        loader->Stop();
        manager->Update();
        manager.reset();
        loader = nullptr;
    }

    template <class T = FakeAsset>
    std::shared_ptr<T> Make(const std::string& name, int loadMs = 0, bool succeeds = true) {
        return std::make_shared<T>(&journal, name, loadMs, succeeds);
    }

    std::string LogText() const { return ReadFile(m_logDir.File("logfile.txt")); }
    int LogCount(const std::string& text) const {
        const std::string log = LogText();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    int LogLines() const {
        const std::string log = LogText();
        int count = 0;
        for (char c : log) count += c == '\n';
        return count;
    }

    AssetJournal journal;
    std::unique_ptr<OC50::TAssetManager> manager;
    OC50::TLoader* loader = nullptr;

private:
    TempDir m_logDir{"qzassets"};
};

} // namespace qztest
