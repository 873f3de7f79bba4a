#include "core/windows/TLuaMemory.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/foundation/TString.h"
#include "core/foundation/log.h"

namespace OC50 {

void* TLuaMemory::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* memory = static_cast<TLuaMemory*>(self);
    const std::size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        memory->mUsed -= held;
        return nullptr;
    }
    // Shrinking is never refused: the interpreter counts on it.
    if (newSize > held && memory->mCap != 0 && memory->mRuns > 0 && memory->mEngineWork == 0 &&
        memory->mUsed - held + newSize > memory->mCap) {
        if (!memory->mLogged) {
            memory->mLogged = true;
            const TString line = TString::FormatPrintf("Warning: %s: a script's memory would pass its %zu MiB; the "
                                                       "allocation of %zu bytes is refused",
                                                       memory->mOwner, memory->mCap >> 20, newSize);
            // Several states of one script (each effect playing it) are refused alike: one line
            // says it, the owner names the script.
            static std::mutex lastMutex;
            static std::string last;
            std::lock_guard<std::mutex> lock(lastMutex);
            if (last != line.CStr()) {
                last = line.CStr();
                WriteLogPastGate(line);
            }
        }
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) return nullptr;
    memory->mUsed = memory->mUsed - held + newSize;
    return moved;
}

TLuaMemory* TLuaMemory::Of(lua_State* L) {
    if (!L) return nullptr;
    void* data = nullptr;
    return lua_getallocf(L, &data) == &TLuaMemory::Allocate ? static_cast<TLuaMemory*>(data) : nullptr;
}

int TLuaMemory::EnterRun() {
    if (mRuns++ == 0) {
        mLogged = false;
        // The place that filled a state kept full stays for the line its restart writes.
        if (!mKeptFull) mFilledAt.clear();
    }
    const int engineWork = mEngineWork;
    mEngineWork = 0;
    return engineWork;
}

bool TLuaMemory::LeaveRun(int enteredIn) {
    mEngineWork = enteredIn;
    if (mRuns == 0 || --mRuns > 0) return false;
    // A state kept within an eighth of its cap has only the room a collection finds: what a run
    // let go of is collected after it, as any garbage of a run that reached the cap.
    // A run that ends within an eighth of the cap is collected too: only then is it known
    // whether the state is kept full.
    const bool collect = mLogged || (mCap != 0 && (mUsed > KeptLimit() ||
                                                   (mUsed > mCap / 4 * 3 && (GrownByShare() || mKept > KeptLimit()))));
    // A later run that let go of what an earlier one kept has made room again.
    if (!collect) mKeptFull = false;
    return collect;
}

void TLuaMemory::Collected() {
    ++mCollections;
    mKept = mUsed;
    if (mRuns == 0) mKeptFull = mCap != 0 && mKept > KeptLimit();
}

bool TLuaMemory::WantsCollection() {
    return mRuns > 0 && mEngineWork == 0 && mCap != 0 && mUsed > mCap - mCap / 16 && GrownByShare();
}

bool TLuaMemory::GrownByShare() {
    // Freed on the interpreter's own since: what it keeps is less.
    mKept = std::min(mKept, mUsed);
    // A collection's cost (the state it walks) is paid once per sixteenth of the cap allocated,
    // not once a run.
    return mUsed - mKept > mCap / 16;
}

} // namespace OC50
