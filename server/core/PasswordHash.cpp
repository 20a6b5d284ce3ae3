/*
 * Makes and checks password verifiers, and supplies the hex, hash and random texts that go with
 * them. The form of a verifier picks the path: an empty `encoded` sends it to the PBKDF2 check,
 * anything else to libsodium, which reads salt and cost out of the encoded text. Functions that
 * call into libsodium run initialiseOnce() first.
 */
#include "server/core/PasswordHash.h"

#include "server/core/ServerLimits.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace velmora::server {

namespace {

// sodium_init() is safe to call more than once and from several threads; it fails only without a random source,
// which leaves the process no way to make salts at all.
void initialiseOnce()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait until it is done.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

bool verifyLegacy(std::string_view secret, const PasswordVerifier& v)
{
    // A default-constructed verifier has 0 iterations and ends here, so it matches no secret. The
    // size test also keeps the comparison below inside legacyHash.
    if (v.legacyIterations < 1 || v.legacyHash.size() != limits::kVerifierBytes) {
        return false;
    }
    std::uint8_t h[limits::kVerifierBytes];
    const int ok = PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), v.legacySalt.data(),
                                     static_cast<int>(v.legacySalt.size()), v.legacyIterations, EVP_sha256(),
                                     static_cast<int>(sizeof h), h);
    const bool right = ok == 1 && sodium_memcmp(h, v.legacyHash.data(), sizeof h) == 0;
    // The derived bytes equal the stored hash when the secret is right, so they are cleared from
    // the stack; a plain memset could be optimised away.
    sodium_memzero(h, sizeof h);
    return right;
}

} // namespace

PasswordVerifier PasswordHash::make(std::string_view secret, const PasswordCost& cost)
{
    initialiseOnce();
    char out[crypto_pwhash_STRBYTES] = {};
    PasswordVerifier v;
    // On failure `encoded` stays empty, which makes the result look legacy with 0 iterations:
    // verify() then refuses every secret for it. Callers must test `encoded` before storing it.
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), cost.passes, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) == 0) {
        v.encoded = out;
    }
    return v;
}

bool PasswordHash::verify(std::string_view secret, const PasswordVerifier& verifier)
{
    initialiseOnce();
    if (verifier.legacy()) {
        return verifyLegacy(secret, verifier);
    }
    return crypto_pwhash_str_verify(verifier.encoded.c_str(), secret.data(), secret.size()) == 0;
}

bool PasswordHash::needsRehash(const PasswordVerifier& verifier, const PasswordCost& cost)
{
    initialiseOnce();
    if (verifier.legacy()) {
        return true;
    }
    // Nonzero covers both other parameters and a text libsodium cannot parse, so a damaged
    // verifier also counts as needing replacement.
    return crypto_pwhash_str_needs_rehash(verifier.encoded.c_str(), cost.passes, cost.memoryBytes) != 0;
}

bool PasswordHash::isDigestText(std::string_view text)
{
    if (text.size() != limits::kDigestHexBytes) {
        return false;
    }
    for (const char c : text) {
        // Upper-case digits are refused: the verifier is made over the text itself, so "AB" and
        // "ab" would be different secrets.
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
        // High half first: 0xAF gives 'a' (10), then 'f' (15).
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

std::string PasswordHash::sha256Hex(std::string_view text)
{
    initialiseOnce();
    std::uint8_t d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return hex(d, sizeof d);
}

std::string PasswordHash::randomHex(std::size_t count)
{
    initialiseOnce();
    std::vector<std::uint8_t> bytes(count);
    randombytes_buf(bytes.data(), bytes.size());
    std::string out = hex(bytes.data(), bytes.size());
    // The raw bytes are cleared; the returned text, 2 * count characters long, still carries the
    // same secret.
    sodium_memzero(bytes.data(), bytes.size());
    return out;
}

} // namespace velmora::server
