#include "engine/Texture.h"

#include "engine/Node.h"

namespace engine {

Ptr<Texture> Texture::create(Image image)
{
    auto texture = std::make_shared<Texture>(image.width, image.height);
    texture->image_ = std::move(image);
    return texture;
}

Ptr<Texture> Texture::createSized(int width, int height)
{
    return std::make_shared<Texture>(width, height);
}

Ptr<Texture> Texture::createLazy(int width, int height, Producer producer)
{
    auto texture = std::make_shared<Texture>(width, height);
    texture->producer_ = std::move(producer);
    return texture;
}

const Image* Texture::image() const
{
    if (!image_ && producer_) {
        Producer producer = std::move(producer_);
        producer_ = nullptr;
        image_ = producer();
    }
    return image_ ? &*image_ : nullptr;
}

void Texture::setImage(Image image)
{
    width_ = image.width;
    height_ = image.height;
    image_ = std::move(image);
    producer_ = nullptr;
    Node::markSceneChanged();
}

} // namespace engine
