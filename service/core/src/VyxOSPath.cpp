// Path decomposition on wide strings: "\" and "/" separate, "X:" is a drive
// prefix, two separators and a name start a network root.
#include "service/VyxOS.h"

namespace Vyx::OS::FileSystem {

namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDrivePrefix(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

bool AllSeps(const std::wstring& p, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (!IsSep(p[i])) return false;
  return true;
}

// Whether the separator at i belongs to the path's root.
bool IsRootSeparator(const std::wstring& p, std::size_t i) {
  if (AllSeps(p, 0, i)) return true;
  if (IsDrivePrefix(p) && i >= 2 && AllSeps(p, 2, i)) return true;
  // The first separator after a network root's name.
  if (p.size() > 2 && IsSep(p[0]) && IsSep(p[1]) && !IsSep(p[2])) {
    std::size_t j = 2;
    while (j < p.size() && !IsSep(p[j])) ++j;
    return i == j;
  }
  return false;
}

std::size_t FileNamePosition(const std::wstring& p) {
  const std::size_t n = p.size();
  if (n == 2 && IsSep(p[0]) && IsSep(p[1])) return 0;
  if (n > 0 && IsSep(p[n - 1])) return n - 1;
  std::size_t sep = std::wstring::npos;
  for (std::size_t i = n; i-- > 0;)
    if (IsSep(p[i])) {
      sep = i;
      break;
    }
  if (sep == std::wstring::npos) {
    if (n < 2) return 0;
    const std::size_t colon = p.rfind(L':', n - 2);
    return colon == std::wstring::npos ? 0 : colon + 1;
  }
  if (sep == 1 && IsSep(p[0])) return 0;
  return sep + 1;
}

}  // namespace

std::wstring Append(const std::wstring& path, const std::wstring& name) { return path + L"\\" + name; }

std::wstring FileName(const std::wstring& path) {
  const std::size_t pos = FileNamePosition(path);
  if (!path.empty() && pos != 0 && IsSep(path[pos]) && !IsRootSeparator(path, pos)) return L".";
  return path.substr(pos);
}

std::wstring Extension(const std::wstring& path) {
  const std::wstring name = FileName(path);
  if (name == L"." || name == L"..") return {};
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring ParentPath(const std::wstring& path) {
  const std::size_t name = FileNamePosition(path);
  if (name == 0) return {};
  std::size_t end = name;
  while (end > 0 && IsSep(path[end - 1])) --end;
  // A separator run that belongs to the root keeps its first separator.
  if (end < name && IsRootSeparator(path, end)) ++end;
  if (end == 0) return {};
  return path.substr(0, end);
}

std::wstring& ReplaceExtension(std::wstring& path, const std::wstring& extension) {
  path.erase(path.size() - Extension(path).size());
  if (!extension.empty()) {
    if (extension[0] != L'.') path += L'.';
    path += extension;
  }
  return path;
}

int Compare(const std::wstring& a, const std::wstring& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace Vyx::OS::FileSystem
