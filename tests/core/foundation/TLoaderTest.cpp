// The background loader: order, waited loads, suspension, pause, shutdown, and where
// references are dropped.
#include "core/foundation/TLoader.h"

#include "FakeAsset.h"
#include "core/foundation/TMutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace OC50;
using namespace std::chrono_literals;
using qztest::FakeAsset;
using qztest::Gate;
using qztest::WaitUntil;

namespace {

class TLoaderTest : public qztest::AssetFixture {
protected:
    void TearDown() override {
        TLoader::SetRendererLock(nullptr);
        TLoader::SetNullRendererQuery(nullptr);
        AssetFixture::TearDown();
    }

    void AllLoaded(const std::vector<std::shared_ptr<FakeAsset>>& assets) {
        WaitUntil(manager.get(), [&] {
            return std::all_of(assets.begin(), assets.end(),
                               [](const auto& a) { return a->GetLoadState() == TAsset::kLoaded; });
        });
    }
};

// Starts a thread that takes the renderer lock and waits for the asset; answers once that thread
// waits: the wait gives the lock up only after it has queued or found the job, so the lock is
// then free for this thread, which holds it when the answer comes.
std::future<void> StartWaiter(TMutex& rendererLock, FakeAsset& asset) {
    std::atomic<bool> holding{false};
    auto waiter = std::async(std::launch::async, [&rendererLock, &holding, &asset] {
        TMutexLock hold(&rendererLock);
        holding = true;
        asset.LoadNow();
    });
    WaitUntil(nullptr, [&] { return holding.load(); });
    EXPECT_TRUE(rendererLock.Lock());
    return waiter;
}


} // namespace

TEST_F(TLoaderTest, QueuedJobsLoadInOrderAndDieOnlyWhenTheMainThreadReleasesThem) {
    std::vector<std::weak_ptr<FakeAsset>> weak;
    {
        auto first = Make("first");
        auto second = Make("second");
        auto third = Make("third");
        // Loader-thread code may neither empty the finished list nor drop references.
        third->onLoad = [](FakeAsset&) { TLoader::GetInstance()->ReleaseFinished(); };
        for (const auto& a : {first, second, third}) {
            weak.push_back(a);
            a->RequestLoad(false);
        }
    }
    WaitUntil(nullptr, [&] {
        return std::all_of(weak.begin(), weak.end(), [](const auto& w) {
            const auto a = w.lock();
            return a && a->GetLoadState() == TAsset::kLoaded;
        });
    });
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), journal.LoadOrder());
    EXPECT_EQ(0, journal.destroyed.load());
    manager->Update();
    EXPECT_EQ(3, journal.destroyed.load());
}

// The waited job is the next one the loader takes once the job in flight ends, however slowly the
// machine runs: the blocker holds the loader until the waiter waits.
TEST_F(TLoaderTest, LoadNowJumpsAHundredJobQueue) {
    Gate gate;
    auto blocker = Make("blocker");
    blocker->gate = &gate;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> loadMs(2, 10);
    std::vector<std::shared_ptr<FakeAsset>> assets;
    for (int i = 0; i < 100; ++i) assets.push_back(Make(std::to_string(i), loadMs(random)));
    blocker->RequestLoad(false);
    for (const auto& a : assets) a->RequestLoad(false);
    WaitUntil(nullptr, [&] { return gate.reached.load(); });

    TMutex rendererLock;
    TLoader::SetRendererLock(&rendererLock);
    const auto& wanted = assets[89];
    auto waiter = StartWaiter(rendererLock, *wanted);
    gate.open = true;
    rendererLock.Unlock();
    waiter.wait();
    EXPECT_EQ(TAsset::kLoaded, wanted->GetLoadState());
    const auto early = journal.LoadOrder();
    ASSERT_GE(early.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{"blocker", "89"}), std::vector<std::string>(early.begin(), early.begin() + 2))
        << "the waited job did not come right after the one in flight";

    assets.push_back(blocker);
    AllLoaded(assets);
    const auto order = journal.LoadOrder();
    ASSERT_EQ(101u, order.size());
    for (const auto& a : assets) EXPECT_EQ(1, a->loads.load()) << a->Name();

    assets.clear();
    blocker.reset();
    manager->Update();
    EXPECT_EQ(101, journal.destroyed.load());
}

TEST_F(TLoaderTest, WaitingForTheJobInFlightLeavesTheQueueAlone) {
    Gate gate;
    TMutex rendererLock;
    TLoader::SetRendererLock(&rendererLock);
    auto inFlight = Make("in flight");
    inFlight->gate = &gate;
    auto behind = Make("behind");
    inFlight->RequestLoad(false);
    behind->RequestLoad(false);
    WaitUntil(nullptr, [&] { return gate.reached.load(); });

    // The gate opens once the waiter waits, not after a guessed delay: a waiter that came after
    // the load would ask for a second one.
    auto waiter = StartWaiter(rendererLock, *inFlight);
    gate.open = true;
    rendererLock.Unlock();
    waiter.wait();
    EXPECT_EQ(TAsset::kLoaded, inFlight->GetLoadState());
    AllLoaded({inFlight, behind});
    // Its second request found it in flight: no second load.
    EXPECT_EQ((std::vector<std::string>{"in flight", "behind"}), journal.LoadOrder());
}

TEST_F(TLoaderTest, TwoThreadsWaitingAtOnceAreBothServed) {
    Gate gate;
    auto blocker = Make("blocker");
    blocker->gate = &gate;
    auto x = Make("x");
    auto y = Make("y");
    blocker->RequestLoad(false);
    x->RequestLoad(false);
    y->RequestLoad(false);
    WaitUntil(nullptr, [&] { return gate.reached.load(); });

    TMutex rendererLock;
    TLoader::SetRendererLock(&rendererLock);
    auto waitX = StartWaiter(rendererLock, *x);
    rendererLock.Unlock();
    auto waitY = StartWaiter(rendererLock, *y);
    gate.open = true;
    rendererLock.Unlock();
    waitX.wait();
    waitY.wait();
    EXPECT_EQ(TAsset::kLoaded, x->GetLoadState());
    EXPECT_EQ(TAsset::kLoaded, y->GetLoadState());
    EXPECT_EQ(1, x->loads.load());
    EXPECT_EQ(1, y->loads.load());
}

TEST_F(TLoaderTest, JobsTakenLoadedOrFailedAreNotLoadedAgain) {
    struct Case {
        int before;
        int after;
    } cases[] = {{TAsset::kLoaded, TAsset::kLoaded}, {TAsset::kFailed, TAsset::kFailed}, {7, TAsset::kFailed}};
    for (const Case& c : cases) {
        auto asset = Make("preset");
        auto sentinel = Make("sentinel");
        asset->SetLoadState(c.before);
        manager->QueueLoad(asset, false);
        sentinel->RequestLoad(false);
        AllLoaded({sentinel});
        EXPECT_EQ(c.after, asset->GetLoadState()) << c.before;
        EXPECT_EQ(0, asset->loads.load()) << c.before;
    }
}

TEST_F(TLoaderTest, ALoadCaughtBySuspensionIsPutBackAndLoadsAfterTheNextRequest) {
    Gate gate;
    auto caught = Make("caught");
    caught->gate = &gate;
    std::atomic<bool> suspendedSeen{false};
    caught->onLoad = [&](FakeAsset& self) {
        if (self.loads.load() == 1) suspendedSeen = TLoader::GetInstance()->IsSuspendedOnLoaderThread();
    };
    caught->RequestLoad(false);
    WaitUntil(nullptr, [&] { return gate.reached.load(); });
    loader->Suspend();
    EXPECT_FALSE(loader->IsSuspendedOnLoaderThread());
    gate.open = true;
    WaitUntil(nullptr, [&] { return journal.LoadOrder().size() == 1; });
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(suspendedSeen.load());
    EXPECT_EQ(TAsset::kNotLoaded, caught->GetLoadState());

    // One request: both the put-back job and the new one load.
    auto next = Make("next");
    next->RequestLoad(false);
    AllLoaded({caught, next});
    EXPECT_EQ(2, caught->loads.load());
    EXPECT_EQ(1, next->loads.load());
}

TEST_F(TLoaderTest, EveryQueuedJobLoadsAfterAPauseEvenTheOnePutBack) {
    Gate gate;
    auto inFlight = Make("in flight");
    inFlight->gate = &gate;
    auto b = Make("b");
    auto c = Make("c");
    inFlight->RequestLoad(false);
    WaitUntil(nullptr, [&] { return gate.reached.load(); });

    // The renderer pauses and resumes on its own thread.
    std::atomic<bool> paused{false};
    std::atomic<bool> resume{false};
    std::thread renderer([&] {
        loader->Pause();
        paused = true;
        while (!resume) std::this_thread::sleep_for(1ms);
        loader->Resume();
    });
    WaitUntil(nullptr, [&] { return !loader->IsEnabled(); });
    b->RequestLoad(false);
    c->RequestLoad(false);
    gate.open = true;
    WaitUntil(nullptr, [&] { return paused.load(); });
    EXPECT_EQ(TAsset::kNotLoaded, inFlight->GetLoadState());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(0, b->loads.load());

    resume = true;
    renderer.join();
    AllLoaded({inFlight, b, c});
    EXPECT_EQ(2, inFlight->loads.load());
}

TEST_F(TLoaderTest, LoadNowWhilePausedReturnsAndTheJobLoadsOnResume) {
    auto asset = Make("wanted");
    loader->Pause();
    // A call that waited for the load would never return: the runner's limit on the test names it.
    asset->LoadNow();
    EXPECT_EQ(TAsset::kNotLoaded, asset->GetLoadState());
    loader->Resume();
    AllLoaded({asset});
}

TEST_F(TLoaderTest, WithoutADeviceLoadNowReturnsAtOnceAndLoadsInTheBackground) {
    TLoader::SetNullRendererQuery([] { return true; });
    Gate gate;
    auto asset = Make("no device");
    asset->gate = &gate;
    // The gate opens only after the call: a call that waited for the load would never return.
    asset->LoadNow();
    gate.open = true;
    AllLoaded({asset});
}

TEST_F(TLoaderTest, AWaitingThreadLendsItsRendererHoldsToTheLoader) {
    TMutex rendererLock;
    TLoader::SetRendererLock(&rendererLock);
    auto texture = Make("texture");
    texture->onLoad = [&](FakeAsset&) { TMutexLock hold(&rendererLock); };
    ASSERT_TRUE(rendererLock.Lock());
    ASSERT_TRUE(rendererLock.Lock());
    texture->LoadNow();
    EXPECT_EQ(TAsset::kLoaded, texture->GetLoadState());
    EXPECT_EQ(2, rendererLock.GetHoldsOfCurrentThread());
    rendererLock.Unlock();
    rendererLock.Unlock();
}

TEST_F(TLoaderTest, LoadNowOnTheLoaderThreadLoadsInPlace) {
    auto part = Make("part");
    auto whole = Make("whole");
    std::atomic<int> partStateSeen{-1};
    whole->onLoad = [&](FakeAsset& self) {
        part->LoadNow();
        partStateSeen = part->GetLoadState();
        self.LoadNow();  // itself, while in flight: nothing more happens
    };
    whole->LoadNow();
    EXPECT_EQ(TAsset::kLoaded, whole->GetLoadState());
    EXPECT_EQ(TAsset::kLoaded, partStateSeen.load());
    EXPECT_EQ(1, whole->loads.load());
    EXPECT_EQ(1, part->loads.load());
}

TEST_F(TLoaderTest, AnAssetDroppedWhileQueuedStillLoadsAndDiesOnTheMainThread) {
    Gate gate;
    auto blocker = Make("blocker");
    blocker->gate = &gate;
    blocker->RequestLoad(false);
    std::weak_ptr<FakeAsset> dropped;
    {
        auto asset = Make("dropped");
        dropped = asset;
        asset->RequestLoad(false);
    }
    gate.open = true;
    WaitUntil(manager.get(), [&] { return dropped.expired(); });
    EXPECT_EQ((std::vector<std::string>{"blocker", "dropped"}), journal.LoadOrder());
}

TEST_F(TLoaderTest, StopDuringALoadFinishesThatJobOnly) {
    auto slow = Make("slow");
    std::atomic<bool> started{false};
    slow->onLoad = [&](FakeAsset&) {
        started = true;
        while (!TLoader::GetInstance()->IsStopRequested()) std::this_thread::sleep_for(1ms);
    };
    auto never = Make("never");
    slow->RequestLoad(false);
    never->RequestLoad(false);
    WaitUntil(nullptr, [&] { return started.load(); });
    loader->Join();
    EXPECT_EQ(TAsset::kLoaded, slow->GetLoadState());
    EXPECT_EQ(0, never->loads.load());
    // Once stopped, a waited load does not hang.
    never->LoadNow();
    EXPECT_EQ(TAsset::kNotLoaded, never->GetLoadState());
}

// Only the job in flight finishes: the queue behind it is dropped, however slowly the machine runs.
TEST_F(TLoaderTest, ShuttingDownWithAFullQueueJoinsQuickly) {
    std::atomic<bool> started{false};
    for (int i = 0; i < 100; ++i) {
        auto asset = Make(std::to_string(i), 20);
        if (i == 0) {
            asset->onLoad = [&](FakeAsset&) {
                started = true;
                while (!TLoader::GetInstance()->IsStopRequested()) std::this_thread::sleep_for(1ms);
            };
        }
        asset->RequestLoad(false);
    }
    WaitUntil(nullptr, [&] { return started.load(); });
    ShutDown();
    EXPECT_EQ((std::vector<std::string>{"0"}), journal.LoadOrder());
    EXPECT_EQ(100, journal.destroyed.load());
}

TEST_F(TLoaderTest, ShuttingDownWhilePausedStillEnds) {
    loader->Pause();
    Make("queued")->RequestLoad(false);
    loader->Join();
    loader->Resume();
}

// Idle only once nothing is queued or loading: a job waiting in the queue, then the same job in
// flight, keep the loader busy until it has run.
TEST_F(TLoaderTest, IdleOnlyOnceEveryJobHasRun) {
    EXPECT_TRUE(loader->IsIdle());
    Gate gate;
    auto job = Make("gated");
    job->gate = &gate;
    loader->Pause();
    job->RequestLoad(false);
    EXPECT_FALSE(loader->IsIdle()) << "queued";
    loader->Resume();
    WaitUntil(nullptr, [&] { return gate.reached.load(); });
    EXPECT_FALSE(loader->IsIdle()) << "loading";
    gate.open = true;
    WaitUntil(nullptr, [&] { return loader->IsIdle(); });
    EXPECT_EQ(TAsset::kLoaded, job->GetLoadState());
}
