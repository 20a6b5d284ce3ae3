#pragma once
// Draws a draw list through OpenGL ES 2.0 (or the matching subset of desktop GL 2.1): the window's renderer on the
// desktop, and the one the Android host can use in its own GLES context. It knows no window system: the host makes a
// context current and hands over its entry-point loader (SDL_GL_GetProcAddress, eglGetProcAddress), so nothing here
// links libGL or libGLESv2 and one build runs on either.
//
//   auto gl = engine::GlRenderer::create(SDL_GL_GetProcAddress, &error);  // context current on this thread
//   gl->drawFrame(list, drawableWidth, drawableHeight, scale);            // then swap
//
// What it does with the list: each texture is uploaded once from its premultiplied levels (engine/Texture.h; an atlas
// stays one texture; a texture is uploaded again only when its pixels change, and the GL copies of textures nobody
// holds any more are deleted after the frame); quads, solid quads and convex polygons are batched into one vertex
// buffer with per-vertex colour (tint and opacity, premultiplied) and drawn with one call per run of the same texture
// and blend mode; normal blending is premultiplied source-over, additive is one-plus-one. Clips use the stencil
// buffer: the low seven bits hold the depth of nested clips (a pixel is drawn where its value equals the open depth),
// the top bit is scratch for the even-odd fill of a concave polygon. A picture clip keeps the pixels whose alpha is at
// least one half (the fragment shader discards the others while the stencil is written).
//
// renderToImage() draws into an offscreen framebuffer over a picture's pixels and reads the result back: screen
// captures and render-to-texture pictures are then the window's own drawing.
//
// Thread safety: the thread whose context is current, only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Image.h"
#include "engine/Ptr.h"

namespace engine {

class Texture;

namespace gl {
struct Functions;
}

class GlRenderer
{
public:
    using ProcLoader = void* (*)(const char* name);

    // None (and the reason in `error`) when an entry point is missing or the shaders do not build.
    static std::unique_ptr<GlRenderer> create(ProcLoader loader, std::string* error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Clears the bound (default) framebuffer to black and draws `list` over its width × height pixels at `scale`
    // pixels per design point. The caller swaps.
    void drawFrame(const DrawList& list, int width, int height, float scale);
    // Reads back the bound (default) framebuffer, as drawFrame() left it before the swap, into `target` (its size
    // is the frame's): a capture of exactly what the window shows. False when the sizes do not fit.
    bool readFrame(Image& target);
    // Draws `list` over `target`'s pixels offscreen and reads the result back into `target`. False when the
    // framebuffer cannot be made (the target is left as it was).
    bool renderToImage(const DrawList& list, Image& target, float scale);

    // "OpenGL ES 2.0 Mesa …": the context's version string, for the log.
    const std::string& description() const { return description_; }
    // GL draw calls of the last frame (batches) and textures held now; for tests and the benchmark.
    std::size_t lastDrawCalls() const { return drawCalls_; }
    // Milliseconds of the last frame spent inside the driver's buffer uploads and draw calls (with a software GL
    // the driver transforms the vertices there, on this thread): the rest of a frame's drawing is our own work.
    double lastDriverMs() const { return driverMs_; }
    std::size_t textureCount() const { return textures_.size(); }

private:
    struct Vertex
    {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    struct GpuTexture
    {
        std::weak_ptr<Texture> owner;
        std::uint64_t revision = 0;
        unsigned id = 0;
        int width = 0; // of level 0
        int height = 0;
        bool opaque = false;
    };
    struct Batch
    {
        unsigned texture = 0;
        BlendMode blend = BlendMode::Normal;
        bool alphaTest = false;
        bool opaque = false; // blending off: an opaque picture or colour overwrites what is below
    };

    explicit GlRenderer(std::unique_ptr<gl::Functions> functions);
    bool init(std::string* error);
    void draw(const DrawList& list, int width, int height, float scale);
    const GpuTexture* textureFor(const Ptr<Texture>& texture);
    void sweepTextures();
    void use(const Batch& batch);
    void flush();
    void addQuad(const DrawCommand& cmd, const GpuTexture* texture, float scale, int height);
    void addFan(const std::vector<Vec2>& points, Color4B color);
    void stencilShape(const std::vector<Vec2>& points);
    void applyClipTest();
    void readBack(Image& target);

    std::unique_ptr<gl::Functions> gl_;
    std::string description_;
    unsigned programs_[2] = {0, 0}; // plain, alpha test
    int uScale_[2] = {-1, -1};
    unsigned vbo_ = 0;
    unsigned ibo_ = 0;
    unsigned white_ = 0;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    Batch batch_;
    bool batchSet_ = false;
    std::size_t drawCalls_ = 0;
    double driverMs_ = 0;
    int maxTextureSize_ = 2048; // GLES 2 promises 64; the context says what it has
    int clipDepth_ = 0;
    struct OpenClip
    {
        std::vector<Vec2> box; // the clip's bounding quad, to undo it; empty when it raised no pixel
        bool counted = true;   // it took a stencil depth (not when the stencil was full)
    };
    std::vector<OpenClip> clipBounds_;
};

} // namespace engine
