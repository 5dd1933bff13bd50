// CDuiString: the kit's wide string, a thin class over std::wstring with the
// operations controls and pages use.
#pragma once

#include <cstdarg>
#include <string>

#include "win32/types.h"

namespace DuiLib {

class CDuiString {
 public:
  CDuiString() = default;
  CDuiString(wchar_t ch) : m_str(1, ch) {}
  CDuiString(LPCTSTR text, int length = -1);
  CDuiString(const std::wstring& text) : m_str(text) {}
  CDuiString(std::wstring&& text) : m_str(std::move(text)) {}
  CDuiString(const CDuiString&) = default;
  CDuiString(CDuiString&&) noexcept = default;
  CDuiString& operator=(const CDuiString&) = default;
  CDuiString& operator=(CDuiString&&) noexcept = default;
  CDuiString& operator=(LPCTSTR text);
  CDuiString& operator=(wchar_t ch);
  CDuiString& operator=(const std::wstring& text);

  void Empty() { m_str.clear(); }
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t ch);
  void Append(LPCTSTR text);
  void Assign(LPCTSTR text, int length = -1);
  LPCTSTR GetData() const { return m_str.c_str(); }
  operator LPCTSTR() const { return m_str.c_str(); }
  wchar_t operator[](int index) const { return GetAt(index); }
  const std::wstring& str() const { return m_str; }

  CDuiString operator+(const CDuiString& other) const;
  CDuiString operator+(LPCTSTR text) const;
  CDuiString operator+(wchar_t ch) const;
  CDuiString& operator+=(const CDuiString& other);
  CDuiString& operator+=(LPCTSTR text);
  CDuiString& operator+=(wchar_t ch);

  bool operator==(LPCTSTR text) const { return Compare(text) == 0; }
  bool operator!=(LPCTSTR text) const { return Compare(text) != 0; }
  bool operator<(LPCTSTR text) const { return Compare(text) < 0; }
  bool operator<=(LPCTSTR text) const { return Compare(text) <= 0; }
  bool operator>(LPCTSTR text) const { return Compare(text) > 0; }
  bool operator>=(LPCTSTR text) const { return Compare(text) >= 0; }
  bool operator==(const CDuiString& other) const { return m_str == other.m_str; }
  bool operator!=(const CDuiString& other) const { return m_str != other.m_str; }
  bool operator<(const CDuiString& other) const { return m_str < other.m_str; }

  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;

  void MakeUpper();
  void MakeLower();
  CDuiString Left(int length) const;
  CDuiString Mid(int pos, int length = -1) const;
  CDuiString Right(int length) const;
  int Find(wchar_t ch, int pos = 0) const;
  int Find(LPCTSTR text, int pos = 0) const;
  int ReverseFind(wchar_t ch) const;
  int Replace(LPCTSTR from, LPCTSTR to);

  // printf-style formatting with the Windows meaning of the conversions in
  // wide format strings: %s and %c take wide arguments, %S and %C narrow ones.
  int Format(LPCTSTR format, ...);
  int SmallFormat(LPCTSTR format, ...);

 private:
  std::wstring m_str;
};

inline CDuiString operator+(LPCTSTR text, const CDuiString& s) { return CDuiString(text) + s; }

// Case-insensitive comparison of two wide texts (null counts as empty).
int CompareNoCase(LPCTSTR a, LPCTSTR b);
// Formats with the Windows meaning of %s, %c, %S and %C (see Format).
std::wstring FormatWide(LPCTSTR format, va_list args);

}  // namespace DuiLib
