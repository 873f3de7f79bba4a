/*
 * Brings the device from the state last applied to the state a draw wants, then issues the draw.
 * Two layers keep calls down: the flush compares the wanted TRenderState with the applied one
 * field by field, and many of the values it then derives pass through shadow tables that drop
 * those already sent. A draw checks its vertex set, flushes, picks the fixed-function or the toon
 * path, draws, and last takes wireframe back. The applied state and the shadows both describe the
 * device, so whoever changes the device by another route must invalidate both. Device failures are
 * logged; a few steps leave the applied field unchanged on failure, so the next flush tries them
 * again.
 */
#include "core/render/TRenderState.h"

#include "core/render/TNullTexture.h"

#include "core/foundation/TColor32.h"
#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/render/TVertexSet.h"

#include <cstring>

namespace OC50 {

using qzgpu::BlendFactor;
using qzgpu::Device;
using qzgpu::RenderState;
using qzgpu::Result;
using qzgpu::SamplerState;
using qzgpu::StageArg;
using qzgpu::StageOp;
using qzgpu::StageState;

namespace {

// The file name the back end's error lines carry.
constexpr const char* kErrorFile = "rendererimpl";


// ---------------------------------------------------------------------------------------------
// Shadow tables. 0xCD in every byte is a value no state is ever set to.
constexpr uint32_t kShadowFill = 0xCDCDCDCDu;
// The stage and sampler tables are flat arrays of this size too, so it has to stay at least
// kShadowUnits * kShadowUnitStride: 4 * 64 = 256, with unit 3, state 63 at the last index, 255.
constexpr uint32_t kShadowEntries = 256;
constexpr uint32_t kShadowUnits = 4;  // stages and samplers the tables cover
constexpr uint32_t kShadowUnitStride = 64;

// The last value handed to the device for each state, indexed by the state's number. There is one
// set for the whole process and it does not know which Device a value went to, so it has to be
// refilled when the calls start going to a fresh or reset device.
struct Shadows {
    uint32_t render[kShadowEntries];
    uint32_t stage[kShadowEntries];
    uint32_t sampler[kShadowEntries];
    Shadows() { Fill(); }
    void Fill() {
        std::memset(render, 0xCD, sizeof(render));
        std::memset(stage, 0xCD, sizeof(stage));
        std::memset(sampler, 0xCD, sizeof(sampler));
    }
};

// Built on the first call, so the tables are already filled before the first cached setter
// compares against them.
Shadows& GetShadows() {
    static Shadows shadows;
    return shadows;
}

// Gives an enum's number, which serves both as the value sent to the device and as the index into
// the shadow tables.
uint32_t U(auto e) { return static_cast<uint32_t>(e); }

// ---------------------------------------------------------------------------------------------
// The apply steps of the flush.

// A state sent past the shadow; a failure is reported and the flush goes on.
void SendDirect(Device& device, RenderState state, uint32_t value, int line) {
    // The value does not enter the shadow table. A state sent this way must therefore not also go
    // through SetRenderStateCached, which would compare against an outdated entry and could skip a
    // needed call.
    const Result r = device.SetRenderState(state, value);
    if (qzgpu::Failed(r)) ReportDeviceError(r, line);
}

void BindStage0(Device& device, const qzgpu::TexturePtr& texture, int line) {
    const Result r = device.SetTexture(0, texture);
    if (qzgpu::Failed(r)) ReportDeviceError(r, line);
}

// Only modes 1 and 2 have a device value. Other modes send nothing and still return true, so the
// flush records them; PrepareRenderStateDraw then acts on them. False leaves the applied mode as
// it was, and the next flush tries again.
bool ApplyShadeMode(Device& device, int mode) {
    Result r = qzgpu::kOk;
    if (mode == 1) r = device.SetRenderState(RenderState::ShadeMode, U(qzgpu::ShadeMode::Flat));
    else if (mode == 2) r = device.SetRenderState(RenderState::ShadeMode, U(qzgpu::ShadeMode::Gouraud));
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
        return false;
    }
    return true;
}

void SetBlend(Device& device, RenderState state, BlendFactor f) { SetRenderStateCached(device, state, U(f)); }
void SetFlag(Device& device, RenderState state, bool on) { SetRenderStateCached(device, state, on ? 1u : 0u); }

// One and Zero replace the target's alpha with the drawn one, Zero and One keep the target's.
// These factors count only while separate alpha blending is on.
void SendAlphaFactors(Device& device, bool alphaWrite) {
    SetBlend(device, RenderState::SrcBlendAlpha, alphaWrite ? BlendFactor::One : BlendFactor::Zero);
    SetBlend(device, RenderState::DestBlendAlpha, alphaWrite ? BlendFactor::Zero : BlendFactor::One);
}

void SendColorBlend(Device& device, BlendFactor src, BlendFactor dst) {
    SetBlend(device, RenderState::SrcBlend, src);
    SetBlend(device, RenderState::DestBlend, dst);
}

// A reference of 0 switches the test off and leaves the reference and function as they are.
// Otherwise a pixel passes when its alpha is at least ref: with 128, alpha 128 is drawn and 127 is
// dropped.
bool ApplyAlphaTest(Device& device, uint32_t ref) {
    if (ref != 0) {
        SetRenderStateCached(device, RenderState::AlphaTestEnable, 1);
        SetRenderStateCached(device, RenderState::AlphaRef, ref);
        SetRenderStateCached(device, RenderState::AlphaFunc, U(qzgpu::CompareFunc::GreaterEqual));
    } else {
        SetRenderStateCached(device, RenderState::AlphaTestEnable, 0);
    }
    return true;
}

// A filter other than 0 or 1 leaves the sampler alone but still returns true, so the flush records
// it and does not come back to it on the next draw.
bool ApplyTextureFilter(Device& device, int filter) {
    if (filter != 0 && filter != 1) return true;
    const uint32_t f = U(filter == 0 ? qzgpu::TextureFilter::Point : qzgpu::TextureFilter::Linear);
    SetSamplerStateCached(device, 0, SamplerState::MinFilter, f);
    SetSamplerStateCached(device, 0, SamplerState::MagFilter, f);
    SetSamplerStateCached(device, 0, SamplerState::MipFilter, f);
    return true;
}

// Modes other than 2 and 3, the unset -1 among them, turn culling off.
bool ApplyCullMode(Device& device, int mode) {
    qzgpu::CullMode m = qzgpu::CullMode::None;
    if (mode == 2) m = qzgpu::CullMode::Clockwise;
    else if (mode == 3) m = qzgpu::CullMode::CounterClockwise;
    const Result r = device.SetRenderState(RenderState::CullMode, U(m));
    if (qzgpu::Failed(r)) {
        ReportDeviceError(r, __LINE__);
        return false;
    }
    return true;
}

uint32_t MapAddressMode(int code) {
    if (code == 1) return U(qzgpu::TextureAddress::Wrap);
    if (code == 2) return U(qzgpu::TextureAddress::Mirror);
    return U(qzgpu::TextureAddress::Clamp);
}

// Compares codes per axis, so changing only u sends only AddressU. Two codes that both mean clamp
// differ here, but the sampler shadow then drops the repeated device value.
void ApplyAddressModes(Device& device, const TRenderState& wanted, TRenderState& applied) {
    for (int stage = 0; stage < TRenderState::kStages; ++stage) {
        for (int k = 0; k < 2; ++k) {
            const int32_t code = wanted.addressModes[stage][k];
            if (code == applied.addressModes[stage][k]) continue;
            SetSamplerStateCached(device, static_cast<uint32_t>(stage),
                                  k == 0 ? SamplerState::AddressU : SamplerState::AddressV, MapAddressMode(code));
            applied.addressModes[stage][k] = code;
        }
    }
}

// Sets how stage 0 combines the texture with the incoming colour. The colour is always their
// product; the alpha depends on the blend mode. Modes 1 and 3 take it from the texture factor,
// whose 0xFFFFFFFF makes it fully opaque, mode 5 takes the texture's alpha alone, and the others
// modulate the texture's alpha.
void ApplyTextureStages(Device& device, int blendMode) {
    SetRenderStateCached(device, RenderState::TextureFactor, 0xFFFFFFFFu);
    SetTextureStageStateCached(device, 0, StageState::ColorArg1, U(StageArg::Texture));
    SetTextureStageStateCached(device, 0, StageState::ColorArg2, U(StageArg::Current));
    SetTextureStageStateCached(device, 0, StageState::ColorOp, U(StageOp::Modulate));
    if (blendMode == 1 || blendMode == 3) {
        SetTextureStageStateCached(device, 0, StageState::AlphaArg1, U(StageArg::TextureFactor));
        SetTextureStageStateCached(device, 0, StageState::AlphaOp, U(StageOp::SelectArg1));
    } else if (blendMode == 5) {
        SetTextureStageStateCached(device, 0, StageState::AlphaArg1, U(StageArg::Texture));
        SetTextureStageStateCached(device, 0, StageState::AlphaOp, U(StageOp::SelectArg1));
    } else {
        SetTextureStageStateCached(device, 0, StageState::AlphaArg1, U(StageArg::Texture));
        SetTextureStageStateCached(device, 0, StageState::AlphaOp, U(StageOp::Modulate));
    }
}

// Sent past the shadow, so each call reaches the device. Switching off also clears line
// antialiasing, so that it does not carry over to solid drawing.
void SetWireframe(Device& device, bool on) {
    if (on) {
        SendDirect(device, RenderState::FillMode, U(qzgpu::FillMode::Wireframe), __LINE__);
    } else {
        SendDirect(device, RenderState::FillMode, U(qzgpu::FillMode::Solid), __LINE__);
        SendDirect(device, RenderState::AntialiasedLineEnable, 0, __LINE__);
    }
}

qzgpu::ColorF ToDevice(const TColor& c) { return {c.r, c.g, c.b, c.a}; }
qzgpu::Vec3F ToDevice(const TVec3& v) { return {v.x, v.y, v.z}; }

qzgpu::Light ToDevice(const TLight& l) {
    qzgpu::Light d;
    // The number is cast straight to LightType, so 0 to 2 have to keep the same meaning in both
    // types. A number outside that range becomes a directional light.
    d.type = (l.type >= 0 && l.type <= 2) ? static_cast<qzgpu::LightType>(l.type) : qzgpu::LightType::Directional;
    d.diffuse = ToDevice(l.diffuse);
    d.specular = ToDevice(l.specular);
    d.ambient = ToDevice(l.ambient);
    d.position = ToDevice(l.position);
    d.direction = ToDevice(l.direction);
    d.range = l.range;
    d.falloff = 1.0f;
    d.attenuation0 = l.attenuation0;
    d.attenuation1 = l.attenuation1;
    d.attenuation2 = l.attenuation2;
    d.theta = l.theta;
    d.phi = l.phi;
    return d;
}

qzgpu::Material ToDevice(const TMaterial& m) {
    qzgpu::Material d;
    d.diffuse = ToDevice(m.diffuse);
    d.ambient = ToDevice(m.ambient);
    d.specular = ToDevice(m.specular);
    d.emissive = ToDevice(m.emissive);
    d.power = m.power;
    return d;
}

// Lights, then the material; false when a light could not be enabled (the material then waits
// for the next flush).
bool FlushLights(Device& device, const TRenderState& wanted, TRenderState& applied) {
    // New slots start with an ambient alpha of -1, which no ordinary light has, so even a default
    // light compares unequal and is sent once. Only the slots in wanted.lights are visited: to
    // switch a light off, keep its entry and clear enabled rather than shortening the list.
    if (applied.lights.size() < wanted.lights.size()) {
        TLight unset;
        unset.ambient.a = -1.0f;
        applied.lights.resize(wanted.lights.size(), unset);
    }
    for (size_t i = 0; i < wanted.lights.size(); ++i) {
        if (wanted.lights[i] == applied.lights[i]) continue;
        // Recorded before the device calls, so a light that fails is not sent again until it
        // changes or the applied state is invalidated.
        applied.lights[i] = wanted.lights[i];
        const uint32_t index = static_cast<uint32_t>(i);
        // A light that is off gets no parameters. Since enabled takes part in the comparison,
        // switching it on later makes it unequal again and sends them in full.
        if (!wanted.lights[i].enabled) {
            const Result off = device.LightEnable(index, false);
            if (qzgpu::Failed(off)) ReportDeviceError(off, __LINE__);
            continue;
        }
        Result r = device.LightEnable(index, true);
        if (qzgpu::Failed(r)) {
            ReportDeviceError(r, __LINE__);
            return false;
        }
        r = device.SetLight(index, ToDevice(wanted.lights[i]));
        if (qzgpu::Failed(r)) {
            ReportDeviceError(r, __LINE__);
            // The slot was enabled just above but still holds older parameters, so it is switched
            // off again rather than lighting the scene with them. The loop goes on with the next
            // light.
            r = device.LightEnable(index, false);
            if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        }
    }
    return true;
}

// Counts whole primitives from vertices or indices; leftovers are dropped. Seven give 2 triangles
// as a list and 5 as a strip. The guards matter because count is unsigned: a strip of one vertex
// would otherwise wrap to a huge number.
uint32_t PrimitivesFor(int type, uint32_t count) {
    switch (type) {
        case kLineList: return count / 2;
        case kLineStrip: return count >= 1 ? count - 1 : 0;
        case kTriangleList: return count / 3;
        case kTriangleStrip:
        case kTriangleFan: return count >= 2 ? count - 2 : 0;
        case kPointList: return count;
        default: return 0;
    }
}

// Gate in front of both draw functions. An unknown primitive type or format is logged under the
// caller's name, while an empty set is refused without a word, since drawing nothing is no error.
bool CheckSet(const char* caller, int primitiveType, const TVertexSet& set) {
    if (!IsValidPrimitiveType(primitiveType)) {
        WriteLog(TString::Format(TString("Warning: %s: unknown primitive type %d"), caller, primitiveType));
        return false;
    }
    if (set.GetFormat() > TVertexSet::kScreen) {
        WriteLog(TString::Format(TString("Warning: %s: unknown vertex format %d"), caller, set.GetFormat()));
        return false;
    }
    return set.GetCount() > 0 && set.GetVertices() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool operator==(const TLight& a, const TLight& b) {
    // The attenuations are compared by their bytes, the rest with ==. A NaN attenuation thus
    // equals the same NaN and the light is not sent again on each flush, while 0.0 and -0.0 count
    // as different.
    return a.type == b.type && a.diffuse == b.diffuse && a.specular == b.specular && a.ambient == b.ambient &&
           a.position == b.position && a.direction == b.direction && a.range == b.range && a.theta == b.theta &&
           a.phi == b.phi && a.enabled == b.enabled &&
           std::memcmp(&a.attenuation0, &b.attenuation0, sizeof(float)) == 0 &&
           std::memcmp(&a.attenuation1, &b.attenuation1, sizeof(float)) == 0 &&
           std::memcmp(&a.attenuation2, &b.attenuation2, sizeof(float)) == 0;
}

bool operator==(const TMaterial& a, const TMaterial& b) {
    return a.diffuse == b.diffuse && a.ambient == b.ambient && a.specular == b.specular &&
           a.emissive == b.emissive && a.power == b.power;
}

TRenderState::TRenderState() { Invalidate(); }

// Puts markers outside the ordinary values into the fields. On the applied state this makes the
// next flush send each field the wanted state has set; a wanted field still holding its marker
// compares equal and is not sent. The shadow tables are not touched, so after a device reset
// ResetDeviceStateShadows is needed as well, or the cached setters would go on skipping values.
void TRenderState::Invalidate() {
    shadeMode = -1;
    blendMode = -1;
    textureFilter = -1;
    for (auto& pair : addressModes) pair[0] = pair[1] = -1;
    cullMode = -1;
    texture = NullTexture();
    boundTexture = NullTexture();
    // For these switches 1 is on and 2 is the marker: it differs from both 0 and 1, and the flush,
    // which tests for == 1, treats it as off if it is ever wanted.
    depthWrite = 2;
    depthTest = 2;
    plainAlphaBlend = 2;
    alphaWrite = 2;
    alphaTestRef = -1;
    rampTexture = NullTexture();
    toonProgram = -1;
    lights.clear();
    // One impossible channel is enough to make the whole colour or material compare unequal, so
    // the other channels keep their old values.
    ambientColor.a = -1.0f;
    material.ambient.a = -100.0f;
}

// Only stores the codes; the next flush maps and sends them. The codes themselves are not checked,
// as MapAddressMode turns unknown ones into clamp. A stage out of range is logged and changes
// nothing.
bool TRenderState::SetTextureAddress(int u, int v, int stage) {
    if (stage < 0 || stage >= kStages) {
        WriteLog(TString::Format(TString("Warning: SetTextureAddress: no texture stage %d"), stage));
        return false;
    }
    addressModes[stage][0] = u;
    addressModes[stage][1] = v;
    return true;
}

TTexturePtr TRenderState::NullTexture() {
    return TNullTexture::Get();
}

void SendBlendMode(Device& device, int mode, bool alphaWrite, bool plainAlphaBlend,
                   const TAdditiveSixQuery& additiveSix) {
    SendAlphaFactors(device, alphaWrite);
    // Starts from colour factors Zero and One, which leave the target's colour alone. Modes 0 and
    // 2 to 5 overwrite them below and mode 1 turns blending off, so this start shows only in mode
    // 6 when it is not additive, and for an unknown mode.
    if (!plainAlphaBlend) {
        SetFlag(device, RenderState::SeparateAlphaBlendEnable, true);
        SendAlphaFactors(device, alphaWrite);
        SendColorBlend(device, BlendFactor::Zero, BlendFactor::One);
        SetFlag(device, RenderState::AlphaBlendEnable, true);
    }
    switch (mode) {
        case 0:
        case 2:
        case 3:
        case 4: {
            // Indexed by mode; entry 1 only keeps the positions right, because mode 1 has its own
            // case. Mode 0 with source alpha 0.25 gives 0.25 of the source plus 0.75 of the
            // target, mode 2 adds the source scaled by its alpha, mode 3 multiplies the target by
            // one minus the source colour, and mode 4 multiplies it by the source colour.
            static constexpr BlendFactor kSrc[] = {BlendFactor::SrcAlpha, BlendFactor::One, BlendFactor::SrcAlpha,
                                                   BlendFactor::Zero, BlendFactor::Zero};
            static constexpr BlendFactor kDst[] = {BlendFactor::InvSrcAlpha, BlendFactor::One, BlendFactor::One,
                                                   BlendFactor::InvSrcColor, BlendFactor::SrcColor};
            SetFlag(device, RenderState::SeparateAlphaBlendEnable, false);
            SendColorBlend(device, kSrc[mode], kDst[mode]);
            SetFlag(device, RenderState::AlphaBlendEnable, true);
            break;
        }
        case 1:
            SetFlag(device, RenderState::SeparateAlphaBlendEnable, false);
            SetFlag(device, RenderState::AlphaBlendEnable, false);
            break;
        // The colour is copied as if blending were off. Blending stays on so that the alpha can
        // have its own factors: copied with alphaWrite, kept without.
        case 5:
            SetFlag(device, RenderState::SeparateAlphaBlendEnable, true);
            SetFlag(device, RenderState::AlphaBlendEnable, true);
            SendAlphaFactors(device, alphaWrite);
            SendColorBlend(device, BlendFactor::One, BlendFactor::Zero);
            break;
        case 6:
            // An empty query counts as no. The query is asked only when the blend mode is sent, so
            // a change in its answer takes effect the next time the mode, alphaWrite or
            // plainAlphaBlend changes.
            if (additiveSix && additiveSix()) {
                SetFlag(device, RenderState::SeparateAlphaBlendEnable, false);
                SendColorBlend(device, BlendFactor::One, BlendFactor::One);
                SetFlag(device, RenderState::AlphaBlendEnable, true);
                break;
            }
            // Here the alpha has its own rule: alphaWrite adds the source alpha to the target's,
            // otherwise the target's alpha stays. The colour is blended by source alpha when
            // plainAlphaBlend is set and is left untouched when not, so that then only alpha can
            // change.
            SetFlag(device, RenderState::SeparateAlphaBlendEnable, true);
            SetBlend(device, RenderState::SrcBlendAlpha, alphaWrite ? BlendFactor::One : BlendFactor::Zero);
            SetBlend(device, RenderState::DestBlendAlpha, BlendFactor::One);
            SetFlag(device, RenderState::AlphaBlendEnable, true);
            if (plainAlphaBlend) SendColorBlend(device, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
            else SendColorBlend(device, BlendFactor::Zero, BlendFactor::One);
            break;
        default:
            WriteLog(TString::Format(TString("Unknown blendMode %x"), static_cast<unsigned int>(mode)));
            break;
    }
}

// Needed whenever the device's states were changed or lost without the cached setters. Until then
// they would return kOk for a value the device no longer holds.
void ResetDeviceStateShadows() { GetShadows().Fill(); }

void ReportDeviceError(Result result, int line) {
    WriteLog(DXErrorLine(result, kErrorFile, line));
}

// Skips a value equal to the last one handed over. The entry is written before the call, so a
// value the device refuses is reported once and not sent again until another value or a refill
// comes between. States numbered 256 or more have no entry and are sent each time.
Result SetRenderStateCached(Device& device, RenderState state, uint32_t value) {
    const uint32_t index = U(state);
    if (index < kShadowEntries) {
        uint32_t& entry = GetShadows().render[index];
        if (entry == value) return qzgpu::kOk;
        entry = value;
    }
    const Result r = device.SetRenderState(state, value);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    return r;
}

Result SetTextureStageStateCached(Device& device, uint32_t stage, StageState state, uint32_t value) {
    // Both bounds are needed to keep the units apart: stage 3, state 5 lands at 3 * 64 + 5 = 197,
    // but state 64 of stage 0 would share the entry of state 0 of stage 1. Pairs outside the table
    // are sent each time.
    if (stage < kShadowUnits && U(state) < kShadowUnitStride) {
        uint32_t& entry = GetShadows().stage[stage * kShadowUnitStride + U(state)];
        if (entry == value) return qzgpu::kOk;
        entry = value;
    }
    const Result r = device.SetStageState(stage, state, value);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    return r;
}

Result SetSamplerStateCached(Device& device, uint32_t sampler, SamplerState state, uint32_t value) {
    if (sampler < kShadowUnits && U(state) < kShadowUnitStride) {
        uint32_t& entry = GetShadows().sampler[sampler * kShadowUnitStride + U(state)];
        if (entry == value) return qzgpu::kOk;
        entry = value;
    }
    const Result r = device.SetSamplerState(sampler, state, value);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    return r;
}

// The order matters. Alpha writing and plain blending come first because they invalidate the
// applied blend mode; texture, shade mode and blend mode then decide whether the texture stages
// are set again, which reads the blend mode just applied. Lights come before the material, which
// is skipped when a light cannot be enabled.
void FlushRenderState(Device& device, const TRenderState& wanted, TRenderState& applied,
                      const TAdditiveSixQuery& additiveSix) {
    bool stagesDirty = false;

    if (wanted.alphaWrite != applied.alphaWrite) {
        applied.alphaWrite = wanted.alphaWrite;
        // The blend factors depend on alphaWrite, so the same blend mode has to be sent again; -1
        // makes the comparison further down fail. plainAlphaBlend does the same below.
        applied.blendMode = -1;
    }
    if (!(wanted.ambientColor == applied.ambientColor)) {
        applied.ambientColor = wanted.ambientColor;
        SendDirect(device, RenderState::Ambient, TColor32(wanted.ambientColor).argb, __LINE__);
    }
    if (wanted.plainAlphaBlend != applied.plainAlphaBlend) {
        applied.plainAlphaBlend = wanted.plainAlphaBlend;
        applied.blendMode = -1;
    }

    if (wanted.texture.get() != applied.texture.get()) {
        applied.texture = wanted.texture;
        if (!applied.texture) {
            applied.texture = TRenderState::NullTexture();
            applied.boundTexture = TRenderState::NullTexture();
            BindStage0(device, {}, __LINE__);
        } else if (TTexturePtr page = applied.texture->GetSourceTexture()) {
            // Regions of one page share its storage. Going from one region to another on the same
            // page only updates applied.texture and saves the bind.
            if (page != applied.boundTexture) {
                applied.boundTexture = page;
                BindStage0(device, page->GetDeviceTexture(), __LINE__);
            }
        } else {
            applied.boundTexture = applied.texture;
            BindStage0(device, applied.texture->GetDeviceTexture(), __LINE__);
        }
        stagesDirty = true;
    }

    // The && records the mode only when the device took it. After a failure the two stay different
    // and the next flush tries again; cull mode below works alike.
    if (wanted.shadeMode != applied.shadeMode && ApplyShadeMode(device, wanted.shadeMode)) {
        applied.shadeMode = wanted.shadeMode;
        stagesDirty = true;
    }
    if (wanted.blendMode != applied.blendMode) {
        // The applied switches already hold the wanted values here, as they were updated at the
        // top. Their marker 2 counts as off.
        SendBlendMode(device, wanted.blendMode, applied.alphaWrite == 1, applied.plainAlphaBlend == 1, additiveSix);
        applied.blendMode = wanted.blendMode;
        stagesDirty = true;
    }
    if (wanted.alphaTestRef != applied.alphaTestRef &&
        ApplyAlphaTest(device, static_cast<uint32_t>(wanted.alphaTestRef) & 0xFFu)) {
        applied.alphaTestRef = wanted.alphaTestRef;
    }
    if (wanted.textureFilter != applied.textureFilter && ApplyTextureFilter(device, wanted.textureFilter)) {
        applied.textureFilter = wanted.textureFilter;
    }
    if (wanted.cullMode != applied.cullMode && ApplyCullMode(device, wanted.cullMode)) {
        applied.cullMode = wanted.cullMode;
    }

    ApplyAddressModes(device, wanted, applied);
    // Has to follow the blend step, because the alpha source of stage 0 is chosen by the blend
    // mode now in effect.
    if (stagesDirty) ApplyTextureStages(device, applied.blendMode);

    if (wanted.depthTest != applied.depthTest || wanted.depthWrite != applied.depthWrite) {
        applied.depthTest = wanted.depthTest;
        applied.depthWrite = wanted.depthWrite;
        const bool test = wanted.depthTest == 1;
        const bool write = wanted.depthWrite == 1;
        // Depth writes need the depth stage enabled even when no test is wanted. Writing without
        // testing therefore gives enable 1, write 1 and the function Always, so that each pixel
        // passes and stores its depth.
        SendDirect(device, RenderState::DepthEnable, (test || write) ? 1u : 0u, __LINE__);
        SendDirect(device, RenderState::DepthWriteEnable, write ? 1u : 0u, __LINE__);
        SendDirect(device, RenderState::DepthFunc,
                   U(test ? qzgpu::CompareFunc::LessEqual : qzgpu::CompareFunc::Always), __LINE__);
    }

    if (!FlushLights(device, wanted, applied)) return;

    if (!(wanted.material == applied.material)) {
        applied.material = wanted.material;
        const Result r = device.SetMaterial(ToDevice(wanted.material));
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    }
}

// Formats without a case of their own count as lit. The three cases must match the range
// PrepareRenderStateDraw tests, or a set would be drawn with lighting that does not fit its
// vertices.
qzgpu::VertexFormat DeviceVertexFormat(int format) {
    switch (format) {
        case TVertexSet::kColor3d: return qzgpu::kFormatColor3d;
        case TVertexSet::kColor2d: return qzgpu::kFormatColor2d;
        case TVertexSet::kScreen: return qzgpu::kFormatScreen;
        default: return qzgpu::kFormatLit;
    }
}

// Leaves the device ready for one draw and returns how many primitives count vertices or indices
// make. The caller issues the draw and then calls AfterRenderStateDraw, which ends a wireframe
// draw.
uint32_t PrepareRenderStateDraw(Device& device, const TRenderState& wanted, TRenderState& applied, int format,
                                int primitiveType, uint32_t count, const TAdditiveSixQuery& additiveSix) {
    FlushRenderState(device, wanted, applied, additiveSix);
    // Sets in these formats are drawn unlit, and their shade mode chooses neither the toon path
    // nor wireframe.
    if (format >= static_cast<int>(TVertexSet::kColor3d) && format <= static_cast<int>(TVertexSet::kScreen)) {
        SetRenderStateCached(device, RenderState::Lighting, 0);
    } else {
        SetRenderStateCached(device, RenderState::Lighting, 1);
        const int mode = applied.shadeMode;
        if (mode == 3) {
            ApplyToonShading(device, wanted, applied);
            return PrimitivesFor(primitiveType, count);
        }
        if (mode != -1 && mode != 1 && mode != 2) SetWireframe(device, true);
    }
    // The fixed-function path: no program.
    if (applied.toonProgram != 0) {
        // Reached with 1, a program set by a toon draw, and with -1, unknown after Invalidate or a
        // failed set. The first fixed-function draw therefore clears the program even if none was
        // set.
        const Result r = device.SetToonShading(nullptr);
        if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
        applied.toonProgram = 0;
    }
    return PrimitivesFor(primitiveType, count);
}

namespace {

// The storage a texture draws from: a region's page, else the texture's own.
qzgpu::TexturePtr StorageOf(const TTexturePtr& texture) {
    if (!texture) return {};
    if (TTexturePtr page = texture->GetSourceTexture()) return page->GetDeviceTexture();
    return texture->GetDeviceTexture();
}

void BindStage(Device& device, uint32_t stage, const qzgpu::TexturePtr& texture, int line) {
    const Result r = device.SetTexture(stage, texture);
    if (qzgpu::Failed(r)) ReportDeviceError(r, line);
}

}  // namespace

// Runs after the flush on each lit draw in shade mode 3. It passes light and material to the toon
// program, puts the texture on stage 3 and the ramp on stage 2, and empties stage 0, where the
// flush may just have bound the texture.
void ApplyToonShading(Device& device, const TRenderState& wanted, TRenderState& applied) {
    // Light 0 when it is on; without it everything it gives is zero, so the lit colour is black
    // (an earlier pass's light left in the slot but switched off does not light this one).
    qzgpu::ToonShading toon;
    toon.lightDirection = {0, 0, 0};
    toon.lightDiffuse = {0, 0, 0, 0};
    if (!wanted.lights.empty() && wanted.lights.front().enabled) {
        const TLight& light = wanted.lights.front();
        toon.lightDirection = {light.direction.x, light.direction.y, light.direction.z};
        toon.lightDiffuse = {light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a};
    }
    const TColor& diffuse = wanted.material.diffuse;
    toon.materialDiffuse = {diffuse.r, diffuse.g, diffuse.b, 0.4f};
    Result r = device.SetToonShading(&toon);
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    // After a failure it is unknown which program is set; -1 makes the next fixed-function draw
    // clear it.
    applied.toonProgram = qzgpu::Failed(r) ? -1 : 1;

    const uint32_t filter =
        U(wanted.textureFilter == 1 ? qzgpu::TextureFilter::Linear : qzgpu::TextureFilter::Point);
    SetSamplerStateCached(device, 0, SamplerState::MagFilter, filter);
    SetSamplerStateCached(device, 0, SamplerState::MinFilter, filter);
    SetSamplerStateCached(device, 0, SamplerState::MipFilter, filter);

    // Stage 3 carries the texture on this path: its colour multiplies the current colour and its
    // alpha is taken alone. It is sampled with wrapping and linear filtering whatever the wanted
    // state says.
    SetTextureStageStateCached(device, 3, StageState::ColorArg1, U(StageArg::Current));
    SetTextureStageStateCached(device, 3, StageState::ColorOp, U(StageOp::Modulate));
    SetTextureStageStateCached(device, 3, StageState::ColorArg2, U(StageArg::Texture));
    SetTextureStageStateCached(device, 3, StageState::AlphaArg1, U(StageArg::Texture));
    SetTextureStageStateCached(device, 3, StageState::AlphaOp, U(StageOp::SelectArg1));
    SetSamplerStateCached(device, 3, SamplerState::AddressU, U(qzgpu::TextureAddress::Wrap));
    SetSamplerStateCached(device, 3, SamplerState::AddressV, U(qzgpu::TextureAddress::Wrap));
    SetSamplerStateCached(device, 3, SamplerState::MinFilter, U(qzgpu::TextureFilter::Linear));
    SetSamplerStateCached(device, 3, SamplerState::MagFilter, U(qzgpu::TextureFilter::Linear));
    SetSamplerStateCached(device, 3, SamplerState::MipFilter, U(qzgpu::TextureFilter::Linear));

    // An empty pointer leaves the stage with what it held before.
    if (wanted.texture) BindStage(device, 3, StorageOf(wanted.texture), __LINE__);
    if (wanted.rampTexture) BindStage(device, 2, StorageOf(wanted.rampTexture), __LINE__);
    // The program normalises the normal itself: stage 0 holds nothing on this path.
    BindStage(device, 0, {}, __LINE__);
    // Stage 0 no longer holds what the flush bound: the next flush binds its texture again, even
    // the same region or page.
    applied.texture = TRenderState::NullTexture();
    applied.boundTexture = TRenderState::NullTexture();
}

// Shade mode 4 draws lit sets as wireframe. Fill mode is not part of the compared state, so
// without this the draws that follow would stay wireframe.
void AfterRenderStateDraw(Device& device, const TRenderState& applied) {
    if (applied.shadeMode == 4) SetWireframe(device, false);
}

void DrawVertexSet(Device& device, const TRenderState& wanted, TRenderState& applied, int primitiveType,
                   const TVertexSet& set, const TAdditiveSixQuery& additiveSix) {
    if (!CheckSet("DrawVertices", primitiveType, set)) return;
    PrepareRenderStateDraw(device, wanted, applied, static_cast<int>(set.GetFormat()), primitiveType,
                           set.GetCount(), additiveSix);
    // The primitive type is cast as it stands, which CheckSet's test of the type allows. The call
    // takes the vertex count, so the primitive count from the preparation is not used.
    const Result r = device.DrawUser(static_cast<qzgpu::PrimitiveType>(primitiveType),
                                     DeviceVertexFormat(static_cast<int>(set.GetFormat())), set.GetVertices(),
                                     set.GetCount());
    if (r == qzgpu::kErrOutOfVideoMemory) WriteLogLiteral("DrawVertices out of video memory");
    else if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    // Runs after a failed draw as well, so an error does not leave the device in wireframe.
    AfterRenderStateDraw(device, applied);
}

void DrawIndexedVertexSet(Device& device, const TRenderState& wanted, TRenderState& applied, int primitiveType,
                          const TVertexSet& set, const uint16_t* indices, int indexCount,
                          const TAdditiveSixQuery& additiveSix) {
    if (!CheckSet("DrawIndexedVertices", primitiveType, set)) return;
    if (indexCount <= 0 || indices == nullptr) return;
    // Checks each index before touching the device, because one past the end would make the draw
    // read beyond the vertices. With 4 vertices the highest index is 3; a single 4 drops the whole
    // draw and leaves the applied state as it was.
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] >= set.GetCount()) {
            WriteLog(TString::Format(TString("Warning: DrawIndexedVertices: index %d past the %d vertices"),
                                     static_cast<int>(indices[i]), static_cast<int>(set.GetCount())));
            return;
        }
    }
    // Primitives are built from the indices, so their number is passed and not that of the
    // vertices: a quad of 4 vertices with 6 indices makes 2 triangles.
    PrepareRenderStateDraw(device, wanted, applied, static_cast<int>(set.GetFormat()), primitiveType,
                           static_cast<uint32_t>(indexCount), additiveSix);
    const Result r = device.DrawIndexedUser(static_cast<qzgpu::PrimitiveType>(primitiveType),
                                            DeviceVertexFormat(static_cast<int>(set.GetFormat())),
                                            set.GetVertices(), set.GetCount(), indices,
                                            static_cast<uint32_t>(indexCount));
    if (qzgpu::Failed(r)) ReportDeviceError(r, __LINE__);
    AfterRenderStateDraw(device, applied);
}

}  // namespace OC50
