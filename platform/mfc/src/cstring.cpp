/*
 * Implements a string over std::basic_string for wide and UTF-8 narrow text, with MFC's habits of
 * checking for null, clamping positions and returning -1 when nothing is found. Formatting runs
 * through FormatV, which rewrites the Microsoft-style format, switches the thread to a UTF-8
 * locale and lets VFormat build the text before it replaces the old value. Conversions between the
 * two character types pass through Convert. Code that writes through GetBuffer calls ReleaseBuffer
 * afterwards to set the length again. The template bodies live here, so the two instantiations at
 * the end supply them to the rest of the program.
 */
#include "mfc/cstring.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "win32/text.h"

namespace {

// The narrow branch goes through unsigned char because a negative char is undefined input for
// std::isspace. The case helpers below do the same.
template <class Ch>
bool IsSpace(Ch c) {
  if constexpr (std::is_same_v<Ch, wchar_t>) return std::iswspace(static_cast<wint_t>(c)) != 0;
  else return std::isspace(static_cast<unsigned char>(c)) != 0;
}

template <class Ch>
Ch ToUpper(Ch c) {
  if constexpr (std::is_same_v<Ch, wchar_t>) return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  else return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

template <class Ch>
Ch ToLower(Ch c) {
  if constexpr (std::is_same_v<Ch, wchar_t>) return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  else return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The parameter's type depends on Ch and cannot be deduced, so callers must name the target
// character type: wchar_t turns narrow text into wide.
template <class Ch>
std::basic_string<Ch> Convert(const std::basic_string_view<std::conditional_t<std::is_same_v<Ch, wchar_t>, char, wchar_t>> s) {
  if constexpr (std::is_same_v<Ch, wchar_t>) return win32::Utf8ToWide(s);
  else return win32::WideToUtf8(s);
}

// Rewrites one format so that the C library reads it as the Microsoft
// library would. `wide` tells which kind of string the format belongs to.
template <class Ch>
std::basic_string<Ch> Rewrite(std::basic_string_view<Ch> f, bool wide) {
  std::basic_string<Ch> out;
  out.reserve(f.size() + 8);
  std::size_t i = 0;
  while (i < f.size()) {
    Ch c = f[i];
    out += c;
    ++i;
    if (c != Ch('%')) continue;
    // A doubled percent sign is literal text. Copying both characters here keeps the second one
    // from opening a conversion.
    if (i < f.size() && f[i] == Ch('%')) {
      out += f[i++];
      continue;
    }
    // flags, width, precision
    while (i < f.size() && (f[i] == Ch('-') || f[i] == Ch('+') || f[i] == Ch(' ') || f[i] == Ch('#') || f[i] == Ch('0')))
      out += f[i++];
    while (i < f.size() && ((f[i] >= Ch('0') && f[i] <= Ch('9')) || f[i] == Ch('*'))) out += f[i++];
    if (i < f.size() && f[i] == Ch('.')) {
      out += f[i++];
      while (i < f.size() && ((f[i] >= Ch('0') && f[i] <= Ch('9')) || f[i] == Ch('*'))) out += f[i++];
    }
    // length modifiers, with Microsoft's I64 / I32 / I
    std::basic_string<Ch> length;
    bool explicitWidth = false;  // h or l given for a string or character
    for (;;) {
      if (i + 2 < f.size() + 0 && f[i] == Ch('I') && f[i + 1] == Ch('6') && f[i + 2] == Ch('4')) {
        length = {Ch('l'), Ch('l')};
        i += 3;
      } else if (i + 2 < f.size() + 0 && f[i] == Ch('I') && f[i + 1] == Ch('3') && f[i + 2] == Ch('2')) {
        length.clear();
        i += 3;
      } else if (i < f.size() && f[i] == Ch('I')) {
        length = {Ch('z')};
        ++i;
      } else if (i < f.size() && (f[i] == Ch('h') || f[i] == Ch('l') || f[i] == Ch('L') || f[i] == Ch('z') ||
                                  f[i] == Ch('j') || f[i] == Ch('t') || f[i] == Ch('q'))) {
        if (f[i] == Ch('h') || f[i] == Ch('l')) explicitWidth = true;
        length += f[i++];
      } else {
        break;
      }
    }
    // The format ended inside a conversion: the modifiers read so far are written out and there is
    // no conversion character to handle.
    if (i >= f.size()) {
      out += length;
      break;
    }
    Ch conv = f[i++];
    const bool isStr = conv == Ch('s') || conv == Ch('S') || conv == Ch('c') || conv == Ch('C');
    if (isStr) {
      bool wantWide;
      // An explicit h or l decides first. Without one, capital S or C means the opposite of the
      // format's own kind, and small s or c means the same kind. The C library reads a plain %s as
      // narrow in both kinds of format, so a wide argument needs the l: in a wide format %s
      // becomes %ls and %S becomes %s.
      if (explicitWidth) wantWide = length == std::basic_string<Ch>(1, Ch('l'));
      else if (conv == Ch('S') || conv == Ch('C')) wantWide = !wide;
      else wantWide = wide;
      const Ch lower = (conv == Ch('S')) ? Ch('s') : (conv == Ch('C')) ? Ch('c') : conv;
      if (wantWide) out += Ch('l');
      out += lower;
    } else {
      out += length;
      out += conv;
    }
  }
  return out;
}

// The C library converts between wide and narrow strings ("%ls" in a narrow
// format, "%s" in a wide one) by the thread's locale; narrow text is UTF-8
// here, so formatting runs under a UTF-8 locale for the calling thread only.
class Utf8Locale {
 public:
  Utf8Locale() {
    // Created on first use and kept for the life of the process. If it cannot be created,
    // previous_ stays null and the thread's locale is left alone at both ends.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_) uselocale(previous_);
  }
  // A copy would restore the previous locale a second time, possibly after the thread had moved on
  // to another one.
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// vswprintf does not say how much room it needs, only that it failed, so the buffer grows fourfold
// from 256 characters until the text fits. A buffer of 2^24 may still grow once, which makes 2^26
// characters the last try.
int VFormat(std::wstring& out, const std::wstring& fmt, va_list args) {
  std::vector<wchar_t> buf(256);
  for (;;) {
    va_list copy;
    // Each attempt uses up its va_list, so it works on a copy and leaves args fresh for the next
    // one.
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0) {
      out.assign(buf.data(), static_cast<std::size_t>(n));
      return n;
    }
    if (buf.size() > (1u << 24)) return -1;  // a broken format, not a short buffer
    buf.resize(buf.size() * 4);
  }
}

// Unlike the wide version this measures first, with a null buffer, and then prints into n + 1
// characters. The extra one holds the terminator, which is not copied to out.
int VFormat(std::string& out, const std::string& fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt.c_str(), copy);
  va_end(copy);
  if (n < 0) return -1;
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  va_copy(copy, args);
  std::vsnprintf(buf.data(), buf.size(), fmt.c_str(), copy);
  va_end(copy);
  out.assign(buf.data(), static_cast<std::size_t>(n));
  return n;
}

template <class Ch>
std::size_t Len(const Ch* s) {
  return std::char_traits<Ch>::length(s);
}

}  // namespace

namespace mfc {
// The flag decides what the capital letters mean: %S becomes %s here and %ls in the narrow
// overload.
std::wstring PortableFormat(std::wstring_view format) { return Rewrite<wchar_t>(format, true); }
std::string PortableFormat(std::string_view format) { return Rewrite<char>(format, false); }
}  // namespace mfc

// Replaces a null argument in Compare, CompareNoCase and Replace, so that null behaves as an empty
// string there.
template <class Ch>
const Ch* CStringT<Ch>::Empty_() {
  static const Ch empty[1] = {Ch(0)};
  return empty;
}

template <class Ch>
CStringT<Ch>::CStringT(const YCHAR* s) {
  if (s) s_ = Convert<Ch>(std::basic_string_view<YCHAR>(s));
}

template <class Ch>
CStringT<Ch>::CStringT(const CStringT<YCHAR>& other) : s_(Convert<Ch>(std::basic_string_view<YCHAR>(other.str()))) {}

// Only grows the string, filling it with zeros; a longer text keeps its length. The pointer is
// good until the string is next resized or reassigned.
template <class Ch>
Ch* CStringT<Ch>::GetBuffer(int minLength) {
  if (minLength > GetLength()) s_.resize(static_cast<std::size_t>(minLength));
  return s_.data();
}

template <class Ch>
Ch* CStringT<Ch>::GetBufferSetLength(int length) {
  s_.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
  return s_.data();
}

// A negative newLength means the writer left a terminator: the text is cut at the first zero, or
// kept whole if there is none. A length beyond the current size is ignored, so this never pads the
// string.
template <class Ch>
void CStringT<Ch>::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    const auto zero = s_.find(Ch(0));
    if (zero != String::npos) s_.resize(zero);
  } else if (static_cast<std::size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<std::size_t>(newLength));
  }
}

template <class Ch>
int CStringT<Ch>::Compare(const Ch* s) const {
  const int r = s_.compare(s ? s : Empty_());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Compares lowered characters over the shared length, then puts the shorter string first. "abc"
// against "AB" is equal for two characters and gives 1, because 3 is more than 2.
template <class Ch>
int CStringT<Ch>::CompareNoCase(const Ch* s) const {
  if (!s) s = Empty_();
  const std::size_t n = Len(s);
  for (std::size_t i = 0; i < s_.size() && i < n; ++i) {
    const Ch a = ToLower(s_[i]);
    const Ch b = ToLower(s[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return s_.size() < n ? -1 : s_.size() > n ? 1 : 0;
}

// start may equal the length, where an empty sub is still found. The overload for one character
// refuses that position, since no character stands there.
template <class Ch>
int CStringT<Ch>::Find(const Ch* sub, int start) const {
  if (!sub || start < 0 || static_cast<std::size_t>(start) > s_.size()) return -1;
  const auto pos = s_.find(sub, static_cast<std::size_t>(start));
  return pos == String::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
int CStringT<Ch>::Find(Ch ch, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) >= s_.size()) return -1;
  const auto pos = s_.find(ch, static_cast<std::size_t>(start));
  return pos == String::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
int CStringT<Ch>::ReverseFind(Ch ch) const {
  const auto pos = s_.rfind(ch);
  return pos == String::npos ? -1 : static_cast<int>(pos);
}

template <class Ch>
int CStringT<Ch>::FindOneOf(const Ch* chars) const {
  if (!chars) return -1;
  const auto pos = s_.find_first_of(chars);
  return pos == String::npos ? -1 : static_cast<int>(pos);
}

// A negative first becomes 0 without shortening count, so Mid(-2, 3) returns the first three
// characters. substr clips a count that runs past the end.
template <class Ch>
CStringT<Ch> CStringT<Ch>::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (static_cast<std::size_t>(first) >= s_.size()) return CStringT();
  return CStringT(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

template <class Ch>
CStringT<Ch> CStringT<Ch>::Right(int count) const {
  if (count <= 0) return CStringT();
  if (static_cast<std::size_t>(count) >= s_.size()) return *this;
  return CStringT(s_.substr(s_.size() - static_cast<std::size_t>(count)));
}

// A null set includes nothing, so the result is empty; SpanExcluding returns the whole string for
// a null set.
template <class Ch>
CStringT<Ch> CStringT<Ch>::SpanIncluding(const Ch* chars) const {
  if (!chars) return CStringT();
  const auto pos = s_.find_first_not_of(chars);
  return CStringT(pos == String::npos ? s_ : s_.substr(0, pos));
}

template <class Ch>
CStringT<Ch> CStringT<Ch>::SpanExcluding(const Ch* chars) const {
  if (!chars) return *this;
  const auto pos = s_.find_first_of(chars);
  return CStringT(pos == String::npos ? s_ : s_.substr(0, pos));
}

// start carries the position between calls and becomes -1 when no token is left. For "a,,b" split
// at commas, start 0 gives "a" and moves to 2. The next call skips the second comma, gives "b" and
// sets start to 4, the length; the call after that returns an empty string and -1. Runs of
// delimiters therefore yield no empty tokens.
template <class Ch>
CStringT<Ch> CStringT<Ch>::Tokenize(const Ch* delimiters, int& start) const {
  if (start < 0 || !delimiters) {
    start = -1;
    return CStringT();
  }
  const auto begin = s_.find_first_not_of(delimiters, static_cast<std::size_t>(start));
  if (begin == String::npos) {
    start = -1;
    return CStringT();
  }
  auto end = s_.find_first_of(delimiters, begin);
  if (end == String::npos) end = s_.size();
  start = static_cast<int>(end == s_.size() ? end : end + 1);
  return CStringT(s_.substr(begin, end - begin));
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::MakeUpper() {
  for (auto& c : s_) c = ToUpper(c);
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::MakeLower() {
  for (auto& c : s_) c = ToLower(c);
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft() {
  std::size_t i = 0;
  while (i < s_.size() && IsSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight() {
  std::size_t n = s_.size();
  while (n > 0 && IsSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft(const Ch* chars) {
  if (!chars) return *this;
  const auto pos = s_.find_first_not_of(chars);
  // With no other character found, the whole string consists of the set and is erased.
  s_.erase(0, pos == String::npos ? s_.size() : pos);
  return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight(const Ch* chars) {
  if (!chars) return *this;
  const auto pos = s_.find_last_not_of(chars);
  s_.resize(pos == String::npos ? 0 : pos + 1);
  return *this;
}

// A zero ch makes an empty set, so nothing is trimmed.
template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft(Ch ch) {
  const Ch set[2] = {ch, Ch(0)};
  return TrimLeft(set);
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight(Ch ch) {
  const Ch set[2] = {ch, Ch(0)};
  return TrimRight(set);
}

// Trimming the right end first leaves fewer characters to move when the left end is erased.
template <class Ch>
CStringT<Ch>& CStringT<Ch>::Trim() {
  return TrimRight().TrimLeft();
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::Trim(Ch ch) {
  return TrimRight(ch).TrimLeft(ch);
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::Trim(const Ch* chars) {
  return TrimRight(chars).TrimLeft(chars);
}

template <class Ch>
int CStringT<Ch>::Replace(const Ch* oldText, const Ch* newText) {
  // An empty oldText would match at every position, so it counts as no match.
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = Empty_();
  const std::size_t oldLen = Len(oldText);
  const std::size_t newLen = Len(newText);
  int count = 0;
  std::size_t pos = 0;
  while ((pos = s_.find(oldText, pos)) != String::npos) {
    s_.replace(pos, oldLen, newText, newLen);
    // Steps over the inserted text, so that replacing "a" with "aa" ends instead of matching its
    // own output.
    pos += newLen;
    ++count;
  }
  return count;
}

template <class Ch>
int CStringT<Ch>::Replace(Ch oldCh, Ch newCh) {
  int count = 0;
  for (auto& c : s_)
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  return count;
}

template <class Ch>
int CStringT<Ch>::Remove(Ch ch) {
  const auto before = s_.size();
  // std::remove only packs the kept characters at the front; erase drops the tail, and the change
  // in size is the count.
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

// erase stops at the end of the string, so a large count removes just the rest. The result is the
// new length, not the number removed.
template <class Ch>
int CStringT<Ch>::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && static_cast<std::size_t>(index) < s_.size())
    s_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  return GetLength();
}

// A position outside the string moves to the nearer end, and a null s inserts nothing. The new
// length is returned either way.
template <class Ch>
int CStringT<Ch>::Insert(int index, const Ch* s) {
  if (index < 0) index = 0;
  if (static_cast<std::size_t>(index) > s_.size()) index = GetLength();
  if (s) s_.insert(static_cast<std::size_t>(index), s);
  return GetLength();
}

template <class Ch>
int CStringT<Ch>::Insert(int index, Ch ch) {
  const Ch one[2] = {ch, Ch(0)};
  return Insert(index, one);
}

template <class Ch>
void CStringT<Ch>::FormatV(const Ch* format, va_list args) {
  if (!format) {
    s_.clear();
    return;
  }
  // The result is built apart from s_, so an argument may point into this string's present text. A
  // failed format leaves the string empty.
  String out;
  Utf8Locale utf8;
  if (VFormat(out, Rewrite<Ch>(format, std::is_same_v<Ch, wchar_t>), args) >= 0) s_ = std::move(out);
  else s_.clear();
}

template <class Ch>
void CStringT<Ch>::Format(const Ch* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

template <class Ch>
void CStringT<Ch>::AppendFormatV(const Ch* format, va_list args) {
  // Formatting into a second string lets the arguments point into this one, and a failed format
  // appends nothing.
  CStringT more;
  more.FormatV(format, args);
  s_ += more.s_;
}

template <class Ch>
void CStringT<Ch>::AppendFormat(const Ch* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

template class CStringT<wchar_t>;
template class CStringT<char>;
