#pragma once
// tagNetMessageHead: the 20-byte header in front of every message on the platform and room connections.
//
// On the wire the five fields are little-endian u32 values with no gaps; nothing is converted to network byte order.
// read() and write() convert between the wire bytes and the host's integers, so the struct never has to be cast onto
// received bytes.

#include "network/QMNetLimits.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QM {

#pragma pack(push, 1)
struct tagNetMessageHead
{
    std::uint32_t uTotalSize = 0;   // length of the whole message in bytes: 20 plus the body length
    std::uint32_t bMainID = 0;      // main id: the message family
    std::uint32_t bAssistantID = 0; // assistant id: the message within the family
    std::uint32_t bHandleCode = 0;  // result or sub-code chosen by the server; always 0 from the client
    std::uint32_t bCheckCode = 0;   // client messages: the connection's check code; not read in server messages

    // Decodes a header from `bytes` (at least 20 readable bytes; no alignment needed).
    static tagNetMessageHead read(const void* bytes) noexcept
    {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        tagNetMessageHead head;
        head.uTotalSize = readU32(p + 0);
        head.bMainID = readU32(p + 4);
        head.bAssistantID = readU32(p + 8);
        head.bHandleCode = readU32(p + 12);
        head.bCheckCode = readU32(p + 16);
        return head;
    }

    // Encodes the header into `out` (at least 20 writable bytes).
    void write(void* out) const noexcept
    {
        auto* p = static_cast<std::uint8_t*>(out);
        writeU32(p + 0, uTotalSize);
        writeU32(p + 4, bMainID);
        writeU32(p + 8, bAssistantID);
        writeU32(p + 12, bHandleCode);
        writeU32(p + 16, bCheckCode);
    }

    static std::uint32_t readU32(const std::uint8_t* p) noexcept
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        } else {
            return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24;
        }
    }

    static void writeU32(std::uint8_t* p, std::uint32_t v) noexcept
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, sizeof v);
        } else {
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
            p[3] = std::uint8_t(v >> 24);
        }
    }
};
#pragma pack(pop)

static_assert(sizeof(tagNetMessageHead) == NetLimits::kHeadBytes);
static_assert(offsetof(tagNetMessageHead, uTotalSize) == 0);
static_assert(offsetof(tagNetMessageHead, bMainID) == 4);
static_assert(offsetof(tagNetMessageHead, bAssistantID) == 8);
static_assert(offsetof(tagNetMessageHead, bHandleCode) == 12);
static_assert(offsetof(tagNetMessageHead, bCheckCode) == 16);

} // namespace QM
