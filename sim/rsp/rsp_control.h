// rsp-sim's control socket: a Unix stream socket taking one order line and
// answering one line, for any number of clients, on a thread of its own.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

#include "rsp/rsp_model.h"

namespace sim::rsp {

class ControlSocket {
 public:
  static constexpr std::size_t kMaxOrderLength = 4096;
  static constexpr int kMaxClients = 16;

  explicit ControlSocket(Model& model) : model_(model) {}
  ~ControlSocket() { Stop(); }
  bool Start(const std::filesystem::path& path, std::string& error);
  void Stop();

 private:
  void Run();
  Model& model_;
  std::filesystem::path path_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace sim::rsp
