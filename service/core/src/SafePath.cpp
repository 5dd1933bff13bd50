/*
 * Accepts a path from the configuration only if it is a plain absolute drive path without links.
 * The text checks come first and the link check last; the first failure puts its reason in why,
 * which may be null.
 */
#include "service/SafePath.h"

#include <cwctype>

#include "service/LinkFreePath.h"

namespace {

constexpr std::size_t kMaxPathChars = 259;

bool Reject(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool IsSafeConfigPath(const std::wstring& path, std::size_t longestName, std::string* why) {
  if (path.size() < 3 || !std::iswalpha(path[0]) || path[0] > 0x7f || path[1] != L':' ||
      (path[2] != L'\\' && path[2] != L'/'))
    return Reject(why, "not an absolute drive path");
  if (path.find(L"..") != std::wstring::npos) return Reject(why, "holds \"..\"");
  for (wchar_t c : path) {
    if (c < 0x20 || c == 0x7f) return Reject(why, "holds a control character");
    if (std::wstring_view(L"\"%^&|<>").find(c) != std::wstring_view::npos)
      return Reject(why, "holds a character the command interpreter reads");
  }
  if (path.find(L':', 2) != std::wstring::npos) return Reject(why, "holds a second colon");
  // The 1 is the separator before the file name: with longestName 50, a folder of 208 characters
  // passes and 209 fails.
  if (path.size() + 1 + longestName > kMaxPathChars) return Reject(why, "too long");

  return IsLinkFreePath(path, why);
}
