/*
 * Turns amounts into display text and back, decodes little-endian numbers from received bytes, and
 * raises a text prompt. Nothing here keeps state between calls. The formatters build their text in
 * a local buffer and return a copy, and the 64-bit read is assembled from two 32-bit reads.
 */
#include "lobby/ServiceText.h"

#include "common/ui/GamePromptLayer.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace QM {

std::int64_t atol32(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated past the 32-bit range it stays at the bound, as strtol does (errno ERANGE).
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        // Clamping after every digit keeps this product far inside 64 bits, however long the digit
        // run.
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) {
            value = kLimit;
        }
    }
    if (negative) {
        return -value;
    }
    return value >= kLimit ? kLimit - 1 : value;
}

std::string lldText(std::int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

std::string intText(std::int64_t value)
{
    char text[32];
    // The cast keeps the low 32 bits, so 4294967297 prints as "1".
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

std::string shortAmountText(std::int64_t amount)
{
    // Negative amounts also take this branch and print in full.
    if (amount < 100000000) {
        return lldText(amount);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f亿", static_cast<double>(static_cast<float>(amount) / 100000000.0f));
    return text;
}

std::string priceAmountText(std::int64_t amount, const std::string& unit)
{
    char text[64];
    if (amount < 10000) {
        std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(amount), unit.c_str());
    } else if (amount < 100000000) {
        // Integer division drops the remainder: 19999 shows as "1万", 99999999 as "9999万".
        std::snprintf(text, sizeof text, "%d万%s", static_cast<int>(amount / 10000), unit.c_str());
    } else {
        std::snprintf(text, sizeof text, "%.2f亿%s", static_cast<double>(static_cast<float>(amount) / 100000000.0f),
                      unit.c_str());
    }
    return text;
}

std::uint32_t bodyU32(const std::uint8_t* body, std::size_t offset)
{
    const std::uint8_t* p = body + offset;
    // Widening each byte before its shift keeps a top byte of 0x80 or more out of the sign bit of
    // int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int64_t bodyI64(const std::uint8_t* body, std::size_t offset)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(bodyU32(body, offset)) |
                                     static_cast<std::uint64_t>(bodyU32(body, offset + 4)) << 32);
}

void showServicePrompt(const std::string& text)
{
    if (auto prompt = GamePromptLayer::create()) {
        prompt->showPrompt(text);
    }
}

} // namespace QM
