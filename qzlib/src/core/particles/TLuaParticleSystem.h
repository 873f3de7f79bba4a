#pragma once
// One particle effect: a Lua script that declares its particles' members, states how a particle
// is set up and how it changes as expressions compiled once into particle functions, and spawns
// from its Update. The particles live in a fixed pool and are drawn by a particle renderer (a
// T2dParticleRenderer of its own when none is given). Main thread only.
//
// Each system runs in a Lua state of its own, or, with the setting "lpsonescript", all share one:
// the natives bound into it then belong to the system that ran Init last, and Update re-binds
// "CreateParticles" and "Done" before calling the script's Update under the system's id.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/TString.h"
#include "core/foundation/TVec3.h"
#include "core/particles/TParticleEnvironment.h"
#include "core/particles/TParticleFunction.h"
#include "core/particles/TParticleOutput.h"
#include "core/particles/TParticleStreamEntry.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

class TParticleCollection;
class TParticleRenderer;
class TScript;
class TScriptCode;

class TLuaParticleSystem : public TLuaBindable, public TParticleExternals {
public:
    // Records a script may ask for: the renderer's 16-bit indices reach no more.
    static constexpr int kMaxParticles = 16384;
    // Floats of one record, and the members' bases, stay below this.
    static constexpr int kMaxRecordFloats = 255;
    // Commands nested deeper than the value stack has slots could never run.
    static constexpr int kMaxCompileDepth = 255;
    // Compiled commands an effect holds, pending and accumulated: what a script compiles in a
    // loop (each Update, never accumulating) is work kept for the engine, refused past this.
    static constexpr std::size_t kMaxCompiledCommands = 65536;

    // Null: the system makes a T2dParticleRenderer and owns it.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    ~TLuaParticleSystem() override;
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // A file name (holding ".lua") is read and run with the module path "<its folder>?;fx/?";
    // any other text runs as Lua itself. False for a file that is missing or does not compile.
    // Each call into the script may run 2,000,000 Lua instructions; past that it is stopped, the
    // effect ends (logged, IsDone) and this answers false. The script's state has no newproxy,
    // collectgarbage or pattern functions (string.find, match, gmatch, gsub), and its xpcall
    // calls the handler once the call has unwound: none of them can run past the budget. A script
    // that raises while it runs ends the effect too (HasScriptFailed) but counts as loaded. A file
    // that raised or ran past its budget in an earlier system of a state of its own is not run
    // again while its code is the same: the effect counts as loaded and ends at once, silently.
    virtual bool LoadScript(TString script);
    // Calls the script's Update with the seconds (not once the effect ended for its budget or an
    // error), then animates the particles. Negative milliseconds count as 0. An Update that raises
    // ends the effect at its first error.
    virtual void Update(int milliseconds);

    // Empties the system and prepares its Lua state: before binding external parameters and
    // loading a script (again).
    void Init();
    // Binds a native function as the read-only member `name`; answers its base (-1 for the first).
    // The function stays the caller's and must outlive the system's use of it.
    int AddExternalParameter(TString name, TParticleFunction* function);
    void AnimateParticles(int milliseconds);
    void Draw(const TVec3& origin);
    // Clamped to 0..1 (NaN 0).
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    bool IsDone() const { return mDone; }
    void Done() { mDone = true; }
    // The script raised while it loaded or in its Update: it ended then.
    bool HasScriptFailed() const { return mScriptFailed; }

    TScript* GetScript() const { return mScript; }
    TParticleFunction* GetExternal(int base) const override;
    TParticleCollection* GetCollection() const { return mCollection.get(); }
    TParticleRenderer* GetRenderer() const { return mRenderer; }
    uint32_t GetId() const { return mId; }
    int GetFloatsPerParticle() const { return mFloatsPerParticle; }
    const std::vector<uint8_t>& GetMemberSizes() const { return mMemberSizes; }
    const std::vector<TParticleStreamEntry>& GetSpawnSequence() const { return mSpawnSequence; }
    const std::vector<TParticleStreamEntry>& GetAnimationSequence() const { return mAnimationSequence; }
    const std::vector<TParticleStreamEntry>& GetCompileList() const { return mCompileList; }
    float GetPendingSpawn() const { return mPendingSpawn; }

    // The Lua text Update runs in the shared-state mode: "Update<id>(<seconds, six decimals>);".
    static TString SharedUpdateCall(uint32_t id, int milliseconds);

    // Test seam: the shared generator is seeded with this key instead of a new GUID, now and
    // whenever a first system seeds it again. An empty key goes back to GUIDs.
    static void SetFixedRandomKey(const uint32_t* key, size_t count);
    // Fuzzing seam: a check (a memory limit) run wherever the instruction budget is looked at;
    // it may raise a Lua error. Null: none.
    static void SetExtraBudgetCheck(void (*check)(lua_State* L));

    // The natives of the script's Lua globals (each reads and pushes its own values).
    int LuaAllocate(lua_State* L);
    int LuaSetNumParticles(lua_State* L);
    int LuaCreateParticles(lua_State* L);
    int LuaSetTexture(lua_State* L);
    // "SetRendererOption<count>": the option's name, then `count` numbers.
    template <int count>
    int LuaSetRendererOption(lua_State* L) {
        SetRendererOption(L, count);
        return 0;
    }
    int LuaCompileParam(lua_State* L);
    int LuaGetParticleMemberParts(lua_State* L);
    int LuaGetParticleCount(lua_State* L);
    int LuaAccumulateInitStream(lua_State* L);
    int LuaAccumulateAnimStream(lua_State* L);
    int LuaDone(lua_State* L);

    // Spawning: fractions of a particle carry over to the next call. A NaN count, or one that
    // would leave a deficit of kUntrackableDeficit or more, is ignored.
    void CreateParticles(float count);
    // From 2^24 on, adding one to a float changes nothing.
    static constexpr float kUntrackableDeficit = 16777216.0f;

private:
    // Registers the creators of the function family and their Lua functions.
    void RegisterOperators();
    void BindNatives();
    void RunInitChunk(const char* text, size_t size, const char* chunkName);
    // The function registered under the name; null (reported to the script) when there is none.
    TParticleFunctionPtr CreateFunction(const TString& name);
    void SetRendererOption(lua_State* L, int count);
    // What a sequence leaves on the value stack after its last entry, as the compiler sees it.
    struct TStackShape {
        std::vector<uint8_t> sizes;
        uint32_t floats = 0;
        bool ended = false;  // an entry finds too few values: nothing after it runs
    };
    // Moves the compile list to the end of the sequence, unless a statement in it was refused
    // or it would need more of the value stack than an evaluation has.
    void Accumulate(std::vector<TParticleStreamEntry>& sequence, TStackShape& shape, const char* which);
    void Append(TParticleFunctionPtr function, const uint8_t* sizes, uint8_t count, uint8_t resultSize);
    // Compiles the value at the index; answers the Lua results (0 or 1) pushed, or -1 with a
    // Lua error on top.
    int Compile(lua_State* L, int index);
    int CompileTable(lua_State* L, int index);
    void PushMemberHandle(lua_State* L, int base, int size);
    // The handles this system made lose their metatables and are let go.
    void ReleaseMemberHandles();
    void PrepareEnvironment(uint32_t elapsed);
    void ReleaseScript();
    // The script ran past the instruction budget of one call: logged, never called again, done.
    void EndForSpentBudget(bool onTime);
    // The script raised: never called again, done.
    void EndForError();
    // The loaded file and its code, when the system has a state of its own; else empty.
    struct TFileRecordKey {
        std::string file;
        std::size_t code = 0;
    };
    TFileRecordKey RecordKey() const;
    // Remembers for the file's later runs what this run did that was named (a raise, the
    // budget, log lines left out).
    void NoteRun(bool raised, bool spent, bool flooded);

    bool mOwnsRenderer = false;
    TParticleRenderer* mRenderer = nullptr;
    std::unique_ptr<TParticleCollection> mCollection;
    TScript* mScript = nullptr;
    bool mUsesSharedScript = false;
    bool mSharedMode = false;
    uint32_t mId = 0;
    std::shared_ptr<TScriptCode> mCode;
    std::string mRecordFile;
    std::size_t mRecordCode = 0;
    TString mFolder;
    std::unique_ptr<float[]> mStorage;
    bool mRecordsMade = false;
    int mFloatsPerParticle = 0;
    std::vector<uint8_t> mMemberSizes;
    std::vector<TParticleFunction*> mExternals;
    uint8_t mSizePool[1024] = {};
    uint8_t mSizePoolCursor = 0;
    std::vector<TParticleStreamEntry> mSpawnSequence;
    std::vector<TParticleStreamEntry> mAnimationSequence;
    std::vector<TParticleStreamEntry> mCompileList;
    TStackShape mSpawnShape;
    TStackShape mAnimationShape;
    // The size each entry of the compile list pushes.
    std::vector<uint8_t> mCompileResultSizes;
    // A statement of the compile list was refused: the whole list is dropped.
    bool mCompileRefused = false;
    // The kinds of refusal this system has named (one line each, however often asked).
    enum TRefusal { kLateAllocate, kAllocateSize, kParticleCount, kArguments, kStatement, kCompiledCommands };
    unsigned mRefusalsNamed = 0;
    void NameRefusal(TRefusal kind, const TString& line);
    // Commands being compiled inside one another.
    int mCompileDepth = 0;
    float mAlpha = 1.0f;
    bool mDone = false;
    bool mScriptEnded = false;
    bool mScriptFailed = false;
    float mPendingSpawn = 0.0f;
    TParticleEnvironment mEnvironment;
};

}  // namespace OC50
