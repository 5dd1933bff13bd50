/*
 * Walks text as UTF-8 to tell whether it is free of control characters and broken sequences, or to
 * make it printable by writing such bytes as hex. Both functions step over a valid sequence as a
 * whole. They differ on the tab, which the check accepts and the printable form escapes.
 */
#include "app/ReplyLineText.h"

#include <cstdio>

namespace {

bool IsControl(unsigned char u) { return (u < 0x20 && u != '\t') || u == 0x7F; }

// The length of the valid UTF-8 sequence that starts at `pos` (a byte of
// 0x80 or above), or 0: no overlong forms, no surrogates, nothing above
// U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(pos);
  std::size_t length;
  // Some leads narrow this range: E0 80 80 fails because 80 is below A0, and ED A0 80, a
  // surrogate, because A0 is above 9F.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, and no byte past the end is read.
  if (pos + length > s.size()) return 0;
  if (at(pos + 1) < low || at(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(pos + i) < 0x80 || at(pos + i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsCleanLineText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      if (IsControl(u)) return false;
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A bad byte is escaped alone and reading resumes at the next one: the bytes 41 09 C3 42 become
// "A<09><C3>B".
std::string PrintableLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    const std::size_t n = u < 0x80 ? (u < 0x20 || u == 0x7F ? 0 : 1) : Utf8SequenceAt(text, i);
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "<%02X>", u);
    out += hex;
    ++i;
  }
  return out;
}
