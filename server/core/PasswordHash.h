#pragma once
// Stored password verifiers. Passwords reach the server as the client's lower-case hex MD5 of the password, and that
// digest is what the client presents at every platform and room login: it is the credential. The server therefore
// never stores it: it keeps an Argon2id verifier of the digest (libsodium's crypto_pwhash_str: its own random salt
// and its cost parameters inside the encoded text), and libsodium compares in constant time.
//
// Verifiers made by earlier versions are PBKDF2-HMAC-SHA-256 (a salt, a round count and 32 bytes); they are still
// checked (OpenSSL's PKCS5_PBKDF2_HMAC) so that their accounts can log in, and needsRehash() says to replace them by
// an Argon2id verifier at the next successful login.
//
// Thread safety: stateless functions, safe from any thread (libsodium is initialised once, on first use).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

// The cost of a new verifier: Argon2id passes over its memory, and its memory in bytes.
struct PasswordCost
{
    unsigned long long passes = 3;
    std::size_t memoryBytes = 19 * 1024 * 1024;

    bool operator==(const PasswordCost&) const = default;
};

struct PasswordVerifier
{
    // Argon2id: the encoded text "$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>".
    std::string encoded;
    // A PBKDF2-HMAC-SHA-256 verifier of an earlier version (then `encoded` is empty): salt, rounds, 32 bytes.
    std::vector<std::uint8_t> legacySalt;
    int legacyIterations = 0;
    std::vector<std::uint8_t> legacyHash;

    bool legacy() const { return encoded.empty(); }
    bool operator==(const PasswordVerifier&) const = default;
};

class PasswordHash
{
public:
    // A new Argon2id verifier of `secret` at `cost`. Empty `encoded` only when the memory cannot be had.
    static PasswordVerifier make(std::string_view secret, const PasswordCost& cost);
    // True when `secret` matches (an Argon2id or a PBKDF2 verifier).
    static bool verify(std::string_view secret, const PasswordVerifier& verifier);
    // True when the verifier should be made again at `cost`: a PBKDF2 verifier, or Argon2id at other parameters.
    static bool needsRehash(const PasswordVerifier& verifier, const PasswordCost& cost);

    // True for 32 lower-case hex digits: the only form in which a client sends a password.
    static bool isDigestText(std::string_view text);
    // Lower-case hex of bytes.
    static std::string hex(const std::uint8_t* bytes, std::size_t length);
    // Lower-case hex of SHA-256 of `text` (libsodium).
    static std::string sha256Hex(std::string_view text);
    // `count` bytes from the system's random source (libsodium's randombytes), as lower-case hex.
    static std::string randomHex(std::size_t count);
};

} // namespace velmora::server
