/*
 * Holds the OpenGL functions that must be looked up at run time, as one table of pointers that
 * Load fills and the renderer calls through. The pointers are null until Load has run, and they
 * belong to the context that was current then.
 */
#pragma once
// Entry points beyond OpenGL 1.1, fetched from the context through SDL.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <string>

namespace qzgpu {

// Owns no GL objects, so copying or destroying it has no effect on the context. After a failed
// Load some members may be set and others null.
struct GlApi {
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    // Uses the ARB type for both names, since the core function has the same signature.
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;
    // Test for null before calling, even after Load returned true.
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;  // optional

    // The shader functions are looked up by their OpenGL 2.0 core names only, so Load fails on a
    // driver without them.
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM3FVPROC Uniform3fv = nullptr;
    PFNGLUNIFORM4FVPROC Uniform4fv = nullptr;
    // Occlusion queries (GL 1.5), for counting fragments.
    PFNGLGENQUERIESPROC GenQueries = nullptr;
    PFNGLDELETEQUERIESPROC DeleteQueries = nullptr;
    PFNGLBEGINQUERYPROC BeginQuery = nullptr;
    PFNGLENDQUERYPROC EndQuery = nullptr;
    // Asking for GL_QUERY_RESULT waits until the GPU has finished the query;
    // GL_QUERY_RESULT_AVAILABLE tells whether it would wait.
    PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv = nullptr;

    // Loads everything from the current context; false with the first missing name in `missing`.
    bool Load(std::string& missing);
};

}  // namespace qzgpu
