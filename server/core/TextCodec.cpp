#include "server/core/TextCodec.h"

#include "common/util/QMConverCode.h"

#include <cstring>
#include <vector>

#include <utf8proc.h>

#include <cstdlib>

namespace velmora::server {

namespace {

std::optional<std::string> convert(const char* from, const char* to, std::string_view text)
{
    if (text.empty()) {
        return std::string();
    }
    if (std::memchr(text.data(), 0, text.size()) != nullptr) {
        return std::nullopt;
    }
    // One GBK byte never grows past three UTF-8 bytes, nor one UTF-8 byte past two GBK bytes.
    std::vector<char> out(text.size() * 3 + 4);
    if (QM::code_convert(from, to, text.data(), text.size(), out.data(), out.size()) != 0) {
        return std::nullopt;
    }
    return std::string(out.data());
}

// Bytes of the UTF-8 character that starts with `lead` (1 for a byte that starts none).
std::size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

} // namespace

std::optional<std::string> TextCodec::gbkToUtf8(std::string_view gbk)
{
    return convert("gbk", "utf-8", gbk);
}

std::optional<std::string> TextCodec::utf8ToGbk(std::string_view utf8)
{
    return convert("utf-8", "gbk", utf8);
}

std::string_view TextCodec::fieldText(const char* field, std::size_t size)
{
    const void* end = std::memchr(field, 0, size);
    return std::string_view(field,
                            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size);
}

std::string TextCodec::gbkForField(std::string_view utf8, std::size_t fieldBytes)
{
    if (fieldBytes == 0) {
        return {};
    }
    // Drop whole UTF-8 characters from the end until the GBK form fits.
    std::string_view text = utf8;
    while (true) {
        const std::optional<std::string> gbk = utf8ToGbk(text);
        if (!gbk) {
            return {};
        }
        if (gbk->size() < fieldBytes) {
            return *gbk;
        }
        std::size_t cut = 0;
        std::size_t last = 0;
        while (cut < text.size()) {
            last = cut;
            cut += utf8Length(static_cast<unsigned char>(text[cut]));
        }
        text = text.substr(0, last);
    }
}

std::optional<std::string> TextCodec::nameKey(std::string_view utf8)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE | UTF8PROC_IGNORE));
    if (n < 0) {
        return std::nullopt;
    }
    std::string key(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
    std::free(mapped);
    // NFKC has made every Unicode space (the ideographic space, no-break spaces) a plain one: trim those and tabs.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t first = 0;
    while (first < key.size() && space(key[first])) {
        ++first;
    }
    std::size_t last = key.size();
    while (last > first && space(key[last - 1])) {
        --last;
    }
    return key.substr(first, last - first);
}

} // namespace velmora::server
