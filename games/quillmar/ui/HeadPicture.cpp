/*
 * Fits a picture into a circular clip node: the texture and file overloads build a sprite and hand
 * it to the sprite overload, which scales and wraps it, and pictureOf unwraps the result.
 */
#include "games/quillmar/ui/HeadPicture.h"

#include "common/ui/CirCularNode.h"

#include <algorithm>

namespace Quillmar {

engine::Ptr<engine::Node> HeadPicture::make(const engine::Ptr<engine::Sprite>& picture, float radius)
{
    if (!picture) {
        return nullptr;
    }
    const engine::Size size = picture->getContentSize();
    // Scaling by the shorter side leaves no gap in the circle: 96 × 192 at radius 48 gets scale 1
    // and the long side is clipped. A zero side skips the division.
    const float shorter = std::min(size.width, size.height);
    if (shorter > 0) {
        picture->setScale(2 * radius / shorter);
    }
    picture->setPosition(0, 0);
    auto circle = QM::CirCularNode::create(radius, picture);
    circle->setName(kNodeName);
    return circle;
}

engine::Ptr<engine::Node> HeadPicture::make(const engine::Ptr<engine::Texture>& texture, float radius)
{
    return texture ? make(engine::Sprite::createWithTexture(texture), radius) : nullptr;
}

engine::Ptr<engine::Node> HeadPicture::make(const std::string& fileName, float radius)
{
    return make(engine::Sprite::create(fileName), radius);
}

engine::Sprite* HeadPicture::pictureOf(engine::Node* head)
{
    if (auto* circle = dynamic_cast<QM::CirCularNode*>(head)) {
        return dynamic_cast<engine::Sprite*>(circle->getClipNode());
    }
    return dynamic_cast<engine::Sprite*>(head);
}

} // namespace Quillmar
