/*
 * Checks and converts small texts for the web services: typed input, times, keyed hashes, Base64
 * and the leading bytes of pictures. The functions keep no state between calls; the two time
 * functions share one formatter that differs only in its pattern. Input that is refused gives
 * false or an empty optional, so a caller has to test the result before using it.
 */
#include "server/web/WebText.h"

#include "server/core/TextCodec.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <ctime>

namespace velmora::server::web {

namespace {

constexpr std::int64_t kLocalShift = 28800;

// Adds the eight hours first and then breaks the sum down as UTC, so the machine's own time zone
// plays no part: 0 seconds gives 1970-01-01 08:00:00. The longer pattern writes 19 characters,
// which fit the buffer with their NUL.
std::string format(std::int64_t seconds, const char* pattern)
{
    char text[32] = {};
    const auto t = static_cast<std::time_t>(seconds + kLocalShift);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, pattern, &tm);
    return text;
}

} // namespace

bool formText(std::string_view text, std::size_t maxBytes)
{
    if (text.empty() || text.size() > maxBytes) {
        return false;
    }
    // Read as unsigned: with a signed char the bytes of multi-byte UTF-8 would be negative and
    // count as below 0x20. Tabs and line breaks are refused too.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    // Valid UTF-8 (the GBK conversion is strict; a text GBK cannot hold is still UTF-8 when NFKC takes it).
    return TextCodec::nameKey(text).has_value();
}

bool digits(std::string_view text, std::size_t count)
{
    if (text.empty() || (count != 0 && text.size() != count)) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string localTime(std::int64_t seconds)
{
    return format(seconds, "%Y-%m-%d %H:%M:%S");
}

std::string localStamp(std::int64_t seconds)
{
    return format(seconds, "%Y%m%d%H%M%S");
}

std::string hmacHex(std::string_view key, std::string_view text)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first, so 0xAF gives "af" and the 32 bytes of SHA-256 give 64
        // characters.
        out += kHex[mac[i] >> 4];
        out += kHex[mac[i] & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes)
{
    // Bounds the text before the buffer is allocated. The check is rough, with 3 bytes to spare
    // for padding: for maxBytes 3, 12 characters stop here (9 > 6), while 8 are decoded and then
    // measured exactly.
    if (sodium_init() < 0 || text.empty() || text.size() / 4 * 3 > maxBytes + 3) {
        return std::nullopt;
    }
    const bool urlSafe = text.find_first_of("-_") != std::string_view::npos;
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    const int variant = urlSafe ? sodium_base64_VARIANT_URLSAFE_NO_PADDING : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    // Padding may be there or not: the text is cut at its first '=' and decoded without it.
    const std::size_t pad = text.find('=');
    const std::string_view body = pad == std::string_view::npos ? text : text.substr(0, pad);
    // Given an end pointer, libsodium stops at a foreign character without failing, so the end
    // must be compared with the end of the body.
    if (sodium_base642bin(out.data(), out.size(), body.data(), body.size(), nullptr, &length, &end, variant) != 0 ||
        end != body.data() + body.size() || length > maxBytes) {
        return std::nullopt;
    }
    for (const char c : text.substr(body.size())) {
        if (c != '=') {
            return std::nullopt;
        }
    }
    out.resize(length);
    return out;
}

bool isPicture(const std::vector<std::uint8_t>& b)
{
    const auto starts = [&b](std::string_view magic, std::size_t at = 0) {
        if (b.size() < at + magic.size()) {
            return false;
        }
        for (std::size_t i = 0; i < magic.size(); ++i) {
            if (b[at + i] != static_cast<std::uint8_t>(magic[i])) {
                return false;
            }
        }
        return true;
    };
    // RIFF is a container for other formats as well, so WebP also needs its mark at byte 8, after
    // the four size bytes.
    return starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") || starts("GIF87a") || starts("GIF89a") ||
           starts("BM") || (starts("RIFF") && starts("WEBP", 8));
}

std::string randomDigits(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += static_cast<char>('0' + randombytes_uniform(10));
    }
    return out;
}

std::string masked(std::string_view text, std::size_t keep)
{
    // With keep 4, 8 characters become 8 stars, since the two kept ends would show them all; 9
    // characters keep 4 at each end around one star.
    if (text.size() <= 2 * keep) {
        return std::string(text.size(), '*');
    }
    return std::string(text.substr(0, keep)) + std::string(text.size() - 2 * keep, '*') +
           std::string(text.substr(text.size() - keep));
}

} // namespace velmora::server::web
