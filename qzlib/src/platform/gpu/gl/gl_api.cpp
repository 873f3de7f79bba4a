/*
 * Fills a GlApi with function pointers looked up by name through SDL. Load passes each member to
 * Get, which tries the names in turn and notes the first function that none of them found. A
 * context must be current before Load runs.
 */
#include "platform/gpu/gl/gl_api.h"

namespace qzgpu {

namespace {

// Core name first, then the extension names a GL 2.1 driver offers the same call under.
template <typename F>
bool Get(F& fn, std::initializer_list<const char*> names, std::string& missing) {
    // Stops at the first name that resolves. If none does, fn ends up null from the last attempt.
    for (const char* n : names) {
        fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(n));
        if (fn) return true;
    }
    // Only the first failure is recorded, under its core name, even if the extension name was
    // tried too.
    if (missing.empty()) missing = *names.begin();
    return false;
}

}  // namespace

bool GlApi::Load(std::string& missing) {
    // Needed because Get writes only to an empty string; text left from an earlier call would hide
    // the new failure.
    missing.clear();
    bool ok = true;
    // The &= evaluates Get even when ok is already false, so one missing function does not stop
    // the rest from being loaded.
    ok &= Get(ActiveTexture, {"glActiveTexture", "glActiveTextureARB"}, missing);
    ok &= Get(ClientActiveTexture, {"glClientActiveTexture", "glClientActiveTextureARB"}, missing);
    ok &= Get(BlendFuncSeparate, {"glBlendFuncSeparate", "glBlendFuncSeparateEXT"}, missing);
    ok &= Get(GenFramebuffers, {"glGenFramebuffers", "glGenFramebuffersEXT"}, missing);
    ok &= Get(DeleteFramebuffers, {"glDeleteFramebuffers", "glDeleteFramebuffersEXT"}, missing);
    ok &= Get(BindFramebuffer, {"glBindFramebuffer", "glBindFramebufferEXT"}, missing);
    ok &= Get(FramebufferTexture2D, {"glFramebufferTexture2D", "glFramebufferTexture2DEXT"}, missing);
    ok &= Get(FramebufferRenderbuffer, {"glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT"}, missing);
    ok &= Get(CheckFramebufferStatus, {"glCheckFramebufferStatus", "glCheckFramebufferStatusEXT"}, missing);
    ok &= Get(GenRenderbuffers, {"glGenRenderbuffers", "glGenRenderbuffersEXT"}, missing);
    ok &= Get(DeleteRenderbuffers, {"glDeleteRenderbuffers", "glDeleteRenderbuffersEXT"}, missing);
    ok &= Get(BindRenderbuffer, {"glBindRenderbuffer", "glBindRenderbufferEXT"}, missing);
    ok &= Get(RenderbufferStorage, {"glRenderbufferStorage", "glRenderbufferStorageEXT"}, missing);
    ok &= Get(RenderbufferStorageMultisample,
              {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"}, missing);
    ok &= Get(BlitFramebuffer, {"glBlitFramebuffer", "glBlitFramebufferEXT"}, missing);
    ok &= Get(GenerateMipmap, {"glGenerateMipmap", "glGenerateMipmapEXT"}, missing);
    // No fallback names from here to Uniform4fv: the older ARB shader calls differ in name and
    // handle type, so they could not simply stand in.
    ok &= Get(CreateShader, {"glCreateShader"}, missing);
    ok &= Get(DeleteShader, {"glDeleteShader"}, missing);
    ok &= Get(ShaderSource, {"glShaderSource"}, missing);
    ok &= Get(CompileShader, {"glCompileShader"}, missing);
    ok &= Get(GetShaderiv, {"glGetShaderiv"}, missing);
    ok &= Get(CreateProgram, {"glCreateProgram"}, missing);
    ok &= Get(DeleteProgram, {"glDeleteProgram"}, missing);
    ok &= Get(AttachShader, {"glAttachShader"}, missing);
    ok &= Get(LinkProgram, {"glLinkProgram"}, missing);
    ok &= Get(GetProgramiv, {"glGetProgramiv"}, missing);
    ok &= Get(UseProgram, {"glUseProgram"}, missing);
    ok &= Get(GetUniformLocation, {"glGetUniformLocation"}, missing);
    ok &= Get(Uniform1i, {"glUniform1i"}, missing);
    ok &= Get(Uniform3fv, {"glUniform3fv"}, missing);
    ok &= Get(Uniform4fv, {"glUniform4fv"}, missing);
    // Queries became core in OpenGL 1.5, and the ARB extension offers them with the same
    // signatures.
    ok &= Get(GenQueries, {"glGenQueries", "glGenQueriesARB"}, missing);
    ok &= Get(DeleteQueries, {"glDeleteQueries", "glDeleteQueriesARB"}, missing);
    ok &= Get(BeginQuery, {"glBeginQuery", "glBeginQueryARB"}, missing);
    ok &= Get(EndQuery, {"glEndQuery", "glEndQueryARB"}, missing);
    ok &= Get(GetQueryObjectuiv, {"glGetQueryObjectuiv", "glGetQueryObjectuivARB"}, missing);
    // A separate string and an ignored result keep this lookup out of both missing and ok, so Load
    // can succeed with ProvokingVertex null.
    std::string optional;
    Get(ProvokingVertex, {"glProvokingVertex", "glProvokingVertexEXT"}, optional);
    return ok;
}

}  // namespace qzgpu
