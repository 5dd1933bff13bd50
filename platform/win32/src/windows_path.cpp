/*
 * Gives native paths their Windows-form text and copies text into caller buffers.
 */
#include "windows_path.h"

#include <algorithm>
#include <cwchar>

#include "win32/host.h"

namespace win32::detail {

std::wstring WindowsPathText(const std::filesystem::path& native) {
  std::wstring text = win32::host::ToWindows(native);
  if (!text.empty() && text[0] == L'/') std::replace(text.begin() + 1, text.end(), L'/', L'\\');
  return text;
}

DWORD CopyToBuffer(const std::wstring& text, wchar_t* buffer, DWORD size) {
  // A size equal to the text's length is too small, as the terminator needs one more.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace win32::detail
