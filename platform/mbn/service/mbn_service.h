// The host's one Mobile Broadband service: it owns each MBIM device that a
// process asks for and lets any number of processes use it at once. A
// process connects to the service's local socket in the host root, names the
// device node in its first line ("KT590MBN <node>"), and then speaks MBIM
// as it would to the device itself. The service opens the device once (its
// own OPEN), answers each client's OPEN and CLOSE itself, sends each command
// on with a transaction id of its own and the completion back only to the
// client that asked, under that client's id, and sends indications to every
// client of the device. A client that goes away loses only its own commands;
// a device that hangs up drops its clients, who come back when it does.
//
// One thread: an epoll loop over the listening socket, the devices and the
// clients.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_stream.h"

namespace mbn_service {

class MbnService {
 public:
  struct Options {
    std::filesystem::path socketPath;
    int idleExitMs = 5000;  // ends this long after its last client left
  };

  explicit MbnService(Options options);
  ~MbnService();
  MbnService(const MbnService&) = delete;
  MbnService& operator=(const MbnService&) = delete;

  // Binds the socket: false when another service holds it or it cannot be
  // made (why in error).
  bool Listen(std::string& error);
  // Runs until stopFd is readable, the socket file is gone or the service
  // has been idle for its bound. Returns the exit code.
  int Run(int stopFd);

 private:
  struct Client {
    int fd = -1;
    std::string hello;  // the first line, while it is read
    bool named = false;
    std::string node;
    bool opened = false;
    std::uint32_t maxTransfer = mbim::kMaxControlTransfer;
    mbim::TransferReader reader;
    mbim::MessageAssembler assembler;
  };
  struct Route {
    int client = 0;
    std::uint32_t clientTid = 0;
  };
  struct Device {
    int fd = -1;
    std::uint32_t maxTransfer = mbim::kMaxControlTransfer;
    std::uint32_t nextTid = 1;
    std::map<std::uint32_t, Route> routes;  // by the service's transaction id
    mbim::TransferReader reader;
    mbim::MessageAssembler assembler;
  };

  void Watch(int fd);
  void Unwatch(int fd);
  // The client or device an fd belongs to: 0 or empty when none does (any
  // more).
  int ClientOf(int fd) const;
  std::string DeviceOf(int fd) const;
  void Accept();
  void ReadClient(int id);
  void OnClientMessage(int id, mbim::Message m);
  void DropClient(int id);
  Device* OpenDevice(const std::string& node);
  void ReadDevice(const std::string& node);
  void OnDeviceMessage(const std::string& node, mbim::Message m);
  void DropDevice(const std::string& node, const std::string& why);
  // To a client (a socket) or a device.
  bool SendTo(int fd, bool socket, const mbim::Message& m, std::uint32_t maxTransfer);
  void Log(const std::string& line);

  Options options_;
  int listenFd_ = -1;
  int lockFd_ = -1;
  int epollFd_ = -1;
  int nextClient_ = 1;
  std::map<int, std::unique_ptr<Client>> clients_;
  std::map<std::string, std::unique_ptr<Device>> devices_;  // by node
};

}  // namespace mbn_service
