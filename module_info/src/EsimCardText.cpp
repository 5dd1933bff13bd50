/*
 * Decodes the hex text of smart card answers and builds small pieces of card commands. A +CSIM
 * reply is first split into data and a four-digit status word; hex data can then go to the readers
 * that walk nested tag, length and value elements. Those readers check the hex before turning it
 * into bytes, because the conversion throws on other characters. Malformed input comes back as an
 * invalid answer, an empty result or -1, and no state is kept between calls.
 */
#include "module_info/EsimCardText.h"

#include <cctype>

#include "module_info/WideToAnsiString.h"

namespace esim_card {

namespace {

bool IsHex(const std::string& s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Callers run IsHex first, since std::stoi throws on a pair that holds no number. An odd last
// digit would be dropped, so they refuse odd lengths too.
std::vector<unsigned char> Bytes(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// One BER element at pos: tag (one to three bytes), length (short or long
// form up to three bytes) and where its value lies. False when it runs past
// the end.
struct Element {
  unsigned tag = 0;
  std::size_t value = 0;
  std::size_t length = 0;
};

// With `clamp`, a value that runs past the end is taken up to the end (an
// answer cut short keeps the entries it holds whole).
bool ReadElement(const std::vector<unsigned char>& b, std::size_t pos, std::size_t end, Element& e,
                 bool clamp = false) {
  if (pos >= end) return false;
  e.tag = b[pos++];
  // Five low bits set mean that the tag goes on: BF 2D becomes 0xBF2D, and 2D ends it because its
  // top bit is clear.
  if ((e.tag & 0x1F) == 0x1F) {
    for (int i = 0; i < 2; ++i) {
      if (pos >= end) return false;
      const unsigned char t = b[pos++];
      e.tag = (e.tag << 8) | t;
      if (!(t & 0x80)) break;
      if (i == 1) return false;
    }
  }
  if (pos >= end) return false;
  std::size_t length = b[pos++];
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // In the long form 82 01 00 gives count 2 and length 256. A count of 0, the indefinite form,
    // is refused.
    if (count == 0 || count > 3 || end - pos < count) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | b[pos++];
  }
  // pos is at most end here, so comparing with the bytes left cannot wrap, whereas pos + length
  // might.
  if (end - pos < length) {
    if (!clamp) return false;
    length = end - pos;
  }
  e.value = pos;
  e.length = length;
  return true;
}

}  // namespace

CsimAnswer ParseCsimReply(const CStringW& reply) {
  CsimAnswer a;
  const std::string text = WideToAnsiString(reply);
  // The last +CSIM: wins, so an echo or an earlier answer in the same text is passed over.
  const std::size_t at = text.rfind("+CSIM:");
  if (at == std::string::npos) return a;
  std::size_t p = at + 6;
  while (p < text.size() && text[p] == ' ') ++p;
  std::size_t digits = 0;
  long n = 0;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && digits < 6) {
    n = n * 10 + (text[p] - '0');
    ++p;
    ++digits;
  }
  if (digits == 0 || p + 1 >= text.size() || text[p] != ',' || text[p + 1] != '"') return a;
  const std::size_t start = p + 2;
  const std::size_t end = text.find('"', start);
  if (end == std::string::npos) return a;
  const std::string hex = Upper(text.substr(start, end - start));
  // The announced number counts hex characters, not bytes: +CSIM: 4,"9000" passes with empty data
  // and status word 9000.
  if (static_cast<long>(hex.size()) != n || hex.size() < 4 || hex.size() % 2 || !IsHex(hex)) return a;
  a.valid = true;
  a.data = hex.substr(0, hex.size() - 4);
  a.sw = hex.substr(hex.size() - 4);
  return a;
}

bool IsDone(const CsimAnswer& a) { return a.valid && a.sw == "9000"; }
bool HasMore(const CsimAnswer& a) { return a.valid && a.sw.compare(0, 2, "61") == 0; }

// Wants exactly one data byte: "01" gives 1. Channel 0 and numbers above 19 give -1, like a failed
// command.
int OpenedChannel(const CsimAnswer& a) {
  if (!IsDone(a) || a.data.size() != 2) return -1;
  const int channel = std::stoi(a.data, nullptr, 16);
  return channel >= 1 && channel <= 19 ? channel : -1;
}

std::string ClassByte(int base, int channel) {
  // Channels 0 to 3 sit in the low two bits; from 4 on, 0x40 is set and counting restarts. Base
  // 0x80 gives 83 for channel 3 and C1 for channel 5.
  const int b = channel <= 3 ? (base | channel) : ((base | 0x40) + channel - 4);
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(b >> 4) & 0xF], kDigits[b & 0xF]};
}

std::string CardOrderIccid(const CStringW& chosen) {
  CStringW text = chosen;
  text.Remove(L'\r');
  text.Remove(L'\n');
  text.TrimRight();
  const std::string s = Upper(WideToAnsiString(text));
  if (s.size() != 20) return {};
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != 'F') return {};
  std::string swapped = s;
  // The card stores the digits of a pair in reverse: 8901 becomes 9810, and a closing 5F becomes
  // F5.
  for (std::size_t i = 0; i < 20; i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

std::vector<std::string> ListedIccids(const std::string& hexIn) {
  std::vector<std::string> out;
  const std::string hex = Upper(hexIn);
  if (hex.size() % 2 || !IsHex(hex)) return out;
  const std::vector<unsigned char> b = Bytes(hex);
  Element top, list;
  // Both outer elements are clamped, so a truncated answer still yields its leading entries.
  if (!ReadElement(b, 0, b.size(), top, true) || top.tag != 0xBF2D) return out;
  if (!ReadElement(b, top.value, top.value + top.length, list, true) || list.tag != 0xA0) return out;
  const std::size_t listEnd = list.value + list.length;
  std::size_t pos = list.value;
  Element entry;
  // Entries are read without clamping: one that is cut short ends the loop instead of giving a
  // partial number.
  while (ReadElement(b, pos, listEnd, entry)) {
    pos = entry.value + entry.length;
    if (entry.tag != 0xE3) continue;
    const std::size_t entryEnd = entry.value + entry.length;
    std::size_t q = entry.value;
    Element field;
    while (ReadElement(b, q, entryEnd, field)) {
      q = field.value + field.length;
      if (field.tag != 0x5A || field.length != 10) continue;
      std::string printed;
      static const char kDigits[] = "0123456789ABCDEF";
      for (std::size_t i = 0; i < 10; ++i) {
        // The low half of the byte comes first, undoing the card's order: 0x98 prints as 89. A
        // filler F stays in the text.
        printed.push_back(kDigits[b[field.value + i] & 0xF]);
        printed.push_back(kDigits[b[field.value + i] >> 4]);
      }
      out.push_back(printed);
      break;
    }
  }
  return out;
}

// Reads strictly, without clamping: for tag 0xBF31, BF3103800100 gives 0. Results are 0 to 255, so
// -1 cannot be mistaken for one.
int SwitchResult(const std::string& hexIn, unsigned tag) {
  const std::string hex = Upper(hexIn);
  if (hex.size() % 2 || !IsHex(hex)) return -1;
  const std::vector<unsigned char> b = Bytes(hex);
  Element top, result;
  if (!ReadElement(b, 0, b.size(), top) || top.tag != tag) return -1;
  if (!ReadElement(b, top.value, top.value + top.length, result) || result.tag != 0x80 || result.length != 1) return -1;
  return b[result.value];
}

}  // namespace esim_card
