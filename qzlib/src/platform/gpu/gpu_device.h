#pragma once
// The GPU device the renderer draws through. It keeps the conventions the renderer was written
// for: pixel centres on whole coordinates, y growing downward, depth 0..1, straight alpha, vertex
// colours as ARGB words, matrices that multiply row vectors, and a device that can be lost and must
// then be reset. Back ends: "gl" (OpenGL through SDL2) and "null" (records calls, draws nothing).
//
// Threads: the device and everything that reaches the GPU belong to the thread that made the
// device. Textures may be created, locked and filled on any thread (their pixels live in memory
// the texture owns); the device uploads a changed texture when a draw on its own thread uses it.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu_errors.h"

namespace qzgpu {

// ---------------------------------------------------------------------------------------------
// Plain value types.
struct Matrix4 {
    float m[4][4];  // m[row][column]; a point is a row vector, translation in the last row
    static Matrix4 Identity();
    Matrix4 operator*(const Matrix4& o) const;
};

struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vec3F {
    float x = 0, y = 0, z = 0;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

enum class LightType : uint32_t { Directional = 0, Point = 1, Spot = 2 };

struct Light {
    LightType type = LightType::Directional;
    ColorF diffuse{1, 1, 1, 0};
    ColorF specular;
    ColorF ambient;
    Vec3F position;
    Vec3F direction{0, 0, 1};  // where the light travels, in world space
    float range = 1.8446743e19f;
    float falloff = 1.0f;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;  // inner and outer cone angles of a spot light, radians
};

struct Material {
    ColorF diffuse, ambient, specular, emissive;
    float power = 0;
};

// ---------------------------------------------------------------------------------------------
// Vertices. A format is a set of flags plus the stride. The position is either three floats that
// the transforms move, or four already in render-target pixels (x, y, z, 1/w). Field order is
// position, normal, colour (one ARGB word), then one pair of texture coordinates.
enum VertexFlags : uint32_t {
    kVertexPosition = 0x01,
    kVertexPositionRhw = 0x02,
    kVertexNormal = 0x04,
    kVertexDiffuse = 0x08,
    kVertexTex1 = 0x10,
};

struct VertexFormat {
    uint32_t flags = 0;
    uint32_t stride = 0;
};

// The engine's four formats: lit (3D meshes), coloured 3D, coloured 2D, pre-transformed.
constexpr VertexFormat kFormatLit{kVertexPosition | kVertexNormal | kVertexTex1, 32};
constexpr VertexFormat kFormatColor3d{kVertexPosition | kVertexDiffuse | kVertexTex1, 24};
constexpr VertexFormat kFormatColor2d{kVertexPosition | kVertexDiffuse | kVertexTex1, 24};
constexpr VertexFormat kFormatScreen{kVertexPositionRhw | kVertexDiffuse | kVertexTex1, 28};

// Bytes the flags need; 0 when the flags are not a usable format (no or two positions).
uint32_t VertexSizeOf(uint32_t flags);

enum class PrimitiveType : int32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Primitives that count vertices (or indices) make; 0 for an unknown type.
uint32_t PrimitiveCount(PrimitiveType type, uint32_t count);

// ---------------------------------------------------------------------------------------------
// Device states. Values of the enumerated states are the enums below, cast to uint32_t.
enum class RenderState : uint32_t {
    DepthEnable,            // bool
    DepthWriteEnable,       // bool
    DepthFunc,              // CompareFunc
    AlphaTestEnable,        // bool
    AlphaRef,               // 0..255
    AlphaFunc,              // CompareFunc
    AlphaBlendEnable,       // bool
    SrcBlend,               // BlendFactor
    DestBlend,              // BlendFactor
    SeparateAlphaBlendEnable,  // bool
    SrcBlendAlpha,          // BlendFactor
    DestBlendAlpha,         // BlendFactor
    CullMode,               // CullMode
    ShadeMode,              // ShadeMode
    FillMode,               // FillMode
    AntialiasedLineEnable,  // bool
    Lighting,               // bool
    Ambient,                // ARGB word
    SpecularEnable,         // bool
    Clipping,               // bool
    ScissorTestEnable,      // bool
    TextureFactor,          // ARGB word
    Count
};

enum class CompareFunc : uint32_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always, Count };
enum class BlendFactor : uint32_t {
    Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor, Count
};
// Which winding is culled, as seen on the render target (y down): Clockwise culls clockwise faces.
enum class CullMode : uint32_t { None, Clockwise, CounterClockwise, Count };
enum class ShadeMode : uint32_t { Flat, Gouraud, Count };
enum class FillMode : uint32_t { Point, Wireframe, Solid, Count };

enum class SamplerState : uint32_t { AddressU, AddressV, MinFilter, MagFilter, MipFilter, Count };
enum class TextureAddress : uint32_t { Wrap, Mirror, Clamp, Count };
enum class TextureFilter : uint32_t { None, Point, Linear, Count };  // None only for MipFilter

// Per-stage colour and alpha combiners: stage n takes "current" from stage n-1 (the vertex colour
// at stage 0). A disabled colour operation ends the chain at that stage.
enum class StageState : uint32_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Count };
enum class StageOp : uint32_t { Disable, SelectArg1, SelectArg2, Modulate, Count };
enum class StageArg : uint32_t { Diffuse, Current, Texture, TextureFactor, Count };

enum class TransformKind : uint32_t { World, View, Projection, Count };

constexpr uint32_t kMaxStages = 8;  // texture stages and samplers
constexpr uint32_t kMaxLights = 8;

// Default values of a new or reset device.
uint32_t DefaultRenderState(RenderState s);
uint32_t DefaultSamplerState(SamplerState s);
uint32_t DefaultStageState(uint32_t stage, StageState s);

// Validates a value for a state: false for a state out of range or an enum value out of range.
bool IsValidRenderStateValue(RenderState s, uint32_t value);
bool IsValidSamplerStateValue(SamplerState s, uint32_t value);
bool IsValidStageStateValue(StageState s, uint32_t value);

// ---------------------------------------------------------------------------------------------
// Textures.
enum class Format : uint32_t { Unknown, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4 };

uint32_t BytesPerPixel(Format f);  // 0 for Unknown
const char* FormatName(Format f);

enum TextureUsage : uint32_t {
    kUsageRenderTarget = 0x01,  // can be drawn into; contents are undefined after a reset
    kUsageDynamic = 0x02,       // changed often; a Discard lock need not keep the old pixels
    kUsageAutoMipmap = 0x04,    // the device builds the smaller levels on upload
    kUsageScratch = 0x08,       // CPU only: can be locked, never bound or drawn into
};

struct TextureDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::Unknown;
    uint32_t usage = 0;
};

enum class LockMode : uint32_t { ReadWrite, ReadOnly, Discard };

struct LockedRect {
    void* bits = nullptr;
    int32_t pitch = 0;  // bytes from one row to the next
};

class Texture;

// Live textures of one device; shared with its textures, which may outlive it.
struct TextureCounters {
    std::atomic<uint32_t> count{0};
    std::atomic<uint64_t> bytes{0};
};

// What a back end hangs on a texture (its GPU object). Destroyed with the texture, on whatever
// thread drops the last reference, so it must not call the GPU itself.
class TextureBackend {
public:
    virtual ~TextureBackend() = default;
    // A lock of a render target reads the GPU's pixels into the texture's memory first.
    virtual Result BeforeRenderTargetLock(Texture& texture) = 0;
};

// Pixel memory from malloc, released with free, so that an image decoder's buffer can become a
// texture's storage as it is.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PixelMemory = std::unique_ptr<uint8_t[], FreeDeleter>;

// Pixels in memory the texture owns (full surface, one level, rows of Pitch() bytes).
class Texture {
public:
    Texture(const TextureDesc& desc, std::vector<uint8_t>&& pixels, uint32_t pitch);
    // Takes memory of at least pitch * height bytes.
    Texture(const TextureDesc& desc, PixelMemory&& pixels, size_t bytes, uint32_t pitch);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const TextureDesc& Desc() const { return desc_; }
    uint32_t Width() const { return desc_.width; }
    uint32_t Height() const { return desc_.height; }
    Format GetFormat() const { return desc_.format; }
    uint32_t Pitch() const { return pitch_; }
    bool IsRenderTarget() const { return (desc_.usage & kUsageRenderTarget) != 0; }

    // One lock at a time. A render target's lock is a read-back: its pixels are what was drawn,
    // and writes into them never reach the target. ReadOnly locks do not mark the texture changed.
    Result Lock(LockMode mode, LockedRect& out);
    Result Unlock();
    bool IsLocked() const;

    // Unique in the process, never reused.
    uint64_t Id() const { return id_; }
    // Counts the changes of the pixels: a write lock's unlock, a draw or clear into the target.
    uint64_t ContentVersion() const { return version_.load(std::memory_order_acquire); }
    void MarkChanged() { version_.fetch_add(1, std::memory_order_acq_rel); }

    // For back ends (upload and read-back): the caller holds Mutex() while it uses these.
    std::mutex& Mutex() const { return mutex_; }
    bool IsDirtyLocked() const { return dirty_; }
    void ClearDirtyLocked() { dirty_ = false; }
    void MarkDirtyLocked() { dirty_ = true; }
    const uint8_t* PixelsLocked() const { return pixels_.get(); }
    uint8_t* MutablePixelsLocked() { return pixels_.get(); }
    bool IsLockedLocked() const { return locked_; }

    // For the device making it: gives back the storage of a texture it could not finish.
    PixelMemory ReleasePixels() {
        bytes_ = 0;
        return std::move(pixels_);
    }

    TextureBackend* Backend() const { return backend_.get(); }
    void SetBackend(std::unique_ptr<TextureBackend> backend) { backend_ = std::move(backend); }
    void SetCounters(std::shared_ptr<TextureCounters> counters);
    // The device that made the texture (0: none); devices take only their own textures.
    uint64_t OwnerId() const { return ownerId_; }
    void SetOwnerId(uint64_t id) { ownerId_ = id; }

private:
    TextureDesc desc_;
    PixelMemory pixels_;
    size_t bytes_ = 0;
    uint32_t pitch_;
    mutable std::mutex mutex_;
    bool locked_ = false;
    bool readOnlyLock_ = false;
    bool dirty_ = true;
    std::unique_ptr<TextureBackend> backend_;
    std::shared_ptr<TextureCounters> counters_;
    uint64_t ownerId_ = 0;
    uint64_t id_;
    std::atomic<uint64_t> version_{0};
};

using TexturePtr = std::shared_ptr<Texture>;

// Texture pixels moved on the CPU on their way from a decoder to the GPU, process-wide, for
// benchmarks: bytes zero-filled ahead of being written, bytes copied or converted, bytes handed to
// the driver; and the images decoded.
struct PixelTraffic {
    std::atomic<uint64_t> images{0};
    std::atomic<uint64_t> zeroed{0};
    std::atomic<uint64_t> copied{0};
    std::atomic<uint64_t> uploaded{0};
};
PixelTraffic& GetPixelTraffic();

// Largest side a texture may have on any back end, and most memory one texture may take; larger
// requests fail (kErrInvalidCall, kErrOutOfVideoMemory) without allocating.
constexpr uint32_t kMaxTextureSide = 16384;
constexpr uint64_t kMaxTextureBytes = uint64_t{64} << 20;

// ---------------------------------------------------------------------------------------------
// The device.
// How Present waits: for the display's vertical sync, or not at all.
enum class PresentInterval : uint32_t { Immediate = 0, One = 1 };

struct PresentParams {
    uint32_t width = 800;   // back buffer size in pixels
    uint32_t height = 600;
    bool fullscreen = false;
    uint32_t multisamples = 0;  // 0 or 1: none; 2, 4, ...: antialiasing samples
    PresentInterval presentInterval = PresentInterval::Immediate;
};

struct Caps {
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    bool pow2TexturesOnly = false;
    bool squareTexturesOnly = false;
    uint32_t maxTextureStages = 0;
    uint32_t maxLights = 0;
    uint32_t maxMultisamples = 0;
    std::string adapterDescription;  // the driver's own name for the adapter
    std::string adapterVendor;       // who made the driver, in its own words
    std::string driverVersion;       // the driver's version text
    bool alphaTestGreaterEqual = true;    // the alpha test can pass alpha >= reference
    bool postShaderBlending = true;       // blending after the pixel stage into the back buffer
    uint32_t pixelShaderVersion = 0;      // 0xFFFF0000 | major << 8 | minor; 0: none
    uint32_t vertexShaderVersion = 0;     // 0xFFFE0000 | major << 8 | minor; 0: none
    Format backBufferFormat = Format::X8R8G8B8;
};

enum ClearFlags : uint32_t { kClearTarget = 0x01, kClearDepth = 0x02 };

// Parameters of the toon-shading draw path (lit vertices only): the lighting term of light 0
// looks up the ramp texture of stage 2, which tints the texture of stage 3.
struct ToonShading {
    Vec3F lightDirection{0, 0, 1};  // where light 0 travels
    ColorF lightDiffuse;
    ColorF materialDiffuse;
};

// Texture memory that the device knows of; a back end that cannot tell leaves zeros.
struct TextureStats {
    uint32_t bytesUploadedThisFrame = 0;
    uint32_t texturesUploadedThisFrame = 0;
    uint32_t textureCount = 0;
    uint64_t textureBytes = 0;
};

// What a device has issued since it was made, for benchmarks: draws and clears that reached the
// back end and the primitives of those draws, the calls the back end made into its driver (0 for
// a back end without one) and, while fragment counting is on, the fragments its draws wrote (0
// where the back end cannot tell); textureBinds counts the driver's texture binds (0 without one).
struct IssueCounts {
    uint64_t draws = 0;
    uint64_t primitives = 0;
    uint64_t clears = 0;
    uint64_t driverCalls = 0;
    uint64_t fragments = 0;
    uint64_t textureBinds = 0;
};

class Device {
public:
    virtual ~Device() = default;

    virtual const char* BackendName() const = 0;
    virtual const Caps& GetCaps() const = 0;
    virtual const PresentParams& GetPresentParams() const = 0;

    // Loss and reset. TestCooperativeLevel answers kOk, kErrDeviceLost (cannot reset yet) or
    // kErrDeviceNotReset (Reset may be called now). Reset applies new parameters (size, full
    // screen, antialiasing); render-target contents are undefined afterwards, every state is back
    // to its default and textures are uploaded again when next used.
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(const PresentParams& params) = 0;
    // While lost, BeginScene, Present, Clear, draws and read-backs answer kErrDeviceLost and do
    // nothing; states are still taken (and then dropped by Reset).
    // Simulates a loss. The device answers kErrDeviceLost to the next lostPolls cooperative-level
    // tests, then kErrDeviceNotReset. A mode change (full screen, size, antialiasing) runs the same
    // way: inject a loss, then Reset with the new parameters once the device is not reset.
    virtual void InjectDeviceLoss(uint32_t lostPolls = 1) = 0;

    // Frame.
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    // True when presents were asked to wait for the vertical sync and the driver refused to (or
    // says it does not): they then come as fast as frames are made.
    virtual bool IsSyncRefused() const = 0;
    // Clears the viewport (cut to the scissor rectangle while the scissor test is on).
    virtual Result Clear(uint32_t flags, uint32_t argb, float depth) = 0;

    // States.
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    virtual Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
    virtual uint32_t GetSamplerState(uint32_t sampler, SamplerState state) const = 0;
    virtual Result SetStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual uint32_t GetStageState(uint32_t stage, StageState state) const = 0;
    virtual Result SetTransform(TransformKind kind, const Matrix4& m) = 0;
    virtual Result GetTransform(TransformKind kind, Matrix4& out) const = 0;
    // The viewport must lie inside the render target; SetRenderTarget resets it to the target.
    virtual Result SetViewport(const Viewport& vp) = 0;
    virtual Viewport GetViewport() const = 0;
    virtual Result SetScissorRect(const Rect& r) = 0;
    virtual Rect GetScissorRect() const = 0;
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    // nullptr turns the toon path off; while on, lit draws take it.
    virtual Result SetToonShading(const ToonShading* params) = 0;

    // Textures and targets. CheckTextureFormat answers kOk when textures of the format and usage
    // can be made (kErrNotAvailable or kErrInvalidCall when not).
    virtual Result CheckTextureFormat(Format format, uint32_t usage) const = 0;
    virtual Result CreateTexture(const TextureDesc& desc, TexturePtr& out) = 0;
    // A texture whose storage is the given memory of rows of desc.width * bytes-per-pixel bytes,
    // top row first, already holding its pixels: nothing is cleared or copied. On success the
    // memory is the texture's (pixels is left empty); on failure it stays the caller's.
    virtual Result CreateTextureFrom(const TextureDesc& desc, PixelMemory& pixels, TexturePtr& out) = 0;
    virtual Result SetTexture(uint32_t stage, const TexturePtr& texture) = 0;  // empty: none
    // An empty texture draws into the back buffer again. The viewport and the scissor rectangle
    // become the whole target.
    virtual Result SetRenderTarget(const TexturePtr& target) = 0;
    virtual TexturePtr GetRenderTarget() const = 0;
    // Copies a rectangle of the back buffer (empty target) or of a render target into memory as
    // A8R8G8B8 words (alpha 255 where the target keeps none). Drawing sent before is finished first.
    virtual Result ReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) = 0;

    // Drawing from memory. The vertex count decides the number of primitives; leftover vertices
    // are ignored, a count that makes no primitive draws nothing. Indices must all be below the
    // vertex count. Only between BeginScene and EndScene.
    virtual Result DrawUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                            uint32_t vertexCount) = 0;
    virtual Result DrawIndexedUser(PrimitiveType type, const VertexFormat& format, const void* vertices,
                                   uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) = 0;

    // Hardware cursor: the image is an A8R8G8B8 texture; the position is in window pixels.
    virtual Result SetCursorProperties(uint32_t hotX, uint32_t hotY, const TexturePtr& image) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
    virtual bool ShowCursor(bool show) = 0;  // answers the previous visibility

    virtual Result GetTextureStats(TextureStats& out) const = 0;

    virtual IssueCounts GetIssueCounts() const = 0;
    // Counting fragments costs the driver a query per scene: off until asked for.
    virtual void SetFragmentCounting(bool on) = 0;
    // On (the default) the back end sends its driver only the states that differ from what the
    // driver holds, and only for the texture stages a draw uses. Off, every draw sends them all
    // again, to every stage, so that what the filtering saves can be measured.
    virtual void SetStateFiltering(bool on) = 0;
    // On (the default), where the back buffer keeps its pixels from one frame to the next, a frame
    // sent to the back buffer is drawn at Present, and only where it differs from the frame the
    // buffer holds. Off, every frame is drawn whole as it is sent.
    virtual void SetRedrawChangesOnly(bool on) = 0;
};

// Makes a device of the named back end: "gl" (sdlWindow is an SDL_Window* made with the
// SDL_WINDOW_OPENGL flag, or null to make a hidden window of the device's own) or "null".
Result CreateDevice(const std::string& backend, void* sdlWindow, const PresentParams& params,
                    std::unique_ptr<Device>& out);

}  // namespace qzgpu
