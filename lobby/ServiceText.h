#pragma once
// What the lobby's service dialogs (bank, store, contests, lists, rewards, gift shop, promotion) share: the amount
// texts the screens show and read, little-endian reads of received bodies, and the prompt.
//
// Thread safety: pure functions, except showServicePrompt (UI thread).

#include <cstddef>
#include <cstdint>
#include <string>

namespace QM {

// A typed amount as the C library's atol reads it on a 32-bit long: blanks, an optional sign, the digits up to the
// first non-digit (none: 0), kept within the 32-bit range as strtol keeps it; widened to 64 bits.
std::int64_t atol32(const std::string& text);
// "%lld".
std::string lldText(std::int64_t value);
// "%d" of a 32-bit value.
std::string intText(std::int64_t value);
// The gift shop's short form: below 100,000,000 "%lld", else "%.2f亿" of the amount / 100,000,000 (single precision).
std::string shortAmountText(std::int64_t amount);
// Its price form: below 10,000 "%lld", below 100,000,000 "%d万" of amount / 10,000, else "%.2f亿"; `unit` follows.
std::string priceAmountText(std::int64_t amount, const std::string& unit = "");

// Little-endian numbers of a received body at `offset` (the caller has checked the size).
std::uint32_t bodyU32(const std::uint8_t* body, std::size_t offset);
std::int64_t bodyI64(const std::uint8_t* body, std::size_t offset);

// The prompt dialog on the running scene with `text`.
void showServicePrompt(const std::string& text);

} // namespace QM
