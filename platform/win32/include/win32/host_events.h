// The host event channel: events of the simulated machine (a user logging
// off, the machine shutting down; later power, display, boot and tool
// events) that any process of the host can follow. The channel is the file
// <host root>/Events/host-events, one event a line ("session logoff"); a
// poster appends a line, a follower reads the lines added after it started.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace win32::host_events {

std::filesystem::path ChannelPath();

// Appends one event (a line without its line end). False when the channel
// cannot be written or the text holds a line break.
bool Post(std::string_view event);

// Calls `onEvent` on a thread of its own for every event posted after the
// follower was made, in order, until it is destroyed. A channel file that
// does not exist yet is followed from its creation.
class Follower {
 public:
  explicit Follower(std::function<void(const std::string& event)> onEvent);
  ~Follower();
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;
  bool running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace win32::host_events
