// The module's META port: a pty carrying the META library's frames to the
// META engine and its answers back. It lives in the simulator's event loop.
#pragma once

#include <string>

#include "metacore/meta_frame.h"
#include "sim/event_loop.h"
#include "sim/meta_engine.h"
#include "sim/pty_pair.h"

namespace sim {

class MetaPort {
 public:
  MetaPort(EventLoop& loop, ModuleState& module) : loop_(loop), engine_(module) {}
  ~MetaPort() { Close(); }
  MetaPort(const MetaPort&) = delete;
  MetaPort& operator=(const MetaPort&) = delete;

  bool Open(std::string& error);
  // Takes the port down; a META session on it ends (META mode is left).
  void Close();

  bool present() const { return pty_.isOpen(); }
  const std::string& path() const { return pty_.slavePath(); }
  MetaEngine& engine() { return engine_; }

 private:
  void OnEvents(short revents);
  void Flush();

  EventLoop& loop_;
  MetaEngine engine_;
  PtyPair pty_;
  metacore::FrameReader reader_;
  metacore::Bytes pending_;  // answers not yet taken by the tty
};

}  // namespace sim
