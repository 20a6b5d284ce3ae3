#include "common/util/Tools.h"

#include <cstdint>

namespace QM {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

// Decodes one UTF-8 character at `pos` (shortest form, no surrogates, at most U+10FFFF) and moves `pos` past it.
// Returns false for anything that is not a well-formed character.
bool nextCodePoint(std::string_view text, std::size_t& pos, std::uint32_t& cp)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (text.size() - pos <= static_cast<std::size_t>(extra)) {
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

template <typename Pred>
bool allOf(std::string_view text, Pred pred)
{
    for (const char c : text) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Tools::verifyNumber(std::string_view text)
{
    return allOf(text, isDigit);
}

bool Tools::verifyNumberAndEnglish(std::string_view text)
{
    return !text.empty() && allOf(text, [](char c) { return isDigit(c) || isAsciiLetter(c); });
}

bool Tools::verifyChinese(std::string_view text)
{
    // The range is one of code points: compared byte by byte, a UTF-8 text would pass for any byte 0x80..0xE9
    // (the bytes of "é", say), so the text is decoded first.
    if (text.empty()) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint32_t cp = 0;
        if (!nextCodePoint(text, pos, cp) || cp < 0x4E00 || cp > 0x9FA5) {
            return false;
        }
    }
    return true;
}

bool Tools::verifyEmailAddress(std::string_view text)
{
    // Neither part may hold "@", so the one "@" splits the text.
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    const auto localChar = [](char c) { return isDigit(c) || isAsciiLetter(c) || c == '-' || c == '_' || c == '.'; };
    if (local.empty() || !allOf(local, localChar)) {
        return false;
    }
    // The first label holds no ".", so the domain is label "." tld, or label "." tld "." country.
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        labels.push_back(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (labels.size() != 2 && labels.size() != 3) {
        return false;
    }
    const auto first = labels[0];
    if (first.empty() || !allOf(first, [](char c) { return isDigit(c) || isLowerLetter(c); })) {
        return false;
    }
    if (labels[1].size() < 2 || labels[1].size() > 3 || !allOf(labels[1], isLowerLetter)) {
        return false;
    }
    return labels.size() == 2 || (labels[2].size() == 2 && allOf(labels[2], isLowerLetter));
}

bool Tools::verifyPhone(std::string_view /*text*/)
{
    return true;
}

std::string Tools::base64urlencode(std::string_view text)
{
    // The two replacements of the definition ("+" first, then "/") never see each other's output, so one pass
    // gives the same text.
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        if (c == '+') {
            result += "%2B";
        } else if (c == '/') {
            result += "%2F";
        } else {
            result += c;
        }
    }
    return result;
}

std::vector<Tools::ChatItem> Tools::parseChatMsg(std::string_view text)
{
    std::vector<ChatItem> items;
    // `end` is one past the last byte not yet given to an item: the pending bytes are text[i + 1, end).
    std::size_t end = text.size();
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == ':' && i > 0 && text[i - 1] == '/') {
            const std::string_view pending = text.substr(i + 1, end - (i + 1));
            const std::string_view code = pending.substr(0, 2);
            const std::string_view plain = pending.substr(code.size());
            if (!plain.empty()) {
                items.push_back({ChatItem::Text, std::string(plain)});
            }
            if (!code.empty()) {
                items.push_back({ChatItem::Emoticon, std::string(code)});
            }
            --i; // the "/" of the "/:" is consumed as well
            end = i;
        }
    }
    if (end > 0) {
        items.push_back({ChatItem::Text, std::string(text.substr(0, end))});
    }
    return items;
}

} // namespace QM
