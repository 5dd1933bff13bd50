// What the AT port sends while no command waits for its reply: unsolicited
// lines, bytes after a final result line, stray answers. Each line is logged
// and discarded once it is whole; the bytes after the last line end are held
// until their line ends, so that a line a read boundary cut is judged whole
// (and never lends its tail to the next command's reply).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class BetweenCommandsInput {
 public:
  // A held line longer than this is discarded as it is.
  static constexpr std::size_t kMaxHeldLine = 4096;

  void Take(std::string_view bytes);
  bool HasUnfinishedLine() const { return !held_.empty(); }
  // The held bytes are logged and discarded: their line did not end in time.
  void Flush();
  // Forgets the held bytes (the port was closed).
  void Clear() { held_.clear(); }

 private:
  void Discard(std::string_view lines);

  std::string held_;
};
