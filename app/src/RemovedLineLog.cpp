/*
 * Logs at level 3 what was taken out of the COM input, either as single lines with the reason for
 * their removal or as raw text. Both ways pass the text through PrintableLine, so control
 * characters and broken UTF-8 reach the log as readable hex.
 */
#include "RemovedLineLog.h"

#include <string>

#include "app/AppLog.h"

void LogRemovedLines(const std::vector<CAtReplyAssembler::RemovedLine>& removed) {
  CAppLog* log = CAppLog::GetInstance();
  for (const auto& line : removed) {
    switch (line.why) {
      case CAtReplyAssembler::Removal::kUnsolicited:
        log->WriteA(3, ("COM URC: " + PrintableLine(line.text)).c_str());
        break;
      case CAtReplyAssembler::Removal::kNoise:
        log->WriteA(3, ("COM noise line dropped: " + PrintableLine(line.text)).c_str());
        break;
      case CAtReplyAssembler::Removal::kLate:
        log->WriteA(3, ("COM late reply discarded: " + PrintableLine(line.text)).c_str());
        break;
      case CAtReplyAssembler::Removal::kEcho:
        break;  // the command itself, as the module echoed it
    }
  }
}

// Only line ends at the two edges are trimmed: "\r\nOK\r\n" is logged as "OK", while a pair inside
// the text appears as <0D><0A>. Nothing but line ends logs nothing.
void LogDiscardedInput(std::string_view text, bool afterTimeOut) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  if (text.empty()) return;
  const char* what = afterTimeOut ? "COM late reply discarded: " : "COM input between commands discarded: ";
  CAppLog::GetInstance()->WriteA(3, (what + PrintableLine(text)).c_str());
}
