#include "app/GnssReplySplit.h"

#include "app/TextTools.h"
#include "mfc/cstring_array.h"

void SplitGnssReply(const std::string& reply, CAtRequestItem& item) {
  if (reply.empty()) return;
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray lines;
  tools->SplitTrimmed(CStringA(reply), '\r', lines);
  for (const CStringW& line : lines) {
    if (line.IsEmpty()) continue;
    const CStringA narrow = tools->WideToAnsi(line);
    if (narrow.Find("+ELCS") < 0) {
      item.m_strResponse += line;
      item.m_strResponse += L"\r\n";
    } else if (narrow.Find('$') >= 0) {
      item.m_strText1 += narrow;
      item.m_strText1 += "\n";
    }
  }
}
