/*
 * Records a node's drawing into a draw list and rasterises that list into an image held in memory.
 * Successive render() calls add to the same picture until clear() replaces it.
 */
#include "engine/RenderTexture.h"

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Node.h"
#include "engine/SoftwareRenderer.h"

namespace engine {

Ptr<RenderTexture> RenderTexture::create(int width, int height)
{
    // The upper limit keeps a picture to 8192 x 8192 x 4 bytes, which is 256 MiB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return nullptr;
    }
    return std::make_shared<RenderTexture>(width, height);
}

RenderTexture::RenderTexture(int width, int height) : image_(width, height) {}

void RenderTexture::clear(const Color4B& color)
{
    image_ = Image(image_.width, image_.height, color);
}

void RenderTexture::render(Node* node)
{
    if (node == nullptr) {
        return;
    }
    DrawList list;
    DrawListBuilder builder(list);
    node->visit(builder, VisitState{});
    // Through the window's renderer when there is one, so the picture matches what the window draws.
    Backend* backend = Director::getInstance()->getBackend();
    // The software renderer also steps in when the backend reports failure.
    if (backend == nullptr || !backend->renderToImage(list, image_, 1.0f)) {
        SoftwareRenderer::render(list, image_, 1.0f);
    }
}

} // namespace engine
