#pragma once
// QMSprite: a sprite of a picture file; the base of TextSprite and UserHead.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Sprite.h"

namespace QM {

class QMSprite : public engine::Sprite
{
public:
    // None when the picture file does not exist.
    static engine::Ptr<QMSprite> create(const std::string& fileName) { return engine::makeInit<QMSprite>(fileName); }
};

} // namespace QM
