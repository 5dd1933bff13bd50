// One AT command asked for through config.ini, sent over MBIM (the AT
// tunnel) or over the modem's AT debug port, with the answer or a failure
// text in "log.txt" of the install folder.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "win32/types.h"

// Set by the port-configuration thread at its bound (and seen when the
// service stops): the exchange over the AT debug port ends at its next round.
extern std::atomic<bool> g_bStopAtExchange;

// The worker: sends [Sendatcommand] AtCommand and resets the request keys.
DWORD HandleSendAtCommandThread(LPVOID);
// The exchange over the AT debug port; 0 when the answer was written, 2 when
// the port is absent, it failed, the modem stayed silent, the exchange was
// stopped or log.txt could not be written.
int SendAtOverUsbDbg(const char* command, int length);
// The message, a blank and CR LF in log.txt for 500 ms, then an empty file.
void WriteErrorToLogTxt(const wchar_t* message);
// The command as single-byte text: at most 512 characters, each outside
// ASCII as "?", then CR.
std::string AtCommandBytes(std::wstring_view command);

// Collects an AT answer: a line is judged when its CR arrives, and the
// answer is complete at a final result line ("OK", "ERROR", "+CME ERROR: n",
// "+CMS ERROR: n" on a line of its own). The answer then holds everything up
// to and including the result code.
class AtAnswer {
 public:
  // True when this byte completed the answer.
  bool Add(char c);
  bool complete() const { return complete_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t lineStart_ = 0;
  bool complete_ = false;
};
