#pragma once
// Draws a node and its subtree into a picture of its own (render to texture), for example to keep a snapshot of a
// part of the screen or to save it as a PNG. The node is drawn with its own transform from the picture's origin
// (bottom left), whatever its parent.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Image.h"
#include "engine/Texture.h"

namespace engine {

class Node;

class RenderTexture
{
public:
    // A transparent picture of width × height design points (pixels at scale 1).
    static Ptr<RenderTexture> create(int width, int height);
    RenderTexture(int width, int height);

    void clear(const Color4B& color);
    // Draws `node` over the current picture.
    void render(Node* node);
    const Image& getImage() const { return image_; }
    // A texture of the current picture (a new one after each render).
    Ptr<Texture> getTexture() const { return Texture::create(image_); }
    bool saveToFile(const std::string& path) const { return image_.savePng(path); }

private:
    Image image_;
};

} // namespace engine
