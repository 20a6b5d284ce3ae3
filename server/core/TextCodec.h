#pragma once
// Texts between the GBK of the wire and the UTF-8 the server stores and the web API answers in. Unlike the client's
// display conversion, these are strict: a text that is not valid in its encoding gives nothing, so a broken name
// can neither be stored nor reach another player.
//
// Thread safety: stateless, safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

class TextCodec
{
public:
    // GBK bytes (no NUL inside) to UTF-8; nothing when the bytes are not GBK.
    static std::optional<std::string> gbkToUtf8(std::string_view gbk);
    // UTF-8 to GBK; nothing when the text is not UTF-8 or holds a character GBK lacks.
    static std::optional<std::string> utf8ToGbk(std::string_view utf8);
    // The text of a fixed wire field: up to its first NUL or the end of the field.
    static std::string_view fieldText(const char* field, std::size_t size);
    // GBK of a UTF-8 text, cut at a character boundary so that it fits `fieldBytes` with its terminator. The empty
    // text when the UTF-8 cannot be converted.
    static std::string gbkForField(std::string_view utf8, std::size_t fieldBytes);
    // The key under which an account name is unique: NFKC (full-width and other compatibility forms become their
    // plain letters), without the invisible characters Unicode ignores by default, and with the white space at
    // either end trimmed. "dup", " dup", "dup " and "ｄｕｐ" have one key. Nothing when the text is not UTF-8.
    static std::optional<std::string> nameKey(std::string_view utf8);
};

} // namespace velmora::server
