/*
 * Names the GL calls once, in a macro list, and builds from it a table of function pointers that
 * carry the calls' own names, so a caller with a Functions object writes gl.glClear(...). The
 * pointers start null, and load() has to return true before they are used; it walks the same list,
 * so what is declared and what is loaded cannot drift apart. GL_GLES_PROTOTYPES is set before the
 * Khronos header is included, because the header reads it at that point, and a value defined
 * earlier by the build is kept.
 */
#pragma once
// The OpenGL ES 2.0 entry points the GL renderer calls, loaded at run time from the current context's loader (no
// library is linked: the same code runs on desktop GL through SDL and on GLES through EGL). The types and constants
// come from the Khronos GLES 2 header with its prototypes turned off.
//
// Thread safety: plain function pointers; call them on the thread whose context is current.

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>

#include <string>

namespace engine::gl {

// X(name, type): every entry point, by its GLES 2 name.
#define VELMORA_GL_FUNCTIONS(X)                                                                                        \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                         \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                           \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                               \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                               \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                                     \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                                   \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                             \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                                                                                 \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                               \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                                       \
    X(glClear, PFNGLCLEARPROC)                                                                                         \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                               \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                                                           \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                                 \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                                         \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                                         \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                           \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                         \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                               \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                         \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                             \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                           \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                                       \
    X(glDisable, PFNGLDISABLEPROC)                                                                                     \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                                                           \
    X(glEnable, PFNGLENABLEPROC)                                                                                       \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                                     \
    X(glFinish, PFNGLFINISHPROC)                                                                                       \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                                     \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                           \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                               \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                                     \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                                   \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                             \
    X(glGetError, PFNGLGETERRORPROC)                                                                                   \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                                             \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                                 \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                           \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                                   \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                             \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                                 \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                               \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                             \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                             \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                               \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                             \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                           \
    X(glStencilFunc, PFNGLSTENCILFUNCPROC)                                                                             \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                                             \
    X(glStencilOp, PFNGLSTENCILOPPROC)                                                                                 \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                               \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                                         \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                                                                                 \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                                 \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                                                                 \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                               \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                             \
    X(glViewport, PFNGLVIEWPORTPROC)

// The table of entry points for one context. It holds pointers only: copying it copies addresses,
// and destroying it frees no GL object. Some platforms hand out addresses that hold for one
// context alone, so a table is filled for the context it will be used with. load() stops at the
// first name it cannot find, which leaves the members before it set and those after it null; after
// a false result the table is not fit for use. GlRenderer::create() drops it in that case, and
// otherwise the renderer owns it for its whole life.
struct Functions
{
// Turns a list entry into a member: X(glClear, PFNGLCLEARPROC) becomes "PFNGLCLEARPROC glClear =
// nullptr;". The macro is undefined again right after its use, so it does not leak into the files
// that include this header. To add a GL call, add one line to the list; the member and its loading
// both follow from it. The new call is then required as well, since load() fails on a context that
// lacks it, even if the code that needs it would seldom run.
#define VELMORA_GL_MEMBER(name, type) type name = nullptr;
    // The members stand in list order and load() asks for them in that order, so a loader that
    // finds nothing reports glActiveTexture, the first entry. Name and type in an entry must
    // belong together: load() casts the untyped address to whatever type the entry gives, so the
    // compiler cannot notice a wrong pair, and the call would pass its arguments in the wrong
    // form. The PFN types also carry the platform's calling convention, which a hand-written
    // pointer type could miss.
    VELMORA_GL_FUNCTIONS(VELMORA_GL_MEMBER)
#undef VELMORA_GL_MEMBER

    // Loads every entry point (a framebuffer call missing under its core name is looked up with the EXT suffix, as
    // older desktop drivers name it). False with the first missing name in `missing`.
    bool load(void* (*loader)(const char*), std::string* missing);
};

} // namespace engine::gl
