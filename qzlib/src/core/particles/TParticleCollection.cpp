/*
 * Hands out fixed-size float records by moving their addresses between a free list and a live
 * list, so no record is copied or allocated per particle. SetCapacity builds the pool; after it a
 * spawn runs TakeFree, fill, AddLive, and Remove sends the record back. The live count is kept
 * beside the lists and changes in AddLive, Remove and Clear.
 */
#include "core/particles/TParticleCollection.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"

#include <limits>
#include <new>

namespace OC50 {

TParticleCollection::TParticleCollection() : mLiveList(new TParticleList), mFreeList(new TParticleList) {}

// Clear empties both lists through their pointers, so it has to run before they are deleted.
TParticleCollection::~TParticleCollection() {
    Clear();
    delete mLiveList;
    delete mFreeList;
}

void TParticleCollection::Clear() {
    if (!mExternalBuffer) delete[] mBuffer;
    mBuffer = nullptr;
    mExternalBuffer = false;
    mCount = 0;
    mStride = 0;
    mCapacity = 0;
    mLiveList->Clear();
    mFreeList->Clear();
}

bool TParticleCollection::SetCapacity(int records, int floatsPerParticle, float* externalBuffer) {
    Clear();
    // Every record's bytes and the whole block must be addressable.
    constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();
    // The stride test comes first and keeps floatsPerParticle below 2^29, so the 64-bit product of
    // the whole block stays below 2^62 and cannot overflow.
    const bool fits = records >= 0 && floatsPerParticle >= 0 && int64_t{floatsPerParticle} * 4 <= kMaxBytes &&
                      int64_t{records} * floatsPerParticle * 4 <= kMaxBytes;
    if (!fits) {
        WriteLog(TString::FormatPrintf("Warning: TParticleCollection::SetCapacity: %d records of %d floats refused",
                                       records, floatsPerParticle));
        return false;
    }
    mStride = floatsPerParticle * 4;
    if (externalBuffer != nullptr) {
        mBuffer = externalBuffer;
        mExternalBuffer = true;
    } else if (records > 0) {
        mBuffer = new (std::nothrow) float[static_cast<size_t>(records) * static_cast<size_t>(floatsPerParticle)];
        if (mBuffer == nullptr) {
            mStride = 0;
            WriteLog(TString::FormatPrintf("ERROR: TParticleCollection::SetCapacity: no memory for %d records of %d floats",
                                           records, floatsPerParticle));
            return false;
        }
    }
    if (mBuffer == nullptr) return true;
    mCapacity = records;
    // Pushing to the front reverses the block: with three records the free list reads 2, 1, 0, and
    // TakeFree hands out record 2 first.
    for (int i = 0; i < records; ++i) mFreeList->PushFront(mBuffer + static_cast<size_t>(i) * floatsPerParticle);
    return true;
}

void TParticleCollection::Remove(TParticleList::TIteratorData& where) {
    float** record = where.Get();
    if (record == nullptr) return;
    // The record's address is read through the iterator's element, so it is saved in the free list
    // before Erase drops that element.
    mFreeList->PushFront(*record);
    mLiveList->Erase(where);
    --mCount;
}

float* TParticleCollection::TakeFree() {
    if (mFreeList->IsEmpty()) return nullptr;
    float* record = mFreeList->Front();
    mFreeList->PopFront();
    return record;
}

void TParticleCollection::AddLive(float* record) {
    if (record == nullptr) return;
    mLiveList->PushFront(record);
    ++mCount;
}

}  // namespace OC50
