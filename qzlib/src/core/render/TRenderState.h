#pragma once
// The drawing states a draw needs, as a plain record. The back end keeps two: the wanted record,
// which setters and effects write at any time, and the applied record, which mirrors what the
// device was last told. Right before each draw the flush sends only what differs and copies it
// across; beneath that, process-wide shadow tables drop device calls that would repeat a value
// the device already holds.
#include "core/foundation/TColor.h"
#include "core/foundation/TVec3.h"
#include "core/render/TTexture.h"
#include "platform/gpu/gpu_device.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace OC50 {

class TVertexSet;

struct TLight {
    int32_t type = 0;  // 0 directional, 1 point, 2 spot
    TColor diffuse{1, 1, 1, 0};
    TColor specular{0, 0, 0, 0};
    TColor ambient{0, 0, 0, 0};
    TVec3 position{0, 0, 0};
    TVec3 direction{0, 0, 1};
    float range = 1.8446743e19f;  // square root of the largest finite float
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0;
    float phi = 0;
    bool enabled = true;
};
// Attenuations compare bit for bit, everything else by value.
bool operator==(const TLight& a, const TLight& b);

// Field order of the device's material record.
struct TMaterial {
    TColor diffuse;
    TColor ambient;
    TColor specular;
    TColor emissive;
    float power = 0;
};
bool operator==(const TMaterial& a, const TMaterial& b);

class TRenderState {
public:
    static constexpr int kStages = 8;

    // Textures empty, no lights, colours zero, then invalidated.
    TRenderState();

    // Puts the values that no setter uses into every field, so the next flush against this
    // record sends whatever the wanted record holds. Colours other than the two marked alphas
    // keep their values.
    void Invalidate();

    // Stores the address pair of one stage; false (and a log line) for a stage outside 0..7.
    bool SetTextureAddress(int u, int v, int stage);

    // The shared texture that stands for "no texture" in an invalidated record: an object, so
    // that it never equals an empty wanted texture.
    static TTexturePtr NullTexture();

    int32_t shadeMode;     // 1 flat, 2 Gouraud, 3 toon path, 4 wireframe
    int32_t blendMode;     // 0..6
    int32_t textureFilter;  // 0 point, 1 linear
    int32_t addressModes[kStages][2];  // per stage U, V: 1 wrap, 2 mirror, other clamp
    int32_t cullMode;      // 1 none, 2 clockwise, 3 counter-clockwise
    TTexturePtr texture;       // as the caller gave it (a region stays a region)
    TTexturePtr boundTexture;  // applied record: what is bound to stage 0 (a region's page)
    int32_t depthWrite;
    int32_t depthTest;
    int32_t plainAlphaBlend;
    int32_t alphaWrite;
    int32_t alphaTestRef;  // 0..255; 0 switches the alpha test off
    TTexturePtr rampTexture;
    int32_t toonProgram;   // applied record: the device's toon program 1 set, 0 not, -1 unknown
    std::vector<TLight> lights;
    TColor ambientColor;
    TMaterial material;
};

// Keeps a copy of a record and assigns it back when it goes out of scope.
class TRenderStateSaver {
public:
    explicit TRenderStateSaver(TRenderState* record) : mRecord(record), mCopy(*record) {}
    ~TRenderStateSaver() { *mRecord = mCopy; }
    TRenderStateSaver(const TRenderStateSaver&) = delete;
    TRenderStateSaver& operator=(const TRenderStateSaver&) = delete;

private:
    TRenderState* mRecord;
    TRenderState mCopy;
};

// ---------------------------------------------------------------------------------------------
// Shadow tables of device states, one of each per process: 256 render states, 4 stages and
// 4 samplers of 64 states. Stages and samplers beyond the table are sent without the shadow.
void ResetDeviceStateShadows();
// Sends the value unless the shadow holds it; the shadow takes the value even when the call
// fails (the failure is logged as a DX error line).
qzgpu::Result SetRenderStateCached(qzgpu::Device& device, qzgpu::RenderState state, uint32_t value);
qzgpu::Result SetTextureStageStateCached(qzgpu::Device& device, uint32_t stage, qzgpu::StageState state,
                                         uint32_t value);
qzgpu::Result SetSamplerStateCached(qzgpu::Device& device, uint32_t sampler, qzgpu::SamplerState state,
                                    uint32_t value);

// Writes "DX Error: ..." for a failed device call made at the given line.
void ReportDeviceError(qzgpu::Result result, int line);

// ---------------------------------------------------------------------------------------------
// The flush and the draw calls. The back end runs them on its device only while the device is
// ready (not lost) and a scene is open.

// Asked only for blend mode 6: whether the adapter needs plain additive blending there instead.
using TAdditiveSixQuery = std::function<bool()>;

// The blend states of a mode for the alpha-write and plain-alpha-blend flags; a mode outside
// 0..6 is logged ("Unknown blendMode %x") and counts as sent.
void SendBlendMode(qzgpu::Device& device, int mode, bool alphaWrite, bool plainAlphaBlend,
                   const TAdditiveSixQuery& additiveSix);

// Sends every field where wanted and applied differ, in the device's order, and copies each sent
// field into applied.
void FlushRenderState(qzgpu::Device& device, const TRenderState& wanted, TRenderState& applied,
                      const TAdditiveSixQuery& additiveSix = {});
// Flush, lighting, the shading path; answers the primitives that `count` vertices (or indices)
// make for the type (0 for an unknown type).
uint32_t PrepareRenderStateDraw(qzgpu::Device& device, const TRenderState& wanted, TRenderState& applied,
                                int format, int primitiveType, uint32_t count,
                                const TAdditiveSixQuery& additiveSix = {});
// The toon-shading path of a lit draw in shade mode 3, after the flush: the device's toon program
// with light 0 and the material, the ramp on stage 2 and the texture on stage 3. Stage 0 is left
// empty, so the applied texture becomes the null texture and the next flush binds again.
void ApplyToonShading(qzgpu::Device& device, const TRenderState& wanted, TRenderState& applied);
// Back to solid fill after a wireframe draw.
void AfterRenderStateDraw(qzgpu::Device& device, const TRenderState& applied);
// The device layout of a vertex format; any value outside 1..3 is the lit layout.
qzgpu::VertexFormat DeviceVertexFormat(int format);

// Draw a set at once from memory. Refused (with a log line) for an unknown primitive type or a
// set without vertices; the indexed draw also refuses indices at or beyond the vertex count.
void DrawVertexSet(qzgpu::Device& device, const TRenderState& wanted, TRenderState& applied, int primitiveType,
                   const TVertexSet& set, const TAdditiveSixQuery& additiveSix = {});
void DrawIndexedVertexSet(qzgpu::Device& device, const TRenderState& wanted, TRenderState& applied,
                          int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount,
                          const TAdditiveSixQuery& additiveSix = {});

}  // namespace OC50
