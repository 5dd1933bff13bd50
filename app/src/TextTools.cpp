/*
 * Converts between wide and UTF-8 text and cuts fields, enclosed items and tagged sentences out of
 * it. The methods hang on one shared CTextTools and keep no state there; results are returned or
 * appended to the caller's list or string. Byte text is scanned as it stands, and pieces become
 * wide through Wide() as they are added to a list.
 */
#include "app/TextTools.h"

#include <cctype>
#include <cwctype>
#include <string_view>

#include "app/AppLog.h"
#include "win32/text.h"

namespace {

std::wstring_view TrimWide(std::wstring_view s) {
  while (!s.empty() && std::iswspace(static_cast<wint_t>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::iswspace(static_cast<wint_t>(s.back()))) s.remove_suffix(1);
  return s;
}

// isspace is undefined for most negative values, so bytes above 0x7F need the cast to unsigned
// char.
std::string_view TrimNarrow(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

CStringW Wide(std::string_view narrow) { return CStringW(win32::Utf8ToWide(narrow)); }

}  // namespace

CTextTools* CTextTools::GetInstance() {
  static CTextTools instance;  // stateless: safe to share between threads
  return &instance;
}

std::string CTextTools::WideToStdString(const wchar_t* text) const {
  return win32::WideToUtf8(text ? std::wstring_view(text) : std::wstring_view());
}

// Despite the name the bytes are UTF-8, which is also what AnsiToWide expects back.
CStringA CTextTools::WideToAnsi(const CStringW& text) const { return CStringA(win32::WideToUtf8(text.str())); }

CStringW CTextTools::AnsiToWide(const CStringA& text) const { return Wide(text.str()); }

CStringW CTextTools::GetItemOrNull(const CStringArray& items, INT_PTR index) const {
  if (index >= 0 && index < items.GetCount()) return items[index];
  return CStringW(kNullItem);
}

// Fields count from 1: "a, b ,c" at "," with n = 2 gives "b". A number past the last field gives
// an empty string, while n below 1 or an absent separator gives the whole text back untrimmed,
// after a log entry.
CStringW CTextTools::GetField(const CStringW& text, const CStringW& separator, int n) const {
  if (n < 1) {
    CAppLog::GetInstance()->WriteW(2, L"nNum必须大于0");
    return text;
  }
  const std::wstring& s = text.str();
  const std::wstring& sep = separator.str();
  // An empty separator occurs nowhere: splitting at it would never advance.
  if (sep.empty() || s.find(sep) == std::wstring::npos) {
    CStringW message;
    message.Format(L"要解析的字符串[%s],不包含分隔符[%s],解析失败！", text.GetString(), separator.GetString());
    CAppLog::GetInstance()->WriteW(2, message.GetString());
    return text;
  }
  std::size_t start = 0;
  for (int part = 1;; ++part) {
    const std::size_t end = s.find(sep, start);
    if (part == n) {
      const std::wstring_view piece =
          std::wstring_view(s).substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      return CStringW(TrimWide(piece));
    }
    if (end == std::wstring::npos) return CStringW();
    start = end + sep.size();
  }
}

// Nesting is not tracked: "(a(b)c)" with '(' and ')' yields the one item "a(b". An item still open
// when the text ends is dropped.
void CTextTools::ExtractEnclosed(const CStringA& text, char open, char close, CStringArray& items) const {
  bool inside = false;
  std::string item;
  for (char c : text.str()) {
    if (!inside) {
      if (c == open) {
        inside = true;
        item.clear();
      }
    } else if (c == close) {
      items.Add(Wide(item));
      inside = false;
    } else {
      item += c;
    }
  }
}

void CTextTools::SplitTrimmed(const CStringA& text, char separator, CStringArray& parts) const {
  const std::string_view s = text.str();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find(separator, start);
    if (end == std::string_view::npos) {
      // Nothing is added when the text ends right at a separator: "a,,b," gives "a", "" and "b". A
      // blank tail, as in "a, ", still counts and becomes an empty part.
      if (start < s.size()) parts.Add(Wide(TrimNarrow(s.substr(start))));
      return;
    }
    parts.Add(Wide(TrimNarrow(s.substr(start, end - start))));
    start = end + 1;
  }
}

void CTextTools::CollectTaggedLines(const CStringA& tag, const CStringA& text, CStringA& out) const {
  const std::string& s = text.str();
  const std::string& t = tag.str();
  if (t.empty()) return;
  std::size_t searchFrom = 0;
  for (;;) {
    const std::size_t hit = s.find(t, searchFrom);
    if (hit == std::string::npos) return;
    // The sentence start belongs to this stretch of text only: a "$" before
    // the search position was already taken, and going back to it again would
    // collect the same sentence for ever.
    const std::size_t dollar = s.rfind('$', hit);
    if (dollar == std::string::npos || dollar < searchFrom) {
      searchFrom = hit + t.size();
      continue;
    }
    // A sentence runs up to and including a line feed or quote; one that has neither is incomplete
    // and is left out.
    const std::size_t end = s.find_first_of("\n\"", dollar);
    if (end == std::string::npos) return;
    const std::string_view piece = std::string_view(s).substr(dollar, end - dollar + 1);
    // A sentence containing "MTK" ends the whole collection; what was appended before it stays in
    // out.
    if (piece.find("MTK") != std::string_view::npos) return;
    out += CStringA(piece);
    out += "\r\n";
    searchFrom = end;
  }
}
