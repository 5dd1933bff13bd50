// One of the module's serial ports: a pty, the AT engine behind it, the
// output queue and the faults ordered on it. It lives in the simulator's
// event loop.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/event_loop.h"
#include "sim/module_state.h"
#include "sim/port_faults.h"
#include "sim/port_output.h"
#include "sim/pty_pair.h"
#include "sim/reply_habits.h"

namespace sim {

class SimPort {
 public:
  // Gap between the writes of a reply split into chunks.
  static constexpr std::chrono::milliseconds kChunkGap{20};
  // Unsolicited output (NMEA) is skipped while this much is still unsent
  // (beyond what the pty itself holds), as a module's buffer overflows when
  // nobody reads the port.
  static constexpr std::size_t kUnsolicitedBacklogLimit = 8 * 1024;
  // Replies beyond this backlog are discarded.
  static constexpr std::size_t kReplyBacklogLimit = 1024 * 1024;

  SimPort(EventLoop& loop, std::string name, const CommandTable& commands, ModuleState& module);
  ~SimPort();
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // Brings the port up on a new pty with a fresh command session (echo on).
  bool Open(std::string& error);
  // Takes the port down: the pty is closed, unsent output discarded.
  void Close();

  bool present() const { return pty_.isOpen(); }
  const std::string& name() const { return name_; }  // "AT", "GNSS"
  const std::string& path() const { return pty_.slavePath(); }
  PortFaults& faults() { return faults_; }
  ReplyHabits& habits() { return habits_; }
  // Echo stays on after ATE0 (kept across the port's sessions).
  void SetKeepEcho(bool keep);
  // What the port sends goes out in random pieces of 1 to `mostBytes`
  // bytes (0: whole writes); kept across the port's sessions.
  void CutOutputIntoPieces(int mostBytes, unsigned seed);

  // The last commands the port ran (at most kCommandLogLength), oldest
  // first; kept across the port's sessions.
  static constexpr std::size_t kCommandLogLength = 256;
  const std::deque<std::string>& commandLog() const { return commandLog_; }

  // Output the module sends on its own (not a reply): not delayed or split,
  // but kept in order behind pending replies.
  void SendUnsolicited(std::string text);

 private:
  void OnEvents(short revents);
  void OnReadable();
  void Pump();

  EventLoop& loop_;
  const std::string name_;
  const CommandTable& commands_;
  ModuleState& module_;
  PtyPair pty_;
  std::unique_ptr<AtEngine> engine_;
  PortOutput output_;
  PortFaults faults_;
  ReplyHabits habits_;
  EventLoop::TimerId pumpTimer_ = 0;
  std::deque<std::string> commandLog_;
  std::string heldReply_;  // a reply that goes out with the next one
  int cutMost_ = 0;
  unsigned cutSeed_ = 1;
};

}  // namespace sim
