#pragma once
// What every back end shares: argument checks, the state the device holds, the scene and the
// loss/reset cycle, fault injection and the call record. A back end supplies the hooks.
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_frame_record.h"

#include <atomic>
#include <optional>
#include <thread>

namespace qzgpu {

enum class CallKind : uint32_t {
    TestCooperativeLevel,
    Reset,
    BeginScene,
    EndScene,
    Present,
    Clear,
    SetRenderState,
    SetSamplerState,
    SetStageState,
    SetTransform,
    SetViewport,
    SetScissorRect,
    SetLight,
    LightEnable,
    SetMaterial,
    SetToonShading,
    CreateTexture,
    SetTexture,
    SetRenderTarget,
    ReadPixels,
    DrawUser,
    DrawIndexedUser,
    SetCursorProperties,
    SetCursorPosition,
    ShowCursor,
    Count
};

const char* CallKindName(CallKind k);

// One call as it reached the device: for state calls index is the stage, sampler, light or
// transform, state the state and value its value; for draws state is the primitive type and
// value the vertex count. result is what the call answered.
struct RecordedCall {
    CallKind kind = CallKind::Count;
    uint32_t index = 0;
    uint32_t state = 0;
    uint32_t value = 0;
    Result result = kOk;
};

class DeviceCommon : public Device {
public:
    DeviceCommon(const PresentParams& params, const Caps& caps);
    ~DeviceCommon() override;

    const Caps& GetCaps() const override { return caps_; }
    const PresentParams& GetPresentParams() const override { return params_; }

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParams& params) override;
    void InjectDeviceLoss(uint32_t lostPolls = 1) override;

    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    bool IsSyncRefused() const override { return syncRefused_ && params_.presentInterval == PresentInterval::One; }
    Result Clear(uint32_t flags, uint32_t argb, float depth) override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    uint32_t GetSamplerState(uint32_t sampler, SamplerState state) const override;
    Result SetStageState(uint32_t stage, StageState state, uint32_t value) override;
    uint32_t GetStageState(uint32_t stage, StageState state) const override;
    Result SetTransform(TransformKind kind, const Matrix4& m) override;
    Result GetTransform(TransformKind kind, Matrix4& out) const override;
    Result SetViewport(const Viewport& vp) override;
    Viewport GetViewport() const override { return viewport_; }
    Result SetScissorRect(const Rect& r) override;
    Rect GetScissorRect() const override { return scissor_; }
    Result SetLight(uint32_t index, const Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetMaterial(const Material& material) override;
    Result SetToonShading(const ToonShading* params) override;

    Result CheckTextureFormat(Format format, uint32_t usage) const override;
    Result CreateTexture(const TextureDesc& desc, TexturePtr& out) override;
    Result CreateTextureFrom(const TextureDesc& desc, PixelMemory& pixels, TexturePtr& out) override;
    Result SetTexture(uint32_t stage, const TexturePtr& texture) override;
    Result SetRenderTarget(const TexturePtr& target) override;
    TexturePtr GetRenderTarget() const override { return renderTarget_; }
    Result ReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) override;

    Result DrawUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                    uint32_t vertexCount) override;
    Result DrawIndexedUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                           uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) override;

    Result SetCursorProperties(uint32_t hotX, uint32_t hotY, const TexturePtr& image) override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    bool ShowCursor(bool show) override;

    Result GetTextureStats(TextureStats& out) const override;

    IssueCounts GetIssueCounts() const override { return issued_; }
    void SetFragmentCounting(bool on) override { fragmentCounting_ = on; }
    void SetStateFiltering(bool on) override { stateFiltering_ = on; }
    void SetRedrawChangesOnly(bool on) override { redrawChangesOnly_ = on; }

    // Makes the next `times` calls of a kind fail with `code` (after their argument checks),
    // without reaching the back end. A Reset that is made to fail leaves the device lost.
    void InjectFailure(CallKind kind, Result code, uint32_t times = 1);

    bool IsLost() const { return lost_; }
    bool InScene() const { return inScene_; }
    // Counts resets; a back end compares it to know that its uploads are stale.
    uint32_t ResetGeneration() const { return resetGeneration_; }

protected:
    // Back-end hooks. Arguments have been checked; device state is already updated where the
    // hook's name says "after".
    virtual Result DoReset(const PresentParams& params) = 0;
    virtual Result DoBeginScene() { return kOk; }
    virtual Result DoEndScene() { return kOk; }
    // `changed` is where the back buffer's pixels may differ from those of the last Present (whole
    // after a reset, a frame drawn plain or a failed draw); nothing changed when it is empty.
    virtual Result DoPresent(const ChangedArea& changed) = 0;
    virtual Result DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) = 0;
    virtual Result DoCreateTexture(Texture& texture) = 0;
    virtual Result DoSetRenderTarget(const TexturePtr& target) = 0;
    virtual Result DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) = 0;
    virtual Result DoDraw(const DrawCall& call) = 0;
    virtual Result DoSetCursorProperties(uint32_t hotX, uint32_t hotY, Texture& image) = 0;
    virtual void DoSetCursorPosition(int32_t x, int32_t y) = 0;
    virtual void DoShowCursor(bool show) = 0;
    // True when the back buffer holds, as a frame starts, the pixels of the frame presented last.
    virtual bool KeepsBackBuffer() const { return false; }
    // For a back end whose back buffer lost its pixels (made again): the next frame is drawn whole.
    void ForgetKeptFrame() { keptValid_ = false; }
    // Every call, in order, with its answer.
    virtual void OnCall(const RecordedCall& call) { (void)call; }

    bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
    // Size of the current render target (the back buffer or a texture).
    uint32_t TargetWidth() const;
    uint32_t TargetHeight() const;
    // The area Clear touches: the viewport, cut to the scissor rectangle while the test is on.
    Rect ClearArea() const;

    // Current state, for the back ends to apply: the draw state's fields (gpu_frame_record.h), each
    // as its name with "_", and the render target.
#define QZGPU_DEVICE_STATE_MEMBER(deviceType, stateType, name, when) deviceType name##_{};
    QZGPU_DRAW_STATE_FIELDS(QZGPU_DEVICE_STATE_MEMBER)
#undef QZGPU_DEVICE_STATE_MEMBER
    TexturePtr renderTarget_;
    Caps caps_;
    PresentParams params_;
    // Set by the back end when the driver refused the swap interval the parameters ask for.
    bool syncRefused_ = false;
    // Draws and clears are counted here; the back end adds its driver calls and fragments.
    IssueCounts issued_;
    bool fragmentCounting_ = false;
    bool stateFiltering_ = true;

    std::atomic<uint32_t> statTexturesUploaded_{0};
    std::atomic<uint32_t> statBytesUploaded_{0};
    std::shared_ptr<TextureCounters> textureCounters_ = std::make_shared<TextureCounters>();

private:
    void ResetStates();
    // Both creations: with empty `given` the storage is made zeroed.
    Result MakeTexture(const TextureDesc& desc, PixelMemory& given, TexturePtr& out);
    Result Record(CallKind kind, uint32_t index, uint32_t state, uint32_t value, Result r);
    // kOk, or the injected failure for this kind (consumed).
    Result TakeInjected(CallKind kind);
    Result CheckDraw(PrimitiveType type, const VertexFormat& format, const void* vertices,
                     uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, bool indexed,
                     DrawCall& call) const;

    bool IsOurs(const TexturePtr& t) const { return !t || t->OwnerId() == id_; }

    // Frames drawn only where they change (see gpu_frame_record.h). A frame starts with its first
    // clear or draw into the back buffer: deferred (recorded, drawn at Present) when the back buffer
    // keeps its pixels, plain otherwise. Something that needs the back buffer's pixels before
    // Present (a read-back, a switch to a texture target) draws what was deferred and leaves the
    // rest of the frame immediate, still recorded.
    enum class FrameMode { Idle, Plain, Deferred, Immediate };
    // A clear or draw for the back buffer: recorded and drawn as the frame's mode says.
    Result IssueDraw(const DrawCall& call);
    Result IssueClear(uint32_t flags, uint32_t argb, float depth, const Rect& area);
    void StartFrameOps();
    void LimitFrame();
    void RecordState();
    DrawState CaptureState() const;
    void RestoreState(const DrawState& state);
    // Draws the deferred ops where the frame differs from the kept one.
    Result DrawDeferred();
    // The frame becomes the kept one (or, drawn plain, none is kept).
    void EndFrame(bool drawnWell);

    // The back buffer's pixels written since the last Present.
    void AddPresentChange(const Rect& area);
    void PresentChangeWhole();

    FrameMode frameMode_ = FrameMode::Idle;
    FrameRecord frame_;
    ChangedArea presentChange_;
    FrameRecord kept_;
    bool keptValid_ = false;
    bool redrawChangesOnly_ = true;
    bool stateChanged_ = true;

    std::thread::id owner_;
    uint64_t id_;
    bool lost_ = false;
    uint32_t lostPolls_ = 0;
    bool inScene_ = false;
    bool cursorVisible_ = false;
    uint32_t resetGeneration_ = 0;
    struct Injection {
        Result code = kOk;
        uint32_t times = 0;
    };
    std::array<Injection, static_cast<size_t>(CallKind::Count)> injections_{};
};

}  // namespace qzgpu
