#pragma once

#include <lua.hpp>

#include <cstddef>

namespace OC50 {

// The allocator of a Lua state, counting what the state holds. While a run of the host is on
// (TLuaBudget::TRun) it refuses an allocation that would take the state past its cap: the
// interpreter raises "not enough memory" in the script, and one line per run says why. Outside
// runs (the engine pushing values unprotected, closing the state) nothing is refused, nor inside
// one while the engine does its own work (TEngineWork): its report of a script that filled the
// state allocates, often unprotected, where a refusal would end the process.
class TLuaMemory {
public:
    TLuaMemory() = default;
    TLuaMemory(const TLuaMemory&) = delete;
    TLuaMemory& operator=(const TLuaMemory&) = delete;

    // The allocator to give lua_newstate, with this object as its data.
    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    // The counter of the state L belongs to, or null for a state made otherwise.
    static TLuaMemory* Of(lua_State* L);

    // 0: no cap. The owner names the state in the line (a constant text).
    void SetCap(std::size_t bytes, const char* owner) {
        mCap = bytes;
        mOwner = owner;
    }
    std::size_t GetCap() const { return mCap; }
    std::size_t GetUsed() const { return mUsed; }

    // Answers what EnterRun hands back to LeaveRun: the engine's work a run starts inside (a
    // script the report calls) is capped again until the run ends.
    int EnterRun();
    // Answers whether the outermost run ends having been refused memory, or holding over three
    // quarters of the cap having grown by a sixteenth of it since the last collection: the
    // caller collects at once, or the next run would be refused (the interpreter does not
    // collect before it reports a refusal). A state that keeps most of its cap pays a collection
    // once for each sixteenth of its cap that runs allocate, not once a run.
    bool LeaveRun(int enteredIn);
    // Whether a run has taken the state within a sixteenth of its cap, having grown by as much
    // since the last collection: the budget's hook collects then, before a refusal would come of
    // garbage (a script that let go of what it kept and builds it again).
    bool WantsCollection();
    // The caller has collected the state: what it holds now is what its scripts keep.
    void Collected() { mKept = mUsed; }

    // The engine's own work on a state (a message handler, a report, a coroutine it makes): the
    // cap is lifted while it lasts. Harmless on a state without a counter.
    class TEngineWork {
    public:
        explicit TEngineWork(lua_State* L) : mMemory(Of(L)) {
            if (mMemory) ++mMemory->mEngineWork;
        }
        ~TEngineWork() {
            if (mMemory) --mMemory->mEngineWork;
        }
        TEngineWork(const TEngineWork&) = delete;
        TEngineWork& operator=(const TEngineWork&) = delete;

    private:
        TLuaMemory* mMemory;
    };

private:
    bool GrownByShare();

    const char* mOwner = "Lua";
    std::size_t mUsed = 0;
    std::size_t mCap = 0;
    // What the state held after its last collection.
    std::size_t mKept = 0;
    int mRuns = 0;
    int mEngineWork = 0;
    bool mLogged = false;
};

} // namespace OC50
