#include "common/util/MD5_CTX.h"

#include <cstring>

namespace QM {

namespace {

// The sine table of RFC 1321: kSine[i] is the integer part of 4294967296 * |sin(i + 1)|, i in radians.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts: four per round, repeated over the round's sixteen steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t rotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Words are little-endian in MD5, whatever the host's byte order.
std::uint32_t loadLittle(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void storeLittle(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

void MD5_CTX::MD5Init()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    count[0] = 0;
    count[1] = 0;
    std::memset(buffer, 0, sizeof buffer);
}

void MD5_CTX::transform(const unsigned char block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = loadLittle(block + 4 * i);
    }
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0: // F(b, c, d) = (b & c) | (~b & d), words in order
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1: // G(b, c, d) = (b & d) | (c & ~d), word 1 + 5i
            f = (b & d) | (c & ~d);
            k = (1 + 5 * i) % 16;
            break;
        case 2: // H(b, c, d) = b ^ c ^ d, word 5 + 3i
            f = b ^ c ^ d;
            k = (5 + 3 * i) % 16;
            break;
        default: // I(b, c, d) = c ^ (b | ~d), word 7i
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t rotated = rotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_CTX::MD5Update(const unsigned char* input, std::size_t length)
{
    if (length == 0) {
        return;
    }
    std::size_t index = (count[0] >> 3) & 0x3F;
    // The bit count is kept modulo 2^64, as RFC 1321 defines the length field.
    const std::uint64_t bits =
        ((static_cast<std::uint64_t>(count[1]) << 32) | count[0]) + (static_cast<std::uint64_t>(length) << 3);
    count[0] = static_cast<std::uint32_t>(bits);
    count[1] = static_cast<std::uint32_t>(bits >> 32);

    std::size_t i = 0;
    const std::size_t room = 64 - index;
    if (length >= room) {
        std::memcpy(buffer + index, input, room);
        transform(buffer);
        for (i = room; i + 63 < length; i += 64) {
            transform(input + i);
        }
        index = 0;
    }
    std::memcpy(buffer + index, input + i, length - i);
}

void MD5_CTX::MD5Final(unsigned char digest[16])
{
    unsigned char bits[8];
    storeLittle(bits, count[0]);
    storeLittle(bits + 4, count[1]);

    // Pad with a single 1 bit and zeros up to 56 bytes modulo 64, then append the length.
    static const unsigned char padding[64] = {0x80};
    const std::size_t index = (count[0] >> 3) & 0x3F;
    const std::size_t padLength = index < 56 ? 56 - index : 120 - index;
    MD5Update(padding, padLength);
    MD5Update(bits, 8);

    for (int i = 0; i < 4; ++i) {
        storeLittle(digest + 4 * i, state[i]);
    }
    MD5Init();
}

std::string MD5_CTX::MD5String(std::string_view text)
{
    MD5_CTX context;
    context.MD5Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    unsigned char digest[16];
    context.MD5Final(digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace QM
