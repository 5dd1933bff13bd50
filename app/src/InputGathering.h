// The one loop by which the engine's workers gather what a serial port sends
// them as thread messages: the COM AT worker's reply, the GNSS-port worker's
// reply and NMEA data, and the wait for a prompt. Each pass looks at the stop
// flag, takes one thread message and ends at once when a chunk completes the
// gathering; a pass without a chunk waits for input for the rule's pass time;
// the whole gathering is bounded by its time-out (a tick count that went
// backwards restarts it).
#pragma once

#include <functional>
#include <string_view>

#include "win32/types.h"

class InputGathering {
 public:
  enum class End { kComplete, kTimedOut, kPortError, kStopped };

  virtual ~InputGathering() = default;

  // Runs until the gathering ends; `stopRequested` is asked before each pass.
  End Run(DWORD timeout, const std::function<bool()>& stopRequested);

 protected:
  // A chunk of bytes; true when it completes the gathering.
  virtual bool TakeChunk(std::string_view bytes) = 0;
  // How long a pass without a chunk waits for input.
  virtual DWORD PassWait() const = 0;
  // A pass that waited its full time and no input came; true when that
  // completes the gathering.
  virtual bool QuietPass() { return false; }
};
