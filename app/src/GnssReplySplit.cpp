#include "app/GnssReplySplit.h"

#include <cctype>
#include <string_view>

#include "app/TextTools.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

void SplitGnssReply(const std::string& reply, CAtRequestItem& item) {
  // Cut at carriage returns on the bytes themselves: an NMEA line keeps the
  // bytes the receiver sent (a text conversion would replace those that are
  // not UTF-8); only the reply lines become text.
  const std::string_view text(reply);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.find("+ELCS") == std::string_view::npos) {
      item.m_strResponse += CTextTools::GetInstance()->AnsiToWide(CStringA(line));
      item.m_strResponse += L"\r\n";
    } else if (line.find('$') != std::string_view::npos) {
      item.m_strText1 += CStringA(line);
      item.m_strText1 += "\n";
    }
  }
}
