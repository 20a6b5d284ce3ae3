/*
 * Draws a DrawList with OpenGL, into the window or into an Image. draw() walks the commands in
 * order: use() selects the GL state, addQuad() and addFan() gather triangles, and flush() sends
 * them, so neighbouring commands with the same state share one draw call. Clips are counted per
 * pixel in the low seven stencil bits, and the top bit is a scratch mark for concave shapes.
 * Stencil state and colour masks are not part of a batch, so a flush has to come before they
 * change. Textures are uploaded at first use and deleted once their owner is gone. The context
 * must be current throughout, destruction included.
 */
#include "engine/gl/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/QMLog.h"
#include "engine/Texture.h"
#include "engine/gl/GlFunctions.h"

namespace engine {

namespace gl {

// Fills the table entry by entry and stops at the first name that neither lookup finds. `missing`
// may be null; it is written only on failure.
bool Functions::load(void* (*loader)(const char*), std::string* missing)
{
    auto get = [&](const char* name) -> void* {
        void* p = loader(name);
        // For example, glGenFramebuffers is asked for again as glGenFramebuffersEXT. Names such as
        // glBindRenderbuffer do not contain "Framebuffer", which is why a second test follows.
        if (p == nullptr && std::strstr(name, "Framebuffer") != nullptr) {
            p = loader((std::string(name) + "EXT").c_str());
        }
        if (p == nullptr && std::strstr(name, "Renderbuffer") != nullptr) {
            p = loader((std::string(name) + "EXT").c_str());
        }
        return p;
    };
// The return in this macro leaves load() itself, so the entries after a missing one are not looked
// up.
#define VELMORA_GL_LOAD(name, type)                                                                                    \
    name = reinterpret_cast<type>(get(#name));                                                                         \
    if (name == nullptr) {                                                                                             \
        if (missing != nullptr) {                                                                                      \
            *missing = #name;                                                                                          \
        }                                                                                                              \
        return false;                                                                                                  \
    }
    VELMORA_GL_FUNCTIONS(VELMORA_GL_LOAD)
#undef VELMORA_GL_LOAD
    return true;
}

} // namespace gl

namespace {

// One program for everything: solid colours sample a 1 × 1 white texture, so a solid quad and a picture batch alike.
// Positions are in target pixels from the top left; texels and vertex colours are premultiplied.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_scale;
varying vec2 v_uv;
varying vec4 v_color;
void main()
{
    gl_Position = vec4(a_position.x * u_scale.x - 1.0, 1.0 - a_position.y * u_scale.y, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
}
)";

// The clip variant drops a pixel below half alpha before it reaches the stencil operation, so only
// the solid part of a picture raises the clip depth. ALPHA_TEST is defined by init() for the
// second program.
constexpr const char* kFragmentShader = R"(
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main()
{
    vec4 c = texture2D(u_texture, v_uv) * v_color;
#ifdef ALPHA_TEST
    if (c.a < 0.5) {
        discard;
    }
#endif
    gl_FragColor = c;
}
)";

// A multiple of four, so a full batch holds 16383 whole quads and its highest index, 65531, still
// fits in 16 bits.
constexpr int kMaxVertices = 65532; // 16-bit indices
// The low seven bits of a stencil value hold how many clips contain the pixel, 127 at most; the
// bit above them is the temporary mark of stencilShape(). The two must not overlap.
constexpr GLuint kStencilDepthMask = 0x7F;
constexpr GLuint kStencilScratch = 0x80;

// List coordinates have y upwards and target pixels have it downwards, so y is flipped after
// scaling. With scale 2 and height 200, (10, 30) becomes (20, 140).
Vec2 toPixels(const Vec2& p, float scale, int height)
{
    return {p.x * scale, static_cast<float>(height) - p.y * scale};
}

// Compares the turn at each corner by the sign of a cross product and gives up when two turns
// differ. For (0,0), (4,0), (1,1), (0,4) the first turn is +4 and the second -8, so the shape is
// concave.
bool convex(const std::vector<Vec2>& pts)
{
    if (pts.size() < 3) {
        return false;
    }
    int sign = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[(i + 1) % pts.size()];
        const Vec2& c = pts[(i + 2) % pts.size()];
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Repeated points and points on a straight edge give almost no turn and must not decide
        // the sign.
        if (std::fabs(cross) < 1e-6f) {
            continue;
        }
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) {
            return false;
        }
        sign = s;
    }
    return true;
}

// Needs at least one point. The corners come in order around the box, so addFan() can draw it as
// two triangles.
std::vector<Vec2> boundingQuad(const std::vector<Vec2>& pts)
{
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Vec2& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // One pixel wider on each side: a pixel whose centre is on the shape's edge is inside the box for sure.
    return {{minX - 1, maxY + 1}, {maxX + 1, maxY + 1}, {maxX + 1, minY - 1}, {minX - 1, minY - 1}};
}

// Returns a shader the caller has to delete, or 0 with the driver's message in `error`, which may
// be null.
GLuint compile(gl::Functions& gl, GLenum type, const std::string& source, std::string* error)
{
    const GLuint shader = gl.glCreateShader(type);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // Zeroed first, so it is a valid empty string even if the driver writes no message.
        char log[512] = {};
        gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error != nullptr) {
            *error = std::string("shader does not compile: ") + log;
        }
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Premultiplied, bottom row first (GL's row order), from a straight-alpha picture.
std::vector<std::uint8_t> uploadOrder(const Image& image)
{
    std::vector<std::uint8_t> out(image.rgba.size());
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // Row 0 of the output comes from the last row of the picture; readBack() undoes both this
        // flip and the multiplication by alpha.
        const std::uint8_t* src = &image.rgba[static_cast<std::size_t>(image.height - 1 - y) * stride];
        std::uint8_t* dst = &out[static_cast<std::size_t>(y) * stride];
        for (std::size_t i = 0; i < stride; i += 4) {
            const std::uint8_t a = src[i + 3];
            dst[i + 0] = a == 255 ? src[i + 0] : mul8(src[i + 0], a);
            dst[i + 1] = a == 255 ? src[i + 1] : mul8(src[i + 1], a);
            dst[i + 2] = a == 255 ? src[i + 2] : mul8(src[i + 2], a);
            dst[i + 3] = a;
        }
    }
    return out;
}

// Builds a program from two sources and keeps no shader of its own behind. Returns 0 on failure,
// with the first problem in `error`.
GLuint link(gl::Functions& gl, const std::string& vertex, const std::string& fragment, std::string* error)
{
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex, error);
    // The fragment shader is skipped when the vertex shader failed, so its message cannot replace
    // the first one.
    const GLuint fs = vs != 0 ? compile(gl, GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (vs == 0 || fs == 0) {
        if (vs != 0) {
            gl.glDeleteShader(vs);
        }
        return 0;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    // Locations take effect at link time, so they are bound before glLinkProgram. draw() relies on
    // 0, 1 and 2 for both programs, which lets it set up the attributes once.
    gl.glBindAttribLocation(program, 0, "a_position");
    gl.glBindAttribLocation(program, 1, "a_uv");
    gl.glBindAttribLocation(program, 2, "a_color");
    gl.glLinkProgram(program);
    // GL keeps an attached shader until its program is deleted, so the handles can go now, whether
    // or not the link worked.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        char log[512] = {};
        gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error != nullptr) {
            *error = std::string("shaders do not link: ") + log;
        }
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

// The loader's context must be current, because init() makes GL calls at once. On failure the
// result is null, and the partly built renderer is destroyed here, which deletes what init() had
// already made.
std::unique_ptr<GlRenderer> GlRenderer::create(ProcLoader loader, std::string* error)
{
    auto functions = std::make_unique<gl::Functions>();
    std::string missing;
    // load() names an entry whenever it fails, so `missing` is empty only when there was no loader
    // at all.
    if (loader == nullptr || !functions->load(loader, &missing)) {
        if (error != nullptr) {
            *error = "the GL context lacks " + (missing.empty() ? std::string("a loader") : missing);
        }
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(std::move(functions)));
    if (!renderer->init(error)) {
        return nullptr;
    }
    return renderer;
}

GlRenderer::GlRenderer(std::unique_ptr<gl::Functions> functions) : gl_(std::move(functions)) {}

GlRenderer::~GlRenderer()
{
    // Entries for pictures that were too large have id 0, which glDeleteTextures ignores.
    for (auto& [key, texture] : textures_) {
        gl_->glDeleteTextures(1, &texture.id);
    }
    if (white_ != 0) {
        gl_->glDeleteTextures(1, &white_);
    }
    if (vbo_ != 0) {
        gl_->glDeleteBuffers(1, &vbo_);
    }
    if (ibo_ != 0) {
        gl_->glDeleteBuffers(1, &ibo_);
    }
    for (GLuint program : programs_) {
        if (program != 0) {
            gl_->glDeleteProgram(program);
        }
    }
}

bool GlRenderer::init(std::string* error)
{
    gl::Functions& gl = *gl_;
    // glGetString can return null, so both strings are tested before use.
    const auto* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    description_ =
        std::string(version != nullptr ? version : "?") + " (" + (renderer != nullptr ? renderer : "?") + ")";
    // A GLES version string starts with these nine characters, while a desktop one starts with its
    // number. The result picks the GLSL header below.
    const bool es = version != nullptr && std::strncmp(version, "OpenGL ES", 9) == 0;
    // GLSL ES 1.00 on GLES, GLSL 1.20 on desktop GL: the same language for what these shaders use.
    const std::string header = es ? "#version 100\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\n"
                                    "precision mediump float;\n#endif\n"
                                  : "#version 120\n";
    // Two programs: the one everything draws with, and one that discards pixels of less than half alpha, for
    // writing a picture clip into the stencil (a shader that may discard is slower for every pixel it draws).
    for (int alphaTest = 0; alphaTest < 2; ++alphaTest) {
        // The define goes between header and shader body, because #version has to be the first
        // directive.
        const std::string defines = alphaTest != 0 ? "#define ALPHA_TEST\n" : "";
        const GLuint program = link(gl, header + kVertexShader, header + defines + kFragmentShader, error);
        if (program == 0) {
            return false;
        }
        programs_[alphaTest] = program;
        uScale_[alphaTest] = gl.glGetUniformLocation(program, "u_scale");
        // glUniform1i sets a uniform of the program in use, so the program is selected first. Unit
        // 0 is the one draw() activates.
        gl.glUseProgram(program);
        gl.glUniform1i(gl.glGetUniformLocation(program, "u_texture"), 0);
    }
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    gl.glGenBuffers(1, &vbo_);
    gl.glGenBuffers(1, &ibo_);
    // White times the vertex colour is the vertex colour, so solid shapes need no shader of their
    // own.
    gl.glGenTextures(1, &white_);
    gl.glBindTexture(GL_TEXTURE_2D, white_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps. With its single level the texture would count
    // as incomplete and not sample as white.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL keeps an error until it is read, so this one check covers the set-up calls above.
    if (gl.glGetError() != GL_NO_ERROR) {
        if (error != nullptr) {
            *error = "the GL context refused the renderer's set-up";
        }
        return false;
    }
    return true;
}

// Textures ---------------------------------------------------------------------------------------------------------

const GlRenderer::GpuTexture* GlRenderer::textureFor(const Ptr<Texture>& texture)
{
    // The key is the texture's address, which a new texture may reuse after the old one is
    // destroyed. The entry therefore counts only while its owner lives and its revision matches;
    // otherwise the pixels are uploaded again.
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.revision == texture->revision() && !it->second.owner.expired()) {
        return it->second.id != 0 ? &it->second : nullptr; // none: too large for this GPU, said once
    }
    const Texture::Levels* levels = texture->levels();
    if (levels == nullptr || levels->levels.empty()) {
        return nullptr; // pixels unknown: laid out, not drawn
    }
    if (levels->levels[0].width > maxTextureSize_ || levels->levels[0].height > maxTextureSize_) {
        QM::QMLog::logWarning("engine: a %d x %d picture is larger than this GPU's textures (%d); not drawn",
                              levels->levels[0].width, levels->levels[0].height, maxTextureSize_);
        // The entry is kept with id 0 to remember the refusal: until the revision changes, the
        // lookup above returns null without another warning.
        GpuTexture& entry = textures_[texture.get()];
        if (entry.id != 0) {
            gl_->glDeleteTextures(1, &entry.id);
        }
        entry = GpuTexture{texture, texture->revision(), 0, 0, 0, false};
        texture->releaseLevels();
        return nullptr;
    }
    flush(); // the quads gathered so far are for the texture bound now
    gl::Functions& gl = *gl_;
    GpuTexture& entry = textures_[texture.get()];
    // A changed picture, or a new one at a reused address, takes over the GL texture already in
    // the entry.
    if (entry.id == 0) {
        gl.glGenTextures(1, &entry.id);
    }
    entry.owner = texture;
    entry.revision = texture->revision();
    entry.width = levels->levels[0].width;
    entry.height = levels->levels[0].height;
    entry.opaque = levels->opaque;
    gl.glBindTexture(GL_TEXTURE_2D, entry.id);
    // The levels are premultiplied already, rows from the top: texture row 0 is the picture's top row, and texture
    // coordinates count v downwards to match.
    for (std::size_t i = 0; i < levels->levels.size(); ++i) {
        const Image& level = levels->levels[i];
        gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, level.width, level.height, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, level.rgba.data());
    }
    // Counted before releaseLevels(), after which `levels` must not be read.
    const bool mipmapped = levels->levels.size() > 1;
    texture->releaseLevels(); // the GL copy is the one drawn from now on
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    batchSet_ = false; // the bound texture changed under the batch
    // Points into textures_. Entries are erased only by sweepTextures(), at the end of draw(), so
    // the pointer serves for the current command.
    return &entry;
}

void GlRenderer::sweepTextures()
{
    // Runs after the last flush of draw(), so no gathered quad still needs a texture deleted here.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            if (it->second.id != 0) {
                gl_->glDeleteTextures(1, &it->second.id);
            }
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Batches ----------------------------------------------------------------------------------------------------------

void GlRenderer::use(const Batch& batch)
{
    // An equal batch lets the caller go on adding to the same draw call. When batchSet_ is false
    // the GL state is unknown, and every part of it is set again below.
    if (batchSet_ && batch.texture == batch_.texture && batch.blend == batch_.blend &&
        batch.alphaTest == batch_.alphaTest && batch.opaque == batch_.opaque) {
        return;
    }
    // Quads gathered so far belong to the old state, so they are sent before it changes.
    flush();
    gl::Functions& gl = *gl_;
    if (!batchSet_ || batch.texture != batch_.texture) {
        gl.glBindTexture(GL_TEXTURE_2D, batch.texture);
    }
    if (!batchSet_ || batch.blend != batch_.blend) {
        // Colours already carry their alpha, hence the factor GL_ONE for the source. A
        // half-covered 128 with alpha 128 over 200 gives 128 + 200 * 127 / 255, about 228;
        // additive blending adds the full 200 and stops at 255.
        gl.glBlendFunc(GL_ONE, batch.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    if (!batchSet_ || batch.opaque != batch_.opaque) {
        // Unblended, the driver writes the pixels without reading them: a full-screen background costs far less.
        if (batch.opaque) {
            gl.glDisable(GL_BLEND);
        } else {
            gl.glEnable(GL_BLEND);
        }
    }
    if (!batchSet_ || batch.alphaTest != batch_.alphaTest) {
        gl.glUseProgram(programs_[batch.alphaTest ? 1 : 0]);
    }
    batch_ = batch;
    batchSet_ = true;
}

void GlRenderer::flush()
{
    // State changes flush freely, and with nothing gathered this costs no draw call.
    if (indices_.empty()) {
        return;
    }
    gl::Functions& gl = *gl_;
    const auto start = std::chrono::steady_clock::now();
    // Relies on draw() having bound both buffers. The whole store is replaced each time, so the
    // driver can hand out fresh memory instead of waiting for an earlier draw to finish with the
    // old one.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                    GL_STREAM_DRAW);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint16_t)),
                    indices_.data(), GL_STREAM_DRAW);
    // With an index buffer bound, the last argument is an offset into it, so null means its start.
    gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    // The time the driver calls took on this thread; GL may carry out the drawing later, and that
    // is not included.
    driverMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

// The caller selects the batch with use() first. A null texture means a solid quad, for which the
// whole white texel is used. Corners are in list coordinates and are converted here, unlike the
// points of addFan().
void GlRenderer::addQuad(const DrawCommand& cmd, const GpuTexture* texture, float scale, int height)
{
    if (vertices_.size() + 4 > kMaxVertices) {
        flush();
    }
    // Taken after the possible flush, which restarts the numbering at 0. With three quads
    // gathered, base is 12 and the indices are 12, 13, 14, 12, 14, 15.
    const auto base = static_cast<std::uint16_t>(vertices_.size());
    const Color4B c = cmd.color;
    const auto r = mul8(c.r, c.a), g = mul8(c.g, c.a), b = mul8(c.b, c.a);
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture != nullptr) {
        // The source rectangle is in texture pixels: minX 64 in a texture 256 wide gives u0 =
        // 0.25.
        u0 = cmd.source.minX() / static_cast<float>(texture->width);
        u1 = cmd.source.maxX() / static_cast<float>(texture->width);
        v0 = cmd.source.minY() / static_cast<float>(texture->height);
        v1 = cmd.source.maxY() / static_cast<float>(texture->height);
    }
    // Corners: bottom left, bottom right, top right, top left of the picture; the picture's top is the source's
    // first row.
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toPixels(cmd.corners[i], scale, height);
        vertices_.push_back({p.x, p.y, us[i], vs[i], r, g, b, c.a});
    }
    const std::uint16_t idx[6] = {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
                                  base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)};
    indices_.insert(indices_.end(), idx, idx + 6);
}

// Takes points already in target pixels and joins the first one to each later edge, so n points
// make n - 2 triangles. For a concave outline these triangles overlap or leave the shape, which is
// right only for the inverting pass of stencilShape().
void GlRenderer::addFan(const std::vector<Vec2>& points, Color4B color)
{
    // Too few points enclose no area, and too many could not be indexed even in an empty batch.
    if (points.size() < 3 || points.size() > kMaxVertices) {
        return;
    }
    if (vertices_.size() + points.size() > kMaxVertices) {
        flush();
    }
    const auto base = static_cast<std::uint16_t>(vertices_.size());
    const auto r = mul8(color.r, color.a), g = mul8(color.g, color.a), b = mul8(color.b, color.a);
    for (const Vec2& p : points) {
        vertices_.push_back({p.x, p.y, 0.5f, 0.5f, r, g, b, color.a});
    }
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        indices_.push_back(base);
        indices_.push_back(static_cast<std::uint16_t>(base + i));
        indices_.push_back(static_cast<std::uint16_t>(base + i + 1));
    }
}

// Stencil ----------------------------------------------------------------------------------------------------------

void GlRenderer::applyClipTest()
{
    // Sets the stencil for ordinary drawing at the present clip depth. It does not flush, so the
    // caller has to have sent the quads gathered under the old state.
    gl::Functions& gl = *gl_;
    if (clipDepth_ == 0) {
        gl.glDisable(GL_STENCIL_TEST);
        return;
    }
    gl.glEnable(GL_STENCIL_TEST);
    // Ordinary drawing must leave the clip counts alone, so stencil writes are off.
    gl.glStencilMask(0);
    // Only pixels inside all open clips hold exactly clipDepth_; the mask leaves the scratch bit
    // out of the comparison.
    gl.glStencilFunc(GL_EQUAL, static_cast<GLint>(clipDepth_), kStencilDepthMask);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Marks the scratch bit of every pixel inside `points` (even-odd: a triangle fan inverts it), ready for a pass that
// tests for it. Colour writes are off meanwhile.
void GlRenderer::stencilShape(const std::vector<Vec2>& points)
{
    flush(); // what was gathered before is drawn under the stencil state it was gathered for
    gl::Functions& gl = *gl_;
    use({white_, BlendMode::Normal, false});
    gl.glEnable(GL_STENCIL_TEST);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.glStencilMask(kStencilScratch);
    // The open clips are ignored here, so pixels outside them are marked too. The caller's next
    // pass compares the depth as well, and has to clear the marks.
    gl.glStencilFunc(GL_ALWAYS, 0, 0);
    // Only the scratch bit is writable, so each triangle over a pixel flips that bit alone:
    // covered once or three times it ends set, covered twice it is clear again. This needs the bit
    // to be clear beforehand.
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    addFan(points, {255, 255, 255, 255});
    flush();
    // Stencil test, mask and function stay as set for the marking; the caller replaces them before
    // it draws.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Drawing ----------------------------------------------------------------------------------------------------------

void GlRenderer::draw(const DrawList& list, int width, int height, float scale)
{
    // Draws into the framebuffer bound by the caller, whose stencil must already be zero, since
    // the clip counts start from 0. Nothing is carried over from an earlier list except the
    // uploaded textures.
    gl::Functions& gl = *gl_;
    drawCalls_ = 0;
    driverMs_ = 0;
    clipDepth_ = 0;
    clipBounds_.clear();
    // Other GL work may have run since the last list, so the first use() sets everything.
    batchSet_ = false;
    vertices_.clear();
    indices_.clear();
    gl.glViewport(0, 0, width, height);
    // Uniforms belong to a program, so both need the scale. At width 200 it is 0.01, and the
    // shader maps x = 0, 100, 200 to -1, 0, 1.
    for (int i = 0; i < 2; ++i) {
        gl.glUseProgram(programs_[i]);
        gl.glUniform2f(uScale_[i], 2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
    }
    gl.glActiveTexture(GL_TEXTURE0);
    // glVertexAttribPointer records the array buffer bound at the time of the call, so the buffers
    // come first.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // GL_TRUE turns the colour bytes into the range 0 to 1, so 255 arrives in the shader as 1.0.
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                             reinterpret_cast<void*>(offsetof(Vertex, r)));
    gl.glEnable(GL_BLEND);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glStencilMask(0xFF);

    // One vector serves all commands; each helper clears it before filling it, so its contents
    // last until the next helper call.
    std::vector<Vec2> pts;
    auto pointsOf = [&](const DrawCommand& cmd) {
        pts.clear();
        // The range is cut to the points that exist: with 10 points in the list, firstPoint 8 and
        // pointCount 5 give two points, and a start past the end gives none.
        const std::size_t end = std::min<std::size_t>(list.points.size(), std::size_t{cmd.firstPoint} + cmd.pointCount);
        for (std::size_t i = cmd.firstPoint; i < end; ++i) {
            pts.push_back(toPixels(list.points[i], scale, height));
        }
    };
    auto cornersOf = [&](const DrawCommand& cmd) {
        pts.clear();
        for (const Vec2& c : cmd.corners) {
            pts.push_back(toPixels(c, scale, height));
        }
    };
    for (const DrawCommand& cmd : list.commands) {
        switch (cmd.kind) {
        case DrawCommand::Kind::TexturedQuad: {
            if (!cmd.texture) {
                break;
            }
            // Comes before use(), because an upload binds its own texture and marks the batch
            // state as unknown.
            const GpuTexture* texture = textureFor(cmd.texture);
            if (texture == nullptr) {
                break;
            }
            // Blending is left out only where it would change nothing: no transparent texel, full
            // colour alpha and normal blending.
            use({texture->id, cmd.blend, false,
                 texture->opaque && cmd.color.a == 255 && cmd.blend == BlendMode::Normal});
            addQuad(cmd, texture, scale, height);
            break;
        }
        case DrawCommand::Kind::SolidQuad:
            use({white_, cmd.blend, false, cmd.color.a == 255 && cmd.blend == BlendMode::Normal});
            addQuad(cmd, nullptr, scale, height);
            break;
        case DrawCommand::Kind::SolidPolygon:
            pointsOf(cmd);
            if (pts.size() < 3) {
                break;
            }
            // The fan of a convex shape does not overlap itself, so a translucent colour is
            // blended once per pixel.
            if (convex(pts)) {
                use({white_, cmd.blend, false});
                addFan(pts, cmd.color);
                break;
            }
            // Concave: the shape's pixels are marked, then one box over it draws where marked (and inside the
            // open clips), clearing the marks as it goes, and wherever it is not drawn.
            stencilShape(pts);
            // Only the scratch bit can be written, so GL_ZERO clears the mark and leaves the clip
            // depth as it is.
            gl.glStencilMask(kStencilScratch);
            // At clip depth 2 the reference is 0x82. A marked pixel inside both clips holds 0x82
            // and is drawn; a marked one outside the inner clip holds 0x81 and is not.
            gl.glStencilFunc(GL_EQUAL, static_cast<GLint>(kStencilScratch | static_cast<GLuint>(clipDepth_)), 0xFF);
            gl.glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
            use({white_, cmd.blend, false});
            addFan(boundingQuad(pts), cmd.color);
            // Has to run before applyClipTest() replaces the stencil state this box depends on.
            flush();
            applyClipTest();
            break;
        case DrawCommand::Kind::ClipQuad:
        case DrawCommand::Kind::ClipPolygon:
        case DrawCommand::Kind::ClipTexturedQuad: {
            // What was gathered so far belongs to the clips open until now.
            flush();
            const bool textured = cmd.kind == DrawCommand::Kind::ClipTexturedQuad;
            if (cmd.kind == DrawCommand::Kind::ClipPolygon) {
                pointsOf(cmd);
            } else {
                cornersOf(cmd);
            }
            // Past depth 127 a further count would not fit below the scratch bit. The uncounted
            // entry still pairs this clip with its pop.
            if (clipDepth_ >= static_cast<int>(kStencilDepthMask)) {
                // Deeper than the stencil holds: the clip keeps nothing more out (never reached by real screens).
                clipBounds_.push_back({{}, false});
                break;
            }
            if (pts.size() < 3) {
                // An empty clip shows nothing: a depth no pixel has.
                clipBounds_.push_back({{}, true});
                // No pixel was raised, so the test fails everywhere. Clips opened inside this one
                // compare with the same depth and raise nothing either.
                ++clipDepth_;
                applyClipTest();
                break;
            }
            // Null for a plain clip and also when the picture has no GL texture; the clip is then
            // the whole quad.
            const GpuTexture* texture = textured && cmd.texture ? textureFor(cmd.texture) : nullptr;
            gl.glEnable(GL_STENCIL_TEST);
            gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            if (cmd.kind != DrawCommand::Kind::ClipPolygon || convex(pts)) {
                // Convex: one pass raises the pixels inside the shape and inside the open clips.
                gl.glStencilMask(kStencilDepthMask);
                // A pixel under two triangles is raised only once, because after the first raise
                // it no longer equals clipDepth_.
                gl.glStencilFunc(GL_EQUAL, clipDepth_, kStencilDepthMask);
                gl.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
                if (texture != nullptr) {
                    use({texture->id, BlendMode::Normal, true});
                    // Drawn in opaque white, so that the half-alpha test sees the picture's own
                    // alpha and not the command's colour.
                    DrawCommand opaque = cmd;
                    opaque.color = {255, 255, 255, 255};
                    addQuad(opaque, texture, scale, height);
                } else if (cmd.kind == DrawCommand::Kind::ClipPolygon) {
                    use({white_, BlendMode::Normal, false});
                    addFan(pts, {255, 255, 255, 255});
                } else {
                    use({white_, BlendMode::Normal, false});
                    DrawCommand shape = cmd;
                    shape.color = {255, 255, 255, 255};
                    addQuad(shape, nullptr, scale, height);
                }
                // The raise has to be sent while its stencil state is still set.
                flush();
            } else {
                stencilShape(pts);
                // stencilShape() turned colour writes on again; the passes below must not show.
                gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                gl.glStencilMask(0xFF);
                // At depth 1 the reference is 0x81: marked pixels inside the open clip rise to
                // 0x82, and the last pass leaves 0x02. Depth is at most 126 here, so adding one
                // cannot spill into the scratch bit.
                gl.glStencilFunc(GL_EQUAL, static_cast<GLint>(kStencilScratch | static_cast<GLuint>(clipDepth_)), 0xFF);
                gl.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
                // The raised pixels are (scratch | depth) + 1 = scratch | (depth + 1); the pass below clears the
                // scratch bit everywhere in the box.
                const auto box = boundingQuad(pts);
                use({white_, BlendMode::Normal, false});
                addFan(box, {255, 255, 255, 255});
                flush();
                gl.glStencilMask(kStencilScratch);
                // No test this time: marks outside the open clips were not raised, but they have
                // to go too, or the next concave shape would start from a set bit.
                gl.glStencilFunc(GL_ALWAYS, 0, 0);
                gl.glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
                addFan(box, {255, 255, 255, 255});
                flush();
            }
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The box is kept so that the pop can lower these pixels without knowing the shape.
            clipBounds_.push_back({boundingQuad(pts), true});
            ++clipDepth_;
            applyClipTest();
            break;
        }
        case DrawCommand::Kind::ClipPop: {
            // A pop with no open clip is ignored.
            if (clipBounds_.empty()) {
                break;
            }
            flush();
            OpenClip open = std::move(clipBounds_.back());
            clipBounds_.pop_back();
            // A clip beyond the depth limit raised nothing, so its pop lowers nothing.
            if (!open.counted || clipDepth_ == 0) {
                break;
            }
            const std::vector<Vec2>& box = open.box;
            if (!box.empty()) {
                // Back down to the parent's depth inside the clip's box (its raised pixels all lie there).
                gl.glEnable(GL_STENCIL_TEST);
                gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                gl.glStencilMask(kStencilDepthMask);
                // Clips opened inside this one have been popped already, so its pixels hold
                // exactly clipDepth_ again. Closing depth 2 turns the 2s in the box into 1s and
                // leaves pixels of other values alone.
                gl.glStencilFunc(GL_EQUAL, clipDepth_, kStencilDepthMask);
                gl.glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
                use({white_, BlendMode::Normal, false});
                addFan(box, {255, 255, 255, 255});
                flush();
                gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
            --clipDepth_;
            applyClipTest();
            break;
        }
        }
    }
    // Sends what the last command gathered.
    flush();
    gl.glDisable(GL_STENCIL_TEST);
    // glClear obeys the stencil mask, so all bits are made writable again for later clears.
    gl.glStencilMask(0xFF);
    sweepTextures();
}

// Clears the window's framebuffer to opaque black and draws the list over it. An empty size draws
// nothing.
void GlRenderer::drawFrame(const DrawList& list, int width, int height, float scale)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    gl::Functions& gl = *gl_;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClearStencil(0);
    // Without the full mask the clear could leave old clip counts behind.
    gl.glStencilMask(0xFF);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    draw(list, width, height, scale);
}

// Reads the bound framebuffer from its lower left corner. `target` must already have its size,
// because its dimensions set how much is read and its buffer is filled in place.
void GlRenderer::readBack(Image& target)
{
    std::vector<std::uint8_t> back(target.rgba.size());
    gl_->glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    // Bottom row first and premultiplied, back to the picture's top-first straight alpha.
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4;
    for (int y = 0; y < target.height; ++y) {
        const std::uint8_t* src = &back[static_cast<std::size_t>(target.height - 1 - y) * stride];
        std::uint8_t* dst = &target.rgba[static_cast<std::size_t>(y) * stride];
        for (std::size_t i = 0; i < stride; i += 4) {
            const unsigned a = src[i + 3];
            for (int k = 0; k < 3; ++k) {
                // Divides by alpha with rounding: 100 at alpha 128 gives (25500 + 64) / 128 = 199.
                // Additive blending can leave a colour above its alpha, such as 200 at 100, which
                // would give 510 and is held at 255. Alpha 0 is handled apart, since it cannot be
                // divided by.
                dst[i + k] = a == 255 ? src[i + k]
                             : a == 0 ? 0
                                      : static_cast<std::uint8_t>(std::min(255u, (src[i + k] * 255u + a / 2) / a));
            }
            dst[i + 3] = static_cast<std::uint8_t>(a);
        }
    }
}

// Copies the window's frame into a target of the same size. On false the target is unchanged.
bool GlRenderer::readFrame(Image& target)
{
    if (target.empty() || target.rgba.size() != static_cast<std::size_t>(target.width) * target.height * 4) {
        return false;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    // draw() sets the viewport to the size it drew at, so a target of another size is refused
    // here.
    gl_->glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] != target.width || viewport[3] != target.height) {
        return false;
    }
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    readBack(target);
    // The window's frame has no alpha of its own to keep: it is shown opaque.
    for (std::size_t i = 3; i < target.rgba.size(); i += 4) {
        target.rgba[i] = 255;
    }
    return true;
}

// Draws the list over the picture already in `target` and writes the result back into it. On false
// the target is unchanged. Afterwards the window's framebuffer is bound, not the one bound before
// the call.
bool GlRenderer::renderToImage(const DrawList& list, Image& target, float scale)
{
    if (target.empty() || target.rgba.size() != static_cast<std::size_t>(target.width) * target.height * 4) {
        return false;
    }
    gl::Functions& gl = *gl_;
    GLuint colour = 0, stencil = 0, fbo = 0;
    gl.glGenTextures(1, &colour);
    gl.glBindTexture(GL_TEXTURE_2D, colour);
    // The present pixels become the starting colour, so colour is not cleared below. Bottom row
    // first gives the texture the same orientation as the window, and draw() works alike for both.
    const std::vector<std::uint8_t> start = uploadOrder(target);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, start.data());
    // The texture has one level, so the filter must not ask for mipmaps.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glGenFramebuffers(1, &fbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    gl.glGenRenderbuffers(1, &stencil);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, stencil);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, target.width, target.height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Some drivers take the stencil only packed with a depth buffer (OES_packed_depth_stencil).
        constexpr GLenum kDepth24Stencil8 = 0x88F0;
        // The same renderbuffer gets new storage and is attached at both points, so there is still
        // only one to delete.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, kDepth24Stencil8, target.width, target.height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencil);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    }
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        gl.glClearStencil(0);
        gl.glStencilMask(0xFF);
        // Only the stencil is cleared: the clip counts have to start at 0, while the picture's
        // pixels stay.
        gl.glClear(GL_STENCIL_BUFFER_BIT);
        draw(list, target.width, target.height, scale);
        // Has to come before the framebuffer and its colour texture are deleted.
        readBack(target);
    } else {
        QM::QMLog::logWarning("engine: the GL renderer cannot make an offscreen framebuffer");
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo);
    gl.glDeleteRenderbuffers(1, &stencil);
    gl.glDeleteTextures(1, &colour);
    // The texture bindings have changed here, so the recorded batch no longer describes the GL
    // state.
    batchSet_ = false;
    return complete;
}

} // namespace engine
