/*
 * Cuts input at its last CR or LF: the whole lines before it go through a reply assembler and into
 * the log, while the remainder waits in held_.
 */
#include "BetweenCommandsInput.h"

#include "RemovedLineLog.h"
#include "app/AtReplyAssembler.h"

void BetweenCommandsInput::Take(std::string_view bytes) {
  held_.append(bytes);
  const std::size_t lastEnd = held_.find_last_of("\r\n");
  if (lastEnd != std::string::npos) {
    Discard(std::string_view(held_).substr(0, lastEnd + 1));
    held_.erase(0, lastEnd + 1);
  }
  if (held_.size() > kMaxHeldLine) Flush();
}

void BetweenCommandsInput::Flush() {
  if (held_.empty()) return;
  const std::string held = std::move(held_);
  held_.clear();
  Discard(held);
}

void BetweenCommandsInput::Discard(std::string_view lines) {
  CAtReplyAssembler input{std::string_view()};
  input.Take(lines);
  // Asked before TakeRemoved, because Empty() can itself take out an unfinished line that must
  // still be logged.
  const bool empty = input.Empty();
  LogRemovedLines(input.TakeRemoved());
  if (!empty) LogDiscardedInput(input.Reply(), false);
}
