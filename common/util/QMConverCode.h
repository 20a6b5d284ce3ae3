#pragma once
// Text conversion between the GBK of the wire and the UTF-8 of the screens, the UTF-8 detector, URL encoding and
// decoding, and the dotted form of an IPv4 address held in an integer.
//
// Texts are byte strings. Texts received from the servers are GBK (fixed NUL-terminated arrays); texts shown on
// screen, typed by the user and stored locally are UTF-8. Every text shown on screen passes through
// QMConverCode::GB2312ToUtf8, which leaves a text that is already UTF-8 as it is.
//
// Thread safety: every function is stateless and safe from any thread (each conversion opens its own converter).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QM {

// Converts `inLength` bytes of `in` from `fromCharset` to `toCharset` (iconv names, e.g. "gbk", "utf-8") into `out`.
// The whole output buffer is cleared first and the last byte is kept for the terminator, so on success the result is
// always terminated: the converted text is `out` up to its first zero byte. Returns 0 on success, -1 when the
// converter cannot be opened, the input holds an invalid or incomplete sequence or a character the target cannot
// represent, or the result (plus terminator) does not fit in `outSize` bytes.
int code_convert(const char* fromCharset, const char* toCharset, const char* in, std::size_t inLength, char* out,
                 std::size_t outSize);

// True when the bytes are well-formed UTF-8 (lead bytes up to 0xFF taken as the old 5- and 6-byte forms) and hold at
// least one byte >= 0x80. A pure ASCII text gives false, so it goes through the converter (which leaves it as it is).
bool IsTextUTF8(const char* bytes, std::size_t length);

// Letters, digits and "-_.~" are copied, a space becomes "+", every other byte "%xx" with lower-case hex digits.
std::string url_encode(std::string_view text);
// "+" becomes a space; "%" with at least two characters after it becomes the byte (from_hex(first) * 16 +
// from_hex(second), low 8 bits) and the three are consumed; a "%" with fewer than two characters after it is dropped;
// every other byte is copied. Invalid digits are decoded by the same arithmetic, not rejected.
std::string url_decode(std::string_view text);

// Value of a hex digit: the digit value for '0'..'9', otherwise the ASCII lower-case code minus 87 ('a'/'A' = 10),
// kept to 8 bits.
unsigned char from_hex(unsigned char ch);
// The lower-case hex digit of the low four bits of `value`.
unsigned char to_hex(unsigned char value);

class QMConverCode
{
public:
    // GBK to UTF-8. A null pointer gives the empty text; a text that IsTextUTF8 accepts comes back unchanged;
    // otherwise it is converted into a buffer of 2 * (length + 1) bytes, and when the conversion fails the input comes
    // back unchanged. `text` is NUL-terminated and is read only during the call.
    static std::string GB2312ToUtf8(const char* text);
    static std::string GB2312ToUtf8(const std::string& text) { return GB2312ToUtf8(text.c_str()); }

    // UTF-8 to GBK. A null pointer or the empty text gives the empty text; otherwise it is converted into a buffer of
    // 2 * (length + 1) bytes, and when the conversion fails (a character GBK cannot represent, broken UTF-8) the
    // result is the empty text, never the input: a UTF-8 text must not reach a GBK field of the wire.
    static std::string Utf8ToGB2312(const char* text);
    static std::string Utf8ToGB2312(const std::string& text) { return Utf8ToGB2312(text.c_str()); }

    static std::string QMURLEncode(std::string_view text) { return url_encode(text); }
    static std::string QMURLDeCode(std::string_view text) { return url_decode(text); }

    // "%d.%d.%d.%d" of the four bytes of `address`, the most significant byte first.
    static std::string GetIPStrFromUint(std::uint32_t address);
};

} // namespace QM
