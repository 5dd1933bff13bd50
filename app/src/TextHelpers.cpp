/*
 * Cuts byte strings at a delimiter and converts counted wide text to UTF-8.
 */
#include "app/TextHelpers.h"

#include <string_view>

#include "win32/text.h"

void SplitStdString(const std::string& text, const std::string& delimiter, std::vector<std::string>& parts) {
  if (delimiter.empty()) {
    if (!text.empty()) parts.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t hit = text.find(delimiter); hit != std::string::npos; hit = text.find(delimiter, start)) {
    parts.push_back(text.substr(start, hit - start));
    start = hit + delimiter.size();
  }
  // Empty pieces between delimiters are kept, but none is added after the last one: "a,,b," at ","
  // gives "a", "" and "b".
  if (start < text.size()) parts.push_back(text.substr(start));
}

std::string WideToUtf8(const wchar_t* text, int count) {
  if (!text || count <= 0) return std::string();
  // The first call measures the bytes needed, the second fills a buffer of exactly that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, count, out.data(), size, nullptr, nullptr);
  return out;
}
