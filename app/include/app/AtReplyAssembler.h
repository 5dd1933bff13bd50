// CAtReplyAssembler: builds one command's reply from the chunks the AT port
// delivers, as a real module sends them. The reply ends with its final result
// line; what follows that line is input that came after the command. NUL
// bytes are dropped; the echo of the command (its first line), lines of the
// known unsolicited forms the command did not ask for and lines holding other
// control characters than TAB (noise) are taken out. Each line keeps the line
// end it came with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CAtReplyAssembler {
 public:
  // Why a line was taken out of the reply.
  enum class Removal { kEcho, kUnsolicited, kNoise, kLate };
  struct RemovedLine {
    Removal why;
    std::string text;  // without its line end
  };

  // `command` as sent, line ends allowed; empty: input between commands,
  // which has no echo and never completes. `lateCommand`: the command before,
  // which timed out: a reply that begins with a line of that command's name
  // (and not of this one's) is that command's late answer, taken out up to
  // and with its final result line.
  explicit CAtReplyAssembler(std::string_view command, std::string_view lateCommand = {});

  // Takes the next chunk; true once the final result line is in. Bytes
  // after it go to the leftover.
  bool Take(std::string_view chunk);
  bool Complete() const { return complete_; }

  // The reply so far; once the gathering has given up, also the unfinished
  // last line (unless it is noise).
  std::string Reply();
  // True when the reply holds no line with text: nothing but taken-out lines
  // and line ends came.
  bool Empty();

  // The bytes that came after the final result line.
  const std::string& Leftover() const { return leftover_; }

  // The lines taken out since the last call.
  std::vector<RemovedLine> TakeRemoved();

 private:
  void Consume();
  void AddLine(std::string_view text, std::string_view end);
  void FinishPartial();

  std::string command_;
  std::string lateName_;         // the timed-out command's name while its answer may still come
  bool inLateAnswer_ = false;
  std::string pending_;  // bytes of a line not yet ended
  std::string reply_;
  std::string leftover_;
  std::vector<RemovedLine> removed_;
  bool sawText_ = false;         // a line with text was looked at (the echo can only be the first)
  bool keptText_ = false;        // a line with text is in the reply
  std::size_t blankTail_ = 0;    // length of a blank line end last added to the reply, 0 if none
  bool complete_ = false;
};

// The line as the program log shows it: control bytes as <xx>.
std::string PrintableLine(std::string_view text);
