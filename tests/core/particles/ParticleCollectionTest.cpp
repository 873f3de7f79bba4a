// The particle pool: spawn order, reuse of the last freed record, a full pool, rebuilding and
// clearing, removal during a walk, and capacities that cannot be.
#include "core/particles/TParticleCollection.h"
#include "core/render/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace OC50;

namespace {

// Spawns one particle as the particle system does; the record, or null when the pool is full.
float* Spawn(TParticleCollection& c) {
    float* record = c.TakeFree();
    if (record != nullptr) c.AddLive(record);
    return record;
}

std::vector<float*> Live(TParticleCollection& c) {
    std::vector<float*> out;
    for (auto it = c.GetLiveList().Begin(), end = c.GetLiveList().End(); !it->Equals(*end); it->Next())
        out.push_back(*it->Get());
    return out;
}

}  // namespace

TEST(ParticleCollection, SpawnsFromTheLastRecordAndReusesTheLastFreed) {
    float buffer[12] = {};
    TParticleCollection c;
    ASSERT_TRUE(c.SetCapacity(4, 3, buffer));
    EXPECT_EQ(c.GetCapacity(), 4);
    EXPECT_EQ(c.GetStride(), 12);
    EXPECT_EQ(c.GetCount(), 0);
    // Record 3 (floats 9 to 11) first, then record 2.
    EXPECT_EQ(Spawn(c), buffer + 9);
    EXPECT_EQ(Spawn(c), buffer + 6);
    EXPECT_EQ(Live(c), (std::vector<float*>{buffer + 6, buffer + 9}));  // newest first

    // Removing and spawning again reuses the same record.
    auto it = c.GetLiveList().Begin();
    c.Remove(*it);
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_EQ(Spawn(c), buffer + 6);

    // A full pool makes nothing.
    EXPECT_EQ(Spawn(c), buffer + 3);
    EXPECT_EQ(Spawn(c), buffer + 0);
    EXPECT_EQ(Spawn(c), nullptr);
    EXPECT_EQ(c.GetCount(), 4);
    EXPECT_EQ(c.GetFreeList().Size(), 0u);

    // A new capacity while particles live: all gone, all free.
    ASSERT_TRUE(c.SetCapacity(4, 3, buffer));
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.GetLiveList().Size(), 0u);
    EXPECT_EQ(c.GetFreeList().Size(), 4u);
}

TEST(ParticleCollection, AWalkThatRemovesEveryParticleVisitsEachOnce) {
    TParticleCollection c;
    ASSERT_TRUE(c.SetCapacity(50, 10, nullptr));
    EXPECT_FALSE(c.IsExternalBuffer());
    std::vector<float*> spawned;
    for (int i = 0; i < 50; ++i) spawned.push_back(Spawn(c));
    std::vector<float*> visited;
    auto& live = c.GetLiveList();
    for (auto it = live.Begin(), end = live.End(); !it->Equals(*end);) {
        visited.push_back(*it->Get());
        auto doomed = it->Clone();
        it->Next();
        c.Remove(*doomed);
    }
    EXPECT_EQ(visited, std::vector<float*>(spawned.rbegin(), spawned.rend()));
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.GetFreeList().Size(), 50u);
    // The walk's removals put the oldest particle's record in front.
    EXPECT_EQ(c.TakeFree(), spawned.front());

    // Removing through an iterator that stands on nothing changes nothing.
    auto end = live.End();
    c.Remove(*end);
    EXPECT_EQ(c.GetCount(), 0);
}

TEST(ParticleCollection, ClearLeavesAnExternalBufferAlone) {
    std::vector<float> external(30, 1.5f);
    TParticleCollection c;
    ASSERT_TRUE(c.SetCapacity(10, 3, external.data()));
    EXPECT_TRUE(c.IsExternalBuffer());
    Spawn(c)[0] = 2.0f;
    c.Clear();
    EXPECT_EQ(c.GetBuffer(), nullptr);
    EXPECT_EQ(c.GetCapacity(), 0);
    EXPECT_EQ(c.GetStride(), 0);
    EXPECT_FALSE(c.IsExternalBuffer());
    EXPECT_EQ(c.GetLiveList().Size() + c.GetFreeList().Size(), 0u);
    EXPECT_EQ(external[27], 2.0f);  // still ours, and still there (ASan would see a free)
    // An owned buffer is freed by Clear and by the destructor (ASan sees a leak otherwise).
    ASSERT_TRUE(c.SetCapacity(10, 3, nullptr));
    c.Clear();
    ASSERT_TRUE(c.SetCapacity(10, 3, nullptr));
}

TEST(ParticleCollection, CapacitiesThatCannotBeAreRefusedAndLeaveAnEmptyPool) {
    qztest::RendererLog log;
    const struct {
        int records;
        int floats;
        bool ok;
        int capacity;
    } cases[] = {
        {0, 10, true, 0},           {16385, 10, true, 16385}, {1, 0, true, 1},
        {-1, 10, false, 0},         {10, -1, false, 0},       {INT_MIN, 10, false, 0},
        {INT_MAX, 10, false, 0},    {1 << 30, 2, false, 0},   {1, INT_MAX, false, 0},
        {16384, 32768, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " x " + std::to_string(c.floats));
        TParticleCollection pool;
        ASSERT_TRUE(pool.SetCapacity(3, 2, nullptr));
        log.Take();
        EXPECT_EQ(pool.SetCapacity(c.records, c.floats, nullptr), c.ok);
        EXPECT_EQ(pool.GetCapacity(), c.capacity);
        EXPECT_EQ(static_cast<int>(pool.GetFreeList().Size()), c.capacity);
        EXPECT_EQ(pool.GetCount(), 0);
        if (!c.ok) {
            EXPECT_EQ(log.Take(), std::vector<std::string>{"Warning: TParticleCollection::SetCapacity: " +
                                                           std::to_string(c.records) + " records of " +
                                                           std::to_string(c.floats) + " floats refused"});
        }
        // Every spawn of an empty pool makes nothing.
        if (c.capacity == 0) {
            EXPECT_EQ(Spawn(pool), nullptr);
        }
    }
}
