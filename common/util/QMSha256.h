#pragma once
// SHA-256 (FIPS 180-4): the digest with which the client checks a downloaded package against the one the web API
// published before handing it to the host.
//
//   QMSha256 h;  h.update(bytes, n) ...;  std::string hex = h.hexDigest();   // 64 lower-case hex digits
//   QMSha256::hexOfFile(path)                                                 // a whole file, read in blocks
//
// Thread safety: distinct objects are safe; a shared object is not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace QM {

class QMSha256
{
public:
    QMSha256();

    void update(const void* data, std::size_t length);
    void update(std::string_view text) { update(text.data(), text.size()); }
    // The digest of everything added; the object starts again afterwards.
    std::array<std::uint8_t, 32> digest();
    std::string hexDigest();

    static std::string hexOf(std::string_view text);
    // None when the file cannot be read. `bytes` (optional) receives the file's length.
    static std::optional<std::string> hexOfFile(const std::string& path, std::uint64_t* bytes = nullptr);

private:
    void reset();
    void block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0; // bytes
};

} // namespace QM
