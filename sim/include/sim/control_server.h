// The control socket: a Unix stream socket on which tests send fault orders,
// one line each, and read one reply line per order. Several clients may be
// connected; each one's orders are answered in turn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "sim/event_loop.h"
#include "sim/order_table.h"

namespace sim {

class ControlServer {
 public:
  static constexpr std::size_t kMaxOrderLength = 4096;

  ControlServer(EventLoop& loop, const OrderTable& orders);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Binds and listens at path (an old socket file there is replaced).
  bool Listen(const std::filesystem::path& path, std::string& error);
  // Closes every connection and removes the socket file.
  void Close();

 private:
  struct Connection {
    int fd;
    std::string in;
    std::string out;
    bool discarding = false;  // an over-long line is being skipped
  };

  void OnAccept();
  void OnConnection(std::uint64_t id, short revents);
  void Send(std::uint64_t id, const std::string& line);
  void Flush(std::uint64_t id);
  void Drop(std::uint64_t id);

  EventLoop& loop_;
  const OrderTable& orders_;
  int listenFd_ = -1;
  std::filesystem::path path_;
  std::map<std::uint64_t, Connection> connections_;
  std::uint64_t nextId_ = 1;
};

}  // namespace sim
