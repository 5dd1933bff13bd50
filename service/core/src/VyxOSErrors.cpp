/*
 * Turns system error codes and wide strings into narrow text for messages; failures come back as
 * an empty string, not as an exception.
 */
#include <cstdlib>
#include <cwchar>

#include "service/VyxOS.h"
#include "win32/errors.h"
#include "win32/format_message.h"

namespace Vyx::OS {

DWORD GetLastErrorCode() { return GetLastError(); }

std::string GetErrorText(int code) {
  if (code == 0) return {};
  char text[1024] = {};
  // Without arguments to insert, placeholders such as %1 must stay as text. A code with no message
  // gives length 0.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                 sizeof text, nullptr);
  return std::string(text, n);
}

std::string ToNarrow(const std::wstring& text) {
  // The conversion says how long its result is; the buffer is that long.
  std::mbstate_t state{};
  const wchar_t* from = text.c_str();
  const std::size_t length = std::wcsrtombs(nullptr, &from, 0, &state);
  if (length == static_cast<std::size_t>(-1)) return {};
  std::string out(length, '\0');
  state = std::mbstate_t{};
  from = text.c_str();
  // The extra one lets the terminator land on the string's own closing null.
  std::wcsrtombs(out.data(), &from, length + 1, &state);
  return out;
}

}  // namespace Vyx::OS
