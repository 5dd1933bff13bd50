/*
 * Implements a wide string class over the std::wstring m_str, with int lengths and positions and
 * -1 for "not found". Methods that take a text pointer check it for null before reading it.
 * Formatting runs from Format or SmallFormat through FormatWide, which first has TranslateFormat
 * rewrite the format and then prints into a growing buffer.
 */
#include "duilib/dui_string.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {

namespace {

// Rewrites a Windows wide format for the C library: in a wide format,
// Windows reads %s and %c as wide and %S and %C as narrow; the C library
// reads %s and %c as narrow and needs %ls and %lc for wide ones.
std::wstring TranslateFormat(LPCTSTR format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out.push_back(*p);
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out.push_back(L'%');
      continue;
    }
    // flags, width, precision
    while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out.push_back(*p++);
    bool hasLength = false, narrow = false, wide = false;
    // wcschr also finds the terminator, so the test of *p is what stops this loop at the end of
    // the format. %I64d becomes %lld and %I32d becomes %d.
    while (*p && std::wcschr(L"hlLqjztI", *p)) {
      if (*p == L'h') narrow = true;
      if (*p == L'l' || *p == L'w') wide = true;
      if (*p == L'I') {
        // Windows size prefixes: I64, I32, I
        if (p[1] == L'6' && p[2] == L'4') {
          out += L"ll";
          p += 3;
        } else if (p[1] == L'3' && p[2] == L'2') {
          p += 3;
        } else {
          out += L"z";
          ++p;
        }
        hasLength = true;
        continue;
      }
      out.push_back(*p++);
      hasLength = true;
    }
    // A format that ends inside a specifier stops here; otherwise the ++p of the for loop would
    // step past the terminator.
    if (!*p) break;
    wchar_t conv = *p;
    if (conv == L's' || conv == L'c') {
      if (!hasLength) out.push_back(L'l');
      else if (narrow) {
        // %hs: narrow; the C library reads an unprefixed %s as narrow
        out.erase(out.size() - 1);
      }
      out.push_back(conv);
    } else if (conv == L'S' || conv == L'C') {
      if (wide) {
        out.push_back(static_cast<wchar_t>(std::towlower(conv)));
      } else {
        out.push_back(static_cast<wchar_t>(std::towlower(conv)));
      }
      if (!hasLength) {
        // narrow argument: already plain %s / %c
      }
    } else {
      out.push_back(conv);
    }
  }
  return out;
}

}  // namespace

// vswprintf reports a buffer that is too small only as a negative result, without the size needed,
// so the buffer grows fourfold from 256 and the call is repeated. An encoding error looks the
// same; after a failed try with 2^24 characters the result is empty.
std::wstring FormatWide(LPCTSTR format, va_list args) {
  if (!format) return {};
  std::wstring fmt = TranslateFormat(format);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list copy;
    // Each try uses up its argument list, so it works on a fresh copy.
    va_copy(copy, args);
    int n = std::vswprintf(buffer.data(), buffer.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (1u << 24)) return {};
    buffer.resize(buffer.size() * 4);
  }
}

int CompareNoCase(LPCTSTR a, LPCTSTR b) {
  if (!a) a = L"";
  if (!b) b = L"";
  for (;; ++a, ++b) {
    wint_t x = std::towlower(*a), y = std::towlower(*b);
    if (x != y) return x < y ? -1 : 1;
    // Reached only when both characters are equal, so a zero here means that both strings end
    // together. A shorter prefix has already compared as less.
    if (!x) return 0;
  }
}

// A negative length takes the whole text; otherwise wcsnlen stops at the terminator, so "abc" with
// length 10 copies three characters.
CDuiString::CDuiString(LPCTSTR text, int length) {
  if (!text) return;
  if (length < 0)
    m_str.assign(text);
  else
    m_str.assign(text, wcsnlen(text, static_cast<size_t>(length)));
}

CDuiString& CDuiString::operator=(LPCTSTR text) {
  if (text)
    m_str.assign(text);
  else
    m_str.clear();
  return *this;
}

CDuiString& CDuiString::operator=(wchar_t ch) {
  m_str.assign(1, ch);
  return *this;
}

CDuiString& CDuiString::operator=(const std::wstring& text) {
  m_str = text;
  return *this;
}

wchar_t CDuiString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return L'\0';
  return m_str[static_cast<size_t>(index)];
}

void CDuiString::SetAt(int index, wchar_t ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

void CDuiString::Append(LPCTSTR text) {
  if (text) m_str.append(text);
}

void CDuiString::Assign(LPCTSTR text, int length) {
  *this = CDuiString(text, length);
}

CDuiString CDuiString::operator+(const CDuiString& other) const { return CDuiString(m_str + other.m_str); }
CDuiString CDuiString::operator+(LPCTSTR text) const {
  CDuiString r(*this);
  r.Append(text);
  return r;
}
CDuiString CDuiString::operator+(wchar_t ch) const { return CDuiString(m_str + ch); }
CDuiString& CDuiString::operator+=(const CDuiString& other) {
  m_str += other.m_str;
  return *this;
}
CDuiString& CDuiString::operator+=(LPCTSTR text) {
  Append(text);
  return *this;
}
CDuiString& CDuiString::operator+=(wchar_t ch) {
  m_str.push_back(ch);
  return *this;
}

int CDuiString::Compare(LPCTSTR text) const {
  int c = m_str.compare(text ? text : L"");
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CDuiString::CompareNoCase(LPCTSTR text) const { return DuiLib::CompareNoCase(m_str.c_str(), text); }

void CDuiString::MakeUpper() {
  for (auto& c : m_str) c = static_cast<wchar_t>(std::towupper(c));
}

void CDuiString::MakeLower() {
  for (auto& c : m_str) c = static_cast<wchar_t>(std::towlower(c));
}

CDuiString CDuiString::Left(int length) const {
  if (length < 0) length = 0;
  return CDuiString(m_str.substr(0, static_cast<size_t>(length)));
}

CDuiString CDuiString::Mid(int pos, int length) const {
  if (pos < 0) pos = 0;
  // substr throws when the start lies beyond the end, so such positions return empty text first.
  if (pos >= GetLength()) return CDuiString();
  if (length < 0) return CDuiString(m_str.substr(static_cast<size_t>(pos)));
  return CDuiString(m_str.substr(static_cast<size_t>(pos), static_cast<size_t>(length)));
}

CDuiString CDuiString::Right(int length) const {
  if (length <= 0) return CDuiString();
  // Without this early return the subtraction below would wrap around for a length beyond the
  // size.
  if (length >= GetLength()) return *this;
  return CDuiString(m_str.substr(m_str.size() - static_cast<size_t>(length)));
}

int CDuiString::Find(wchar_t ch, int pos) const {
  if (pos < 0 || pos > GetLength()) return -1;
  size_t i = m_str.find(ch, static_cast<size_t>(pos));
  return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CDuiString::Find(LPCTSTR text, int pos) const {
  if (!text || pos < 0 || pos > GetLength()) return -1;
  size_t i = m_str.find(text, static_cast<size_t>(pos));
  return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CDuiString::ReverseFind(wchar_t ch) const {
  size_t i = m_str.rfind(ch);
  return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CDuiString::Replace(LPCTSTR from, LPCTSTR to) {
  // An empty search text would match at every position and the loop would never end.
  if (!from || !*from) return 0;
  // Copies are taken because either pointer may refer to m_str, which the loop changes.
  std::wstring f(from), t(to ? to : L"");
  int count = 0;
  size_t pos = 0;
  while ((pos = m_str.find(f, pos)) != std::wstring::npos) {
    m_str.replace(pos, f.size(), t);
    // The search goes on behind the inserted text, so replacing "a" by "aa" in "aba" gives "aabaa"
    // and a count of 2.
    pos += t.size();
    ++count;
  }
  return count;
}

int CDuiString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  // The new text is complete before m_str changes, so an argument may point into this string.
  m_str = FormatWide(format, args);
  va_end(args);
  return GetLength();
}

int CDuiString::SmallFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  m_str = FormatWide(format, args);
  va_end(args);
  return GetLength();
}

}  // namespace DuiLib
