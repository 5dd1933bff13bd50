// CStringW / CStringA: thin value classes over std::wstring / std::string
// with the operations the system's code uses. CString is the wide one (the
// program is a Unicode build). Conversions between the two use UTF-8 for the
// narrow side. Format follows the Microsoft conventions: in a wide format
// "%s" takes a wide string and "%S" a narrow one, in a narrow format the
// reverse; "%I64d" is a 64-bit integer.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win32/types.h"

template <class Ch>
class CStringT {
 public:
  using XCHAR = Ch;
  using YCHAR = std::conditional_t<std::is_same_v<Ch, wchar_t>, char, wchar_t>;
  using String = std::basic_string<Ch>;

  CStringT() = default;
  CStringT(const Ch* s) : s_(s ? s : Empty_()) {}  // NOLINT: implicit as in MFC
  CStringT(const Ch* s, int length) : s_(s ? String(s, static_cast<std::size_t>(length < 0 ? 0 : length)) : String()) {}
  CStringT(const YCHAR* s);  // converts  NOLINT
  CStringT(Ch ch, int repeat = 1) : s_(static_cast<std::size_t>(repeat < 0 ? 0 : repeat), ch) {}  // NOLINT
  CStringT(const String& s) : s_(s) {}  // NOLINT
  CStringT(String&& s) : s_(std::move(s)) {}  // NOLINT
  CStringT(std::basic_string_view<Ch> s) : s_(s) {}  // NOLINT
  CStringT(const CStringT<YCHAR>& other);  // converts  NOLINT

  // Access
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  const Ch* GetString() const { return s_.c_str(); }
  operator const Ch*() const { return s_.c_str(); }  // NOLINT
  Ch GetAt(int i) const { return InRange(i) ? s_[static_cast<std::size_t>(i)] : Ch(0); }
  void SetAt(int i, Ch ch) {
    if (InRange(i)) s_[static_cast<std::size_t>(i)] = ch;
  }
  Ch operator[](int i) const { return GetAt(i); }
  const String& str() const { return s_; }
  String& str() { return s_; }

  // Buffer access: the string is grown to at least `minLength`; ReleaseBuffer
  // cuts it at the given length or, by default, at the first zero.
  Ch* GetBuffer(int minLength = 0);
  Ch* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Assignment and concatenation
  CStringT& operator=(const Ch* s) {
    s_ = s ? s : Empty_();
    return *this;
  }
  CStringT& operator=(Ch ch) {
    s_.assign(1, ch);
    return *this;
  }
  CStringT& operator=(const YCHAR* s) { return *this = CStringT(s); }
  CStringT& operator+=(const CStringT& s) {
    s_ += s.s_;
    return *this;
  }
  CStringT& operator+=(const Ch* s) {
    if (s) s_ += s;
    return *this;
  }
  CStringT& operator+=(Ch ch) {
    s_ += ch;
    return *this;
  }
  void Append(const Ch* s) { *this += s; }
  void AppendChar(Ch ch) { s_ += ch; }

  // Comparison
  int Compare(const Ch* s) const;
  int CompareNoCase(const Ch* s) const;
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringT& a, const Ch* b) { return a.Compare(b) == 0; }
  friend bool operator==(const Ch* a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CStringT& a, const Ch* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const Ch* a, const CStringT& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.s_ > b.s_; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.s_ <= b.s_; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.s_ >= b.s_; }

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.s_ + b.s_); }
  friend CStringT operator+(const CStringT& a, const Ch* b) { return CStringT(a.s_ + (b ? b : Empty_())); }
  friend CStringT operator+(const Ch* a, const CStringT& b) { return CStringT((a ? a : Empty_()) + b.s_); }
  friend CStringT operator+(const CStringT& a, Ch b) { return CStringT(a.s_ + b); }
  friend CStringT operator+(Ch a, const CStringT& b) { return CStringT(String(1, a) + b.s_); }

  // Searching (positions from 0; -1 when not found)
  int Find(const Ch* sub, int start = 0) const;
  int Find(Ch ch, int start = 0) const;
  int ReverseFind(Ch ch) const;
  int FindOneOf(const Ch* chars) const;

  // Extraction
  CStringT Mid(int first) const { return Mid(first, GetLength()); }
  CStringT Mid(int first, int count) const;
  CStringT Left(int count) const { return Mid(0, count); }
  CStringT Right(int count) const;
  CStringT SpanIncluding(const Ch* chars) const;
  CStringT SpanExcluding(const Ch* chars) const;
  // The next token after `start` (delimiters skipped); `start` becomes -1 at the end.
  CStringT Tokenize(const Ch* delimiters, int& start) const;

  // Changes
  CStringT& MakeUpper();
  CStringT& MakeLower();
  CStringT& MakeReverse();
  CStringT& Trim();
  CStringT& Trim(Ch ch);
  CStringT& Trim(const Ch* chars);
  CStringT& TrimLeft();
  CStringT& TrimLeft(Ch ch);
  CStringT& TrimLeft(const Ch* chars);
  CStringT& TrimRight();
  CStringT& TrimRight(Ch ch);
  CStringT& TrimRight(const Ch* chars);
  int Replace(const Ch* oldText, const Ch* newText);
  int Replace(Ch oldCh, Ch newCh);
  int Remove(Ch ch);
  int Delete(int index, int count = 1);
  int Insert(int index, const Ch* s);
  int Insert(int index, Ch ch);

  // Formatting
  void Format(const Ch* format, ...);
  void FormatV(const Ch* format, va_list args);
  void AppendFormat(const Ch* format, ...);
  void AppendFormatV(const Ch* format, va_list args);

 private:
  static const Ch* Empty_();
  bool InRange(int i) const { return i >= 0 && static_cast<std::size_t>(i) < s_.size(); }
  String s_;
};

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

namespace mfc {
// Rewrites a Microsoft-convention format for the C library's printf family
// (exposed for tests).
std::wstring PortableFormat(std::wstring_view format);
std::string PortableFormat(std::string_view format);
}  // namespace mfc
