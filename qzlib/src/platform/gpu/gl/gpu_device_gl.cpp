#include "platform/gpu/gl/gpu_device_gl.h"

#include "platform/gpu/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
// the two pixel-centre conventions. Textures are stored top row first, the window bottom row
// first: on the window y keeps its sense. Row-vector form.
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
    std::array<uint32_t, static_cast<size_t>(SamplerState::Count)> sampler{};

private:
    std::shared_ptr<GlShared> shared_;
};

GlTextureBackend* BackendOf(Texture& t) { return static_cast<GlTextureBackend*>(t.Backend()); }

}  // namespace

struct GlDevice::Impl {
    GlApi gl;
    SDL_GLContext context = nullptr;
    bool ownsWindow = false;
    std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();

    // Frames go straight into the window's back buffer when it has the back buffer's size;
    // otherwise into a back buffer of our own that Present scales into the window.
    bool direct = false;
    int surfaceWidth = 0, surfaceHeight = 0;  // the window's drawable size when the device was made
    GLuint bbFbo = 0, bbColor = 0, bbDepth = 0;  // our own back buffer (0 when direct), single sample
    GLuint msFbo = 0, msColor = 0, msDepth = 0;  // drawn into when antialiased
    bool bbKeepsAlpha = false;
    GLuint white = 0;

    GLuint toonProgram = 0;
    bool toonTried = false;
    GLint uInvWorld[3] = {-1, -1, -1};
    GLint uToLight = -1, uLightDiffuse = -1, uMaterialDiffuse = -1, uRamp = -1, uTexture = -1;

    SDL_Cursor* cursor = nullptr;
    std::vector<GlVertex> scratch;
    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> applied{};
    bool appliedValid = false;
};

GlDevice::GlDevice(const PresentParams& params, const Caps& caps, std::unique_ptr<Impl> impl)
    : DeviceCommon(params, caps), impl_(std::move(impl)) {
    impl_->shared->owner = std::this_thread::get_id();
    impl_->shared->device = this;
}

GlDevice::~GlDevice() {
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
        if (impl_->white) glDeleteTextures(1, &impl_->white);
        if (impl_->toonProgram) impl_->gl.DeleteProgram(impl_->toonProgram);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(impl_->context);
    } else {
        std::lock_guard<std::mutex> g(impl_->shared->mutex);
        impl_->shared->alive = false;
        impl_->shared->device = nullptr;
    }
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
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
    std::unique_ptr<GlDevice> dev(new GlDevice(params, caps, std::move(impl)));
    undo.armed = false;  // the device owns everything now
    dev->window_ = window;
    SDL_GL_GetDrawableSize(window, &raw->surfaceWidth, &raw->surfaceHeight);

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
    auto make = [&](GLuint& fbo, GLuint& color, GLuint& depth, GLsizei samples, GLenum colorFormat) {
        gl.GenFramebuffers(1, &fbo);
        gl.GenRenderbuffers(1, &color);
        gl.GenRenderbuffers(1, &depth);
        gl.BindRenderbuffer(GL_RENDERBUFFER, color);
        if (samples > 1)
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, w, h);
        else
            gl.RenderbufferStorage(GL_RENDERBUFFER, colorFormat, w, h);
        gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples > 1)
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    impl_->direct = WindowFits(params);
    // The back buffer keeps no alpha (reads back as opaque); RGBA only where RGB cannot be drawn to.
    impl_->bbKeepsAlpha = false;
    if (!impl_->direct && !make(impl_->bbFbo, impl_->bbColor, impl_->bbDepth, 0, GL_RGB8)) {
        DestroyBackBuffer();
        impl_->bbKeepsAlpha = true;
        if (!make(impl_->bbFbo, impl_->bbColor, impl_->bbDepth, 0, GL_RGBA8)) {
            DestroyBackBuffer();
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            TakeGlError();
            return kErrNotAvailable;
        }
    }
    if (params.multisamples > 1) {
        GLenum fmt = impl_->bbKeepsAlpha ? GL_RGBA8 : GL_RGB8;
        if (impl_->direct) {
            // A multisampled buffer resolves only into a buffer of its own format.
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            GLint alphaBits = 0;
            glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
            fmt = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
        }
        if (!make(impl_->msFbo, impl_->msColor, impl_->msDepth, static_cast<GLsizei>(params.multisamples), fmt)) {
            DestroyBackBuffer();
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            TakeGlError();
            return kErrNotAvailable;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo ? impl_->msFbo : impl_->bbFbo);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    impl_->appliedValid = false;
    return TakeGlError();
}

void GlDevice::DestroyBackBuffer() {
    GlApi& gl = impl_->gl;
    for (GLuint* f : {&impl_->bbFbo, &impl_->msFbo})
        if (*f) {
            gl.DeleteFramebuffers(1, f);
            *f = 0;
        }
    for (GLuint* r : {&impl_->bbColor, &impl_->bbDepth, &impl_->msColor, &impl_->msDepth})
        if (*r) {
            gl.DeleteRenderbuffers(1, r);
            *r = 0;
        }
}

void GlDevice::ResolveBackBuffer() {
    if (!impl_->msFbo) return;
    GlApi& gl = impl_->gl;
    const GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    glDisable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->bbFbo);
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    impl_->appliedValid = false;
    BindTargetFramebuffer();
}

uint32_t GlDevice::TargetFramebuffer() const {
    if (renderTarget_) {
        auto* b = BackendOf(*renderTarget_);
        return b ? b->fbo : 0;
    }
    return impl_->msFbo ? impl_->msFbo : impl_->bbFbo;
}

bool GlDevice::WindowFits(const PresentParams& params) const {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    if (static_cast<uint32_t>(ww) != params.width || static_cast<uint32_t>(wh) != params.height) return false;
    // SDL's offscreen driver keeps the surface it made the window with, whatever size the window
    // is given later.
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && std::strcmp(driver, "offscreen") == 0) ||
           (impl_->surfaceWidth == ww && impl_->surfaceHeight == wh);
}

void GlDevice::BindTargetFramebuffer() { impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer()); }

bool GlDevice::DrawsIntoWindow() const { return impl_->direct; }

bool GlDevice::DrawsWindowRows() const { return !renderTarget_ && impl_->direct; }

int32_t GlDevice::GlRow(int32_t top, int32_t height) const {
    return DrawsWindowRows() ? static_cast<int32_t>(TargetHeight()) - top - height : top;
}

Result GlDevice::EnsureRenderTarget(Texture& texture) {
    GlApi& gl = impl_->gl;
    auto* b = BackendOf(texture);
    if (!b) return kErrInvalidCall;
    if (b->fbo) return kOk;
    const GlPixelFormat pf = PixelFormatOf(texture.GetFormat());
    glGenTextures(1, &b->tex);
    glBindTexture(GL_TEXTURE_2D, b->tex);
    {
        std::lock_guard<std::mutex> g(texture.Mutex());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, static_cast<GLsizei>(texture.Width()),
                     static_cast<GLsizei>(texture.Height()), 0, pf.format, pf.type, texture.PixelsLocked());
        texture.ClearDirtyLocked();
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    b->sampler.fill(kUnset);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.GenRenderbuffers(1, &b->depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, b->depth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(texture.Width()),
                           static_cast<GLsizei>(texture.Height()));
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.GenFramebuffers(1, &b->fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, b->fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b->tex, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b->depth);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    BindTargetFramebuffer();
    Result r = TakeGlError();
    if (Failed(r)) return r;
    return complete ? kOk : kErrNotAvailable;
}

Result GlDevice::DoSetRenderTarget(const TexturePtr& target) {
    MakeCurrent();
    if (target) {
        if (Result r = EnsureRenderTarget(*target); Failed(r)) return r;
        impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, BackendOf(*target)->fbo);
    } else {
        impl_->gl.BindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo ? impl_->msFbo : impl_->bbFbo);
    }
    return TakeGlError();
}

Result GlDevice::ReadTargetIntoTexture(Texture& texture) {
    if (!OnOwnerThread()) return kErrWrongThread;
    MakeCurrent();
    if (Result r = EnsureRenderTarget(texture); Failed(r)) return r;
    GlApi& gl = impl_->gl;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, BackendOf(texture)->fbo);
    {
        std::lock_guard<std::mutex> g(texture.Mutex());
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(texture.Pitch() / 4));
        glReadPixels(0, 0, static_cast<GLsizei>(texture.Width()), static_cast<GLsizei>(texture.Height()), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, texture.MutablePixelsLocked());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        texture.ClearDirtyLocked();
    }
    BindTargetFramebuffer();
    return TakeGlError();
}

Result GlDevice::DoReadPixels(const TexturePtr& target, const Rect& area, void* dst, uint32_t dstPitch) {
    MakeCurrent();
    GlApi& gl = impl_->gl;
    GLuint fbo = impl_->bbFbo;
    // The window's alpha is whatever its visual keeps.
    bool forceOpaque = impl_->bbKeepsAlpha || impl_->direct;
    if (target) {
        if (Result r = EnsureRenderTarget(*target); Failed(r)) return r;
        fbo = BackendOf(*target)->fbo;
        forceOpaque = false;  // an X8R8G8B8 target has no alpha to read: GL answers 1
    } else {
        ResolveBackBuffer();
    }
    const GLsizei w = area.right - area.left, h = area.bottom - area.top;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    auto* out = static_cast<uint8_t*>(dst);
    if (!target && impl_->direct) {
        for (GLsizei y = 0; y < h; ++y)
            glReadPixels(area.left, GlRow(area.top + y, 1), w, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         out + static_cast<size_t>(y) * dstPitch);
    } else if (dstPitch % 4 == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(dstPitch / 4));
        glReadPixels(area.left, area.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        for (GLsizei y = 0; y < h; ++y)
            glReadPixels(area.left, area.top + y, w, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         out + static_cast<size_t>(y) * dstPitch);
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
    MakeCurrent();
    if (impl_->ownsWindow) {
        SDL_SetWindowFullscreen(window_, params.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!params.fullscreen)
            SDL_SetWindowSize(window_, static_cast<int>(params.width), static_cast<int>(params.height));
    }
    DeleteDeadObjects();
    ApplySwapInterval(params);
    // The renderer sees the same thing as a real device loss: a new back buffer, fresh state.
    renderTarget_.reset();
    Result r = CreateBackBuffer(params);
    impl_->appliedValid = false;
    return r;
}

Result GlDevice::DoPresent() {
    MakeCurrent();
    GlApi& gl = impl_->gl;
    DeleteDeadObjects();
    ResolveBackBuffer();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    const GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    const bool windowFits = WindowFits(params_);
    if (!impl_->direct) {
        if (ww <= 0 || wh <= 0) {
            ww = w;
            wh = h;
        }
        glDisable(GL_SCISSOR_TEST);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, impl_->bbFbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Our rows run top to bottom; the window's bottom to top.
        gl.BlitFramebuffer(0, 0, w, h, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, (ww == w && wh == h) ? GL_NEAREST : GL_LINEAR);
        impl_->appliedValid = false;
    }
    SDL_GL_SwapWindow(window_);
    // The window changed size under us (a full-screen switch settling): draw the next frames the
    // way that fits it.
    if (windowFits != impl_->direct && !renderTarget_) {
        if (Result r = CreateBackBuffer(params_); Failed(r)) return r;
    }
    BindTargetFramebuffer();
    return TakeGlError();
}

Result GlDevice::DoClear(uint32_t flags, uint32_t argb, float depth, const Rect& area) {
    MakeCurrent();
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, GlRow(area.top, area.bottom - area.top), area.right - area.left, area.bottom - area.top);
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        float c[4];
        ColorOf(argb, c);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(bits);
    impl_->appliedValid = false;
    return TakeGlError();
}

// ---------------------------------------------------------------------------------------------
// Textures.

Result GlDevice::DoCreateTexture(Texture& texture) {
    // Any thread: the GL object is made when the texture is first used on ours.
    texture.SetBackend(std::make_unique<GlTextureBackend>(impl_->shared));
    return kOk;
}

Result GlDevice::EnsureUploaded(Texture& texture) {
    auto* b = BackendOf(texture);
    if (!b) return kErrInvalidCall;
    if (texture.IsRenderTarget()) return EnsureRenderTarget(texture);
    std::lock_guard<std::mutex> g(texture.Mutex());
    const bool fresh = b->tex == 0 || b->generation != ResetGeneration();
    // A texture being written to keeps what it had until it is unlocked.
    if (!fresh && (!texture.IsDirtyLocked() || texture.IsLockedLocked())) {
        glBindTexture(GL_TEXTURE_2D, b->tex);
        return kOk;
    }
    if (b->tex == 0) glGenTextures(1, &b->tex);
    glBindTexture(GL_TEXTURE_2D, b->tex);
    const GlPixelFormat pf = PixelFormatOf(texture.GetFormat());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(texture.Pitch() / BytesPerPixel(texture.GetFormat())));
    const bool mips = (texture.Desc().usage & kUsageAutoMipmap) != 0;
    // While a lock is open another thread may be writing the pixels: make the storage only.
    const bool writing = texture.IsLockedLocked();
    if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, static_cast<GLsizei>(texture.Width()),
                     static_cast<GLsizei>(texture.Height()), 0, pf.format, pf.type,
                     writing ? nullptr : texture.PixelsLocked());
        b->sampler.fill(kUnset);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(texture.Width()),
                        static_cast<GLsizei>(texture.Height()), pf.format, pf.type, texture.PixelsLocked());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (mips) impl_->gl.GenerateMipmap(GL_TEXTURE_2D);
    b->hasMips = mips;
    b->generation = ResetGeneration();
    if (writing) {
        texture.MarkDirtyLocked();  // the pixels follow once the lock is closed
        return TakeGlError();
    }
    texture.ClearDirtyLocked();
    statTexturesUploaded_ += 1;
    statBytesUploaded_ += static_cast<uint32_t>(texture.Pitch() * texture.Height());
    return TakeGlError();
}

void GlDevice::ApplySampler(uint32_t stage, Texture& texture) {
    auto* b = BackendOf(texture);
    const auto& s = samplerStates_[stage];
    auto wrap = [](uint32_t a) -> GLint {
        switch (static_cast<TextureAddress>(a)) {
            case TextureAddress::Wrap: return GL_REPEAT;
            case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
            default: return GL_CLAMP_TO_EDGE;
        }
    };
    const size_t au = EnumIndex(SamplerState::AddressU), av = EnumIndex(SamplerState::AddressV);
    if (b->sampler[au] != s[au]) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s[au]));
    if (b->sampler[av] != s[av]) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s[av]));
    const size_t mag = EnumIndex(SamplerState::MagFilter), min = EnumIndex(SamplerState::MinFilter), mip = EnumIndex(SamplerState::MipFilter);
    const bool linear = s[min] == EnumIndex(TextureFilter::Linear);
    if (b->sampler[mag] != s[mag])
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s[mag] == EnumIndex(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST);
    if (b->sampler[min] != s[min] || b->sampler[mip] != s[mip]) {
        GLint f = linear ? GL_LINEAR : GL_NEAREST;
        if (b->hasMips && s[mip] == EnumIndex(TextureFilter::Point))
            f = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (b->hasMips && s[mip] == EnumIndex(TextureFilter::Linear))
            f = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    }
    b->sampler = s;
}

// Binds stage's texture (or plain white, which is what a stage without a texture samples).
Result GlDevice::BindStage(uint32_t stage, bool useStageTexture) {
    impl_->gl.ActiveTexture(GL_TEXTURE0 + stage);
    const TexturePtr& t = textures_[stage];
    if (useStageTexture && t) {
        if (Result r = EnsureUploaded(*t); Failed(r)) return r;
        glBindTexture(GL_TEXTURE_2D, BackendOf(*t)->tex);
        ApplySampler(stage, *t);
    } else {
        glBindTexture(GL_TEXTURE_2D, impl_->white);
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
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (!fbos.empty()) impl_->gl.DeleteFramebuffers(static_cast<GLsizei>(fbos.size()), fbos.data());
    if (!rbs.empty()) impl_->gl.DeleteRenderbuffers(static_cast<GLsizei>(rbs.size()), rbs.data());
    if (!fbos.empty()) BindTargetFramebuffer();
}

Result GlDevice::TakeGlError() {
    Result r = kOk;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (r != kOk) continue;
        r = e == GL_OUT_OF_MEMORY ? kErrOutOfVideoMemory : kErrDriverInternal;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void GlDevice::ApplyRenderStates() {
    auto& cur = renderStates_;
    auto& was = impl_->applied;
    const bool all = !impl_->appliedValid;
    auto changed = [&](std::initializer_list<RenderState> states) {
        if (all) return true;
        for (RenderState s : states)
            if (was[EnumIndex(s)] != cur[EnumIndex(s)]) return true;
        return false;
    };
    auto v = [&](RenderState s) { return cur[EnumIndex(s)]; };

    if (changed({RenderState::DepthEnable, RenderState::DepthWriteEnable, RenderState::DepthFunc})) {
        if (v(RenderState::DepthEnable)) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GlCompare(v(RenderState::DepthFunc)));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(v(RenderState::DepthWriteEnable) ? GL_TRUE : GL_FALSE);
    }
    if (changed({RenderState::AlphaTestEnable, RenderState::AlphaRef, RenderState::AlphaFunc})) {
        if (v(RenderState::AlphaTestEnable)) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GlCompare(v(RenderState::AlphaFunc)), static_cast<float>(v(RenderState::AlphaRef)) / 255.0f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
    }
    if (changed({RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend,
                 RenderState::SeparateAlphaBlendEnable, RenderState::SrcBlendAlpha, RenderState::DestBlendAlpha})) {
        if (v(RenderState::AlphaBlendEnable)) {
            glEnable(GL_BLEND);
            const GLenum src = GlBlend(v(RenderState::SrcBlend)), dst = GlBlend(v(RenderState::DestBlend));
            if (v(RenderState::SeparateAlphaBlendEnable))
                impl_->gl.BlendFuncSeparate(src, dst, GlBlend(v(RenderState::SrcBlendAlpha)),
                                            GlBlend(v(RenderState::DestBlendAlpha)));
            else
                glBlendFunc(src, dst);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (changed({RenderState::CullMode})) {
        // Our targets are stored top row first, so GL's window winding is the renderer's screen
        // winding: what looks clockwise on screen is counter-clockwise to GL.
        switch (static_cast<CullMode>(v(RenderState::CullMode))) {
            case CullMode::Clockwise:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_FRONT);
                break;
            case CullMode::CounterClockwise:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                break;
            default: glDisable(GL_CULL_FACE); break;
        }
    }
    if (changed({RenderState::ShadeMode}))
        glShadeModel(v(RenderState::ShadeMode) == EnumIndex(ShadeMode::Flat) ? GL_FLAT : GL_SMOOTH);
    if (changed({RenderState::FillMode})) {
        const uint32_t f = v(RenderState::FillMode);
        glPolygonMode(GL_FRONT_AND_BACK,
                      f == EnumIndex(FillMode::Point) ? GL_POINT : f == EnumIndex(FillMode::Wireframe) ? GL_LINE : GL_FILL);
    }
    if (changed({RenderState::AntialiasedLineEnable})) {
        if (v(RenderState::AntialiasedLineEnable))
            glEnable(GL_LINE_SMOOTH);
        else
            glDisable(GL_LINE_SMOOTH);
    }
    if (changed({RenderState::ScissorTestEnable})) {
        if (v(RenderState::ScissorTestEnable))
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    was = cur;
    impl_->appliedValid = true;

    if (v(RenderState::ScissorTestEnable)) {
        Rect r = scissor_;
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        const GLsizei w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
        glScissor(r.left, GlRow(r.top, h), w, h);
    }
}

void GlDevice::ApplyCombiners(uint32_t activeStages) {
    float factor[4];
    ColorOf(renderStates_[EnumIndex(RenderState::TextureFactor)], factor);
    for (uint32_t s = 0; s < caps_.maxTextureStages; ++s) {
        impl_->gl.ActiveTexture(GL_TEXTURE0 + s);
        if (s >= activeStages) {
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        const auto& st = stageStates_[s];
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        auto setup = [&](GLenum combine, GLenum src0, GLenum src1, GLenum op0, GLenum op1, GLenum operand,
                         uint32_t op, uint32_t arg1, uint32_t arg2) {
            switch (static_cast<StageOp>(op)) {
                case StageOp::SelectArg1:
                    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
                    glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(GlSource(arg1)));
                    break;
                case StageOp::SelectArg2:
                    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
                    glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(GlSource(arg2)));
                    break;
                case StageOp::Modulate:
                    glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
                    glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(GlSource(arg1)));
                    glTexEnvi(GL_TEXTURE_ENV, src1, static_cast<GLint>(GlSource(arg2)));
                    break;
                default:  // disabled alpha while the colour runs: pass the alpha on
                    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
                    glTexEnvi(GL_TEXTURE_ENV, src0, GL_PREVIOUS);
                    break;
            }
            glTexEnvi(GL_TEXTURE_ENV, op0, static_cast<GLint>(operand));
            glTexEnvi(GL_TEXTURE_ENV, op1, static_cast<GLint>(operand));
        };
        setup(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_SRC_COLOR,
              st[EnumIndex(StageState::ColorOp)], st[EnumIndex(StageState::ColorArg1)], st[EnumIndex(StageState::ColorArg2)]);
        setup(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_SRC_ALPHA,
              st[EnumIndex(StageState::AlphaOp)], st[EnumIndex(StageState::AlphaArg1)], st[EnumIndex(StageState::AlphaArg2)]);
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1);
    }
}

void GlDevice::ApplyLighting(const DrawCall& call) {
    const bool lit = renderStates_[EnumIndex(RenderState::Lighting)] != 0 && (call.format.flags & kVertexPosition);
    if (!lit) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    glEnable(GL_LIGHTING);
    // Lights are given in world space: place them under the view transform alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&transforms_[EnumIndex(TransformKind::View)].m[0][0]);
    float c[4];
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        const GLenum id = GL_LIGHT0 + i;
        if (!lightEnabled_[i]) {
            glDisable(id);
            continue;
        }
        const Light& l = lights_[i];
        glEnable(id);
        ColorOf(l.diffuse, c);
        glLightfv(id, GL_DIFFUSE, c);
        ColorOf(renderStates_[EnumIndex(RenderState::SpecularEnable)] ? l.specular : ColorF{}, c);
        glLightfv(id, GL_SPECULAR, c);
        ColorOf(l.ambient, c);
        glLightfv(id, GL_AMBIENT, c);
        if (l.type == LightType::Directional) {
            const float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            glLightfv(id, GL_POSITION, p);
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float p[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
            glLightfv(id, GL_POSITION, p);
            if (l.type == LightType::Spot) {
                const float d[3] = {l.direction.x, l.direction.y, l.direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, d);
                const float cutoff = std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f);
                glLightf(id, GL_SPOT_CUTOFF, cutoff);
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        const bool noAttenuation = l.type == LightType::Directional ||
                                   (l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0);
        glLightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : l.attenuation0);
        glLightf(id, GL_LINEAR_ATTENUATION, noAttenuation ? 0.0f : l.attenuation1);
        glLightf(id, GL_QUADRATIC_ATTENUATION, noAttenuation ? 0.0f : l.attenuation2);
    }
    ColorOf(renderStates_[EnumIndex(RenderState::Ambient)], c);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
    ColorOf(material_.ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    ColorOf(material_.diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    ColorOf(renderStates_[EnumIndex(RenderState::SpecularEnable)] ? material_.specular : ColorF{}, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    ColorOf(material_.emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
    // A vertex colour stands in for the material's diffuse colour.
    if (call.format.flags & kVertexDiffuse) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

bool GlDevice::EnsureToonProgram() {
    if (impl_->toonTried) return impl_->toonProgram != 0;
    impl_->toonTried = true;
    GlApi& gl = impl_->gl;
    auto compile = [&](GLenum kind, const char* src) -> GLuint {
        GLuint sh = gl.CreateShader(kind);
        gl.ShaderSource(sh, 1, &src, nullptr);
        gl.CompileShader(sh);
        GLint ok = 0;
        gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            gl.DeleteShader(sh);
            return 0;
        }
        return sh;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kToonVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kToonFragment);
    if (vs && fs) {
        GLuint prog = gl.CreateProgram();
        gl.AttachShader(prog, vs);
        gl.AttachShader(prog, fs);
        gl.LinkProgram(prog);
        GLint ok = 0;
        gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (ok) {
            impl_->toonProgram = prog;
        } else {
            gl.DeleteProgram(prog);
        }
    }
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    if (impl_->toonProgram) {
        const GLuint p = impl_->toonProgram;
        impl_->uInvWorld[0] = gl.GetUniformLocation(p, "uInvWorld0");
        impl_->uInvWorld[1] = gl.GetUniformLocation(p, "uInvWorld1");
        impl_->uInvWorld[2] = gl.GetUniformLocation(p, "uInvWorld2");
        impl_->uToLight = gl.GetUniformLocation(p, "uToLight");
        impl_->uLightDiffuse = gl.GetUniformLocation(p, "uLightDiffuse");
        impl_->uMaterialDiffuse = gl.GetUniformLocation(p, "uMaterialDiffuse");
        impl_->uRamp = gl.GetUniformLocation(p, "uRamp");
        impl_->uTexture = gl.GetUniformLocation(p, "uTexture");
    }
    TakeGlError();
    return impl_->toonProgram != 0;
}

void GlDevice::ApplyToon() {
    GlApi& gl = impl_->gl;
    gl.UseProgram(impl_->toonProgram);
    float rows[3][3];
    InverseRows3(transforms_[EnumIndex(TransformKind::World)], rows);
    for (int i = 0; i < 3; ++i) gl.Uniform3fv(impl_->uInvWorld[i], 1, rows[i]);
    const ToonShading& t = *toon_;
    const float toLight[3] = {-t.lightDirection.x, -t.lightDirection.y, -t.lightDirection.z};
    gl.Uniform3fv(impl_->uToLight, 1, toLight);
    float c[4];
    ColorOf(t.lightDiffuse, c);
    gl.Uniform4fv(impl_->uLightDiffuse, 1, c);
    ColorOf(t.materialDiffuse, c);
    gl.Uniform4fv(impl_->uMaterialDiffuse, 1, c);
    gl.Uniform1i(impl_->uRamp, 2);
    gl.Uniform1i(impl_->uTexture, 3);
}

Result GlDevice::DoDraw(const DrawCall& call) {
    MakeCurrent();
    GlApi& gl = impl_->gl;
    const uint32_t flags = call.format.flags;
    const bool rhw = (flags & kVertexPositionRhw) != 0;
    const bool toon = toon_.has_value() && !rhw && (flags & kVertexNormal) && caps_.maxTextureStages > 3 &&
                      EnsureToonProgram();

    // Textures first: uploads rebind units.
    uint32_t activeStages = 0;
    if (toon) {
        for (uint32_t s = 0; s < caps_.maxTextureStages; ++s)
            if (Result r = BindStage(s, s == 2 || s == 3); Failed(r)) return r;
    } else {
        while (activeStages < caps_.maxTextureStages &&
               stageStates_[activeStages][EnumIndex(StageState::ColorOp)] != EnumIndex(StageOp::Disable))
            ++activeStages;
        for (uint32_t s = 0; s < activeStages; ++s)
            if (Result r = BindStage(s, true); Failed(r)) return r;
        ApplyCombiners(activeStages);
    }
    ApplyRenderStates();

    const uint32_t tw = TargetWidth(), th = TargetHeight();
    // Drawn into the window, y keeps its sense, which mirrors the winding GL sees.
    const bool windowRows = DrawsWindowRows();
    glFrontFace(windowRows ? GL_CW : GL_CCW);
    if (rhw) {
        // Pre-transformed vertices are target pixels: no viewport scaling, no transforms.
        glViewport(0, 0, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
        glDepthRange(0.0, 1.0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    } else {
        glViewport(static_cast<GLint>(viewport_.x),
                   GlRow(static_cast<int32_t>(viewport_.y), static_cast<int32_t>(viewport_.height)),
                   static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
        glDepthRange(viewport_.minZ, viewport_.maxZ);
        const Matrix4 proj =
            transforms_[EnumIndex(TransformKind::Projection)] * ClipFix(viewport_.width, viewport_.height, windowRows);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&proj.m[0][0]);
        if (toon) {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
        } else {
            ApplyLighting(call);
        }
        const Matrix4 modelView = transforms_[EnumIndex(TransformKind::World)] * transforms_[EnumIndex(TransformKind::View)];
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&modelView.m[0][0]);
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

    const GLsizei stride = sizeof(GlVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, stride, out[0].pos);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, out[0].color);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, out[0].normal);
    for (uint32_t s = 0; s < caps_.maxTextureStages; ++s) {
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, out[0].uv);
    }
    if (toon) ApplyToon();

    const GLenum mode = GlMode(call.type);
    const GLsizei used = static_cast<GLsizei>(ElementsUsed(call.type, call.primitiveCount));
    if (call.indices)
        glDrawElements(mode, used, GL_UNSIGNED_SHORT, call.indices);
    else
        glDrawArrays(mode, 0, used);

    if (toon) gl.UseProgram(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (uint32_t s = 0; s < caps_.maxTextureStages; ++s) {
        gl.ClientActiveTexture(GL_TEXTURE0 + s);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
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
