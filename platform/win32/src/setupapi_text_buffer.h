// Text in the caller's character type (UTF-8 for the A forms, wchar_t for
// the W forms) and the size protocol of the device calls: the size needed is
// reported, and a missing or short buffer is refused rather than filled with
// a cut text.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "win32/text.h"
#include "win32/types.h"

namespace win32::devices::detail {

template <class Ch>
std::basic_string<Ch> ToCallerText(std::string_view utf8);
template <>
inline std::string ToCallerText<char>(std::string_view utf8) {
  return std::string(utf8);
}
template <>
inline std::wstring ToCallerText<wchar_t>(std::string_view utf8) {
  return Utf8ToWide(utf8);
}

inline std::string FromCallerText(const char* text) { return text ? std::string(text) : std::string(); }
inline std::string FromCallerText(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

// One zero-ended string, as characters.
template <class Ch>
std::vector<Ch> StringImage(std::string_view utf8) {
  std::basic_string<Ch> text = ToCallerText<Ch>(utf8);
  return std::vector<Ch>(text.c_str(), text.c_str() + text.size() + 1);
}

// Zero-ended strings closed by one more zero (an empty list is one zero).
template <class Ch>
std::vector<Ch> MultiStringImage(const std::vector<std::string>& list) {
  std::vector<Ch> out;
  for (const auto& item : list) {
    std::basic_string<Ch> text = ToCallerText<Ch>(item);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(Ch{});
  }
  out.push_back(Ch{});
  return out;
}

// Copies `image` into a byte buffer of `size` bytes. Sets *required (when
// given) to the bytes needed; false when the buffer is missing or short.
template <class Ch>
bool CopyBytes(const std::vector<Ch>& image, void* buffer, DWORD size, DWORD* required) {
  const DWORD needed = static_cast<DWORD>(image.size() * sizeof(Ch));
  if (required) *required = needed;
  if (!buffer || size < needed) return false;
  std::memcpy(buffer, image.data(), needed);
  return true;
}

// Copies a text of at most `capacity` characters (the zero included) into a
// fixed field, cutting it when longer.
template <class Ch>
void CopyField(Ch* field, std::size_t capacity, std::string_view utf8) {
  std::basic_string<Ch> text = ToCallerText<Ch>(utf8);
  const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), n * sizeof(Ch));
  field[n] = Ch{};
}

}  // namespace win32::devices::detail
