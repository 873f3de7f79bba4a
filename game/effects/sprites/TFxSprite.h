#pragma once
// A sprite that runs a particle effect written in Lua and draws its particles where it stands in
// the sprite tree. Its script reads the sprite's screen position and up direction as "dLocus" and
// "dUp", and may build the effect of several scripts: "CreateFx" makes further effect sprites as
// children of this one, from the scripts in the folder of its family. The shared
// TFxSpriteAnimTask advances it once it has been drawn. Main thread only.

#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleFunction.h"
#include "core/sprites/TSprite.h"
#include "game/core/runtime/game_lua.h"

#include <cstdint>
#include <memory>

class TFxSpriteAnimTask;
class TFxSprite;
#include "game/core/data/data_element.h"
using TFxSpritePtr = std::shared_ptr<TFxSprite>;

// What the two inputs share: one vector, pushed as x then y.
class TEmitterValue : public OC50::TParticleFunction {
public:
    explicit TEmitterValue(const OC50::TVec2& value) : m_value(value) {}

    uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) override;
    bool Evaluate(OC50::TParticleEnvironment* env, OC50::TParticleOutput* out) override;

    const OC50::TVec2& GetValue() const { return m_value; }
    void SetValue(const OC50::TVec2& value) { m_value = value; }

private:
    OC50::TVec2 m_value;
};

// "dLocus": the effect sprite's screen position.
class TEmitterLocus : public TEmitterValue {
public:
    TEmitterLocus() : TEmitterValue(OC50::TVec2(400, 300)) {}
    // A new instance; the creator's address is the class id.
    static OC50::TParticleFunctionPtr Create();
    static OC50::TClassId ClassId();
    const char* GetClassName() const override { return "TEmitterLocus"; }
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
};

// "dUp": the effect sprite's up direction, lengthened by a vertical scale.
class TEmitterUp : public TEmitterValue {
public:
    TEmitterUp() : TEmitterValue(OC50::TVec2(0, -1)) {}
    static OC50::TParticleFunctionPtr Create();
    static OC50::TClassId ClassId();
    const char* GetClassName() const override { return "TEmitterUp"; }
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
};

class TFxSprite : public OC50::TSprite, public OC50::TLuaBindable {
public:
    // Effects that load one another from their scripts stop at this depth.
    static constexpr int kMaxNesting = 16;
    // Parts an effect (with every part below it) may hold at once; "CreateFx" makes no more.
    static constexpr int kMaxParts = 64;

    // An effect sprite on the layer running the named effect (none for an empty name), advanced
    // by the task (the shared one when null). The sprite is answered whether or not the script
    // loads; one that does not draws only its children and is never advanced. `source` is the
    // data file's element that gave the name, if one did: a name that loads nothing is named
    // with it.
    static TFxSpritePtr Create(int32_t layer, const OC50::TString& effect, TFxSpriteAnimTask* task = nullptr,
                               TDataElement source = nullptr);
    static OC50::TClassId ClassId();

    explicit TFxSprite(int32_t layer);
    ~TFxSprite() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;

    // Loads the script ("<name>" when it ends in ".lua", else "<name>.lua", else
    // "fx/<name>.lua") and hands the sprite to the task. With restart the particle system starts
    // afresh first. An empty name answers true and loads nothing; a name with ':', a leading '/'
    // or a ".." part is refused (logged); a name with no script file gets one "Warning: " line,
    // and with a source element so does a script that does not load; false when no script loads.
    bool LoadEffect(const OC50::TString& name, TFxSpriteAnimTask* task, bool restart,
                    TDataElement source = nullptr);
    OC50::TLuaParticleSystem& GetParticleSystem() { return m_particles; }
    // Advances the particle system once the sprite has been drawn.
    void Update(int milliseconds);
    // Places the inputs from the sprite's place in the tree, draws the texture and the particles
    // between the children behind and in front.
    void Draw(const OC50::TDrawSpec& parent, int32_t depth) override;

    bool IsReady() const { return m_ready; }
    const OC50::TString& GetLoadedEffect() const { return m_loadedEffect; }
    const TEmitterLocus& GetLocus() const { return m_locus; }
    const TEmitterUp& GetUp() const { return m_up; }
    // Effect sprites that exist.
    static int GetLiveCount();
    // Live particles of this effect and of the effect sprites below it.
    int CountParticles();

    // "CreateFx" { x = 0, y = 0, layer = 0, spec = "" }: a child effect "<family>/<spec>" (or
    // "<spec>" without a family) at (x, y) from this sprite.
    int LuaCreateFx(lua_State* L);
    // The Lua function it binds into its own effect script's state (which closes with the
    // sprite, so nothing unbinds it). "gParent" beside it is no function: the sprite's address.
    static TGameGlobals<TFxSprite> LuaGlobals();

private:
    // The parts that live below one effect made from outside its scripts; a refusal is logged
    // once per effect.
    struct TPartCount {
        int live = 0;
        bool refusalLogged = false;
    };

    // Create for an effect of its own (no count) or for a part counted in its effect's count.
    static TFxSpritePtr Make(int32_t layer, const OC50::TString& effect, TFxSpriteAnimTask* task,
                             std::shared_ptr<TPartCount> parts, TDataElement source = nullptr);
    // "CreateFx" and "gParent" in the script's state; again after a restart gives a fresh state.
    void BindScriptGlobals();
    void CreatePart(float x, float y, int32_t layer, const OC50::TString& spec);

    // The inputs outlive the particle system that reads them.
    TEmitterLocus m_locus;
    TEmitterUp m_up;
    OC50::TLuaParticleSystem m_particles;
    OC50::TString m_loadedEffect;
    OC50::TString m_family;
    bool m_ready = false;
    const OC50::TVec3 m_zeroOffset{0, 0, 0};
    std::shared_ptr<TPartCount> m_parts;
    bool m_isPart = false;
};
