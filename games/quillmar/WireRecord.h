#pragma once
// Building blocks of the card game's wire records: little-endian integer fields that may stand at any offset, and the
// safe ways in and out of a record.
//
// Every record of the card game is made only of bytes, byte arrays and WireInt fields, so its alignment is 1 and the
// compiler can put no gap into it: the C++ layout is the wire layout, and each header proves it with static_assert on
// the size and on every offset the protocol fixes. A WireInt keeps its value as four (or eight) bytes, least
// significant first, and is read and written byte by byte: a 4-byte integer at offset 1 is never loaded as an aligned
// word, and the value is the same on any host.
//
// Received bodies come in only through ReadRecord (the length must equal the record's size) or ReadRecordPrefix (the
// few records whose receiver reads a known minimum and tolerates a shorter or longer body); both copy the bytes, the
// body is never cast in place. Records go out through RecordBytes.
//
// Thread safety: plain values; distinct objects are safe, a shared object needs the usual care.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Quillmar {

// A little-endian integer field of a wire record. Converts to and from T implicitly, so that records read like
// their protocol tables: `msg.iOperateType == OPERATE_CHI`, `msg.iScore[seat] = delta`.
template <class T>
struct WireInt
{
    static_assert(std::is_integral_v<T>, "a wire field holds an integer");
    using value_type = T;

    std::uint8_t bytes[sizeof(T)]{};

    constexpr WireInt() = default;
    constexpr WireInt(T value) { set(value); } // NOLINT(google-explicit-constructor): fields read as plain integers

    constexpr operator T() const { return get(); } // NOLINT(google-explicit-constructor)
    constexpr WireInt& operator=(T value)
    {
        set(value);
        return *this;
    }

    constexpr T get() const
    {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<U>(value | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
        }
        return static_cast<T>(value);
    }
    constexpr void set(T value)
    {
        using U = std::make_unsigned_t<T>;
        const U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
};

using WireInt32 = WireInt<std::int32_t>;
using WireInt64 = WireInt<std::int64_t>;

static_assert(sizeof(WireInt32) == 4 && alignof(WireInt32) == 1);
static_assert(sizeof(WireInt64) == 8 && alignof(WireInt64) == 1);
static_assert(std::is_trivially_copyable_v<WireInt64>);

// What a wire record must be for the helpers below: bytes only (alignment 1) and copyable as bytes.
template <class Record>
inline constexpr bool kIsWireRecord = std::is_trivially_copyable_v<Record> && alignof(Record) == 1;

// Copies a received body into `out` when `length` equals the record's size and returns true. Any other length (a null
// body included) leaves `out` untouched and returns false: such a body is ignored without any effect.
// `body` need only be valid during the call.
template <class Record>
bool ReadRecord(const void* body, std::size_t length, Record& out)
{
    static_assert(kIsWireRecord<Record>, "wire records hold bytes and WireInt fields only");
    if (body == nullptr || length != sizeof(Record)) {
        return false;
    }
    std::memcpy(&out, body, sizeof(Record));
    return true;
}

// For the records whose receiver reads a known minimum: when `length` is at least `minimum`, fills `out` with the
// first min(length, sizeof(Record)) bytes of the body and zeros after them, and returns true; a shorter body leaves
// `out` untouched and returns false. Bytes past the record's size are not read.
template <class Record>
bool ReadRecordPrefix(const void* body, std::size_t length, std::size_t minimum, Record& out)
{
    static_assert(kIsWireRecord<Record>, "wire records hold bytes and WireInt fields only");
    if (body == nullptr || length < minimum) {
        return false;
    }
    const std::size_t copied = length < sizeof(Record) ? length : sizeof(Record);
    std::memset(static_cast<void*>(&out), 0, sizeof(Record));
    std::memcpy(&out, body, copied);
    return true;
}

// The record's bytes as they go on the wire.
template <class Record>
std::array<std::uint8_t, sizeof(Record)> RecordBytes(const Record& record)
{
    static_assert(kIsWireRecord<Record>, "wire records hold bytes and WireInt fields only");
    std::array<std::uint8_t, sizeof(Record)> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

} // namespace Quillmar
