// GUIDs as text in registry form.
#include <cstdio>
#include <cstring>

#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace win32 {

namespace {

// Returns -1 for a character that is no hex digit, which ReadHex detects by its sign.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos`, moving past them.
template <class Ch>
bool ReadHex(std::basic_string_view<Ch> text, std::size_t& pos, int digits, std::uint64_t& out) {
  out = 0;
  // Checked before the loop, so the reads below stay inside the text.
  if (pos + digits > text.size()) return false;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(static_cast<wchar_t>(text[pos++]));
    if (v < 0) return false;
    // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
    out = (out << 4) | static_cast<std::uint64_t>(v);
  }
  return true;
}

template <class Ch>
std::optional<GUID> Parse(std::basic_string_view<Ch> text) {
  // 38 characters are the 36 of the plain form plus two braces. Both forms are accepted, and a
  // lone brace fails either here or at the length test below.
  if (text.size() == 38) {
    if (text.front() != Ch('{') || text.back() != Ch('}')) return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  GUID g{};
  std::size_t pos = 0;
  std::uint64_t v = 0;
  // Has no bounds check of its own. It relies on the length being exactly 36, which the 32 digits
  // and four dashes use up completely.
  auto dash = [&]() { return text[pos++] == Ch('-'); };
  if (!ReadHex(text, pos, 8, v)) return std::nullopt;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!dash() || !ReadHex(text, pos, 4, v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!dash() || !ReadHex(text, pos, 4, v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  if (!dash()) return std::nullopt;
  for (int i = 0; i < 8; ++i) {
    // The last dash stands between the second and third byte of Data4, as in "-8899-AABBCCDDEEFF".
    if (i == 2 && !dash()) return std::nullopt;
    if (!ReadHex(text, pos, 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

// Shared by the two COM parsers, which differ only in the code they return for malformed text. A
// malformed text leaves a zero GUID in *out.
HRESULT ParseBraced(LPCOLESTR text, GUID* out, HRESULT malformed) {
  if (!text || !out) return E_INVALIDARG;
  *out = GUID{};
  const std::wstring_view view(text);
  // Parse alone would also take the form without braces, so the length and the opening brace are
  // tested here; Parse checks the closing one.
  if (view.size() != 38 || view.front() != L'{') return malformed;
  const std::optional<GUID> g = Parse(view);
  if (!g) return malformed;
  *out = *g;
  return S_OK;
}

}  // namespace

std::string FormatGuid(const GUID& g) {
  // The text is always 38 characters, so 40 leaves room for the closing zero.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::wstring FormatGuidW(const GUID& guid) { return Utf8ToWide(FormatGuid(guid)); }

std::optional<GUID> ParseGuid(std::string_view text) { return Parse(text); }
std::optional<GUID> ParseGuidW(std::wstring_view text) { return Parse(text); }

}  // namespace win32

// Returns the characters written with the zero included, which is 39, or 0 with the buffer
// untouched when it is missing or shorter.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars) {
  const std::wstring s = win32::FormatGuidW(guid);
  const int needed = static_cast<int>(s.size()) + 1;
  if (!text || maxChars < needed) return 0;
  std::memcpy(text, s.c_str(), needed * sizeof(wchar_t));
  return needed;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID out) { return win32::ParseBraced(text, out, CO_E_IIDSTRING); }

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) { return win32::ParseBraced(text, out, CO_E_CLASSSTRING); }
