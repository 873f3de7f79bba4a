#pragma once
// The fixed pool of particle records of one particle system: a list of the live particles
// (newest first) and a list of the free records (the last freed is taken first). Records never
// move while their particle lives, so the system and the renderer hold plain pointers to them.
#include "core/foundation/TQzLinkList.h"

#include <cstdint>

namespace OC50 {

using TParticleList = TQzLinkList<float*>;

class TParticleCollection {
public:
    TParticleCollection();
    virtual ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // A pool of `records` free records of `floatsPerParticle` floats over the external buffer
    // (left to its owner) or a block of its own; every particle vanishes. Negative numbers and
    // sizes that do not fit are refused with a log line: false, and the pool is left empty.
    bool SetCapacity(int records, int floatsPerParticle, float* externalBuffer);
    // Frees an owned buffer; no records, no particles.
    void Clear();
    int GetCount() const { return mCount; }
    // Returns the record the iterator stands on to the front of the free list. The list's
    // iterators survive the removal, so a walk may remove the particle it stands on.
    void Remove(TParticleList::TIteratorData& where);

    // Spawning, in the order the particle system follows: take the front free record (null when
    // the pool is full), fill it, then add it to the front of the live list.
    float* TakeFree();
    void AddLive(float* record);

    TParticleList& GetLiveList() { return *mLiveList; }
    TParticleList& GetFreeList() { return *mFreeList; }
    float* GetBuffer() const { return mBuffer; }
    int GetCapacity() const { return mCapacity; }
    // Bytes from one record to the next.
    int GetStride() const { return mStride; }
    bool IsExternalBuffer() const { return mExternalBuffer; }

private:
    float* mBuffer = nullptr;
    int32_t mCapacity = 0;
    int32_t mStride = 0;
    bool mExternalBuffer = false;
    TParticleList* mLiveList;
    TParticleList* mFreeList;
    int32_t mCount = 0;
};

}  // namespace OC50
