#include "game/effects/sprites/TFxSprite.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"
#include "core/particles/TParticleCollection.h"
#include "core/particles/TParticleOutput.h"
#include "core/windows/TScript.h"
#include "game/core/data/data_ranges.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"

#include <cmath>
#include <string>

using OC50::TString;

namespace {

// Main thread only, like every sprite.
int gFxLiveCount = 0;
// Effect scripts being loaded inside one another (a script's "CreateFx" at load).
int gFxLoadDepth = 0;

// Names reach the file layer, which also opens "::" raw paths, "user:" files and, through "..",
// files outside the asset tree: a name may only name a file below the asset folder.
bool IsAssetEffectName(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.find(':') != std::string::npos)
        return false;
    if (!path.empty() && path.front() == '/')
        return false;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The script file of an effect name; empty when none exists.
TString FindEffectScript(const std::string& name) {
    const std::string candidates[] = {name, name + ".lua", "fx/" + name + ".lua"};
    const bool asGiven = EndsWith(name, ".lua");
    for (size_t i = asGiven ? 0 : 1; i < (asGiven ? 1u : 3u); ++i) {
        const TString file(candidates[i].c_str(), static_cast<int>(candidates[i].size()));
        if (OC50::FileExists(file))
            return file;
    }
    return TString();
}

// A number field of the table at index 1, read raw (no metamethod may raise here); the default
// for anything that is no finite number.
double RawNumberField(lua_State* L, const char* key, double fallback) {
    lua_pushstring(L, key);
    lua_rawget(L, 1);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// ---- the inputs

uint8_t TEmitterValue::GetSize(uint8_t, const uint8_t*) { return 2; }

bool TEmitterValue::Evaluate(OC50::TParticleEnvironment*, OC50::TParticleOutput* out) {
    const float values[2] = {m_value.x, m_value.y};
    return out->Push(values, 2);
}

OC50::TParticleFunctionPtr TEmitterLocus::Create() { return std::make_shared<TEmitterLocus>(); }

OC50::TClassId TEmitterLocus::ClassId() { return reinterpret_cast<OC50::TClassId>(&TEmitterLocus::Create); }

bool TEmitterLocus::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TParticleFunction::IsKindOf(id); }

OC50::TParticleFunctionPtr TEmitterUp::Create() { return std::make_shared<TEmitterUp>(); }

OC50::TClassId TEmitterUp::ClassId() { return reinterpret_cast<OC50::TClassId>(&TEmitterUp::Create); }

bool TEmitterUp::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TParticleFunction::IsKindOf(id); }

// ---- the sprite

TFxSpritePtr TFxSprite::Create(int32_t layer, const TString& effect, TFxSpriteAnimTask* task,
                              TDataElement source) {
    return Make(layer, effect, task, nullptr, source);
}

TFxSpritePtr TFxSprite::Make(int32_t layer, const TString& effect, TFxSpriteAnimTask* task,
                             std::shared_ptr<TPartCount> parts, TDataElement source) {
    TFxSpritePtr sprite = std::make_shared<TFxSprite>(layer);
    // Counted before its script runs, so parts its script makes count against the same effect.
    if (parts) {
        sprite->m_parts = std::move(parts);
        sprite->m_isPart = true;
        ++sprite->m_parts->live;
    }
    const std::string name = OC50::ToStdString(effect);
    const std::string family = name.substr(0, name.find('/'));
    sprite->m_family = TString(family.c_str(), static_cast<int>(family.size()));
    sprite->BindScriptGlobals();
    if (!effect.IsEmpty())
        sprite->LoadEffect(effect, task, false, source);
    return sprite;
}

OC50::TClassId TFxSprite::ClassId() { return reinterpret_cast<OC50::TClassId>(&TFxSprite::ClassId); }

TFxSprite::TFxSprite(int32_t layer)
    : TSprite(layer), m_particles(nullptr), m_parts(std::make_shared<TPartCount>()) {
    ++gFxLiveCount;
}

TFxSprite::~TFxSprite() {
    // The script state closes with the particle system: a closure it runs meanwhile must find
    // this sprite dead already.
    *GetLuaLifeFlag() = false;
    --gFxLiveCount;
    if (m_isPart)
        --m_parts->live;
}

const char* TFxSprite::GetClassName() const { return "TFxSprite"; }

bool TFxSprite::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TSprite::IsKindOf(id); }

bool TFxSprite::IsA(OC50::TClassId id) const { return IsKindOf(id); }

int TFxSprite::GetLiveCount() { return gFxLiveCount; }

int TFxSprite::CountParticles() {
    int count = m_particles.GetCollection()->GetCount();
    ForEachChild([&count](const OC50::TSpritePtr& child) {
        if (child->IsKindOf(ClassId()))
            count += static_cast<TFxSprite*>(child.get())->CountParticles();
        return true;
    });
    return count;
}

TGameGlobals<TFxSprite> TFxSprite::LuaGlobals() {
    static constexpr TGameGlobal<TFxSprite> kGlobals[] = {
        {"CreateFx", &PushGameMember<&TFxSprite::LuaCreateFx>,
         "starts a child effect { x, y, layer, spec } of this effect's family from the sprite"},
    };
    return kGlobals;
}

void TFxSprite::BindScriptGlobals() {
    OC50::TScript* script = m_particles.GetScript();
    lua_State* L = script ? script->GetOwnState() : nullptr;
    if (!L)
        return;
    BindLuaGlobals(L, *this, LuaGlobals());
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_GLOBALSINDEX, "gParent");
}

bool TFxSprite::LoadEffect(const TString& name, TFxSpriteAnimTask* task, bool restart, TDataElement source) {
    if (restart) {
        m_ready = false;
        m_particles.Init();
        BindScriptGlobals();
    }
    if (name.IsEmpty())
        return true;
    // A name from a data file is named with its element, once a level.
    auto nameFault = [&name, source](const char* what) {
        if (source)
            WarnDataElement(source, TString::Format("effect \"%s\" %s; it shows nothing", name, what));
        else
            OC50::WriteLog(TString::Format("Warning: TFxSprite: effect \"%s\" %s; it shows nothing", name, what));
    };
    const std::string text = OC50::ToStdString(name);
    if (!IsAssetEffectName(text)) {
        nameFault("is refused (only names below the asset folder)");
        return false;
    }
    m_particles.AddExternalParameter("dLocus", &m_locus);
    m_particles.AddExternalParameter("dUp", &m_up);
    const TString script = FindEffectScript(text);
    if (script.IsEmpty()) {
        nameFault("has no script file");
        return false;
    }
    ++gFxLoadDepth;
    const bool loaded = m_particles.LoadScript(script);
    --gFxLoadDepth;
    if (!loaded) {
        // The script host names what is wrong in the script; this names who asked for it.
        if (source)
            nameFault("did not load");
        return false;
    }
    m_loadedEffect = name;
    if (!task)
        task = TFxSpriteAnimTask::Instance();
    if (task)
        if (const OC50::TSpritePtr self = weak_from_this().lock())
            task->Add(std::static_pointer_cast<TFxSprite>(self));
    return true;
}

void TFxSprite::Update(int milliseconds) {
    if (m_ready)
        m_particles.Update(milliseconds);
}

void TFxSprite::Draw(const OC50::TDrawSpec& parent, int32_t depth) {
    if (!IsVisible())
        return;
    // Held: a draw below may take this sprite out of the tree.
    const OC50::TSpritePtr self = weak_from_this().lock();
    const OC50::TDrawSpec local = GetDrawSpec().Combine(parent);
    m_locus.SetValue(OC50::TVec2(local.matrix[2].x, local.matrix[2].y));
    m_up.SetValue(OC50::TVec2(local.matrix[1].x, -local.matrix[1].y));
    m_ready = true;
    TChildWalk walk = DrawBehind(local, depth);
    DrawSelf(local);
    m_particles.SetAlpha(local.alpha);
    m_particles.Draw(m_zeroOffset);
    DrawInFront(walk, local, depth);
}

int TFxSprite::LuaCreateFx(lua_State* L) {
    // Everything Lua may raise on is read before a C++ object lives in this frame.
    if (!lua_istable(L, 1)) {
        OC50::WriteLog("Warning: TFxSprite: CreateFx takes a table { x, y, layer, spec }");
        return 0;
    }
    const double x = RawNumberField(L, "x", 0.0);
    const double y = RawNumberField(L, "y", 0.0);
    const double layer = RawNumberField(L, "layer", 0.0);
    lua_pushstring(L, "spec");
    lua_rawget(L, 1);
    CreatePart(OC50::LuaNumberToFloat(x), OC50::LuaNumberToFloat(y), OC50::LuaNumberToInt(layer),
               OC50::LuaArgToString(L, -1));
    lua_pop(L, 1);
    return 0;
}

void TFxSprite::CreatePart(float x, float y, int32_t layer, const TString& spec) {
    // The parent is the sprite this closure is bound to, whatever "gParent" holds by now.
    if (gFxLoadDepth >= kMaxNesting) {
        OC50::WriteLog(TString::Format("Warning: TFxSprite: CreateFx refused: effects nested %d deep (%s)",
                                       kMaxNesting, spec));
        return;
    }
    // A script that makes parts every step, or parts that make parts, must not grow for good.
    if (m_parts->live >= kMaxParts) {
        if (!m_parts->refusalLogged)
            OC50::WriteLog(TString::Format("Warning: TFxSprite: CreateFx refused: an effect holds %d parts (%s)",
                                           kMaxParts, spec));
        m_parts->refusalLogged = true;
        return;
    }
    const TString name = m_family.IsEmpty() ? spec : m_family + "/" + spec;
    const TFxSpritePtr child = Make(layer, name, nullptr, m_parts);
    child->GetDrawSpec().matrix[2].x = x;
    child->GetDrawSpec().matrix[2].y = y;
    AddChild(child);
}
