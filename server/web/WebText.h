#pragma once
// WebText: the small texts and checks the web services share: form texts a player typed (valid UTF-8 without
// control characters or NUL bytes, within a byte length), dates in UTC+8 as the screens show them, signatures of
// the payment stand-in (HMAC-SHA-256), Base64 pictures and the picture formats the servers accept.
//
// Thread safety: stateless, safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server::web {

// True for 1 to `maxBytes` bytes of valid UTF-8 without control characters (NUL included).
bool formText(std::string_view text, std::size_t maxBytes);
// True for exactly `count` ASCII digits (count 0: one or more).
bool digits(std::string_view text, std::size_t count = 0);
// "YYYY-MM-DD HH:MM:SS" of `seconds` since 1970 in UTC+8.
std::string localTime(std::int64_t seconds);
// "YYYYMMDDHHMMSS" of `seconds` in UTC+8, for order numbers.
std::string localStamp(std::int64_t seconds);
// Lower-case hex HMAC-SHA-256 of `text` under `key`.
std::string hmacHex(std::string_view key, std::string_view text);
// Decodes Base64 (the standard alphabet, or the URL-safe one; padding optional). Nothing when it is not Base64 or
// decodes to more than `maxBytes`.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes);
// True when the bytes start like a PNG, JPEG, GIF, BMP or WebP picture.
bool isPicture(const std::vector<std::uint8_t>& bytes);
// `count` random decimal digits (libsodium's random source).
std::string randomDigits(std::size_t count);
// Keeps the first and last `keep` characters of an ASCII text and stars the rest ("1101********1234").
std::string masked(std::string_view text, std::size_t keep = 4);

} // namespace velmora::server::web
