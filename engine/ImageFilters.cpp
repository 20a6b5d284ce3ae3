#include "engine/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// One box pass of half-width r along a line of n values (stride apart), transparent outside.
void boxPass(std::uint8_t* line, int n, std::ptrdiff_t stride, int r, std::vector<int>& scratch)
{
    scratch.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        scratch[static_cast<std::size_t>(i)] = line[i * stride];
    }
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i) {
        sum += scratch[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i) {
        line[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
        const int add = i + r + 1, drop = i - r;
        if (add < n) {
            sum += scratch[static_cast<std::size_t>(add)];
        }
        if (drop >= 0) {
            sum -= scratch[static_cast<std::size_t>(drop)];
        }
    }
}

} // namespace

void blurAlpha(Image& image, float radius)
{
    if (radius <= 0.0f || image.empty()) {
        return;
    }
    // Three passes of a box of width w have the variance of a Gaussian with sigma^2 = (w^2 - 1) / 4.
    const float sigma = radius / 2.0f;
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f)));
    std::vector<int> scratch;
    std::uint8_t* alpha = image.rgba.data() + 3;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < image.height; ++y) {
            boxPass(alpha + static_cast<std::ptrdiff_t>(y) * image.width * 4, image.width, 4, r, scratch);
        }
        for (int x = 0; x < image.width; ++x) {
            boxPass(alpha + static_cast<std::ptrdiff_t>(x) * 4, image.height,
                    static_cast<std::ptrdiff_t>(image.width) * 4, r, scratch);
        }
    }
}

} // namespace engine
