#pragma once
// What the start sequence asks of the drawing surface before the window backend makes it: the bits of the colour,
// depth and stencil buffers of the GL context (the start sequence asks for 8/8/8/8, 24 and 8), and the view's title.
// A window backend reads them when it creates its context; the headless backend has none to create.
//
// Thread safety: UI thread only (set at start, before the backend is made).

#include <string>

namespace engine {

struct GLContextAttrs
{
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

class GLView
{
public:
    static void setGLContextAttrs(const GLContextAttrs& attrs) { attrs_() = attrs; }
    static GLContextAttrs glContextAttrs() { return attrs_(); }
    static void setViewName(std::string name) { name_() = std::move(name); }
    static const std::string& viewName() { return name_(); }

private:
    static GLContextAttrs& attrs_()
    {
        static GLContextAttrs attrs;
        return attrs;
    }
    static std::string& name_()
    {
        static std::string name = "Velmora";
        return name;
    }
};

} // namespace engine
