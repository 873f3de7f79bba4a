#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <utility>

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
    // How many full collections the engine has made of the state (each walks all it holds).
    std::size_t GetCollections() const { return mCollections; }
    bool IsInRun() const { return mRuns > 0; }

    // Answers what EnterRun hands back to LeaveRun: the engine's work a run starts inside (a
    // script the report calls) is capped again until the run ends.
    int EnterRun();
    // Answers whether the outermost run ends having been refused memory, within an eighth of the
    // cap, or holding over three quarters of it having grown by a sixteenth since the last collection: the
    // caller collects at once, or the next run would be refused (the interpreter does not
    // collect before it reports a refusal). A state that keeps most of its cap pays a collection
    // once for each sixteenth of its cap that runs allocate, not once a run.
    bool LeaveRun(int enteredIn);
    // Whether a run has taken the state within a sixteenth of its cap, having grown by as much
    // since the last collection: the budget's hook collects then, before a refusal would come of
    // garbage (a script that let go of what it kept and builds it again).
    bool WantsCollection();
    // The caller has collected the state: what it holds now is what its scripts keep. After
    // the outermost run, past KeptLimit the state is kept full.
    void Collected();
    // Whether the last run ended with the state kept within an eighth of its cap after a full
    // collection: no reserve would stay the engine's, since the next run could take it too.
    // Its owner starts the state again.
    bool IsKeptFull() const { return mKeptFull; }
    // Where the run that filled it was when the state first came within an eighth of its cap
    // ("chunk:line: "), or empty: a run that fills it in a few instructions (large strings) may
    // pass no hook, and the interpreter runs no handler for a refusal.
    const std::string& FilledAt() const { return mFilledAt; }
    // Whether the run on the state is within an eighth of the cap with its place not noted yet:
    // the budget's hook notes it (SetFilledAt), for the line that names the run.
    // A state already kept full keeps the place of the run that filled it, or none; after a
    // refusal the run's frames are those of its report.
    bool WantsFilledAt() const {
        return mRuns > 0 && mCap != 0 && !mKeptFull && !mLogged && mFilledAt.empty() && mUsed > KeptLimit();
    }
    void SetFilledAt(std::string where) { mFilledAt = std::move(where); }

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
    // What the scripts may keep: the cap less an eighth, the room a run needs to do anything.
    std::size_t KeptLimit() const { return mCap - mCap / 8; }

    const char* mOwner = "Lua";
    std::size_t mUsed = 0;
    std::size_t mCap = 0;
    // What the state held after its last collection.
    std::size_t mKept = 0;
    std::size_t mCollections = 0;
    int mRuns = 0;
    int mEngineWork = 0;
    bool mLogged = false;
    bool mKeptFull = false;
    std::string mFilledAt;
};

} // namespace OC50
