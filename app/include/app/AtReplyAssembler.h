// CAtReplyAssembler: builds one command's reply from the chunks the AT port
// delivers, as a real module sends them. Lines are judged only once they are
// whole: the bytes after the last line end wait for the next chunk, whatever
// the read boundaries. The reply ends with its final result line; what
// follows that line is input that came after the command. NUL bytes are
// dropped; the echo of the command (wherever it stands before the reply's
// first line), lines of the known unsolicited forms the command did not ask
// for and noise lines (control characters other than TAB, or bytes that are
// not valid UTF-8) are taken out. Each line keeps the line end it came with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/ReplyLineText.h"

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
  // which timed out and whose final result line has not come: a reply that
  // begins with a line of that command's name (and not of this one's) is
  // that command's late answer, taken out up to and with its final result
  // line; so is a whole reply followed by another one in the same chunk.
  explicit CAtReplyAssembler(std::string_view command, std::string_view lateCommand = {});

  // The rest of the answer to `timedOutCommand`, which timed out: every line
  // up to and with its final result line is taken out as late; the gathering
  // is complete at that line and keeps no reply.
  static CAtReplyAssembler LateAnswer(std::string_view timedOutCommand);

  // The command's reply may hold any bytes: no line of it is noise.
  void AcceptBinary() { binary_ = true; }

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

  // The bytes of a line that has not ended yet (empty once complete).
  const std::string& Unfinished() const { return pending_; }

  // The bytes that came after the final result line.
  const std::string& Leftover() const { return leftover_; }

  // The lines taken out since the last call.
  std::vector<RemovedLine> TakeRemoved();

 private:
  void Consume();
  void AddLine(std::string_view text, std::string_view end);
  void AddLateLine(std::string_view text);
  bool IsEcho(std::string_view text) const;
  bool IsNoise(std::string_view text) const;
  // The reply gathered so far was the late answer: its lines are taken out
  // and the gathering starts again.
  void DropReplyAsLate();
  void FinishPartial();

  std::string command_;
  std::string lateName_;         // the timed-out command's name while its answer may still come
  bool latePending_ = false;     // a timed-out command's answer may still come
  bool lateOnly_ = false;        // LateAnswer: every line is the timed-out command's
  bool inLateAnswer_ = false;
  bool binary_ = false;
  bool urcBody_ = false;         // the next line is the message of an unsolicited code
  std::string pending_;  // bytes of a line not yet ended
  std::string reply_;
  std::string leftover_;
  std::vector<RemovedLine> removed_;
  bool echoSeen_ = false;        // the echo was taken out (it comes once)
  bool keptText_ = false;        // a line with text is in the reply
  std::size_t blankTail_ = 0;    // length of a blank line end last added to the reply, 0 if none
  bool complete_ = false;
  bool crAtEnd_ = false;         // the last line end was a CR at the end of a chunk: its LF may follow
  bool crInReply_ = false;       // and that CR went into the reply
};
