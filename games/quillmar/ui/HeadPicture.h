#pragma once
// Round head pictures of the card table and its result screens: a picture clipped to a circle (CirCularNode), scaled
// so that it covers the circle whatever its own size (default heads are 96 × 96, downloaded ones anything).
//
// Thread safety: UI thread only.

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

#include <string>

namespace Quillmar {

class HeadPicture
{
public:
    static constexpr const char* kNodeName = "imgUserHead";

    // A circle of `radius` showing `picture` (none when the picture is none), named "imgUserHead".
    static engine::Ptr<engine::Node> make(const engine::Ptr<engine::Sprite>& picture, float radius);
    // The same from a texture, or from a picture file.
    static engine::Ptr<engine::Node> make(const engine::Ptr<engine::Texture>& texture, float radius);
    static engine::Ptr<engine::Node> make(const std::string& fileName, float radius);
    // The picture shown by a head made here (the sprite inside `head`'s circle), or none.
    static engine::Sprite* pictureOf(engine::Node* head);
};

} // namespace Quillmar
