#include "server/core/PasswordHash.h"

#include "server/core/ServerLimits.h"

#include <cstring>

namespace velmora::server {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}, buffer_{}
{}

void Sha256::block(const std::uint8_t* p)
{
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 | std::uint32_t(p[4 * i + 2]) << 8 |
               std::uint32_t(p[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
}

void Sha256::update(const void* data, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    length_ += length;
    while (length > 0) {
        const std::size_t take = length < 64 - used_ ? length : 64 - used_;
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        length -= take;
        if (used_ == 64) {
            block(buffer_);
            used_ = 0;
        }
    }
}

Sha256::Digest Sha256::finish()
{
    const std::uint64_t bits = length_ * 8;
    buffer_[used_++] = 0x80;
    if (used_ > 56) {
        std::memset(buffer_ + used_, 0, 64 - used_);
        block(buffer_);
        used_ = 0;
    }
    std::memset(buffer_ + used_, 0, 56 - used_);
    for (int i = 0; i < 8; ++i) {
        buffer_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    block(buffer_);
    used_ = 0;
    Digest out{};
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(h_[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(h_[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(h_[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(h_[i]);
    }
    return out;
}

Sha256::Digest Sha256::of(std::string_view data)
{
    Sha256 s;
    s.update(data.data(), data.size());
    return s.finish();
}

namespace {

// HMAC-SHA-256 with its key's two padded blocks hashed once: each message then costs the hashing of the message
// alone (for PBKDF2's 32-byte blocks, one compression on each side instead of two).
class Hmac
{
public:
    explicit Hmac(std::string_view key)
    {
        std::uint8_t k[64] = {};
        if (key.size() > 64) {
            const Sha256::Digest d = Sha256::of(key);
            std::memcpy(k, d.data(), d.size());
        } else if (!key.empty()) {
            std::memcpy(k, key.data(), key.size());
        }
        std::uint8_t pad[64];
        for (int i = 0; i < 64; ++i) {
            pad[i] = static_cast<std::uint8_t>(k[i] ^ 0x36);
        }
        inner_.update(pad, sizeof pad);
        for (int i = 0; i < 64; ++i) {
            pad[i] = static_cast<std::uint8_t>(k[i] ^ 0x5c);
        }
        outer_.update(pad, sizeof pad);
        // Derived from the password: not left on the stack.
        ::explicit_bzero(k, sizeof k);
        ::explicit_bzero(pad, sizeof pad);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;
    ~Hmac()
    {
        ::explicit_bzero(&inner_, sizeof inner_);
        ::explicit_bzero(&outer_, sizeof outer_);
    }

    Sha256::Digest of(const void* message, std::size_t length) const
    {
        Sha256 in = inner_;
        in.update(message, length);
        const Sha256::Digest innerDigest = in.finish();
        Sha256 out = outer_;
        out.update(innerDigest.data(), innerDigest.size());
        return out.finish();
    }

private:
    Sha256 inner_; // after the key's inner pad
    Sha256 outer_; // after the key's outer pad
};

} // namespace

Sha256::Digest PasswordHash::hmacSha256(std::string_view key, std::string_view message)
{
    return Hmac(key).of(message.data(), message.size());
}

std::vector<std::uint8_t> PasswordHash::pbkdf2(std::string_view password, const std::vector<std::uint8_t>& salt,
                                               int iterations, std::size_t length)
{
    const Hmac mac(password);
    std::vector<std::uint8_t> out;
    out.reserve(length);
    std::vector<std::uint8_t> first(salt.begin(), salt.end());
    first.resize(salt.size() + 4);
    for (std::uint32_t blockIndex = 1; out.size() < length; ++blockIndex) {
        first[salt.size()] = static_cast<std::uint8_t>(blockIndex >> 24);
        first[salt.size() + 1] = static_cast<std::uint8_t>(blockIndex >> 16);
        first[salt.size() + 2] = static_cast<std::uint8_t>(blockIndex >> 8);
        first[salt.size() + 3] = static_cast<std::uint8_t>(blockIndex);
        Sha256::Digest u = mac.of(first.data(), first.size());
        Sha256::Digest t = u;
        for (int i = 1; i < iterations; ++i) {
            u = mac.of(u.data(), u.size());
            for (std::size_t j = 0; j < t.size(); ++j) {
                t[j] ^= u[j];
            }
        }
        for (std::size_t j = 0; j < t.size() && out.size() < length; ++j) {
            out.push_back(t[j]);
        }
        ::explicit_bzero(u.data(), u.size());
        ::explicit_bzero(t.data(), t.size());
    }
    return out;
}

PasswordVerifier PasswordHash::make(std::string_view secret, std::vector<std::uint8_t> salt, int iterations)
{
    PasswordVerifier v;
    v.salt = std::move(salt);
    v.iterations = iterations < 1 ? 1 : iterations;
    v.hash = pbkdf2(secret, v.salt, v.iterations, limits::kVerifierBytes);
    return v;
}

bool PasswordHash::verify(std::string_view secret, const PasswordVerifier& verifier)
{
    if (verifier.iterations < 1 || verifier.hash.size() != limits::kVerifierBytes) {
        return false;
    }
    const std::vector<std::uint8_t> h = pbkdf2(secret, verifier.salt, verifier.iterations, verifier.hash.size());
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        difference = static_cast<std::uint8_t>(difference | (h[i] ^ verifier.hash[i]));
    }
    return difference == 0;
}

bool PasswordHash::isDigestText(std::string_view text)
{
    if (text.size() != limits::kDigestHexBytes) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string PasswordHash::hex(const std::uint8_t* bytes, std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

} // namespace velmora::server
