#include "platform/gpu/gl/gpu_device_gl.h"

#include "platform/gpu/gl/gl_api.h"
#include "platform/os/os_display_connection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>

// Every GL call a device makes after its creation goes through GL_CALL, which counts it; the
// fragment query, there only for counting, is left out.
#define GL_CALL(call) (++issued_.driverCalls, call)

namespace qzgpu {

namespace {

// Edges that fall exactly on pixel centres go to the top-left side, as the renderer expects:
// everything moves this much (in pixels) up and left before GL rasterises it.
constexpr float kTieBreak = 1.0f / 128.0f;

constexpr uint32_t kUnset = 0xCDCDCDCDu;

struct GlVertex {
    float pos[4];
    float normal[3];
    uint8_t color[4];  // r, g, b, a
    float uv[2];
};

GLenum GlBlend(uint32_t f) {
    switch (static_cast<BlendFactor>(f)) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha: return GL_DST_ALPHA;
        case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor: return GL_DST_COLOR;
        case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::Count: break;
    }
    return GL_ONE;
}

GLenum GlCompare(uint32_t f) {
    switch (static_cast<CompareFunc>(f)) {
        case CompareFunc::Never: return GL_NEVER;
        case CompareFunc::Less: return GL_LESS;
        case CompareFunc::Equal: return GL_EQUAL;
        case CompareFunc::LessEqual: return GL_LEQUAL;
        case CompareFunc::Greater: return GL_GREATER;
        case CompareFunc::NotEqual: return GL_NOTEQUAL;
        case CompareFunc::GreaterEqual: return GL_GEQUAL;
        case CompareFunc::Always: return GL_ALWAYS;
        case CompareFunc::Count: break;
    }
    return GL_ALWAYS;
}

GLenum GlSource(uint32_t arg) {
    switch (static_cast<StageArg>(arg)) {
        case StageArg::Diffuse: return GL_PRIMARY_COLOR;
        case StageArg::Current: return GL_PREVIOUS;
        case StageArg::Texture: return GL_TEXTURE;
        case StageArg::TextureFactor: return GL_CONSTANT;
        case StageArg::Count: break;
    }
    return GL_PREVIOUS;
}

GLenum GlMode(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Elements the primitives use; leftovers of an incomplete primitive are not sent.
uint32_t ElementsUsed(PrimitiveType t, uint32_t primitives) {
    switch (t) {
        case PrimitiveType::PointList: return primitives;
        case PrimitiveType::LineList: return primitives * 2;
        case PrimitiveType::LineStrip: return primitives + 1;
        case PrimitiveType::TriangleList: return primitives * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

struct GlPixelFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

GlPixelFormat PixelFormatOf(Format f) {
    switch (f) {
        case Format::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case Format::A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case Format::A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case Format::Unknown: break;
    }
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
}

void ColorOf(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

void ColorOf(const ColorF& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

float ReadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Maps the renderer's clip space (depth 0..1, y up) to GL's, with the half-pixel shift between
// the two pixel-centre conventions. Targets (the device's own back buffer too) are stored top row
// first, so GL's y runs down the screen; the window's rows run bottom first, where y keeps its
// sense. Row-vector form.
Matrix4 ClipFix(uint32_t vpWidth, uint32_t vpHeight, bool windowRows) {
    const float down = windowRows ? -1.0f : 1.0f;  // GL's sign of "down the screen"
    Matrix4 f{};
    f.m[0][0] = 1.0f;
    f.m[1][1] = -down;
    f.m[2][2] = 2.0f;
    f.m[3][0] = (1.0f - 2.0f * kTieBreak) / static_cast<float>(std::max(vpWidth, 1u));
    f.m[3][1] = down * (1.0f - 2.0f * kTieBreak) / static_cast<float>(std::max(vpHeight, 1u));
    f.m[3][2] = -1.0f;
    f.m[3][3] = 1.0f;
    return f;
}

// Rows of the inverse of the upper 3x3 of m; the identity when that is singular.
void InverseRows3(const Matrix4& m, float rows[3][3]) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f || !std::isfinite(det)) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) rows[r][k] = r == k ? 1.0f : 0.0f;
        return;
    }
    const float s = 1.0f / det;
    rows[0][0] = (e * i - f * h) * s;
    rows[0][1] = (c * h - b * i) * s;
    rows[0][2] = (b * f - c * e) * s;
    rows[1][0] = (f * g - d * i) * s;
    rows[1][1] = (a * i - c * g) * s;
    rows[1][2] = (c * d - a * f) * s;
    rows[2][0] = (d * h - e * g) * s;
    rows[2][1] = (b * g - a * h) * s;
    rows[2][2] = (a * e - b * d) * s;
}

const char* const kToonVertex = R"(#version 120
uniform vec3 uInvWorld0;
uniform vec3 uInvWorld1;
uniform vec3 uInvWorld2;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
    gl_Position = ftransform();
    vec3 n = gl_Normal;
    vNormal = vec3(dot(uInvWorld0, n), dot(uInvWorld1, n), dot(uInvWorld2, n));
    vUv = gl_MultiTexCoord0.xy;
}
)";

const char* const kToonFragment = R"(#version 120
uniform sampler2D uRamp;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec4 uLightDiffuse;
uniform vec4 uMaterialDiffuse;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
    float len = length(vNormal);
    vec3 n = len > 0.0 ? vNormal / len : vNormal;
    float t = clamp(dot(uToLight, n), 0.0, 1.0);
    vec3 ramp = texture2D(uRamp, vec2(t, t)).rgb;
    vec3 tex = texture2D(uTexture, vUv).rgb;
    gl_FragColor = vec4(uLightDiffuse.rgb * uMaterialDiffuse.rgb * tex * ramp, 1.0);
}
)";

}  // namespace

// Shared between the device and its textures, which may outlive it.
struct GlShared {
    std::mutex mutex;
    bool alive = true;
    std::thread::id owner;
    GlDevice* device = nullptr;
    std::vector<GLuint> deadTextures, deadFramebuffers, deadRenderbuffers;
};

namespace {

class GlTextureBackend : public TextureBackend {
public:
    explicit GlTextureBackend(std::shared_ptr<GlShared> shared) : shared_(std::move(shared)) {
        sampler.fill(kUnset);
    }
    ~GlTextureBackend() override {
        std::lock_guard<std::mutex> g(shared_->mutex);
        if (!shared_->alive) return;  // the context and its names are gone already
        if (tex) shared_->deadTextures.push_back(tex);
        if (fbo) shared_->deadFramebuffers.push_back(fbo);
        if (depth) shared_->deadRenderbuffers.push_back(depth);
    }
    Result BeforeRenderTargetLock(Texture& texture) override {
        if (std::this_thread::get_id() != shared_->owner) return kErrWrongThread;
        GlDevice* device = nullptr;
        {
            std::lock_guard<std::mutex> g(shared_->mutex);
            if (!shared_->alive) return kErrNotAvailable;
            device = shared_->device;
        }
        return device->ReadTargetIntoTexture(texture);
    }

    GLuint tex = 0;
    GLuint fbo = 0;
    GLuint depth = 0;
    uint32_t generation = kUnset;
    bool hasMips = false;
    // Every texel uploaded has full alpha (never so for render targets).
    bool opaque = false;
    std::array<uint32_t, static_cast<size_t>(SamplerState::Count)> sampler{};

private:
    std::shared_ptr<GlShared> shared_;
};

GlTextureBackend* BackendOf(Texture& t) { return static_cast<GlTextureBackend*>(t.Backend()); }

// Whether every texel of the storage samples with full alpha; the caller holds the texture's mutex.
bool EveryTexelOpaque(const Texture& t) {
    switch (t.GetFormat()) {
        case Format::X8R8G8B8:
        case Format::R5G6B5: return true;  // stored without alpha, which GL reads as full
        case Format::A8R8G8B8: break;
        default: return false;
    }
    const uint8_t* pixels = t.PixelsLocked();
    if (!pixels) return false;
    for (uint32_t y = 0; y < t.Height(); ++y) {
        const uint8_t* row = pixels + size_t{y} * t.Pitch();
        // The alpha is the high byte of each little-endian ARGB word.
        for (uint32_t x = 0; x < t.Width(); ++x)
            if (row[size_t{x} * 4 + 3] != 0xFF) return false;
    }
    return true;
}

// What the GL context holds, as far as the device knows, so that a draw sends only what differs.
// kUnknown (or a "known" flag that is false) stands for any value: the next use sends it.
constexpr GLint kUnknown = -0x7FFFFFFF;

// Capabilities switched with glEnable / glDisable, and the client arrays.
enum GlCap : uint32_t {
    kCapDepthTest, kCapAlphaTest, kCapBlend, kCapCullFace, kCapLineSmooth, kCapScissorTest, kCapLighting,
    kCapColorMaterial, kCapLight0, kCapVertexArray = kCapLight0 + kMaxLights, kCapColorArray, kCapNormalArray,
    kCapCount
};

GLenum GlCapEnum(uint32_t cap) {
    static const GLenum kEnums[] = {GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_LINE_SMOOTH,
                                    GL_SCISSOR_TEST, GL_LIGHTING, GL_COLOR_MATERIAL};
    if (cap < kCapLight0) return kEnums[cap];
    if (cap < kCapVertexArray) return GL_LIGHT0 + (cap - kCapLight0);
    if (cap == kCapVertexArray) return GL_VERTEX_ARRAY;
    if (cap == kCapColorArray) return GL_COLOR_ARRAY;
    return GL_NORMAL_ARRAY;
}

bool IsClientArray(uint32_t cap) { return cap >= kCapVertexArray; }

// The texture environment values a stage's combiner sets.
enum GlEnvSlot : uint32_t {
    kEnvMode, kEnvCombineRgb, kEnvSrc0Rgb, kEnvSrc1Rgb, kEnvOperand0Rgb, kEnvOperand1Rgb, kEnvCombineAlpha,
    kEnvSrc0Alpha, kEnvSrc1Alpha, kEnvOperand0Alpha, kEnvOperand1Alpha, kEnvRgbScale, kEnvAlphaScale, kEnvSlots
};

struct GlUnitMirror {
    GLint texture = kUnknown;  // name bound to GL_TEXTURE_2D
    GLint enabled = kUnknown;  // GL_TEXTURE_2D
    GLint coords = kUnknown;   // its texture coordinate array
    const void* coordPointer = nullptr;
    std::array<GLint, kEnvSlots> env;
    std::array<float, 4> envColor{};
    bool envColorKnown = false;
    GlUnitMirror() { env.fill(kUnknown); }
};

// The lighting a lit draw last sent.
struct GlLighting {
    std::array<Light, kMaxLights> lights{};
    std::array<bool, kMaxLights> enabled{};
    Material material{};
    uint32_t ambient = 0;
    uint32_t specular = 0;
    Matrix4 view{};
    bool colorMaterial = false;
};

bool SameLighting(const GlLighting& a, const GlLighting& b) {
    return std::memcmp(a.lights.data(), b.lights.data(), sizeof(Light) * kMaxLights) == 0 && a.enabled == b.enabled &&
           std::memcmp(&a.material, &b.material, sizeof(Material)) == 0 && a.ambient == b.ambient &&
           a.specular == b.specular && std::memcmp(&a.view, &b.view, sizeof(Matrix4)) == 0 &&
           a.colorMaterial == b.colorMaterial;
}

struct GlMirror {
    std::array<GlUnitMirror, kMaxStages> units;
    GLint activeUnit = kUnknown, clientUnit = kUnknown;
    std::array<GLint, kCapCount> caps;
    GLint depthFunc = kUnknown, depthMask = kUnknown;
    GLint alphaFunc = kUnknown;
    float alphaRef = -1.0f;
    std::array<GLint, 4> blend;  // source and destination factors of colour, then of alpha
    GLint cullFace = kUnknown, shadeModel = kUnknown, polygonMode = kUnknown;
    std::array<GLint, 4> scissor, viewport;
    float depthNear = -1.0f, depthFar = -1.0f;
    GLint matrixMode = kUnknown;
    Matrix4 projection{}, modelView{};
    bool projectionKnown = false, modelViewKnown = false;
    GLint colorMask = kUnknown;  // 1 once all four channels are written
    std::array<float, 4> clearColor{};
    bool clearColorKnown = false;
    double clearDepth = -1.0;
    const void* vertexPointer = nullptr;
    const void* colorPointer = nullptr;
    const void* normalPointer = nullptr;
    GLint program = kUnknown;
    GlLighting lighting;
    bool lightingKnown = false;
    GlMirror() {
        caps.fill(kUnknown);
        blend.fill(kUnknown);
        scissor.fill(kUnknown);
        viewport.fill(kUnknown);
    }
};

}  // namespace

// Window events after which the window's pixels are no longer the last frame's.
struct GlWindowWatch {
    Uint32 windowId = 0;
    std::atomic<bool> stale{true};
};

int WatchWindow(void* data, SDL_Event* event) {
    auto* watch = static_cast<GlWindowWatch*>(data);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != watch->windowId) return 0;
    switch (event->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: watch->stale = true; break;
        default: break;
    }
    return 0;
}

// Buffers a driver hands out in turn: beyond this age the whole frame is copied.
constexpr size_t kMaxBufferAge = 4;

struct GlDevice::Impl {
    GlApi gl;
    SDL_GLContext context = nullptr;
    bool ownsWindow = false;
    std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();

    // Frames are drawn into a back buffer of our own, copied into the window at every Present:
    // it holds the last frame whatever the driver's swap does with the window's buffers.
    GLuint bbFbo = 0, bbColor = 0, bbDepth = 0;  // single sample
    GLuint msFbo = 0, msColor = 0, msDepth = 0;  // drawn into when antialiased, resolved into bbFbo
    bool bbKeepsAlpha = false;
    // Where the window system shows boxes and never swaps, frames go straight into the window's
    // back buffer (framebuffer 0, rows bottom first) while it has the frame's size: it keeps the
    // last frame, and a present shows the boxes without a copy. bbFbo then holds nothing.
    bool direct = false;
    // The window's buffer has the depth and alpha the device's own has, so a frame drawn into it
    // draws the same pixels.
    bool windowLikeOwn = false;
    // The window system's ways to show a frame, and those Present uses (a test's doubles).
    GlWindowSystem found, system;
    std::string systemName;
    std::unique_ptr<GlWindowWatch> watch = std::make_unique<GlWindowWatch>();
    bool windowCopy = true;
    // The size SDL and the driver both gave the window when a whole frame was last shown into a
    // buffer of that size; 0 while a change of size has not settled. Boxes are shown only at it.
    int settledWidth = 0, settledHeight = 0;
    // Where the buffer's age is told: what each of the last swaps showed changed, newest first.
    std::deque<ChangedArea> shown;
    GLuint white = 0;

    GLuint toonProgram = 0;
    bool toonTried = false;
    GLint uInvWorld[3] = {-1, -1, -1};
    GLint uToLight = -1, uLightDiffuse = -1, uMaterialDiffuse = -1, uRamp = -1, uTexture = -1;

    SDL_Cursor* cursor = nullptr;
    std::vector<GlVertex> scratch;
    GlMirror mirror;

    // Fragment counting: one query around each scene.
    GLuint fragmentQuery = 0;
    bool queryRunning = false;
};

GlDevice::GlDevice(const PresentParams& params, const Caps& caps, std::unique_ptr<Impl> impl)
    : DeviceCommon(params, caps), impl_(std::move(impl)) {
    impl_->shared->owner = std::this_thread::get_id();
    impl_->shared->device = this;
    // Vertex pointers are sent again only when the scratch moves.
    impl_->scratch.reserve(4096);
}

GlDevice::~GlDevice() {
    const qzos::DisplayCall call;
    // Textures held in the state slots let go first, so their names join the dead lists.
    textures_.fill(nullptr);
    renderTarget_.reset();
    if (impl_->context) {
        MakeCurrent();
        DeleteDeadObjects();
        {
            std::lock_guard<std::mutex> g(impl_->shared->mutex);
            impl_->shared->alive = false;
            impl_->shared->device = nullptr;
        }
        DestroyBackBuffer();
        if (impl_->white) GL_CALL(glDeleteTextures(1, &impl_->white));
        if (impl_->toonProgram) GL_CALL(impl_->gl.DeleteProgram(impl_->toonProgram));
        if (impl_->fragmentQuery) impl_->gl.DeleteQueries(1, &impl_->fragmentQuery);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(impl_->context);
    } else {
        std::lock_guard<std::mutex> g(impl_->shared->mutex);
        impl_->shared->alive = false;
        impl_->shared->device = nullptr;
    }
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
    if (window_) SDL_DelEventWatch(WatchWindow, impl_->watch.get());
    if (impl_->ownsWindow && window_) SDL_DestroyWindow(window_);
}

// ---------------------------------------------------------------------------------------------
// Creation.

Result CreateGlDevice(SDL_Window* window, const PresentParams& params, std::unique_ptr<GlDevice>& out,
                      std::string* detail) {
    out.reset();
    auto fail = [&](Result r, const std::string& why) {
        if (detail) *detail = why;
        return r;
    };
    if (params.width == 0 || params.height == 0 || params.width > kMaxTextureSide || params.height > kMaxTextureSide)
        return fail(kErrInvalidCall, "back buffer size out of range");

    auto impl = std::make_unique<GlDevice::Impl>();
    // Started here when nobody has yet, and left running: stopping it unloads a GL driver that
    // does not free all it allocated; the program's end (SDL_Quit) is its owner's business.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(kErrNotAvailable, std::string("no GL context: SDL video: ") + SDL_GetError());
    const qzos::DisplayCall call;
    // From here the partly made device cleans up after itself.
    struct Undo {
        GlDevice::Impl* impl;
        SDL_Window* window;
        bool armed = true;
        ~Undo() {
            if (!armed) return;
            if (impl->context) SDL_GL_DeleteContext(impl->context);
            if (impl->ownsWindow && window) SDL_DestroyWindow(window);
        }
    } undo{impl.get(), window};

    // SDL unloads the GL library with the last GL window; the driver it unloads does not free all
    // it allocated. Load it once more and keep it for the life of the process.
    static const bool glLibraryPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLibraryPinned;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!window) {
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (params.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  static_cast<int>(params.width), static_cast<int>(params.height), flags);
        if (!window) return fail(kErrNotAvailable, std::string("no GL context: SDL window: ") + SDL_GetError());
        impl->ownsWindow = true;
        undo.window = window;
    }
    impl->context = SDL_GL_CreateContext(window);
    if (!impl->context) return fail(kErrNotAvailable, std::string("no GL context: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window, impl->context) != 0)
        return fail(kErrNotAvailable, std::string("no GL context: ") + SDL_GetError());

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 21)
        return fail(kErrNotAvailable, std::string("OpenGL 2.1 needed, have ") + (version ? version : "none"));
    std::string missing;
    if (!impl->gl.Load(missing)) return fail(kErrNotAvailable, "OpenGL entry point missing: " + missing);

    Caps caps;
    GLint maxSize = 0, units = 0, samples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    while (glGetError() != GL_NO_ERROR) {
    }
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxTextureWidth = caps.maxTextureHeight = std::min<uint32_t>(static_cast<uint32_t>(std::max(maxSize, 0)), kMaxTextureSide);
    caps.maxTextureStages = std::min<uint32_t>(static_cast<uint32_t>(std::max(units, 1)), kMaxStages);
    caps.maxLights = kMaxLights;
    caps.maxMultisamples = static_cast<uint32_t>(std::max(samples, 0));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    caps.adapterDescription = renderer ? renderer : "";
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    caps.adapterVendor = vendor ? vendor : "";
    caps.driverVersion = version;
    // GLSL 1.20 and fixed-function blending and alpha test: at least shader model 2.
    caps.pixelShaderVersion = 0xFFFF0200u;
    caps.vertexShaderVersion = 0xFFFE0200u;
    if (params.width > caps.maxTextureWidth || params.height > caps.maxTextureHeight ||
        (params.multisamples > 1 && params.multisamples > caps.maxMultisamples))
        return fail(kErrInvalidCall, "present parameters beyond what the driver offers");

    GlDevice::Impl* raw = impl.get();
    raw->found = GlWindowSystem::Find(window, raw->systemName);
    raw->system = raw->found;
    std::unique_ptr<GlDevice> dev(new GlDevice(params, caps, std::move(impl)));
    undo.armed = false;  // the device owns everything now
    dev->window_ = window;
    raw->watch->windowId = SDL_GetWindowID(window);
    SDL_AddEventWatch(WatchWindow, raw->watch.get());

    // Fixed state that never changes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glFrontFace(GL_CCW);
    if (raw->gl.ProvokingVertex) raw->gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glGenTextures(1, &raw->white);
    glBindTexture(GL_TEXTURE_2D, raw->white);
    const uint32_t whitePixel = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    dev->ApplySwapInterval(params);
    if (Result r = dev->CreateBackBuffer(params); Failed(r)) return fail(r, "back buffer could not be made");
    dev->BindTargetFramebuffer();
    if (Result r = dev->TakeGlError(); Failed(r)) return fail(r, "OpenGL error while setting up");
    out = std::move(dev);
    return kOk;
}

// ---------------------------------------------------------------------------------------------
// Back buffer and targets.

// Another device (or the program) may have made its own context current since our last call.
void GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != impl_->context) SDL_GL_MakeCurrent(window_, impl_->context);
}

// A driver that cannot wait for the vertical sync keeps presenting at once; what it reports says so.
void GlDevice::ApplySwapInterval(const PresentParams& params) {
    const bool sync = params.presentInterval == PresentInterval::One;
    const bool set = SDL_GL_SetSwapInterval(sync ? 1 : 0) == 0;
    syncRefused_ = sync && (!set || SDL_GL_GetSwapInterval() == 0);
}

int GlDevice::ReportedSwapInterval() {
    MakeCurrent();
    return SDL_GL_GetSwapInterval();
}

Result GlDevice::CreateBackBuffer(const PresentParams& params) {
    GlApi& gl = impl_->gl;
    DestroyBackBuffer();
    const GLsizei w = static_cast<GLsizei>(params.width), h = static_cast<GLsizei>(params.height);
    // Our depth is the window's where it has 32 bits, so that a frame drawn into either is the same.
    GLint depthBits = 0, alphaBits = 0;
    GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, 0));
    GL_CALL(glGetIntegerv(GL_DEPTH_BITS, &depthBits));
    GL_CALL(glGetIntegerv(GL_ALPHA_BITS, &alphaBits));
    const GLenum depthFormat = depthBits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24;
    auto make = [&](GLuint& fbo, GLuint& color, GLuint& depth, GLsizei samples, GLenum colorFormat) {
        GL_CALL(gl.GenFramebuffers(1, &fbo));
        GL_CALL(gl.GenRenderbuffers(1, &color));
        GL_CALL(gl.GenRenderbuffers(1, &depth));
        GL_CALL(gl.BindRenderbuffer(GL_RENDERBUFFER, color));
        if (samples > 1)
            GL_CALL(gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, w, h));
        else
            GL_CALL(gl.RenderbufferStorage(GL_RENDERBUFFER, colorFormat, w, h));
        GL_CALL(gl.BindRenderbuffer(GL_RENDERBUFFER, depth));
        if (samples > 1)
            GL_CALL(gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, w, h));
        else
            GL_CALL(gl.RenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h));
        GL_CALL(gl.BindRenderbuffer(GL_RENDERBUFFER, 0));
        GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, fbo));
        GL_CALL(gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color));
        GL_CALL(gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth));
        return GL_CALL(gl.CheckFramebufferStatus(GL_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
    };
    ForgetKeptFrame();
    impl_->direct = false;
    // The back buffer keeps no alpha (reads back as opaque); RGBA only where RGB cannot be drawn to.
    impl_->bbKeepsAlpha = false;
    if (!make(impl_->bbFbo, impl_->bbColor, impl_->bbDepth, 0, GL_RGB8)) {
        DestroyBackBuffer();
        impl_->bbKeepsAlpha = true;
        if (!make(impl_->bbFbo, impl_->bbColor, impl_->bbDepth, 0, GL_RGBA8)) {
            DestroyBackBuffer();
            GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, 0));
            TakeGlError();
            return kErrNotAvailable;
        }
    }
    if (params.multisamples > 1) {
        // A multisampled buffer resolves only into a buffer of its own format.
        const GLenum fmt = impl_->bbKeepsAlpha ? GL_RGBA8 : GL_RGB8;
        if (!make(impl_->msFbo, impl_->msColor, impl_->msDepth, static_cast<GLsizei>(params.multisamples), fmt)) {
            DestroyBackBuffer();
            GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, 0));
            TakeGlError();
            return kErrNotAvailable;
        }
    }
    impl_->windowLikeOwn = (depthBits == 24 || depthBits == 32) && (alphaBits > 0) == impl_->bbKeepsAlpha;
    GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo ? impl_->msFbo : impl_->bbFbo));
    GL_CALL(glDisable(GL_SCISSOR_TEST));
    GL_CALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GL_CALL(glDepthMask(GL_TRUE));
    GL_CALL(glClearColor(0, 0, 0, 1));
    GL_CALL(glClearDepth(1.0));
    GL_CALL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    Forget();
    return TakeGlError();
}

void GlDevice::DestroyBackBuffer() {
    GlApi& gl = impl_->gl;
    for (GLuint* f : {&impl_->bbFbo, &impl_->msFbo})
        if (*f) {
            GL_CALL(gl.DeleteFramebuffers(1, f));
            *f = 0;
        }
    for (GLuint* r : {&impl_->bbColor, &impl_->bbDepth, &impl_->msColor, &impl_->msDepth})
        if (*r) {
            GL_CALL(gl.DeleteRenderbuffers(1, r));
            *r = 0;
        }
}

void GlDevice::ResolveBackBuffer(const std::vector<Rect>* boxes) {
    if (!impl_->msFbo) return;
    GlApi& gl = impl_->gl;
    const GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    SetCap(kCapScissorTest, false);
    GL_CALL(gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo));
    GL_CALL(gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->bbFbo));
    if (boxes)
        for (const Rect& r : *boxes)
            GL_CALL(gl.BlitFramebuffer(r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom,
                                       GL_COLOR_BUFFER_BIT, GL_NEAREST));
    else
        GL_CALL(gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    BindTargetFramebuffer();
}

namespace {

// The window pixels that show these boxes of a frame of w x h stretched over a window of ww x wh
// (rows flipped). Stretched, a window pixel filters the frame's pixels beside the one it maps to:
// a box takes in one frame pixel around it before it is scaled.
std::vector<WindowBox> WindowBoxesOf(const std::vector<Rect>& boxes, int w, int h, int ww, int wh) {
    std::vector<WindowBox> out;
    out.reserve(boxes.size());
    const bool scaled = ww != w || wh != h;
    auto down = [](int64_t v, int64_t to, int64_t from) { return static_cast<int>(v * to / from); };
    auto up = [](int64_t v, int64_t to, int64_t from) { return static_cast<int>((v * to + from - 1) / from); };
    for (const Rect& r : boxes) {
        int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
        if (scaled) {
            left = down(std::max(left - 1, 0), ww, w);
            right = up(std::min(right + 1, w), ww, w);
            top = down(std::max(top - 1, 0), wh, h);
            bottom = up(std::min(bottom + 1, h), wh, h);
        }
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, ww);
        bottom = std::min(bottom, wh);
        if (left < right && top < bottom) out.push_back(WindowBox{left, wh - bottom, right - left, bottom - top});
    }
    return out;
}

}  // namespace

void GlDevice::CopyToWindow(const std::vector<Rect>& boxes, int windowWidth, int windowHeight) {
    GlApi& gl = impl_->gl;
    const GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    SetCap(kCapScissorTest, false);
    GL_CALL(gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl_->bbFbo));
    GL_CALL(gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    // Our rows run top to bottom; the window's bottom to top.
    if (windowWidth != w || windowHeight != h) {
        // Each box is the whole frame stretched, cut by the scissor: its pixels are those of the
        // whole copy.
        const bool all = boxes.size() == 1 && boxes[0].left <= 0 && boxes[0].top <= 0 && boxes[0].right >= w &&
                         boxes[0].bottom >= h;
        const std::vector<WindowBox> cuts =
            all ? std::vector<WindowBox>{} : WindowBoxesOf(boxes, w, h, windowWidth, windowHeight);
        SetCap(kCapScissorTest, !all);
        for (size_t k = 0; k < (all ? 1 : cuts.size()); ++k) {
            if (!all) SetScissorBox(cuts[k].x, cuts[k].y, cuts[k].width, cuts[k].height);
            GL_CALL(gl.BlitFramebuffer(0, 0, w, h, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR));
        }
        return;
    }
    for (const Rect& r : boxes)
        GL_CALL(gl.BlitFramebuffer(r.left, r.top, r.right, r.bottom, r.left, h - r.top, r.right, h - r.bottom,
                                   GL_COLOR_BUFFER_BIT, GL_NEAREST));
}

bool GlDevice::FitsWindowDrawing(int sdlWidth, int sdlHeight, int driverWidth, int driverHeight) const {
    const Impl& im = *impl_;
    const int w = static_cast<int>(params_.width), h = static_cast<int>(params_.height);
    return im.system.showBoxes && !im.msFbo && im.windowLikeOwn && im.settledWidth == w && im.settledHeight == h &&
           sdlWidth == w && sdlHeight == h && driverWidth == w && driverHeight == h;
}

void GlDevice::EnterWindowDrawing() {
    // The window's back buffer takes the last frame whole: the next frames draw only what changed.
    const int w = static_cast<int>(params_.width), h = static_cast<int>(params_.height);
    CopyToWindow({Rect{0, 0, w, h}}, w, h);
    impl_->direct = true;
    BindTargetFramebuffer();
}

void GlDevice::LeaveWindowDrawing() {
    if (!impl_->direct) return;
    GlApi& gl = impl_->gl;
    const GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    SetCap(kCapScissorTest, false);
    GL_CALL(gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0));
    GL_CALL(gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->bbFbo));
    GL_CALL(gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    impl_->direct = false;
    BindTargetFramebuffer();
}

bool GlDevice::DrawsWindowRows() const { return impl_->direct && !renderTarget_; }

int32_t GlDevice::GlRow(int32_t top, int32_t height) const {
    return DrawsWindowRows() ? static_cast<int32_t>(params_.height) - top - height : top;
}

void GlDevice::DriverSize(int sdlWidth, int sdlHeight, int& width, int& height) {
    const GlWindowSystem& system = impl_->system;
    if (!system.bufferSize || !system.bufferSize(window_, width, height) || width <= 0 || height <= 0) {
        width = sdlWidth;
        height = sdlHeight;
    }
}

void GlDevice::ShowSettling(int sdlWidth, int sdlHeight, int driverWidth, int driverHeight) {
    Impl& im = *impl_;
    const std::vector<Rect> all{Rect{0, 0, static_cast<int32_t>(params_.width), static_cast<int32_t>(params_.height)}};
    ResolveBackBuffer();
    // A driver may size the window's buffer only at a swap, the one at hand keeping its size: the
    // second copy goes into a buffer the first swap handed out, at the size the driver then gives.
    int dw = driverWidth, dh = driverHeight;
    for (int round = 0; round < 2; ++round) {
        if (round > 0) DriverSize(sdlWidth, sdlHeight, dw, dh);
        CopyToWindow(all, dw, dh);
        im.system.swap(window_);
    }
    const bool agreed = dw == sdlWidth && dh == sdlHeight;
    im.settledWidth = agreed ? dw : 0;
    im.settledHeight = agreed ? dh : 0;
    // Buffers the driver handed out before hold frames of another size: their ages count afresh.
    im.shown.clear();
    im.shown.push_front(ChangedArea{true, {}});
}

uint32_t GlDevice::TargetFramebuffer() const {
    if (renderTarget_) {
        auto* b = BackendOf(*renderTarget_);
        return b ? b->fbo : 0;
    }
    if (impl_->direct) return 0;
    return impl_->msFbo ? impl_->msFbo : impl_->bbFbo;
}

void GlDevice::BindTargetFramebuffer() { GL_CALL(impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer())); }

bool GlDevice::KeepsBackBuffer() const { return impl_->bbFbo != 0; }

void GlDevice::SetWindowSystem(GlWindowSystem system) {
    MakeCurrent();
    if (impl_->direct) {
        LeaveWindowDrawing();
        ForgetKeptFrame();
    }
    if (!system.swap && !system.showBoxes && !system.bufferAge) {
        impl_->system = impl_->found;
    } else {
        if (!system.swap) system.swap = [](SDL_Window* w) { SDL_GL_SwapWindow(w); };
        impl_->system = std::move(system);
    }
    impl_->shown.clear();
    impl_->watch->stale = true;
}

const std::string& GlDevice::WindowSystemName() const { return impl_->systemName; }

void GlDevice::SetWindowCopy(bool on) {
    if (on && !impl_->windowCopy) impl_->watch->stale = true;
    impl_->windowCopy = on;
}

Result GlDevice::EnsureRenderTarget(Texture& texture) {
    GlApi& gl = impl_->gl;
    auto* b = BackendOf(texture);
    if (!b) return kErrInvalidCall;
    if (b->fbo) return kOk;
    const GlPixelFormat pf = PixelFormatOf(texture.GetFormat());
    GL_CALL(glGenTextures(1, &b->tex));
    SelectUnit(0);
    BindTexture(0, b->tex);
    {
        std::lock_guard<std::mutex> g(texture.Mutex());
        GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, static_cast<GLsizei>(texture.Width()),
                     static_cast<GLsizei>(texture.Height()), 0, pf.format, pf.type, texture.PixelsLocked()));
        texture.ClearDirtyLocked();
    }
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    b->sampler.fill(kUnset);
    BindTexture(0, 0);
    GL_CALL(gl.GenRenderbuffers(1, &b->depth));
    GL_CALL(gl.BindRenderbuffer(GL_RENDERBUFFER, b->depth));
    GL_CALL(gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(texture.Width()),
                           static_cast<GLsizei>(texture.Height())));
    GL_CALL(gl.BindRenderbuffer(GL_RENDERBUFFER, 0));
    GL_CALL(gl.GenFramebuffers(1, &b->fbo));
    GL_CALL(gl.BindFramebuffer(GL_FRAMEBUFFER, b->fbo));
    GL_CALL(gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b->tex, 0));
    GL_CALL(gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b->depth));
    const bool complete = GL_CALL(gl.CheckFramebufferStatus(GL_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
    BindTargetFramebuffer();
    Result r = TakeGlError();
    if (Failed(r)) return r;
    return complete ? kOk : kErrNotAvailable;
}

Result GlDevice::DoSetRenderTarget(const TexturePtr& target) {
    MakeCurrent();
    if (target) {
        if (Result r = EnsureRenderTarget(*target); Failed(r)) return r;
        GL_CALL(impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, BackendOf(*target)->fbo));
    } else {
        // Called before the device forgets its target: the back buffer is named here.
        GL_CALL(impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, impl_->direct ? 0 : impl_->msFbo ? impl_->msFbo : impl_->bbFbo));
    }
    return TakeGlError();
}

Result GlDevice::ReadTargetIntoTexture(Texture& texture) {
    if (!OnOwnerThread()) return kErrWrongThread;
    MakeCurrent();
    if (Result r = EnsureRenderTarget(texture); Failed(r)) return r;
    GlApi& gl = impl_->gl;
    GL_CALL(gl.BindFramebuffer(GL_READ_FRAMEBUFFER, BackendOf(texture)->fbo));
    {
        std::lock_guard<std::mutex> g(texture.Mutex());
        GL_CALL(glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(texture.Pitch() / 4)));
        GL_CALL(glReadPixels(0, 0, static_cast<GLsizei>(texture.Width()), static_cast<GLsizei>(texture.Height()), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, texture.MutablePixelsLocked()));
        GL_CALL(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
        texture.ClearDirtyLocked();
    }
    BindTargetFramebuffer();
    return TakeGlError();
}

Result GlDevice::DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) {
    MakeCurrent();
    GlApi& gl = impl_->gl;
    GLuint fbo = impl_->direct ? 0 : impl_->bbFbo;
    bool forceOpaque = impl_->bbKeepsAlpha;
    const bool windowRows = !target && impl_->direct;
    if (target) {
        if (Result r = EnsureRenderTarget(*target); Failed(r)) return r;
        fbo = BackendOf(*target)->fbo;
        forceOpaque = false;  // an X8R8G8B8 target has no alpha to read: GL answers 1
    } else {
        ResolveBackBuffer();
    }
    const GLsizei w = area.right - area.left, h = area.bottom - area.top;
    GL_CALL(gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo));
    auto* out = static_cast<uint8_t*>(dst);
    if (windowRows) {
        for (GLsizei y = 0; y < h; ++y)
            GL_CALL(glReadPixels(area.left, static_cast<GLint>(params_.height) - 1 - (area.top + y), w, 1, GL_BGRA,
                                 GL_UNSIGNED_INT_8_8_8_8_REV, out + static_cast<size_t>(y) * dstPitch));
    } else if (dstPitch % 4 == 0) {
        GL_CALL(glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(dstPitch / 4)));
        GL_CALL(glReadPixels(area.left, area.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out));
        GL_CALL(glPixelStorei(GL_PACK_ROW_LENGTH, 0));
    } else {
        for (GLsizei y = 0; y < h; ++y)
            GL_CALL(glReadPixels(area.left, area.top + y, w, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         out + static_cast<size_t>(y) * dstPitch));
    }
    if (forceOpaque)
        for (GLsizei y = 0; y < h; ++y) {
            uint8_t* row = out + static_cast<size_t>(y) * dstPitch;
            for (GLsizei x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
        }
    BindTargetFramebuffer();
    return TakeGlError();
}

// ---------------------------------------------------------------------------------------------
// Frame.

Result GlDevice::DoReset(const PresentParams& params) {
    const qzos::DisplayCall call;
    MakeCurrent();
    if (impl_->ownsWindow) {
        SDL_SetWindowFullscreen(window_, params.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!params.fullscreen)
            SDL_SetWindowSize(window_, static_cast<int>(params.width), static_cast<int>(params.height));
    }
    DeleteDeadObjects();
    ApplySwapInterval(params);
    impl_->watch->stale = true;
    // The renderer sees the same thing as a real device loss: a new back buffer, fresh state.
    renderTarget_.reset();
    Result r = CreateBackBuffer(params);
    Forget();
    return r;
}

Result GlDevice::DoPresent(const ChangedArea& changed) {
    const qzos::DisplayCall call;
    MakeCurrent();
    DeleteDeadObjects();
    Impl& im = *impl_;
    if (!im.windowCopy) {
        // The frame is still rasterised at its present, as when it is shown: a driver that defers
        // drawing would otherwise pile the draws of many frames up unmeasured.
        ResolveBackBuffer(changed.whole ? nullptr : &changed.rects);
        GL_CALL(glFlush());
        return TakeGlError();
    }
    const int w = static_cast<int>(params_.width), h = static_cast<int>(params_.height);
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0) {
        ww = w;
        wh = h;
    }
    const bool stale = im.watch->stale.exchange(false);
    const bool settled = !stale && ww == im.settledWidth && wh == im.settledHeight;
    // The window shows the last frame, which is this one: nothing to copy, nothing to show.
    if (settled && !changed.whole && changed.rects.empty()) return kOk;
    // SDL learns of a new size from its events, the driver from the window system: until both give
    // the window one size and a whole frame was shown at it, whole frames are shown.
    int dw = ww, dh = wh;
    DriverSize(ww, wh, dw, dh);
    if (!settled || dw != ww || dh != wh) {
        if (im.direct) {
            // The window's buffer may have been made again at another size under the frame: the
            // frame is taken as it stands, and the next one drawn whole into our own.
            LeaveWindowDrawing();
            ForgetKeptFrame();
        }
        ShowSettling(ww, wh, dw, dh);
        if (FitsWindowDrawing(ww, wh, dw, dh)) EnterWindowDrawing();
        BindTargetFramebuffer();
        return TakeGlError();
    }
    const bool whole = changed.whole;
    const std::vector<Rect> all{Rect{0, 0, w, h}};
    const std::vector<Rect>& boxes = whole ? all : changed.rects;
    if (im.direct) {
        // The frame is in the window's back buffer, which no swap handed away: showing is all.
        im.system.showBoxes(window_, WindowBoxesOf(boxes, w, h, w, h));
        return TakeGlError();
    }
    ResolveBackBuffer(whole ? nullptr : &changed.rects);
    if (im.system.showBoxes && !whole) {
        // The window shows the last frame: only this frame's boxes are copied and shown, so only
        // they need be right in the window's back buffer, whatever a swap left there.
        CopyToWindow(boxes, ww, wh);
        im.system.showBoxes(window_, WindowBoxesOf(boxes, w, h, ww, wh));
    } else if (im.system.bufferAge && im.system.swapWithDamage && !im.system.showBoxes) {
        // A buffer of age k holds the frame shown k swaps ago: it lacks what the k - 1 swaps since
        // changed, and this frame's change.
        const int age = whole ? 0 : im.system.bufferAge(window_);
        bool lacksAll = age <= 0 || static_cast<size_t>(age - 1) > im.shown.size();
        std::vector<Rect> lacks = boxes;
        for (int k = 0; !lacksAll && k < age - 1; ++k) {
            const ChangedArea& before = im.shown[static_cast<size_t>(k)];
            lacksAll = before.whole;
            lacks.insert(lacks.end(), before.rects.begin(), before.rects.end());
        }
        CopyToWindow(lacksAll ? all : lacks, ww, wh);
        im.system.swapWithDamage(window_, whole ? std::vector<WindowBox>{WindowBox{0, 0, ww, wh}}
                                                : WindowBoxesOf(boxes, w, h, ww, wh));
        ChangedArea now;
        now.whole = whole;
        if (!whole) now.rects = boxes;
        im.shown.push_front(std::move(now));
        if (im.shown.size() > kMaxBufferAge) im.shown.pop_back();
    } else {
        // A whole frame goes by the driver's own swap; the window's back buffer may then be any
        // of the driver's buffers, of any age.
        CopyToWindow(all, ww, wh);
        im.system.swap(window_);
    }
    if (FitsWindowDrawing(ww, wh, dw, dh)) EnterWindowDrawing();
    BindTargetFramebuffer();
    return TakeGlError();
}

Result GlDevice::DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) {
    MakeCurrent();
    if (!stateFiltering_) Forget();
    GlMirror& m = impl_->mirror;
    // A clear of the whole target needs no scissor, which lets the driver clear fast.
    const bool whole = area.left == 0 && area.top == 0 && area.right == static_cast<int32_t>(TargetWidth()) &&
                       area.bottom == static_cast<int32_t>(TargetHeight());
    SetCap(kCapScissorTest, !whole);
    if (!whole)
        SetScissorBox(area.left, GlRow(area.top, area.bottom - area.top), area.right - area.left, area.bottom - area.top);
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        std::array<float, 4> c;
        ColorOf(argb, c.data());
        if (m.colorMask != 1) {
            GL_CALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            m.colorMask = 1;
        }
        if (!m.clearColorKnown || m.clearColor != c) {
            GL_CALL(glClearColor(c[0], c[1], c[2], c[3]));
            m.clearColor = c;
            m.clearColorKnown = true;
        }
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        SetDepthMask(true);
        if (m.clearDepth != depth) {
            GL_CALL(glClearDepth(depth));
            m.clearDepth = depth;
        }
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    GL_CALL(glClear(bits));
    return stateFiltering_ ? kOk : TakeGlError();
}

Result GlDevice::DoBeginScene() {
    if (impl_->direct) {
        // A window changed since the last present (SDL heard of it) is left before the frame is
        // drawn, so that the frame is drawn whole into our own buffer.
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &ww, &wh);
        if (impl_->watch->stale || ww != static_cast<int>(params_.width) || wh != static_cast<int>(params_.height)) {
            MakeCurrent();
            LeaveWindowDrawing();
            ForgetKeptFrame();
        }
    }
    if (!fragmentCounting_) return kOk;
    MakeCurrent();
    if (!impl_->fragmentQuery) impl_->gl.GenQueries(1, &impl_->fragmentQuery);
    impl_->gl.BeginQuery(GL_SAMPLES_PASSED, impl_->fragmentQuery);
    impl_->queryRunning = true;
    return kOk;
}

// Draws and clears leave their errors to be found here, once a scene.
Result GlDevice::DoEndScene() {
    MakeCurrent();
    if (impl_->queryRunning) {
        impl_->gl.EndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        impl_->gl.GetQueryObjectuiv(impl_->fragmentQuery, GL_QUERY_RESULT, &samples);
        issued_.fragments += samples;
        impl_->queryRunning = false;
    }
    return TakeGlError();
}

// ---------------------------------------------------------------------------------------------
// Textures.

Result GlDevice::DoCreateTexture(Texture& texture) {
    // Any thread: the GL object is made when the texture is first used on ours.
    texture.SetBackend(std::make_unique<GlTextureBackend>(impl_->shared));
    return kOk;
}

// Uploads what changed, through the stage's unit (which then holds the texture).
Result GlDevice::EnsureUploaded(Texture& texture, uint32_t stage) {
    auto* b = BackendOf(texture);
    if (!b) return kErrInvalidCall;
    if (texture.IsRenderTarget()) return EnsureRenderTarget(texture);
    std::lock_guard<std::mutex> g(texture.Mutex());
    const bool fresh = b->tex == 0 || b->generation != ResetGeneration();
    // A texture being written to keeps what it had until it is unlocked.
    if (!fresh && (!texture.IsDirtyLocked() || texture.IsLockedLocked())) return kOk;
    if (b->tex == 0) GL_CALL(glGenTextures(1, &b->tex));
    SelectUnit(stage);
    BindTexture(stage, b->tex);
    const GlPixelFormat pf = PixelFormatOf(texture.GetFormat());
    GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(texture.Pitch() / BytesPerPixel(texture.GetFormat()))));
    const bool mips = (texture.Desc().usage & kUsageAutoMipmap) != 0;
    // While a lock is open another thread may be writing the pixels: make the storage only.
    const bool writing = texture.IsLockedLocked();
    if (fresh) {
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, static_cast<GLsizei>(texture.Width()),
                     static_cast<GLsizei>(texture.Height()), 0, pf.format, pf.type,
                     writing ? nullptr : texture.PixelsLocked()));
        b->sampler.fill(kUnset);
    } else {
        GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texture.Width()),
                        static_cast<GLsizei>(texture.Height()), pf.format, pf.type, texture.PixelsLocked()));
    }
    GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    if (mips) GL_CALL(impl_->gl.GenerateMipmap(GL_TEXTURE_2D));
    b->hasMips = mips;
    b->generation = ResetGeneration();
    b->opaque = false;
    if (writing) {
        texture.MarkDirtyLocked();  // the pixels follow once the lock is closed
        return TakeGlError();
    }
    b->opaque = EveryTexelOpaque(texture);
    texture.ClearDirtyLocked();
    GetPixelTraffic().uploaded += uint64_t{texture.Pitch()} * texture.Height();
    statTexturesUploaded_ += 1;
    statBytesUploaded_ += static_cast<uint32_t>(texture.Pitch() * texture.Height());
    return TakeGlError();
}

void GlDevice::ApplySampler(uint32_t stage, Texture& texture) {
    auto* b = BackendOf(texture);
    const auto& s = samplerStates_[stage];
    if (b->sampler == s) return;
    SelectUnit(stage);
    auto wrap = [](uint32_t a) -> GLint {
        switch (static_cast<TextureAddress>(a)) {
            case TextureAddress::Wrap: return GL_REPEAT;
            case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
            default: return GL_CLAMP_TO_EDGE;
        }
    };
    const size_t au = EnumIndex(SamplerState::AddressU), av = EnumIndex(SamplerState::AddressV);
    if (b->sampler[au] != s[au]) GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s[au])));
    if (b->sampler[av] != s[av]) GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s[av])));
    const size_t mag = EnumIndex(SamplerState::MagFilter), min = EnumIndex(SamplerState::MinFilter), mip = EnumIndex(SamplerState::MipFilter);
    const bool linear = s[min] == EnumIndex(TextureFilter::Linear);
    if (b->sampler[mag] != s[mag])
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s[mag] == EnumIndex(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST));
    if (b->sampler[min] != s[min] || b->sampler[mip] != s[mip]) {
        GLint f = linear ? GL_LINEAR : GL_NEAREST;
        if (b->hasMips && s[mip] == EnumIndex(TextureFilter::Point))
            f = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (b->hasMips && s[mip] == EnumIndex(TextureFilter::Linear))
            f = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f));
    }
    b->sampler = s;
}

// Binds stage's texture (or plain white, which is what a stage without a texture samples).
Result GlDevice::BindStage(uint32_t stage, bool useStageTexture) {
    const TexturePtr& t = textures_[stage];
    if (useStageTexture && t) {
        if (Result r = EnsureUploaded(*t, stage); Failed(r)) return r;
        BindTexture(stage, BackendOf(*t)->tex);
        ApplySampler(stage, *t);
    } else {
        BindTexture(stage, impl_->white);
    }
    return kOk;
}

void GlDevice::DeleteDeadObjects() {
    std::vector<GLuint> textures, fbos, rbs;
    {
        std::lock_guard<std::mutex> g(impl_->shared->mutex);
        textures.swap(impl_->shared->deadTextures);
        fbos.swap(impl_->shared->deadFramebuffers);
        rbs.swap(impl_->shared->deadRenderbuffers);
    }
    if (!textures.empty()) GL_CALL(glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data()));
    // GL unbinds a deleted texture from every unit.
    for (GlUnitMirror& unit : impl_->mirror.units)
        if (std::find(textures.begin(), textures.end(), static_cast<GLuint>(unit.texture)) != textures.end())
            unit.texture = 0;
    if (!fbos.empty()) GL_CALL(impl_->gl.DeleteFramebuffers(static_cast<GLsizei>(fbos.size()), fbos.data()));
    if (!rbs.empty()) GL_CALL(impl_->gl.DeleteRenderbuffers(static_cast<GLsizei>(rbs.size()), rbs.data()));
    if (!fbos.empty()) BindTargetFramebuffer();
}

Result GlDevice::TakeGlError() {
    Result r = kOk;
    for (GLenum e = GL_CALL(glGetError()); e != GL_NO_ERROR; e = GL_CALL(glGetError())) {
        if (r != kOk) continue;
        r = e == GL_OUT_OF_MEMORY ? kErrOutOfVideoMemory : kErrDriverInternal;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

// The mirror forgets everything: the next draw sends every state it needs.
void GlDevice::Forget() { impl_->mirror = GlMirror(); }

void GlDevice::SetCap(uint32_t cap, bool on) {
    GLint& known = impl_->mirror.caps[cap];
    if (known == (on ? 1 : 0)) return;
    const GLenum e = GlCapEnum(cap);
    if (IsClientArray(cap)) {
        if (on) GL_CALL(glEnableClientState(e));
        else GL_CALL(glDisableClientState(e));
    } else {
        if (on) GL_CALL(glEnable(e));
        else GL_CALL(glDisable(e));
    }
    known = on ? 1 : 0;
}

void GlDevice::SelectUnit(uint32_t unit) {
    if (impl_->mirror.activeUnit == static_cast<GLint>(unit)) return;
    GL_CALL(impl_->gl.ActiveTexture(GL_TEXTURE0 + unit));
    impl_->mirror.activeUnit = static_cast<GLint>(unit);
}

void GlDevice::SelectClientUnit(uint32_t unit) {
    if (impl_->mirror.clientUnit == static_cast<GLint>(unit)) return;
    GL_CALL(impl_->gl.ClientActiveTexture(GL_TEXTURE0 + unit));
    impl_->mirror.clientUnit = static_cast<GLint>(unit);
}

void GlDevice::BindTexture(uint32_t unit, uint32_t name) {
    GlUnitMirror& u = impl_->mirror.units[unit];
    if (u.texture == static_cast<GLint>(name)) return;
    SelectUnit(unit);
    GL_CALL(glBindTexture(GL_TEXTURE_2D, name));
    ++issued_.textureBinds;
    u.texture = static_cast<GLint>(name);
}

void GlDevice::SetUnitEnabled(uint32_t unit, bool on) {
    GlUnitMirror& u = impl_->mirror.units[unit];
    if (u.enabled == (on ? 1 : 0)) return;
    SelectUnit(unit);
    if (on) GL_CALL(glEnable(GL_TEXTURE_2D));
    else GL_CALL(glDisable(GL_TEXTURE_2D));
    u.enabled = on ? 1 : 0;
}

void GlDevice::SetEnv(uint32_t unit, uint32_t slot, uint32_t pname, int32_t value) {
    GLint& known = impl_->mirror.units[unit].env[slot];
    if (known == value) return;
    SelectUnit(unit);
    GL_CALL(glTexEnvi(GL_TEXTURE_ENV, pname, value));
    known = value;
}

void GlDevice::SetScissorBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    const std::array<GLint, 4> box{x, y, width, height};
    if (impl_->mirror.scissor == box) return;
    GL_CALL(glScissor(x, y, width, height));
    impl_->mirror.scissor = box;
}

void GlDevice::SetDepthMask(bool on) {
    GLint& known = impl_->mirror.depthMask;
    if (known == (on ? 1 : 0)) return;
    GL_CALL(glDepthMask(on ? GL_TRUE : GL_FALSE));
    known = on ? 1 : 0;
}

void GlDevice::LoadMatrix(uint32_t mode, const Matrix4& matrix) {
    GlMirror& m = impl_->mirror;
    const bool projection = mode == GL_PROJECTION;
    Matrix4& held = projection ? m.projection : m.modelView;
    bool& known = projection ? m.projectionKnown : m.modelViewKnown;
    if (known && std::memcmp(&held, &matrix, sizeof(Matrix4)) == 0) return;
    if (m.matrixMode != static_cast<GLint>(mode)) {
        GL_CALL(glMatrixMode(mode));
        m.matrixMode = static_cast<GLint>(mode);
    }
    GL_CALL(glLoadMatrixf(&matrix.m[0][0]));
    held = matrix;
    known = true;
}

// With the factors (source alpha, 1 - source alpha) a fragment of full alpha replaces the target
// pixel exactly, so when every fragment of a draw has full alpha (opaque images in opaque vertex
// colours: backgrounds, panels) blending is left off and the rasteriser need not read the target.
bool GlDevice::FragmentsOpaque(const DrawCall& call, uint32_t activeStages) {
    auto v = [&](RenderState s) { return renderStates_[EnumIndex(s)]; };
    const uint32_t srcAlpha = EnumIndex(BlendFactor::SrcAlpha), invSrcAlpha = EnumIndex(BlendFactor::InvSrcAlpha);
    if (v(RenderState::SrcBlend) != srcAlpha || v(RenderState::DestBlend) != invSrcAlpha) return false;
    if (v(RenderState::SeparateAlphaBlendEnable) != 0 &&
        (v(RenderState::SrcBlendAlpha) != srcAlpha || v(RenderState::DestBlendAlpha) != invSrcAlpha))
        return false;
    const uint32_t flags = call.format.flags;
    // Lit vertices take their colour from the material.
    if (v(RenderState::Lighting) != 0 && (flags & kVertexPosition)) return false;

    int vertexAlphaFull = -1;  // worked out when a stage reads it
    auto verticesOpaque = [&]() {
        if (vertexAlphaFull < 0) {
            vertexAlphaFull = 1;
            if (flags & kVertexDiffuse) {
                const size_t offset = ((flags & kVertexPositionRhw) ? 16 : 12) + ((flags & kVertexNormal) ? 12 : 0) + 3;
                for (uint32_t i = 0; i < call.vertexCount && vertexAlphaFull; ++i)
                    if (call.vertices[size_t{i} * call.format.stride + offset] != 0xFF) vertexAlphaFull = 0;
            }
        }
        return vertexAlphaFull == 1;
    };
    bool current = true;  // stage 0's current is the vertex colour, read when used
    bool currentIsVertex = true;
    for (uint32_t s = 0; s < activeStages; ++s) {
        const auto& st = stageStates_[s];
        auto full = [&](uint32_t arg) {
            switch (static_cast<StageArg>(arg)) {
                case StageArg::Diffuse: return verticesOpaque();
                case StageArg::Current: return currentIsVertex ? verticesOpaque() : current;
                case StageArg::Texture: {
                    // A stage without a texture samples plain white.
                    const TexturePtr& t = textures_[s];
                    return !t || (BackendOf(*t) && BackendOf(*t)->opaque);
                }
                case StageArg::TextureFactor: return (v(RenderState::TextureFactor) >> 24) == 0xFF;
                case StageArg::Count: break;
            }
            return false;
        };
        switch (static_cast<StageOp>(st[EnumIndex(StageState::AlphaOp)])) {
            case StageOp::SelectArg1: current = full(st[EnumIndex(StageState::AlphaArg1)]); break;
            case StageOp::SelectArg2: current = full(st[EnumIndex(StageState::AlphaArg2)]); break;
            case StageOp::Modulate:
                current = full(st[EnumIndex(StageState::AlphaArg1)]) && full(st[EnumIndex(StageState::AlphaArg2)]);
                break;
            default: continue;  // the alpha passes on
        }
        currentIsVertex = false;
    }
    return currentIsVertex ? verticesOpaque() : current;
}

void GlDevice::ApplyRenderStates(bool opaqueFragments) {
    GlMirror& m = impl_->mirror;
    auto v = [&](RenderState s) { return renderStates_[EnumIndex(s)]; };

    const bool depth = v(RenderState::DepthEnable) != 0;
    SetCap(kCapDepthTest, depth);
    if (depth) {
        const GLint func = static_cast<GLint>(GlCompare(v(RenderState::DepthFunc)));
        if (m.depthFunc != func) {
            GL_CALL(glDepthFunc(static_cast<GLenum>(func)));
            m.depthFunc = func;
        }
    }
    SetDepthMask(v(RenderState::DepthWriteEnable) != 0);

    const bool alphaTest = v(RenderState::AlphaTestEnable) != 0;
    SetCap(kCapAlphaTest, alphaTest);
    if (alphaTest) {
        const GLint func = static_cast<GLint>(GlCompare(v(RenderState::AlphaFunc)));
        const float ref = static_cast<float>(v(RenderState::AlphaRef)) / 255.0f;
        if (m.alphaFunc != func || m.alphaRef != ref) {
            GL_CALL(glAlphaFunc(static_cast<GLenum>(func), ref));
            m.alphaFunc = func;
            m.alphaRef = ref;
        }
    }

    const bool blend = v(RenderState::AlphaBlendEnable) != 0 && !opaqueFragments;
    SetCap(kCapBlend, blend);
    if (blend) {
        const bool separate = v(RenderState::SeparateAlphaBlendEnable) != 0;
        const GLint src = static_cast<GLint>(GlBlend(v(RenderState::SrcBlend)));
        const GLint dst = static_cast<GLint>(GlBlend(v(RenderState::DestBlend)));
        const std::array<GLint, 4> factors{src, dst,
                                           separate ? static_cast<GLint>(GlBlend(v(RenderState::SrcBlendAlpha))) : src,
                                           separate ? static_cast<GLint>(GlBlend(v(RenderState::DestBlendAlpha))) : dst};
        if (m.blend != factors) {
            if (separate)
                GL_CALL(impl_->gl.BlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]));
            else
                GL_CALL(glBlendFunc(src, dst));
            m.blend = factors;
        }
    }

    // Our targets are stored top row first, so GL's window winding is the renderer's screen
    // winding: what looks clockwise on screen is counter-clockwise to GL. In the window's rows,
    // bottom first, it is clockwise to GL too.
    const auto cull = static_cast<CullMode>(v(RenderState::CullMode));
    SetCap(kCapCullFace, cull == CullMode::Clockwise || cull == CullMode::CounterClockwise);
    if (cull == CullMode::Clockwise || cull == CullMode::CounterClockwise) {
        const GLint face = (cull == CullMode::Clockwise) != DrawsWindowRows() ? GL_FRONT : GL_BACK;
        if (m.cullFace != face) {
            GL_CALL(glCullFace(static_cast<GLenum>(face)));
            m.cullFace = face;
        }
    }

    const GLint shade = v(RenderState::ShadeMode) == EnumIndex(ShadeMode::Flat) ? GL_FLAT : GL_SMOOTH;
    if (m.shadeModel != shade) {
        GL_CALL(glShadeModel(static_cast<GLenum>(shade)));
        m.shadeModel = shade;
    }
    const uint32_t f = v(RenderState::FillMode);
    const GLint fill = f == EnumIndex(FillMode::Point) ? GL_POINT : f == EnumIndex(FillMode::Wireframe) ? GL_LINE : GL_FILL;
    if (m.polygonMode != fill) {
        GL_CALL(glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(fill)));
        m.polygonMode = fill;
    }
    SetCap(kCapLineSmooth, v(RenderState::AntialiasedLineEnable) != 0);

    const bool scissor = v(RenderState::ScissorTestEnable) != 0;
    SetCap(kCapScissorTest, scissor);
    if (scissor) {
        Rect r = scissor_;
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        const GLsizei w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
        SetScissorBox(r.left, GlRow(r.top, h), w, h);
    }
}

// The combiners of the stages in use; the units above them are switched off (once).
void GlDevice::ApplyCombiners(uint32_t activeStages) {
    std::array<float, 4> factor;
    ColorOf(renderStates_[EnumIndex(RenderState::TextureFactor)], factor.data());
    for (uint32_t s = 0; s < caps_.maxTextureStages; ++s) {
        if (s >= activeStages) {
            SetUnitEnabled(s, false);
            continue;
        }
        SetUnitEnabled(s, true);
        GlUnitMirror& unit = impl_->mirror.units[s];
        const auto& st = stageStates_[s];
        SetEnv(s, kEnvMode, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        if (!unit.envColorKnown || unit.envColor != factor) {
            SelectUnit(s);
            GL_CALL(glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor.data()));
            unit.envColor = factor;
            unit.envColorKnown = true;
        }
        auto setup = [&](bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2) {
            const uint32_t combine = alpha ? kEnvCombineAlpha : kEnvCombineRgb;
            const uint32_t src0 = alpha ? kEnvSrc0Alpha : kEnvSrc0Rgb, src1 = alpha ? kEnvSrc1Alpha : kEnvSrc1Rgb;
            const GLenum combineName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
            const GLenum src0Name = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, src1Name = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
            switch (static_cast<StageOp>(op)) {
                case StageOp::SelectArg1:
                    SetEnv(s, combine, combineName, GL_REPLACE);
                    SetEnv(s, src0, src0Name, static_cast<GLint>(GlSource(arg1)));
                    break;
                case StageOp::SelectArg2:
                    SetEnv(s, combine, combineName, GL_REPLACE);
                    SetEnv(s, src0, src0Name, static_cast<GLint>(GlSource(arg2)));
                    break;
                case StageOp::Modulate:
                    SetEnv(s, combine, combineName, GL_MODULATE);
                    SetEnv(s, src0, src0Name, static_cast<GLint>(GlSource(arg1)));
                    SetEnv(s, src1, src1Name, static_cast<GLint>(GlSource(arg2)));
                    break;
                default:  // disabled alpha while the colour runs: pass the alpha on
                    SetEnv(s, combine, combineName, GL_REPLACE);
                    SetEnv(s, src0, src0Name, GL_PREVIOUS);
                    break;
            }
            const GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
            SetEnv(s, alpha ? kEnvOperand0Alpha : kEnvOperand0Rgb, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, operand);
            SetEnv(s, alpha ? kEnvOperand1Alpha : kEnvOperand1Rgb, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, operand);
        };
        setup(false, st[EnumIndex(StageState::ColorOp)], st[EnumIndex(StageState::ColorArg1)], st[EnumIndex(StageState::ColorArg2)]);
        setup(true, st[EnumIndex(StageState::AlphaOp)], st[EnumIndex(StageState::AlphaArg1)], st[EnumIndex(StageState::AlphaArg2)]);
        SetEnv(s, kEnvRgbScale, GL_RGB_SCALE, 1);
        SetEnv(s, kEnvAlphaScale, GL_ALPHA_SCALE, 1);
    }
}

void GlDevice::ApplyLighting(const DrawCall& call) {
    const bool lit = renderStates_[EnumIndex(RenderState::Lighting)] != 0 && (call.format.flags & kVertexPosition);
    if (!lit) {
        SetCap(kCapLighting, false);
        SetCap(kCapColorMaterial, false);
        return;
    }
    SetCap(kCapLighting, true);
    GlMirror& m = impl_->mirror;
    GlLighting now;
    now.lights = lights_;
    now.enabled = lightEnabled_;
    now.material = material_;
    now.ambient = renderStates_[EnumIndex(RenderState::Ambient)];
    now.specular = renderStates_[EnumIndex(RenderState::SpecularEnable)];
    now.view = transforms_[EnumIndex(TransformKind::View)];
    // A vertex colour stands in for the material's diffuse colour.
    now.colorMaterial = (call.format.flags & kVertexDiffuse) != 0;
    if (m.lightingKnown && SameLighting(m.lighting, now)) {
        SetCap(kCapColorMaterial, now.colorMaterial);
        return;
    }
    // Lights are given in world space: place them under the view transform alone.
    LoadMatrix(GL_MODELVIEW, now.view);
    float c[4];
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        const GLenum id = GL_LIGHT0 + i;
        SetCap(kCapLight0 + i, lightEnabled_[i]);
        if (!lightEnabled_[i]) continue;
        const Light& l = lights_[i];
        ColorOf(l.diffuse, c);
        GL_CALL(glLightfv(id, GL_DIFFUSE, c));
        ColorOf(now.specular ? l.specular : ColorF{}, c);
        GL_CALL(glLightfv(id, GL_SPECULAR, c));
        ColorOf(l.ambient, c);
        GL_CALL(glLightfv(id, GL_AMBIENT, c));
        if (l.type == LightType::Directional) {
            const float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            GL_CALL(glLightfv(id, GL_POSITION, p));
            GL_CALL(glLightf(id, GL_SPOT_CUTOFF, 180.0f));
        } else {
            const float p[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
            GL_CALL(glLightfv(id, GL_POSITION, p));
            if (l.type == LightType::Spot) {
                const float d[3] = {l.direction.x, l.direction.y, l.direction.z};
                GL_CALL(glLightfv(id, GL_SPOT_DIRECTION, d));
                const float cutoff = std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f);
                GL_CALL(glLightf(id, GL_SPOT_CUTOFF, cutoff));
                GL_CALL(glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f)));
            } else {
                GL_CALL(glLightf(id, GL_SPOT_CUTOFF, 180.0f));
            }
        }
        const bool noAttenuation = l.type == LightType::Directional ||
                                   (l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0);
        GL_CALL(glLightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : l.attenuation0));
        GL_CALL(glLightf(id, GL_LINEAR_ATTENUATION, noAttenuation ? 0.0f : l.attenuation1));
        GL_CALL(glLightf(id, GL_QUADRATIC_ATTENUATION, noAttenuation ? 0.0f : l.attenuation2));
    }
    ColorOf(now.ambient, c);
    GL_CALL(glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c));
    // With the colour material off while the material is sent, a vertex colour seen before cannot
    // stand in for the material's diffuse colour.
    SetCap(kCapColorMaterial, false);
    ColorOf(material_.ambient, c);
    GL_CALL(glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c));
    ColorOf(material_.diffuse, c);
    GL_CALL(glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c));
    ColorOf(now.specular ? material_.specular : ColorF{}, c);
    GL_CALL(glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c));
    ColorOf(material_.emissive, c);
    GL_CALL(glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c));
    GL_CALL(glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f)));
    if (now.colorMaterial) {
        GL_CALL(glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE));
        SetCap(kCapColorMaterial, true);
    }
    m.lighting = now;
    m.lightingKnown = true;
}

bool GlDevice::EnsureToonProgram() {
    if (impl_->toonTried) return impl_->toonProgram != 0;
    impl_->toonTried = true;
    GlApi& gl = impl_->gl;
    auto compile = [&](GLenum kind, const char* src) -> GLuint {
        GLuint sh = GL_CALL(gl.CreateShader(kind));
        GL_CALL(gl.ShaderSource(sh, 1, &src, nullptr));
        GL_CALL(gl.CompileShader(sh));
        GLint ok = 0;
        GL_CALL(gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok));
        if (!ok) {
            GL_CALL(gl.DeleteShader(sh));
            return 0;
        }
        return sh;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kToonVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kToonFragment);
    if (vs && fs) {
        GLuint prog = GL_CALL(gl.CreateProgram());
        GL_CALL(gl.AttachShader(prog, vs));
        GL_CALL(gl.AttachShader(prog, fs));
        GL_CALL(gl.LinkProgram(prog));
        GLint ok = 0;
        GL_CALL(gl.GetProgramiv(prog, GL_LINK_STATUS, &ok));
        if (ok) {
            impl_->toonProgram = prog;
        } else {
            GL_CALL(gl.DeleteProgram(prog));
        }
    }
    if (vs) GL_CALL(gl.DeleteShader(vs));
    if (fs) GL_CALL(gl.DeleteShader(fs));
    if (impl_->toonProgram) {
        const GLuint p = impl_->toonProgram;
        impl_->uInvWorld[0] = GL_CALL(gl.GetUniformLocation(p, "uInvWorld0"));
        impl_->uInvWorld[1] = GL_CALL(gl.GetUniformLocation(p, "uInvWorld1"));
        impl_->uInvWorld[2] = GL_CALL(gl.GetUniformLocation(p, "uInvWorld2"));
        impl_->uToLight = GL_CALL(gl.GetUniformLocation(p, "uToLight"));
        impl_->uLightDiffuse = GL_CALL(gl.GetUniformLocation(p, "uLightDiffuse"));
        impl_->uMaterialDiffuse = GL_CALL(gl.GetUniformLocation(p, "uMaterialDiffuse"));
        impl_->uRamp = GL_CALL(gl.GetUniformLocation(p, "uRamp"));
        impl_->uTexture = GL_CALL(gl.GetUniformLocation(p, "uTexture"));
    }
    TakeGlError();
    return impl_->toonProgram != 0;
}

void GlDevice::ApplyToon() {
    GlApi& gl = impl_->gl;
    if (impl_->mirror.program != static_cast<GLint>(impl_->toonProgram)) {
        GL_CALL(gl.UseProgram(impl_->toonProgram));
        impl_->mirror.program = static_cast<GLint>(impl_->toonProgram);
    }
    float rows[3][3];
    InverseRows3(transforms_[EnumIndex(TransformKind::World)], rows);
    for (int i = 0; i < 3; ++i) GL_CALL(gl.Uniform3fv(impl_->uInvWorld[i], 1, rows[i]));
    const ToonShading& t = *toon_;
    const float toLight[3] = {-t.lightDirection.x, -t.lightDirection.y, -t.lightDirection.z};
    GL_CALL(gl.Uniform3fv(impl_->uToLight, 1, toLight));
    float c[4];
    ColorOf(t.lightDiffuse, c);
    GL_CALL(gl.Uniform4fv(impl_->uLightDiffuse, 1, c));
    ColorOf(t.materialDiffuse, c);
    GL_CALL(gl.Uniform4fv(impl_->uMaterialDiffuse, 1, c));
    GL_CALL(gl.Uniform1i(impl_->uRamp, 2));
    GL_CALL(gl.Uniform1i(impl_->uTexture, 3));
}

Result GlDevice::DoDraw(const DrawCall& call) {
    MakeCurrent();
    // Unfiltered, every draw sends again all it needs, as the device did before it filtered:
    // only the render states were compared with the last ones sent.
    const bool filtering = stateFiltering_;
    if (!filtering) {
        const GlMirror kept = impl_->mirror;
        Forget();
        GlMirror& m = impl_->mirror;
        for (uint32_t cap : {kCapDepthTest, kCapAlphaTest, kCapBlend, kCapCullFace, kCapLineSmooth, kCapScissorTest})
            m.caps[cap] = kept.caps[cap];
        m.depthFunc = kept.depthFunc;
        m.depthMask = kept.depthMask;
        m.alphaFunc = kept.alphaFunc;
        m.alphaRef = kept.alphaRef;
        m.blend = kept.blend;
        m.cullFace = kept.cullFace;
        m.shadeModel = kept.shadeModel;
        m.polygonMode = kept.polygonMode;
    }
    GlApi& gl = impl_->gl;
    GlMirror& m = impl_->mirror;
    const uint32_t flags = call.format.flags;
    const uint32_t units = caps_.maxTextureStages;
    const bool rhw = (flags & kVertexPositionRhw) != 0;
    const bool toon = toon_.has_value() && !rhw && (flags & kVertexNormal) && units > 3 && EnsureToonProgram();

    // Textures first: uploads select units. Only the units the draw uses are touched.
    uint32_t coordUnits = 1;  // units whose texture coordinates the draw sends
    bool opaqueFragments = false;
    if (toon) {
        // The program samples the ramp on unit 2 and the texture on unit 3.
        for (uint32_t s = filtering ? 2 : 0; s < (filtering ? 4 : units); ++s)
            if (Result r = BindStage(s, s == 2 || s == 3); Failed(r)) return r;
    } else {
        uint32_t activeStages = 0;
        while (activeStages < units &&
               stageStates_[activeStages][EnumIndex(StageState::ColorOp)] != EnumIndex(StageOp::Disable))
            ++activeStages;
        for (uint32_t s = 0; s < activeStages; ++s)
            if (Result r = BindStage(s, true); Failed(r)) return r;
        ApplyCombiners(activeStages);
        coordUnits = std::max(activeStages, 1u);
        opaqueFragments = renderStates_[EnumIndex(RenderState::AlphaBlendEnable)] != 0 && FragmentsOpaque(call, activeStages);
    }
    if (!filtering) coordUnits = units;
    ApplyRenderStates(opaqueFragments);

    const uint32_t tw = TargetWidth(), th = TargetHeight();
    const bool windowRows = DrawsWindowRows();
    auto viewport = [&](GLint x, GLint y, GLsizei w, GLsizei h, float zNear, float zFar) {
        const std::array<GLint, 4> box{x, y, w, h};
        if (m.viewport != box) {
            GL_CALL(glViewport(x, y, w, h));
            m.viewport = box;
        }
        if (m.depthNear != zNear || m.depthFar != zFar) {
            GL_CALL(glDepthRange(zNear, zFar));
            m.depthNear = zNear;
            m.depthFar = zFar;
        }
    };
    if (rhw) {
        // Pre-transformed vertices are target pixels: no viewport scaling, no transforms.
        viewport(0, 0, static_cast<GLsizei>(tw), static_cast<GLsizei>(th), 0.0f, 1.0f);
        LoadMatrix(GL_PROJECTION, Matrix4::Identity());
        LoadMatrix(GL_MODELVIEW, Matrix4::Identity());
        SetCap(kCapLighting, false);
        SetCap(kCapColorMaterial, false);
    } else {
        viewport(static_cast<GLint>(viewport_.x),
                 GlRow(static_cast<int32_t>(viewport_.y), static_cast<int32_t>(viewport_.height)),
                 static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height), viewport_.minZ,
                 viewport_.maxZ);
        LoadMatrix(GL_PROJECTION, transforms_[EnumIndex(TransformKind::Projection)] *
                                      ClipFix(viewport_.width, viewport_.height, windowRows));
        if (toon) {
            SetCap(kCapLighting, false);
            SetCap(kCapColorMaterial, false);
        } else {
            ApplyLighting(call);
        }
        LoadMatrix(GL_MODELVIEW, transforms_[EnumIndex(TransformKind::World)] * transforms_[EnumIndex(TransformKind::View)]);
    }

    // Our own vertex layout: colours swizzled from ARGB words, screen positions to clip space.
    auto& out = impl_->scratch;
    out.resize(call.vertexCount);
    const float sx = 2.0f / static_cast<float>(std::max(tw, 1u)), sy = 2.0f / static_cast<float>(std::max(th, 1u));
    const float shift = 0.5f - kTieBreak;
    for (uint32_t i = 0; i < call.vertexCount; ++i) {
        const uint8_t* p = call.vertices + static_cast<size_t>(i) * call.format.stride;
        GlVertex& v = out[i];
        if (rhw) {
            const float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8), r = ReadFloat(p + 12);
            const float w = (r > 0.0f && std::isfinite(r)) ? 1.0f / r : 1.0f;
            v.pos[0] = ((x + shift) * sx - 1.0f) * w;
            v.pos[1] = (windowRows ? 1.0f - (y + shift) * sy : (y + shift) * sy - 1.0f) * w;
            v.pos[2] = (2.0f * z - 1.0f) * w;
            v.pos[3] = w;
            p += 16;
        } else {
            v.pos[0] = ReadFloat(p);
            v.pos[1] = ReadFloat(p + 4);
            v.pos[2] = ReadFloat(p + 8);
            v.pos[3] = 1.0f;
            p += 12;
        }
        if (flags & kVertexNormal) {
            v.normal[0] = ReadFloat(p);
            v.normal[1] = ReadFloat(p + 4);
            v.normal[2] = ReadFloat(p + 8);
            p += 12;
        } else {
            v.normal[0] = 0;
            v.normal[1] = 0;
            v.normal[2] = 1;
        }
        uint32_t argb = 0xFFFFFFFFu;
        if (flags & kVertexDiffuse) {
            std::memcpy(&argb, p, 4);
            p += 4;
        }
        v.color[0] = static_cast<uint8_t>(argb >> 16);
        v.color[1] = static_cast<uint8_t>(argb >> 8);
        v.color[2] = static_cast<uint8_t>(argb);
        v.color[3] = static_cast<uint8_t>(argb >> 24);
        if (flags & kVertexTex1) {
            v.uv[0] = ReadFloat(p);
            v.uv[1] = ReadFloat(p + 4);
        } else {
            v.uv[0] = v.uv[1] = 0;
        }
    }

    // The arrays stay on and point into the scratch, which keeps its place while it is big enough.
    const GLsizei stride = sizeof(GlVertex);
    SetCap(kCapVertexArray, true);
    SetCap(kCapColorArray, true);
    SetCap(kCapNormalArray, true);
    if (m.vertexPointer != out[0].pos) {
        GL_CALL(glVertexPointer(4, GL_FLOAT, stride, out[0].pos));
        m.vertexPointer = out[0].pos;
    }
    if (m.colorPointer != out[0].color) {
        GL_CALL(glColorPointer(4, GL_UNSIGNED_BYTE, stride, out[0].color));
        m.colorPointer = out[0].color;
    }
    if (m.normalPointer != out[0].normal) {
        GL_CALL(glNormalPointer(GL_FLOAT, stride, out[0].normal));
        m.normalPointer = out[0].normal;
    }
    for (uint32_t s = 0; s < units; ++s) {
        GlUnitMirror& unit = m.units[s];
        const bool used = s < coordUnits;
        if (unit.coords != (used ? 1 : 0)) {
            SelectClientUnit(s);
            if (used) GL_CALL(glEnableClientState(GL_TEXTURE_COORD_ARRAY));
            else GL_CALL(glDisableClientState(GL_TEXTURE_COORD_ARRAY));
            unit.coords = used ? 1 : 0;
        }
        if (used && unit.coordPointer != out[0].uv) {
            SelectClientUnit(s);
            GL_CALL(glTexCoordPointer(2, GL_FLOAT, stride, out[0].uv));
            unit.coordPointer = out[0].uv;
        }
    }
    if (toon) {
        ApplyToon();
    } else if (m.program != 0) {
        GL_CALL(gl.UseProgram(0));
        m.program = 0;
    }

    const GLenum mode = GlMode(call.type);
    const GLsizei used = static_cast<GLsizei>(ElementsUsed(call.type, call.primitiveCount));
    if (call.indices)
        GL_CALL(glDrawElements(mode, used, GL_UNSIGNED_SHORT, call.indices));
    else
        GL_CALL(glDrawArrays(mode, 0, used));
    if (filtering) return kOk;

    // Unfiltered: nothing stays set for the next draw, and each draw asks for its errors.
    if (toon) GL_CALL(gl.UseProgram(0));
    GL_CALL(glDisableClientState(GL_VERTEX_ARRAY));
    GL_CALL(glDisableClientState(GL_COLOR_ARRAY));
    GL_CALL(glDisableClientState(GL_NORMAL_ARRAY));
    for (uint32_t s = 0; s < units; ++s) {
        GL_CALL(gl.ClientActiveTexture(GL_TEXTURE0 + s));
        GL_CALL(glDisableClientState(GL_TEXTURE_COORD_ARRAY));
        m.units[s].coords = 0;
    }
    m.caps[kCapVertexArray] = m.caps[kCapColorArray] = m.caps[kCapNormalArray] = 0;
    m.clientUnit = static_cast<GLint>(units - 1);
    if (toon) m.program = 0;
    return TakeGlError();
}

// ---------------------------------------------------------------------------------------------
// Cursor.

Result GlDevice::DoSetCursorProperties(uint32_t hotX, uint32_t hotY, Texture& image) {
    std::vector<uint32_t> pixels(static_cast<size_t>(image.Width()) * image.Height());
    {
        std::lock_guard<std::mutex> g(image.Mutex());
        for (uint32_t y = 0; y < image.Height(); ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * image.Width()], image.PixelsLocked() + size_t{y} * image.Pitch(),
                        size_t{image.Width()} * 4);
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.Width()), static_cast<int>(image.Height()), 32,
        static_cast<int>(image.Width() * 4), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return kErrOutOfMemory;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(hotX), static_cast<int>(hotY));
    SDL_FreeSurface(surface);
    if (!cursor) return kErrNotAvailable;  // e.g. a video driver without cursors
    SDL_SetCursor(cursor);
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
    impl_->cursor = cursor;
    return kOk;
}

void GlDevice::DoSetCursorPosition(int32_t x, int32_t y) { SDL_WarpMouseInWindow(window_, x, y); }

void GlDevice::DoShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace qzgpu
