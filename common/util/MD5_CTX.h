#pragma once
// The MD5 message digest (RFC 1321), and its 32-character lower-case hex form, in which account, bank and room
// passwords leave the client (the UTF-8 password as typed, no salt: the servers compare this exact form).
//
// The hex form is a secret like the password itself: never log it or show it.
//
// Thread safety: distinct objects are safe; a shared object is not. MD5String keeps no state and is safe anywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QM {

class MD5_CTX
{
public:
    MD5_CTX() { MD5Init(); }

    // Sets the chaining words to the initial values of RFC 1321 and the bit count to 0.
    void MD5Init();
    // Adds `length` bytes; `input` is read only during the call.
    void MD5Update(const unsigned char* input, std::size_t length);
    // Writes the 16-byte digest to `digest` and resets the context to its initial state, so it can be used again.
    void MD5Final(unsigned char digest[16]);

    // The lower-case hex digest of the bytes of `text` (each digest byte as "%02x"). The empty text gives the digest
    // of zero bytes.
    static std::string MD5String(std::string_view text);

    // The state, as RFC 1321 lays it out: four chaining words, the bit count as two words (low word first), the
    // partial input block.
    std::uint32_t state[4];
    std::uint32_t count[2];
    unsigned char buffer[64];

private:
    void transform(const unsigned char block[64]);
};

} // namespace QM
