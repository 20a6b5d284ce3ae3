#pragma once
// Stored password verifiers. Passwords reach the server as the client's lower-case hex MD5 of the password, and that
// digest is what the client presents at every platform and room login: it is the credential. The server therefore
// never stores it: it keeps PBKDF2-HMAC-SHA-256 of the digest with a random salt per account, and compares in
// constant time.
//
// Sha256 follows FIPS 180-4, HMAC RFC 2104, PBKDF2 RFC 8018.
//
// Thread safety: stateless functions; distinct Sha256 objects are safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

class Sha256
{
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(const void* data, std::size_t length);
    Digest finish(); // the object must not be used afterwards

    static Digest of(std::string_view data);

private:
    void block(const std::uint8_t* p);

    std::uint32_t h_[8];
    std::uint8_t buffer_[64];
    std::size_t used_ = 0;
    std::uint64_t length_ = 0; // bytes
};

struct PasswordVerifier
{
    std::vector<std::uint8_t> salt;
    int iterations = 0;
    std::vector<std::uint8_t> hash;
};

class PasswordHash
{
public:
    static Sha256::Digest hmacSha256(std::string_view key, std::string_view message);
    // PBKDF2-HMAC-SHA-256 of `password` and `salt`, `length` bytes.
    static std::vector<std::uint8_t> pbkdf2(std::string_view password, const std::vector<std::uint8_t>& salt,
                                            int iterations, std::size_t length);

    // A new verifier of `secret` with `salt` (limits::kSaltBytes random bytes from the caller).
    static PasswordVerifier make(std::string_view secret, std::vector<std::uint8_t> salt, int iterations);
    // True when `secret` matches; the comparison takes the same time for every wrong secret.
    static bool verify(std::string_view secret, const PasswordVerifier& verifier);

    // True for 32 lower-case hex digits: the only form in which a client sends a password.
    static bool isDigestText(std::string_view text);
    // Lower-case hex of bytes.
    static std::string hex(const std::uint8_t* bytes, std::size_t length);
};

} // namespace velmora::server
