#pragma once
// The head pictures the web API serves for players without one of their own: a round portrait in colours chosen by
// the player's id (backdrop, clothes, hair), so that every player has a head of its own and the same one every time.
//
// Thread safety: pure functions.

#include <cstdint>
#include <string>

namespace velmora::server {

class HeadPicture
{
public:
    static constexpr int kSize = 96; // pixels, square

    // The PNG file of the head of `userId` (male or not).
    static std::string png(std::int32_t userId, bool male);
    // A PNG of RGBA pixels (width × height × 4 bytes), compressed with zlib.
    static std::string encodePng(const std::uint8_t* rgba, int width, int height);
};

} // namespace velmora::server
