// The modem's logging protocol: six fixed command frames that a host may
// write to the MD logging port, with the names the service log uses. All
// multi-byte values inside them are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The frame of command `number` (0 to 5); empty for any other number.
std::span<const std::uint8_t> ModemLogCommandFrame(std::uint32_t number);
// "Connect Command" ... "Disconnect Command", or "Unknown Command".
const wchar_t* ModemLogCommandName(std::uint32_t number);
inline constexpr std::uint32_t kModemLogCommandCount = 6;
