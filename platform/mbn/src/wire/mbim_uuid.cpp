/*
 * Converts UUIDs between text, a 16-byte array in text order and the Windows GUID struct. Both
 * ParseUuid overloads share one template, which accepts the dashed form with or without braces and
 * digits of either case; FormatUuid writes lower case without braces.
 */
#include "mbn/mbim_uuid.h"

namespace mbim {

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

template <typename View>
std::optional<Uuid> Parse(View text) {
  // 38 characters are the 36 of the plain form plus two braces; a lone brace fails one of the
  // length checks.
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  Uuid out;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = HexDigit(static_cast<wchar_t>(text[i]));
    // Reading i + 1 stays inside the text: the length is 36 and each group between dashes has an
    // even number of digits, so a pair never crosses a dash position or the end.
    const int lo = HexDigit(static_cast<wchar_t>(text[i + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    out.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<Uuid> ParseUuid(std::string_view text) { return Parse(text); }
std::optional<Uuid> ParseUuid(std::wstring_view text) { return Parse(text); }

std::string FormatUuid(const Uuid& uuid) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[uuid.bytes[i] >> 4]);
    out.push_back(kHex[uuid.bytes[i] & 0xF]);
  }
  return out;
}

// Shifts put the high byte first whatever the host's byte order: Data1 0x12345678 becomes 12 34 56
// 78. Copying the struct's memory would reverse the first three fields on a little-endian machine.
Uuid UuidFromGuid(const GUID& g) {
  Uuid u;
  u.bytes[0] = static_cast<std::uint8_t>(g.Data1 >> 24);
  u.bytes[1] = static_cast<std::uint8_t>(g.Data1 >> 16);
  u.bytes[2] = static_cast<std::uint8_t>(g.Data1 >> 8);
  u.bytes[3] = static_cast<std::uint8_t>(g.Data1);
  u.bytes[4] = static_cast<std::uint8_t>(g.Data2 >> 8);
  u.bytes[5] = static_cast<std::uint8_t>(g.Data2);
  u.bytes[6] = static_cast<std::uint8_t>(g.Data3 >> 8);
  u.bytes[7] = static_cast<std::uint8_t>(g.Data3);
  for (int i = 0; i < 8; ++i) u.bytes[8 + i] = g.Data4[i];
  return u;
}

// The exact inverse of UuidFromGuid, so a round trip keeps the value; change both together.
GUID GuidFromUuid(const Uuid& u) {
  GUID g{};
  g.Data1 = (std::uint32_t{u.bytes[0]} << 24) | (std::uint32_t{u.bytes[1]} << 16) | (std::uint32_t{u.bytes[2]} << 8) |
            u.bytes[3];
  g.Data2 = static_cast<std::uint16_t>((u.bytes[4] << 8) | u.bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((u.bytes[6] << 8) | u.bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = u.bytes[8 + i];
  return g;
}

}  // namespace mbim
