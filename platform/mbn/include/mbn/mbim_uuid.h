// MBIM device-service UUIDs: 16 bytes sent in the order of their text form
// ("a289cc33-bcbb-..." is a2 89 cc 33 bc bb ...), parsed from and printed as
// that text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace mbim {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// Accepts the 36-character form with or without braces, in any letter case.
std::optional<Uuid> ParseUuid(std::string_view text);
std::optional<Uuid> ParseUuid(std::wstring_view text);
// Lower case, without braces.
std::string FormatUuid(const Uuid& uuid);

// A Windows GUID holds the same value with its first three fields as numbers.
Uuid UuidFromGuid(const GUID& guid);
GUID GuidFromUuid(const Uuid& uuid);

// The basic-connect service.
inline constexpr Uuid kBasicConnect{{0xa2, 0x89, 0xcc, 0x33, 0xbc, 0xbb, 0x8b, 0x4f, 0xb6, 0xb0, 0x13, 0x3e, 0xc2,
                                     0xaa, 0xe6, 0xdf}};

}  // namespace mbim
