/*
 * Runs a particle effect written in Lua. Init makes or joins a Lua state, binds the natives and
 * lets the renderer declare its record members; LoadScript then runs the effect, which allocates
 * further members, sets the particle count and compiles statements. CompileParam collects commands
 * in mCompileList, and an Accumulate native moves them to the spawn or the animation sequence.
 * Update calls the script's Update, where CreateParticles runs the spawn sequence on new records,
 * then runs the animation sequence over the live ones. Scripts run under a budget, and one that
 * fails or overruns is not called again.
 */
#include "core/particles/TLuaParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TRandom.h"
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec4.h"
#include "core/foundation/create_guid.h"
#include "core/foundation/log.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TParticleCollection.h"
#include "core/particles/TParticleRenderer.h"
#include "core/particles/particle_functions.h"
#include "core/render/TTexture.h"
#include "core/shell/TSettings.h"
#include "core/windows/TLuaBudget.h"
#include "core/windows/TScript.h"
#include "core/windows/TScriptCode.h"

// The particle library, embedded from particles.lua at build time.
extern const char qz_particles_lua[];
extern const std::size_t qz_particles_lua_size;

namespace OC50 {

namespace {

// Passed both to MarkLibraryChunk and to the loader; the two must agree for the mark to meet the
// chunk.
constexpr const char* kLibraryChunkName = "particles.lua";
constexpr const char* kRendererChunkName = "TLuaParticleSystem ParticleRenderer init string";
constexpr const char* kMemberMetatable = "ParticleMemberMT";

// Process-wide state of all systems (main thread only).
int gLiveSystems = 0;
TScript* gSharedScript = nullptr;
// Systems using gSharedScript; the one that brings this to 0 deletes the state.
int gSharedScriptUsers = 0;
// Ids tell the effects in a shared state apart: each one's update function is the global
// "Update<id>".
uint32_t gNextId = 0;
// Empty means that the generator is seeded from a new GUID.
std::vector<uint32_t> gFixedKey;

void SeedSharedRandom() {
    if (!gFixedKey.empty()) {
        GetParticleRandom().SeedArray(gFixedKey.data(), gFixedKey.size());
        return;
    }
    uint32_t guid[4] = {};
    CreateGuid(guid);
    GetParticleRandom().SeedArray(guid, 4);
}

void GetGlobalRaw(lua_State* L, const char* name) {
    // The raw read passes by any metatable a script has set on its globals, so no script code runs
    // and no error is raised from here.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The shared generator's natives. Nothing of a system is needed, so they are plain functions.
int RandomRange(lua_State* L) {
    const int lo = LuaGetInt(L, 1);
    const int hi = LuaGetInt(L, 2);
    lua_pushnumber(L, GetParticleRandom().Range(lo, hi));
    return 1;
}

int RandomFloat(lua_State* L) {
    lua_pushnumber(L, GetParticleRandom().NextFloat());
    return 1;
}

// A member handle: base (signed 16 bits) in the low half, size in the high half.
bool ReadMemberHandle(lua_State* L, int index, int* base, int* size) {
    // Type and length are both checked because a script can pass any value. Base 5 with size 4 is
    // stored as 0x00040005; base -1 is stored as 0xFFFF and comes back as -1 through the signed
    // cast.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(uint32_t)) return false;
    uint32_t bits = 0;
    std::memcpy(&bits, lua_touserdata(L, index), sizeof bits);
    *base = static_cast<int16_t>(bits & 0xFFFFu);
    *size = static_cast<int>(bits >> 16);
    return true;
}

// Each call the engine makes into a particle script may run this many Lua instructions, so a
// script that loops for ever ends with a Lua error instead of hanging the frame.
constexpr long kParticleInstructionBudget = 2000000;
void (*gExtraBudgetCheck)(lua_State*) = nullptr;
// What a particle state may hold while its script runs.
constexpr std::size_t kParticleMemoryCap = std::size_t{32} << 20;

// States keep the address of this function, not of the check itself, so a check set later also
// reaches states that already exist.
void ExtraBudgetCheck(lua_State* L) {
    if (gExtraBudgetCheck) gExtraBudgetCheck(L);
}

// What a particle script has no use for and could escape the budget with: the pattern
// functions. Finalizer makers no script state has. The budget's state already calls an xpcall
// handler only once the call has unwound.
void CloseEscapes(TScript& script) {
    lua_State* L = script.GetOwnState();
    GetGlobalRaw(L, LUA_STRLIBNAME);
    if (lua_istable(L, -1)) {
        // A pattern match runs inside one C call, during which Lua's instruction count stands
        // still.
        for (const char* name : {"find", "match", "gmatch", "gsub"}) {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
    }
    lua_pop(L, 1);
}

// What a script file's runs did in systems of their own state, by file: its code, whether it
// raised or ran past its budget (later systems pass over it) and whether a run wrote past its
// log lines (later runs write none). Several effects playing one script name its fault once,
// and none stalls the game again on it. Bounded: past the cap new files are not remembered.
struct TFileRecord {
    // Hash of the file's code bytes; a different value means the file has changed and its old
    // faults no longer count.
    std::size_t code = 0;
    bool raised = false;
    bool spent = false;
    bool flooded = false;
};
constexpr std::size_t kMaxFileRecords = 1024;

std::unordered_map<std::string, TFileRecord>& FileRecords() {
    static std::unordered_map<std::string, TFileRecord> records;
    return records;
}

// An asset that exists and, loaded at once when it was not yet, did not fail.
bool IsAssetUsable(const std::shared_ptr<TAsset>& asset) {
    if (!asset) return false;
    // Only an asset that was not yet loaded is loaded here. One in any other state but failed
    // counts as usable as it is.
    if (asset->GetLoadState() == TAsset::kNotLoaded) asset->LoadNow();
    return asset->GetLoadState() != TAsset::kFailed;
}

}  // namespace

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer) : mRenderer(renderer) {
    // A renderer passed in stays the caller's and must outlive the system; one made here is
    // deleted by the destructor.
    if (!mRenderer) {
        mRenderer = new T2dParticleRenderer();
        mOwnsRenderer = true;
    }
    mCollection = std::make_unique<TParticleCollection>();
    // The first system seeds the generator all systems share.
    if (gLiveSystems == 0) SeedSharedRandom();
    ++gLiveSystems;
    mSharedMode = GetSettingBool("lpsonescript");
    if (mSharedMode) mId = gNextId++;
    // Needs the renderer and the collection in place: it clears the one and runs the init script
    // of the other.
    Init();
}

TLuaParticleSystem::~TLuaParticleSystem() {
    // Closures of this system that Lua still runs while the state closes (a __gc) must find it
    // dead already.
    *GetLuaLifeFlag() = false;
    // Once this is back at 0, the next system made seeds the generator again.
    --gLiveSystems;
    // The script goes first, while everything its natives reach still exists. The collection goes
    // before mStorage, which holds its records.
    ReleaseScript();
    mCollection.reset();
    mStorage.reset();
    if (mOwnsRenderer) delete mRenderer;
}

void TLuaParticleSystem::ReleaseScript() {
    if (!mScript) return;
    // Must come before the state is closed or collected, as the handles may be finalized only
    // after they have lost their metatables.
    ReleaseMemberHandles();
    if (mUsesSharedScript) {
        if (--gSharedScriptUsers <= 0) {
            delete gSharedScript;
            gSharedScript = nullptr;
            gSharedScriptUsers = 0;
        } else {
            // Other effects still use the state, so only this one's update function is taken out;
            // the full collection then frees what nothing else refers to.
            TLuaBudget::TRun call(mScript ? mScript->GetOwnState() : nullptr);
            mScript->DoLuaString(TString::Format("Update%d=nil", static_cast<int>(mId)));
            lua_gc(mScript->GetOwnState(), LUA_GCCOLLECT, 0);
        }
    } else {
        delete mScript;
    }
    mScript = nullptr;
    mUsesSharedScript = false;
}

void TLuaParticleSystem::SetFixedRandomKey(const uint32_t* key, size_t count) {
    // A null key counts as empty and clears the fixed key. That alone does not reseed: the
    // generator runs on until a first system seeds it.
    gFixedKey.assign(key, key + (key ? count : 0));
    if (!gFixedKey.empty()) GetParticleRandom().SeedArray(gFixedKey.data(), gFixedKey.size());
}

void TLuaParticleSystem::SetExtraBudgetCheck(void (*check)(lua_State* L)) {
    gExtraBudgetCheck = check;
}

TString TLuaParticleSystem::SharedUpdateCall(uint32_t id, int milliseconds) {
    // Id 3 and 16 milliseconds give "Update3(0.016000);".
    return TString::FormatPrintf("Update%u(%f);", id, milliseconds / 1000.0);
}

// Resets the effect, then gets a state and fills it in a fixed order: natives before the library
// and the renderer's script, since the latter calls Allocate.
void TLuaParticleSystem::Init() {
    mSizePoolCursor = 0;
    mCompileList.clear();
    mCompileResultSizes.clear();
    mCompileRefused = false;
    mAnimationSequence.clear();
    mSpawnSequence.clear();
    mSpawnShape = TStackShape();
    mAnimationShape = TStackShape();
    mExternals.clear();
    mMemberSizes.clear();

    // Emptied before the storage is freed, as its lists point into it.
    mCollection->Clear();
    mStorage.reset();
    mRecordsMade = false;

    bool fresh = false;
    if (mSharedMode && gSharedScript) {
        // A system that already uses the shared state must not be counted twice, or the state
        // would outlive its last user.
        if (!mUsesSharedScript) {
            ReleaseScript();
            ++gSharedScriptUsers;
        }
        mScript = gSharedScript;
        mUsesSharedScript = true;
    } else {
        ReleaseScript();
        TScriptLimits limits;
        limits.budget.instructions = kParticleInstructionBudget;
        limits.budget.hookEvery = 10;
        limits.budget.message = "instruction budget spent";
        limits.budget.extraCheck = &ExtraBudgetCheck;
        limits.memoryCap = kParticleMemoryCap;
        limits.owner = "TLuaParticleSystem";
        mScript = new TScript(nullptr, limits);
        fresh = true;
        lua_State* L = mScript->GetOwnState();
        // The state can be null, here and below; the system then exists without a working script.
        if (L) {
            CloseEscapes(*mScript);
            // PushMemberHandle looks this table up by name, so it must exist before the first
            // Allocate.
            lua_newtable(L);
            lua_setfield(L, LUA_GLOBALSINDEX, kMemberMetatable);
            lua_pushcfunction(L, &RandomRange);
            lua_setfield(L, LUA_GLOBALSINDEX, "RandomRange");
            lua_pushcfunction(L, &RandomFloat);
            lua_setfield(L, LUA_GLOBALSINDEX, "RandomFloat");
        }
        // The first system in shared mode makes the state and publishes it for the ones that
        // follow.
        if (mSharedMode) {
            gSharedScript = mScript;
            gSharedScriptUsers = 1;
            mUsesSharedScript = true;
        }
    }

    // Covers all the Lua that runs until Init returns: operators, library and renderer script.
    TLuaBudget::TRun call(mScript ? mScript->GetOwnState() : nullptr);
    RegisterOperators();
    {
        // The engine's closures fit however full an earlier effect left the shared state.
        const TLuaMemory::TEngineWork binding(mScript ? mScript->GetOwnState() : nullptr);
        BindNatives();
    }
    // A joined state already holds the library from the system that made it.
    if (fresh) {
        TLuaBudget::MarkLibraryChunk(mScript ? mScript->GetOwnState() : nullptr, kLibraryChunkName);
        RunInitChunk(qz_particles_lua, qz_particles_lua_size, kLibraryChunkName);
    }

    // The renderer's members start at offset 0, ahead of the effect's own. CreateParticles relies
    // on this when it copies the renderer's default particle to the start of a record.
    mFloatsPerParticle = 0;
    const TString rendererScript = mRenderer->GetInitScript();
    RunInitChunk(rendererScript.CStr(), static_cast<size_t>(rendererScript.ByteLength()), kRendererChunkName);
}

void TLuaParticleSystem::RunInitChunk(const char* text, size_t size, const char* chunkName) {
    lua_State* L = mScript ? mScript->GetOwnState() : nullptr;
    if (!L) return;
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only and refuses precompiled chunks.
    int status = luaL_loadbufferx(L, text, size, chunkName, "t");
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        WriteLog(TString::Format("TLuaParticleSystem: %s failed: %s", TString(chunkName),
                                 TString(message ? message : "(no message)")));
    }
    // Restores the stack on success and on failure alike, dropping the error message if there is
    // one.
    lua_settop(L, top);
}

void TLuaParticleSystem::RegisterOperators() {
    lua_State* L = mScript ? mScript->GetOwnState() : nullptr;
    size_t count = 0;
    const TParticleFunctionName* names = GetParticleFunctionNames(&count);
    for (size_t i = 0; i < count; ++i) {
        // The generated function looks CreateValue up when it is called, so CreateValue need not
        // be defined yet.
        if (!names[i].scriptFunction || !L) continue;
        // The names are the engine's own constants, so they may stand in Lua text.
        mScript->DoLuaString(TString::FormatPrintf("function %s(...) return CreateValue('%s',{...}); end",
                                                   names[i].name, names[i].name));
    }
}

void TLuaParticleSystem::BindNatives() {
    lua_State* L = mScript ? mScript->GetOwnState() : nullptr;
    // The closures are bound to this system but stored under global names, so in a shared state
    // the system bound last answers them. Update binds again the ones it needs.
    if (!L) return;
    using T = TLuaParticleSystem;
    LuaBindMember(L, "SetRendererOption1", this, &T::LuaSetRendererOption<1>);
    LuaBindMember(L, "SetRendererOption2", this, &T::LuaSetRendererOption<2>);
    LuaBindMember(L, "SetRendererOption3", this, &T::LuaSetRendererOption<3>);
    LuaBindMember(L, "SetRendererOption4", this, &T::LuaSetRendererOption<4>);
    LuaBindMember(L, "SetNumParticles", this, &T::LuaSetNumParticles);
    LuaBindMember(L, "_SetTexture", this, &T::LuaSetTexture);
    LuaBindMember(L, "CreateParticles", this, &T::LuaCreateParticles);
    LuaBindMember(L, "Allocate", this, &T::LuaAllocate);
    LuaBindMember(L, "CompileParam", this, &T::LuaCompileParam);
    LuaBindMember(L, "GetParticleMemberParts", this, &T::LuaGetParticleMemberParts);
    LuaBindMember(L, "GetParticleCount", this, &T::LuaGetParticleCount);
    LuaBindMember(L, "AccumulateInitStream", this, &T::LuaAccumulateInitStream);
    LuaBindMember(L, "AccumulateAnimStream", this, &T::LuaAccumulateAnimStream);
    LuaBindMember(L, "Done", this, &T::LuaDone);
}

int TLuaParticleSystem::AddExternalParameter(TString name, TParticleFunction* function) {
    // The 0 returned here cannot be mistaken for an external, whose base is always negative.
    if (!function) {
        WriteLog(TString::Format("Warning: TLuaParticleSystem: external parameter %s has no function", name));
        return 0;
    }
    // The bare pointer is stored and not deleted by this code, so the function must outlive its
    // use by the effect.
    mExternals.push_back(function);
    // The first external gets base -1, the second -2. Negative bases keep externals apart from
    // record members, whose base is a float offset from 0 up.
    const int base = -static_cast<int>(mExternals.size());
    function->SetName(name);
    if (lua_State* L = mScript ? mScript->GetOwnState() : nullptr) {
        // The handle becomes a global, so a script run afterwards finds the external by its name.
        LuaPushString(L, name);
        PushMemberHandle(L, base, function->GetSize(0, nullptr));
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return base;
}

TParticleFunction* TLuaParticleSystem::GetExternal(int base) const {
    if (base >= 0) return nullptr;
    // Undoes AddExternalParameter: base -1 is position 0, base -3 position 2. Widening to 64 bits
    // first keeps the negation from overflowing.
    const size_t position = static_cast<size_t>(-static_cast<int64_t>(base) - 1);
    return position < mExternals.size() ? mExternals[position] : nullptr;
}

void TLuaParticleSystem::PushMemberHandle(lua_State* L, int base, int size) {
    // Base and size are cut to 16 bits each; ReadMemberHandle is the inverse.
    const uint32_t bits = static_cast<uint16_t>(static_cast<int16_t>(base)) |
                          (static_cast<uint32_t>(static_cast<uint16_t>(size)) << 16);
    std::memcpy(lua_newuserdata(L, sizeof bits), &bits, sizeof bits);
    GetGlobalRaw(L, kMemberMetatable);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
    // The script can give the metatable a "__gc", and a finalizer runs with the hooks off: a
    // looping one would hang the game. The system holds its handles until it lets them go
    // without their metatables, so none is ever finalized.
    lua_pushlightuserdata(L, this);
    // The registry table is keyed by this system's address, so systems sharing a state keep their
    // handles apart.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, this);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // The table gets its own reference through a copy; the handle itself is left on top of the
    // stack as the caller's result.
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

void TLuaParticleSystem::ReleaseMemberHandles() {
    lua_State* L = mScript ? mScript->GetOwnState() : nullptr;
    if (!L) return;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            // A userdata without a metatable has no "__gc" to run when it is collected.
            lua_pushnil(L);
            lua_setmetatable(L, -2);
            lua_pop(L, 1);
        }
    }
    // With the registry entry gone, the handles can be collected as soon as the script drops them
    // too.
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
}

TLuaParticleSystem::TFileRecordKey TLuaParticleSystem::RecordKey() const {
    // A shared state holds what other effects left: its faults are not the file's alone.
    if (mRecordFile.empty() || mUsesSharedScript) return {};
    return {mRecordFile, mRecordCode};
}

void TLuaParticleSystem::NoteRun(bool raised, bool spent, bool flooded) {
    const TFileRecordKey key = RecordKey();
    // The key is empty for a script given as text and for a shared state; neither leaves a record.
    if (key.file.empty()) return;
    // A clean run neither makes a record nor clears the flags of an earlier one.
    if (!raised && !spent && !flooded) return;
    auto& records = FileRecords();
    auto found = records.find(key.file);
    if (found == records.end()) {
        // Files already known are still updated when the map is full.
        if (records.size() >= kMaxFileRecords) return;
        found = records.emplace(key.file, TFileRecord{}).first;
    }
    TFileRecord& record = found->second;
    // A changed file starts afresh.
    if (record.code != key.code) record = TFileRecord{key.code};
    // Flags add up over runs: a file that first flooded the log and later raised carries both.
    record.raised = record.raised || raised;
    record.spent = record.spent || spent;
    record.flooded = record.flooded || flooded;
    if (flooded)
        if (TLuaBudget* budget = TLuaBudget::Of(mScript->GetOwnState())) budget->SilenceLog();
}

bool TLuaParticleSystem::LoadScript(TString script) {
    // The record key is cleared as well, so a load that stops early leaves no earlier file's name
    // behind for NoteRun.
    mPendingSpawn = 0.0f;
    mScriptEnded = false;
    mScriptFailed = false;
    mRecordFile.clear();
    mRecordCode = 0;
    if (!mScript) return false;
    TLuaBudget::TRun call(mScript ? mScript->GetOwnState() : nullptr);
    bool raised = false;
    // A text containing ".lua" is taken as a file name, any other as the script's code itself.
    if (script.Find(".lua") < 0) {
        raised = !mScript->RunChunk(script);
    } else {
        // A missing file fails without a log line, unlike one that exists but cannot be loaded.
        if (!FileExists(script)) return false;
        const int slash = script.Find('/', TStringFlags(4));
        // The folder keeps its slash: "fx/a.lua" gives "fx/" and the search path "fx/?;fx/?",
        // while "a.lua" gives an empty folder and "?;fx/?".
        mFolder = slash >= 0 ? script.Substring(0, slash + 1) : TString();
        const TString packagePath = mFolder + "?;fx/?";
        TString error;
        mCode = LoadScriptCode(script, packagePath, &error);
        if (!mCode) {
            WriteLog(TString::Format("ERROR: TLuaParticleSystem: cannot load %s: %s", script, error));
            return false;
        }
        // "require" inside the effect looks beside it, then in fx.
        lua_State* L = mScript->GetOwnState();
        GetGlobalRaw(L, "package");
        if (lua_istable(L, -1)) {
            LuaPushString(L, packagePath);
            lua_setfield(L, -2, "path");
        }
        lua_pop(L, 1);
        // Set only once the code has loaded, as the key is made of the file's name and the hash of
        // its code.
        mRecordFile = script.CStr();
        mRecordCode = std::hash<std::string_view>()(std::string_view(mCode->GetBytes(), std::size_t(mCode->GetSize())));
        // Looked up before the script runs, so a file known to fail costs no second run. A changed
        // file has another hash and gets its chance.
        const TFileRecordKey key = RecordKey();
        const auto found = key.file.empty() ? FileRecords().end() : FileRecords().find(key.file);
        if (found != FileRecords().end() && found->second.code == key.code) {
            // Named when it first did so: this effect ends at once, without a line.
            if (found->second.raised || found->second.spent) {
                mScriptEnded = true;
                mScriptFailed = found->second.raised;
                mDone = true;
                return true;
            }
            if (found->second.flooded)
                if (TLuaBudget* budget = TLuaBudget::Of(L)) budget->SilenceLog();
        }
        raised = !mScript->DoLuaFile(script);
    }
    // A run cut off by the budget also comes back as failed; it is noted as spent, not as raised.
    NoteRun(raised && !call.Spent(), call.Spent(), call.LogLinesLeftOut() > 0);
    // The script defined a plain "Update", which the next effect loaded into this state will
    // overwrite. The copy under this system's id is the one Update calls.
    if (mUsesSharedScript) mScript->DoLuaString(TString::Format("Update%d=Update", static_cast<int>(mId)));
    // Must stay ahead of the endings below, which mark the effect done.
    mDone = false;
    if (call.Spent()) {
        EndForSpentBudget(call.SpentOnTime());
        return false;
    }
    // It ran up to its error (logged by the script host) and counts as loaded, but it is never
    // called again: an effect waiting for such a script would wait for good.
    if (raised) EndForError();
    return true;
}

void TLuaParticleSystem::EndForSpentBudget(bool onTime) {
    TLuaBudget::RunReported(mScript ? mScript->GetOwnState() : nullptr);
    // How the run ended: the lines it wrote do not hide it.
    WriteLogPastGate(onTime ? "Warning: TLuaParticleSystem: the script ran past its time; the effect ends"
                            : "Warning: TLuaParticleSystem: the script ran past its instruction budget; the effect ends");
    // From here on Update leaves the script alone, but particles already alive go on being
    // animated and drawn.
    mScriptEnded = true;
    Done();
}

void TLuaParticleSystem::EndForError() {
    mScriptEnded = true;
    // This flag is what tells an ending by error from one by spent budget, which leaves it false.
    mScriptFailed = true;
    Done();
}

void TLuaParticleSystem::Update(int milliseconds) {
    // A negative step counts as no time at all.
    if (milliseconds < 0) milliseconds = 0;
    if (mScript && !mScriptEnded) {
        TLuaBudget::TRun call(mScript ? mScript->GetOwnState() : nullptr);
        bool ran = true;
        if (mUsesSharedScript) {
            if (lua_State* L = mScript->GetOwnState()) {
                const TLuaMemory::TEngineWork binding(L);
                // Another system may have bound these names since, and its particles would be
                // created or its effect ended by this script's Update.
                LuaBindMember(L, "CreateParticles", this, &TLuaParticleSystem::LuaCreateParticles);
                LuaBindMember(L, "Done", this, &TLuaParticleSystem::LuaDone);
            }
            ran = mScript->RunChunk(SharedUpdateCall(mId, milliseconds));
        } else {
            // Lua gets seconds: 16 milliseconds become "Update(0.016000);".
            ran = mScript->RunChunk(TString::FormatPrintf("Update(%f);", milliseconds / 1000.0));
        }
        // Noted before the effect is ended below, so that later systems playing the same file pass
        // over it.
        NoteRun(!ran && !call.Spent(), call.Spent(), call.LogLinesLeftOut() > 0);
        if (call.Spent())
            EndForSpentBudget(call.SpentOnTime());
        else if (!ran)
            // One error line, not one a frame.
            EndForError();
    }
    // Runs with or without a script, so the last particles of an ended effect live out their time.
    // Coming after the script's call, it also animates the particles that call has just created.
    AnimateParticles(milliseconds);
}

void TLuaParticleSystem::PrepareEnvironment(uint32_t elapsed) {
    mEnvironment.ClearStack();
    // Handed over anew for each pass, as an Allocate since the last one may have grown the vector
    // and moved its data.
    mEnvironment.SetMembers(mMemberSizes.data(), static_cast<uint32_t>(mMemberSizes.size()),
                            static_cast<uint32_t>(mFloatsPerParticle));
    mEnvironment.elapsed = elapsed;
    mEnvironment.alive = true;
}

void TLuaParticleSystem::CreateParticles(float count) {
    // Before SetNumParticles there is no room for particles, and no spawn count is saved up for
    // later.
    if (mCollection->GetCapacity() == 0) return;
    // A NaN, or a deficit too deep for a float to climb out of one particle at a time, would
    // stop spawning for good.
    const float pending = mPendingSpawn + count;
    if (std::isnan(pending) || pending <= -kUntrackableDeficit) return;
    // Fractions carry over between calls. With 0.4 each time, the first call spawns one and leaves
    // -0.6, the second leaves -0.2, and the third reaches 0.2, spawns one and leaves -0.8.
    mPendingSpawn = pending;
    PrepareEnvironment(0);
    // The renderer's defaults may be longer than the records, if its init script failed for
    // instance; copying stops at the record's end.
    const int defaults = std::min(mRenderer->GetFloatsPerParticle(), mFloatsPerParticle);
    const float* defaultParticle = mRenderer->GetDefaultParticle();
    while (mPendingSpawn > 0.0f) {
        mPendingSpawn -= 1.0f;
        float* record = mCollection->TakeFree();
        if (!record) {
            // With every record in use the rest of the request is dropped, so a full effect does
            // not burst when particles die.
            mPendingSpawn = 0.0f;
            break;
        }
        // A reused record still holds the values of the particle that died in it.
        std::fill(record, record + mFloatsPerParticle, 0.0f);
        if (defaults > 0 && defaultParticle) std::copy(defaultParticle, defaultParticle + defaults, record);
        mEnvironment.SetRecord(record);
        mEnvironment.Run(mSpawnSequence, this);
        // Goes live only after the spawn commands have filled it in.
        mCollection->AddLive(record);
    }
}

void TLuaParticleSystem::AnimateParticles(int milliseconds) {
    if (mCollection->GetCount() == 0) return;
    PrepareEnvironment(static_cast<uint32_t>(std::max(milliseconds, 0)));
    TParticleList& live = mCollection->GetLiveList();
    TParticleList::TIterator it = live.Begin();
    const TParticleList::TIterator end = live.End();
    while (!it->Equals(*end)) {
        float** record = it->Get();
        if (record && *record) {
            // Set for each particle: a command that ends one clears it, and it must not carry over
            // to the next.
            mEnvironment.alive = true;
            mEnvironment.SetRecord(*record);
            mEnvironment.Run(mAnimationSequence, this);
            // The list's iterators outlive the removal of the element they stand on.
            if (!mEnvironment.alive) mCollection->Remove(*it);
        }
        it->Next();
    }
}

void TLuaParticleSystem::Draw(const TVec3& origin) {
    if (mCollection->GetCount() == 0) return;
    // The capacity goes along, not the count, so the renderer sizes its arrays once and not again
    // as the effect grows.
    mRenderer->Draw(origin, mAlpha, &mCollection->GetLiveList(), mCollection->GetCapacity());
}

void TLuaParticleSystem::SetAlpha(float alpha) {
    // Written as a negated test so that NaN becomes 0 as well.
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    else if (alpha > 1.0f)
        alpha = 1.0f;
    mAlpha = alpha;
}

// --- natives ------------------------------------------------------------------------------

void TLuaParticleSystem::NameRefusal(TRefusal kind, const TString& line) {
    // A script can ask a million times in one call: the first names it.
    const unsigned bit = 1u << kind;
    if (mRefusalsNamed & bit) return;
    mRefusalsNamed |= bit;
    WriteLog(line);
}

int TLuaParticleSystem::LuaAllocate(lua_State* L) {
    const double requested = lua_tonumber(L, 1);
    const int n = LuaNumberToInt(requested);
    // SetNumParticles fixes the record length; a member added after it would lie beyond the end of
    // each record.
    if (mRecordsMade) {
        NameRefusal(kLateAllocate, "Warning: TLuaParticleSystem: Allocate after SetNumParticles is refused");
        return 0;
    }
    if (n < 1 || mFloatsPerParticle + n > kMaxRecordFloats) {
        NameRefusal(kAllocateSize, TString::FormatPrintf("Warning: TLuaParticleSystem: Allocate(%g) refused: records hold %d of at most %d floats",
                                       requested, mFloatsPerParticle, kMaxRecordFloats));
        return 0;
    }
    // The new member starts where the record ends so far: after 10 floats, Allocate(2) returns a
    // handle with base 10 and the record grows to 12.
    const int base = mFloatsPerParticle;
    mFloatsPerParticle += n;
    mMemberSizes.push_back(static_cast<uint8_t>(n));
    PushMemberHandle(L, base, n);
    return 1;
}

int TLuaParticleSystem::LuaSetNumParticles(lua_State* L) {
    const double requested = lua_tonumber(L, 1);
    if (std::isnan(requested) || requested < 0.0) {
        NameRefusal(kParticleCount, TString::FormatPrintf("Warning: TLuaParticleSystem: SetNumParticles(%g) refused", requested));
        return 0;
    }
    int n = LuaNumberToInt(requested);
    if (n > kMaxParticles) {
        NameRefusal(kParticleCount, TString::FormatPrintf("Warning: TLuaParticleSystem: SetNumParticles(%g) capped at %d",
                                       requested, kMaxParticles));
        n = kMaxParticles;
    }
    // A second call starts over: all live particles are dropped before the memory under them is
    // freed.
    mCollection->Clear();
    mStorage.reset();
    // Multiplied as size_t: 1000 particles of 12 floats take 12000 floats in one block.
    const size_t floats = static_cast<size_t>(n) * static_cast<size_t>(mFloatsPerParticle);
    if (floats > 0) mStorage = std::make_unique<float[]>(floats);
    mCollection->SetCapacity(n, mFloatsPerParticle, mStorage.get());
    // Set even for a count of 0, so the layout is fixed from the first accepted call on.
    mRecordsMade = true;
    return 0;
}

int TLuaParticleSystem::LuaCreateParticles(lua_State* L) {
    CreateParticles(LuaNumberToFloat(lua_tonumber(L, 1)));
    return 0;
}

int TLuaParticleSystem::LuaSetTexture(lua_State* L) {
    const TString name = LuaArgToString(L, 1);
    TAssetManager* manager = TAssetManager::GetInstance();
    if (!manager || name.IsEmpty()) return 0;
    // Assets already known are tried before anything is loaded, each time first by the plain name
    // and then beside the effect. A failed asset does not end the search.
    std::shared_ptr<TAsset> asset = manager->FindAsset(name);
    if (!IsAssetUsable(asset)) asset = manager->FindAsset(mFolder + name);
    if (!IsAssetUsable(asset)) asset = manager->LoadAsset(name, false, true);
    if (!IsAssetUsable(asset)) asset = manager->LoadAsset(mFolder + name, false, true);
    if (!IsAssetUsable(asset)) return 0;
    // An asset that is not a texture leaves the renderer's texture as it was.
    if (TTexturePtr texture = TTexture::Cast(asset)) mRenderer->SetTexture(texture);
    return 0;
}

void TLuaParticleSystem::SetRendererOption(lua_State* L, int count) {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The option's name is Lua argument 1, so its values start at 2. Values beyond the count stay
    // 0, and the count may be 4 at most.
    for (int i = 0; i < count; ++i) values[i] = LuaNumberToFloat(lua_tonumber(L, i + 2));
    mRenderer->SetOption(LuaArgToString(L, 1), values);
}

int TLuaParticleSystem::LuaGetParticleMemberParts(lua_State* L) {
    int base = 0;
    int size = 0;
    // Anything but a member handle gives no results, which Lua reads as nil.
    if (!ReadMemberHandle(L, 1, &base, &size)) return 0;
    lua_pushnumber(L, base);
    lua_pushnumber(L, size);
    return 2;
}

int TLuaParticleSystem::LuaGetParticleCount(lua_State* L) {
    lua_pushnumber(L, mCollection->GetCount());
    return 1;
}

int TLuaParticleSystem::LuaAccumulateInitStream(lua_State*) {
    Accumulate(mSpawnSequence, mSpawnShape, "spawn");
    return 0;
}

int TLuaParticleSystem::LuaAccumulateAnimStream(lua_State*) {
    Accumulate(mAnimationSequence, mAnimationShape, "animation");
    return 0;
}

int TLuaParticleSystem::LuaDone(lua_State*) {
    Done();
    return 0;
}

// --- compiling ----------------------------------------------------------------------------

TParticleFunctionPtr TLuaParticleSystem::CreateFunction(const TString& name) {
    if (TParticleFunctionCreator creator = FindParticleFunctionCreator(name)) return creator();
    // The engine's own line, not the global _ALERT, which the script may have replaced; the
    // name is a value, never Lua text.
    WriteLog(TString("Lua error: Type not found: ") + name);
    return nullptr;
}

void TLuaParticleSystem::Append(TParticleFunctionPtr function, const uint8_t* sizes, uint8_t count,
                                uint8_t resultSize) {
    TParticleStreamEntry entry;
    entry.function = std::move(function);
    entry.argumentCount = count;
    // Short lists of argument sizes are kept inside the entry, longer ones in the system's pool.
    if (count <= TParticleStreamEntry::kInlineSizes) {
        std::copy(sizes, sizes + count, entry.inlineSizes);
    } else {
        // The cursor is 8 bits and the pool 1024 bytes: 255 sizes from any cursor fit.
        std::copy(sizes, sizes + count, mSizePool + mSizePoolCursor);
        entry.poolSizes = mSizePool + mSizePoolCursor;
        mSizePoolCursor = static_cast<uint8_t>(mSizePoolCursor + count);
    }
    mCompileList.push_back(std::move(entry));
    // Runs parallel to mCompileList, entry for entry; Accumulate reads both by the same index.
    mCompileResultSizes.push_back(resultSize);
}

int TLuaParticleSystem::LuaCompileParam(lua_State* L) {
    // Leaves exactly one value at index 1: extra arguments are dropped and a missing one becomes
    // nil, which compiles to size 0.
    lua_settop(L, 1);
    const int results = Compile(L, 1);
    // A Lua error of a nested compile is raised here, with nothing of this frame left to unwind.
    if (results < 0) return lua_error(L);
    return results;
}

int TLuaParticleSystem::Compile(lua_State* L, int index) {
    // Compiles one value and appends its commands. It returns 1 with the size in floats on the
    // stack, 0 with nothing pushed, or -1 with an error text on top. It does not raise Lua errors
    // for refusals itself, so the C++ objects of nested calls are destroyed normally.
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        // Lua counts a string such as "0.5" as a number, so it compiles as one; other strings end
        // at size 0.
        if (!lua_isnumber(L, index)) break;
        const float value = LuaNumberToFloat(lua_tonumber(L, index));
        Append(std::make_shared<FPush<float>>(value), nullptr, 0, 1);
        lua_pushnumber(L, 1);
        return 1;
    }
    case LUA_TUSERDATA: {
        int base = 0;
        int size = 0;
        // Userdata that is no member handle is treated like any other unknown value.
        if (!ReadMemberHandle(L, index, &base, &size)) break;
        auto read = std::make_shared<FGetParticleParam>(static_cast<int16_t>(base), static_cast<uint16_t>(size));
        const uint8_t pushed = read->GetSize(0, nullptr);
        Append(std::move(read), nullptr, 0, pushed);
        lua_pushnumber(L, size);
        return 1;
    }
    case LUA_TTABLE:
        return CompileTable(L, index);
    default:
        break;
    }
    // Nil, booleans, functions and the like append no command and answer with size 0.
    lua_pushnumber(L, 0);
    return 1;
}

int TLuaParticleSystem::CompileTable(lua_State* L, int index) {
    const int n = static_cast<int>(lua_objlen(L, index));
    lua_pushstring(L, "cmd");
    // Read raw, as the fields below are, so a metatable on the script's table cannot run code in
    // the middle of compiling.
    lua_rawget(L, index);
    const int cmdType = lua_type(L, -1);
    TString name = cmdType == LUA_TSTRING || cmdType == LUA_TNUMBER ? LuaArgToString(L, -1) : TString();
    lua_pop(L, 1);

    // A table without "cmd" that holds numbers alone becomes one constant: {1, 2, 3} is a single
    // push of 3 floats, not three pushes.
    if (cmdType == LUA_TNIL) {
        float items[4] = {};
        bool numeric = true;
        for (int i = 1; i <= n && numeric; ++i) {
            lua_rawgeti(L, index, i);
            numeric = lua_isnumber(L, -1) != 0;
            // Four is the longest constant; longer lists are still counted through and end in the
            // default case below.
            if (numeric && i <= 4) items[i - 1] = LuaNumberToFloat(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        if (numeric) {
            switch (n) {
            case 1:  // Value(x): a one-number table compiles as the number
                Append(std::make_shared<FPush<float>>(items[0]), nullptr, 0, 1);
                break;
            case 2:
                Append(std::make_shared<FPush<TVec2>>(TVec2(items[0], items[1])), nullptr, 0, 2);
                break;
            case 3:
                Append(std::make_shared<FPush<TVec3>>(TVec3(items[0], items[1], items[2])), nullptr, 0, 3);
                break;
            case 4:
                Append(std::make_shared<FPush<TVec4>>(TVec4(items[0], items[1], items[2], items[3])), nullptr, 0, 4);
                break;
            default:
                // An empty table, or one of more than four numbers, compiles to nothing and
                // returns no size.
                return 0;
            }
            lua_pushnumber(L, n);
            return 1;
        }
    }

    if (name.IsNotEmpty()) {
        lua_pushstring(L, "params");
        lua_rawget(L, index);
    } else {
        // A list with something other than plain numbers in it is built at run time: the table
        // itself serves as the parameters of fVec.
        name = "fVec";
        lua_pushvalue(L, index);
    }
    const int arguments = lua_gettop(L);
    if (!lua_istable(L, arguments)) {
        mCompileRefused = true;
        // Read before the stack is cut, as the value is gone afterwards.
        const char* type = luaL_typename(L, arguments);
        lua_settop(L, arguments - 1);
        lua_pushfstring(L, "the parameters of %s are a %s value, not a table", name.CStr(), type);
        return -1;
    }
    const size_t argumentCount = lua_objlen(L, arguments);
    // An entry keeps its argument count in 8 bits, and the array of sizes below has 255 places.
    if (argumentCount > 255) {
        NameRefusal(kArguments, TString::Format("Warning: TLuaParticleSystem: a statement with %s of %d arguments is refused (255 at most)",
                                 name, static_cast<int>(argumentCount)));
        mCompileRefused = true;
        lua_settop(L, arguments - 1);
        lua_pushnumber(L, 0);
        return 1;
    }

    // A table that contains itself would otherwise recurse until the native stack ran out.
    if (mCompileDepth >= kMaxCompileDepth) {
        mCompileRefused = true;
        lua_settop(L, arguments - 1);
        lua_pushstring(L, "particle statement nested too deep");
        return -1;
    }
    // Each parameter compiled as CompileParam compiles it, here and not through the library's
    // Lua, whose globals the script may have replaced.
    uint8_t sizes[255] = {};
    ++mCompileDepth;
    // Parameters are compiled before their command, so commands stand in the order a value stack
    // needs: X with the parameters 1 and 2 appends push 1, push 2, X.
    for (size_t i = 0; i < argumentCount; ++i) {
        lua_rawgeti(L, arguments, static_cast<int>(i + 1));
        const int results = Compile(L, lua_gettop(L));
        if (results < 0) {
            // The error's text on top, for the native to raise.
            --mCompileDepth;
            mCompileRefused = true;
            return -1;
        }
        sizes[i] = results > 0 ? static_cast<uint8_t>(LuaNumberToInt(lua_tonumber(L, -1))) : 0;
        // Back to the parameter table alone, so the Lua stack does not grow with the number of
        // parameters.
        lua_settop(L, arguments);
    }
    --mCompileDepth;
    lua_pop(L, 1);

    // The statement being compiled and both finished sequences count together towards one limit
    // for the effect.
    if (mCompileList.size() + mAnimationSequence.size() + mSpawnSequence.size() >= kMaxCompiledCommands) {
        NameRefusal(kCompiledCommands,
                    TString::FormatPrintf("Warning: TLuaParticleSystem: a command past the %zu an effect may hold "
                                          "compiled is refused",
                                          kMaxCompiledCommands));
        mCompileRefused = true;
        lua_pushnumber(L, 0);
        return 1;
    }
    TParticleFunctionPtr function = CreateFunction(name);
    if (!function) {
        // An entry without a function must never run: the statement goes.
        mCompileRefused = true;
        lua_pushnumber(L, 0);
        return 1;
    }
    const uint8_t count = static_cast<uint8_t>(argumentCount);
    // The function works out its result size from the sizes of its arguments; an enclosing command
    // receives it as one of its own argument sizes.
    const uint8_t resultSize = function->GetSize(count, sizes);
    Append(std::move(function), sizes, count, resultSize);
    lua_pushnumber(L, resultSize);
    return 1;
}

void TLuaParticleSystem::Accumulate(std::vector<TParticleStreamEntry>& sequence, TStackShape& shape,
                                    const char* which) {
    // Plays the statement through on a model of the value stack, continuing from where the
    // sequence's earlier statements left it, so a statement that would overflow the stack is
    // refused before it runs.
    bool fits = !mCompileRefused;
    // Worked on as a copy, so a refused statement leaves the sequence's shape untouched.
    TStackShape after = shape;
    for (size_t i = 0; fits && !after.ended && i < mCompileList.size(); ++i) {
        const uint8_t count = mCompileList[i].argumentCount;
        // A command that wants more values than there are marks the shape as ended. Nothing after
        // it is measured, in this statement or later ones of the sequence, but the entries are
        // still added.
        if (count > after.sizes.size()) {
            after.ended = true;
            break;
        }
        // Two pushes of 2 floats bring the count to 4; a command taking both and returning 2
        // floats brings it to 0, then to 2.
        for (uint8_t k = 0; k < count; ++k) {
            after.floats -= after.sizes.back();
            after.sizes.pop_back();
        }
        const uint8_t pushed = mCompileResultSizes[i];
        // A command without a result takes no slot.
        if (pushed == 0) continue;
        after.sizes.push_back(pushed);
        after.floats += pushed;
        // The last slot never takes a value.
        fits = after.sizes.size() < TParticleEnvironment::kStackSlots && after.floats <= TParticleEnvironment::kStackFloats;
    }
    if (!fits) {
        NameRefusal(kStatement, TString::FormatPrintf("Warning: TLuaParticleSystem: a %s statement is refused: %s", which,
                                       mCompileRefused ? "it names an unknown command or has too many arguments"
                                                       : "it needs more than the value stack holds"));
    } else {
        sequence.insert(sequence.end(), mCompileList.begin(), mCompileList.end());
        shape = std::move(after);
    }
    // Emptied whether the statement was taken or refused, so no command of it slips into the next
    // one.
    mCompileList.clear();
    mCompileResultSizes.clear();
    mCompileRefused = false;
}

}  // namespace OC50
