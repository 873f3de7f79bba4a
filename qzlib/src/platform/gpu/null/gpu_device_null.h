#pragma once
// A device that draws nothing and records every call: for unit tests and for running headless.
// Clears reach a memory copy of the back buffer and of render targets, so read-back works.
#include "platform/gpu/gpu_device_common.h"

#include <map>
#include <optional>

namespace qzgpu {

class NullDevice : public DeviceCommon {
public:
    explicit NullDevice(const PresentParams& params = PresentParams{});
    ~NullDevice() override;

    const char* BackendName() const override { return "null"; }

    // Calls in order, with their answers: the latest ones, at most the record limit (the oldest
    // half goes when it is reached, so a long headless run does not grow without end).
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void SetCallRecordLimit(size_t limit) { callLimit_ = limit; }
    // Calls of one kind (any answer).
    uint32_t CallCount(CallKind kind) const;
    // Successful state changes of one state, counted per state.
    uint32_t RenderStateSets(RenderState state) const;
    uint32_t SamplerStateSets(uint32_t sampler, SamplerState state) const;
    uint32_t StageStateSets(uint32_t stage, StageState state) const;
    // Draws that reached the back end, all and by primitive type, and the primitives they made.
    uint32_t DrawCount() const { return draws_; }
    uint32_t DrawCount(PrimitiveType type) const;
    uint64_t PrimitivesDrawn() const { return primitives_; }
    // The last draw that reached the back end: its call and copies of its vertices and indices.
    const DrawCall& LastDraw() const { return lastDraw_; }
    const std::vector<uint8_t>& LastVertices() const { return lastVertices_; }
    const std::vector<uint16_t>& LastIndices() const { return lastIndices_; }
    // Texture bound to each stage when the last draw ran.
    const std::array<TexturePtr, kMaxStages>& LastDrawTextures() const { return lastDrawTextures_; }
    // Forgets the record (not the device state).
    void ClearRecord();
    // Tests give the device the capabilities and adapter description of another adapter.
    void SetCaps(const Caps& caps) { caps_ = caps; }
    void SetAdapterDescription(const std::string& description) { caps_.adapterDescription = description; }
    // Tests play an adapter without some texture formats: refused formats answer kErrNotAvailable
    // (for every usage) in CheckTextureFormat and CreateTexture.
    void RefuseTextureFormat(Format format) { refusedFormats_.push_back(format); }
    Result CheckTextureFormat(Format format, uint32_t usage) const override;
    // Tests play a driver that refuses to wait for the vertical sync.
    void RefuseSync(bool refuse) { syncRefused_ = refuse; }

    struct CursorRecord {
        uint32_t hotX = 0, hotY = 0;
        uint32_t width = 0, height = 0;
        int32_t x = 0, y = 0;
        bool visible = false;
    };
    const CursorRecord& Cursor() const { return cursor_; }
    // The toon-shading parameters set now; empty while the path is off.
    const std::optional<ToonShading>& Toon() const { return toon_; }

protected:
    Result DoReset(const PresentParams& params) override;
    Result DoPresent(const ChangedArea&) override { return kOk; }
    Result DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) override;
    Result DoCreateTexture(Texture& texture) override;
    Result DoSetRenderTarget(const TexturePtr& target) override;
    Result DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) override;
    Result DoDraw(const DrawCall& call) override;
    Result DoSetCursorProperties(uint32_t hotX, uint32_t hotY, Texture& image) override;
    void DoSetCursorPosition(int32_t x, int32_t y) override;
    void DoShowCursor(bool show) override;
    void OnCall(const RecordedCall& call) override;

private:
    static Caps MakeCaps();
    // Fills the back buffer with a whole-screen clear's colour that is still owed.
    void SettleBackBuffer();

    std::vector<Format> refusedFormats_;
    std::vector<RecordedCall> calls_;
    size_t callLimit_ = 65536;
    std::array<uint32_t, static_cast<size_t>(CallKind::Count)> callCounts_{};
    std::map<uint64_t, uint32_t> stateSets_;
    uint32_t draws_ = 0;
    std::array<uint32_t, 7> drawsByType_{};
    uint64_t primitives_ = 0;
    DrawCall lastDraw_;
    std::vector<uint8_t> lastVertices_;
    std::vector<uint16_t> lastIndices_;
    std::array<TexturePtr, kMaxStages> lastDrawTextures_{};
    std::vector<uint32_t> backBuffer_;  // A8R8G8B8 words, row after row
    // A clear of the whole back buffer is kept as its colour until a partial clear or a read needs
    // the pixels: a headless frame clears the screen several times and reads it back rarely.
    std::optional<uint32_t> wholeClear_;
    CursorRecord cursor_;
};

}  // namespace qzgpu
