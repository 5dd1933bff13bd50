/*
 * Converts between wide strings and UTF-8, and offers the two Win32 conversion calls on top. Each
 * wide character is taken as one whole code point, so surrogates are never paired. Malformed input
 * does not fail: it turns into U+FFFD. The Win32 calls convert the whole input first and then
 * compare the result with the caller's buffer, so a short buffer receives nothing.
 */
#include "win32/text.h"

#include <cstring>

#include "win32/errors.h"

namespace win32 {

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    // Surrogates and values past U+10FFFF have no valid UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two bytes, high bits first: U+00E9 gives C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes: U+20AC gives E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Invalid sequences become U+FFFD one byte at a time, so no input is lost
// silently and the decoder never reads past the end.
std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    std::uint32_t c = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    }
    // len is still 0 for a stray continuation byte or an invalid lead byte. The length test must
    // come before the loop, which reads s[i + k] unchecked.
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (ok) {
      // The smallest code point for each length, indexed by len. It rejects overlong forms: C0 80
      // decodes to 0, below the 0x80 that two bytes need.
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      out.push_back(L'\xFFFD');
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // decoded. A trailing E2 82 gives two U+FFFD.
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += len;
  }
  return out;
}

}  // namespace win32

// The code page and flags are ignored: the source is always read as UTF-8.
int MultiByteToWideChar(UINT, DWORD, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  if (!src || srcLen == 0 || dstLen < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length means a terminated string, and its terminator is converted and counted. With
  // an explicit length none is added.
  std::size_t n = srcLen < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
  std::wstring w = win32::Utf8ToWide(std::string_view(src, n));
  // A zero-size destination asks for the needed size, and dst is not touched.
  if (dstLen == 0) return static_cast<int>(w.size());
  if (static_cast<std::size_t>(dstLen) < w.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, w.data(), w.size() * sizeof(wchar_t));
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR, LPBOOL usedDefault) {
  // Set before the checks, so it has a value on failure as well.
  if (usedDefault) *usedDefault = FALSE;
  if (!src || srcLen == 0 || dstLen < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = srcLen < 0 ? std::wcslen(src) + 1 : static_cast<std::size_t>(srcLen);
  std::string s = win32::WideToUtf8(std::wstring_view(src, n));
  // Sizes on this side are in bytes, not characters.
  if (dstLen == 0) return static_cast<int>(s.size());
  if (static_cast<std::size_t>(dstLen) < s.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, s.data(), s.size());
  return static_cast<int>(s.size());
}
