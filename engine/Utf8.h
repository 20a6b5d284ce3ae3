#pragma once
// UTF-8 helpers for text widgets (character counts, deleting the last character, splitting into characters).
// Malformed bytes count as one character each, so no input makes these loop or read past the end.
//
// Thread safety: pure functions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// Length in bytes of the character that starts at s[i] (1 for a malformed byte).
inline std::size_t charLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) {
        return 1;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return n;
}

inline std::size_t count(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
        ++n;
    }
    return n;
}

inline std::vector<std::string_view> split(std::string_view s)
{
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = charLength(s, i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The code point of one character (0xFFFD for a malformed one).
inline char32_t decode(std::string_view ch)
{
    const auto b0 = static_cast<unsigned char>(ch.empty() ? 0 : ch[0]);
    switch (ch.size()) {
    case 1:
        return b0 < 0x80 ? b0 : 0xFFFD;
    case 2:
        return ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(ch[1]) & 0x3Fu);
    case 3:
        return ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(ch[1]) & 0x3Fu) << 6) |
               (static_cast<unsigned char>(ch[2]) & 0x3Fu);
    case 4:
        return ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(ch[1]) & 0x3Fu) << 12) |
               ((static_cast<unsigned char>(ch[2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(ch[3]) & 0x3Fu);
    default:
        return 0xFFFD;
    }
}

// The text without its last character.
inline std::string dropLast(std::string_view s)
{
    if (s.empty()) {
        return {};
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) {
        last = i;
    }
    return std::string(s.substr(0, last));
}

// The first `n` characters.
inline std::string prefix(std::string_view s, std::size_t n)
{
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) {
        i += charLength(s, i);
    }
    return std::string(s.substr(0, i));
}

} // namespace engine::utf8
