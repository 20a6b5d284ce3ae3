#include "common/util/QMConverCode.h"

#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace QM {

int code_convert(const char* fromCharset, const char* toCharset, const char* in, std::size_t inLength, char* out,
                 std::size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return -1;
    }
    std::memset(out, 0, outSize);
    if (fromCharset == nullptr || toCharset == nullptr || (in == nullptr && inLength != 0)) {
        return -1;
    }
    iconv_t cd = ::iconv_open(toCharset, fromCharset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return -1;
    }
    // iconv takes a non-const input pointer for historical reasons; it never writes through it.
    char* inPtr = const_cast<char*>(in);
    std::size_t inLeft = inLength;
    char* outPtr = out;
    // One byte stays zero so that a result that fills the buffer is still terminated.
    std::size_t outLeft = outSize - 1;
    while (inLeft > 0) {
        if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            ::iconv_close(cd);
            return -1;
        }
    }
    // Ends any shift state of a stateful target; a no-op for GBK and UTF-8.
    if (::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        ::iconv_close(cd);
        return -1;
    }
    return ::iconv_close(cd) == 0 ? 0 : -1;
}

bool IsTextUTF8(const char* bytes, std::size_t length)
{
    if (bytes == nullptr) {
        return false;
    }
    int expected = 0;
    bool allAscii = true;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            allAscii = false;
        }
        if (expected == 0) {
            if (c < 0x80) {
                continue;
            }
            if (c >= 0xFC && c <= 0xFD) {
                expected = 5;
            } else if (c >= 0xF8) {
                expected = 4; // 0xF8-0xFB, and 0xFE-0xFF
            } else if (c >= 0xF0) {
                expected = 3;
            } else if (c >= 0xE0) {
                expected = 2;
            } else if (c >= 0xC0) {
                expected = 1;
            } else {
                return false; // a continuation byte where a character must start
            }
        } else {
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            --expected;
        }
    }
    return expected == 0 && !allAscii;
}

unsigned char from_hex(unsigned char ch)
{
    if (ch >= '0' && ch <= '9') {
        return static_cast<unsigned char>(ch - '0');
    }
    // ASCII lower-casing only: the result must not depend on the process locale.
    const unsigned char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch + ('a' - 'A')) : ch;
    return static_cast<unsigned char>(lower - 87);
}

unsigned char to_hex(unsigned char value)
{
    return static_cast<unsigned char>("0123456789abcdef"[value & 0x0F]);
}

std::string url_encode(std::string_view text)
{
    std::string result;
    result.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            result += ch;
        } else if (c == ' ') {
            result += '+';
        } else {
            result += '%';
            result += static_cast<char>(to_hex(static_cast<unsigned char>(c >> 4)));
            result += static_cast<char>(to_hex(c));
        }
    }
    return result;
}

std::string url_decode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char ch = text[i];
        if (ch == '+') {
            result += ' ';
        } else if (ch == '%') {
            if (i + 2 < n) {
                const unsigned high = from_hex(static_cast<unsigned char>(text[i + 1]));
                const unsigned low = from_hex(static_cast<unsigned char>(text[i + 2]));
                result += static_cast<char>(static_cast<unsigned char>((high * 16 + low) & 0xFF));
                i += 2;
            }
            // else: a "%" too close to the end is dropped and what follows is read as ordinary characters
        } else {
            result += ch;
        }
    }
    return result;
}

std::string QMConverCode::GB2312ToUtf8(const char* text)
{
    if (text == nullptr) {
        return {};
    }
    const std::size_t length = std::strlen(text);
    if (IsTextUTF8(text, length)) {
        return text;
    }
    // A GBK character of two bytes becomes at most three bytes of UTF-8, so twice the length always suffices.
    std::vector<char> buffer(2 * (length + 1));
    if (code_convert("gbk", "utf-8", text, length, buffer.data(), buffer.size()) != 0) {
        return text;
    }
    return buffer.data();
}

std::string QMConverCode::Utf8ToGB2312(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return {};
    }
    const std::size_t length = std::strlen(text);
    std::vector<char> buffer(2 * (length + 1));
    if (code_convert("utf-8", "gbk", text, length, buffer.data(), buffer.size()) != 0) {
        return {};
    }
    return buffer.data();
}

std::string QMConverCode::GetIPStrFromUint(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>(address & 0xFF));
    return text;
}

} // namespace QM
