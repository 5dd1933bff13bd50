// The host's one Mobile Broadband service: it owns each MBIM device of the
// host's device table and lets any number of processes use it at once. A
// process connects to the service's local socket in the host root and names
// in its first line the function it wants ("KT590MBN <interface id>", an
// empty id for the table's first function); the service finds that function
// in the device table itself (a client never names a path), opens its device
// once (its own OPEN), answers "OK" when the function is open or "ERROR
// <why>" and closes, and from then on relays MBIM: it answers each client's
// OPEN and CLOSE itself, sends each command on with a transaction id of its
// own and the completion back only to the client that asked, under that
// client's id, and sends indications to every client of the device. A
// transfer the service cannot take is answered as the device would, with a
// function error. A client that goes away loses only its own commands; a
// device that hangs up drops its clients, who come back when it does.
//
// No peer can hold the service up: every client and device has a bounded
// queue of output written without blocking (a client past its bound is
// dropped and logged), and a device's OPEN_DONE is waited for in the loop,
// not by it. Only processes of the service's own user (or root) are served.
//
// One thread: an epoll loop over the listening socket, the devices and the
// clients.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_stream.h"
#include "output_queue.h"

namespace mbn_service {

class MbnService {
 public:
  // What a client may have waiting for it before it is dropped: many times
  // the largest burst of indications and completions a working client is
  // sent between two of its reads.
  static constexpr std::size_t kClientBacklog = 1 << 20;
  // What a device may have waiting (a device that takes nothing is lost).
  static constexpr std::size_t kDeviceBacklog = 1 << 20;
  static constexpr std::chrono::milliseconds kOpenTimeout{3000};

  struct Options {
    std::filesystem::path socketPath;
    int idleExitMs = 5000;  // ends this long after its last client left
    std::filesystem::path deviceTable;  // empty: the host root's
  };

  explicit MbnService(Options options);
  ~MbnService();
  MbnService(const MbnService&) = delete;
  MbnService& operator=(const MbnService&) = delete;

  // Makes the socket's folder (0700) and binds the socket (0600): false when
  // another service holds it or it cannot be made (why in error).
  bool Listen(std::string& error);
  // Runs until stopFd is readable, the socket file is gone or the service
  // has been idle for its bound. Returns the exit code.
  int Run(int stopFd);

 private:
  using Clock = std::chrono::steady_clock;
  enum class ClientState { kHello, kWaiting, kReady };
  struct Client {
    int fd = -1;
    ClientState state = ClientState::kHello;
    std::string hello;  // the first line, while it is read
    std::string node;   // the device, once the function is found
    bool opened = false;
    bool gone = false;  // dropped; closed at the end of the round
    bool watchingOut = false;
    std::uint32_t maxTransfer = mbim::kMaxControlTransfer;
    mbim::TransferReader reader;
    mbim::MessageAssembler assembler;
    OutputQueue out{kClientBacklog};
  };
  struct Route {
    int client = 0;
    std::uint32_t clientTid = 0;
    mbim::Uuid service;  // a completion for another service or CID does not end the command
    std::uint32_t cid = 0;
  };
  struct Device {
    int fd = -1;
    bool open = false;  // its OPEN_DONE came
    bool watchingOut = false;
    Clock::time_point openDeadline;
    std::uint32_t maxTransfer = mbim::kMaxControlTransfer;
    std::uint32_t nextTid = 1;
    std::map<std::uint32_t, Route> routes;  // by the service's transaction id
    mbim::TransferReader reader;
    mbim::MessageAssembler assembler;
    OutputQueue out{kDeviceBacklog};
  };

  // A message as read, with its transfer when it came whole in one (then it
  // is forwarded as it is, its transaction id patched, rather than encoded
  // again).
  struct Incoming {
    bool refusal = false;  // a function error answering what could not be taken
    mbim::Message message;
    mbim::Bytes raw;
  };

  void Watch(int fd, bool out);
  void Unwatch(int fd);
  // The client or device an fd belongs to: 0 or empty when none does (any
  // more).
  int ClientOf(int fd) const;
  std::string DeviceOf(int fd) const;
  void Accept();
  void ReadClient(int id);
  void OnHello(int id);
  void OnClientMessage(int id, Incoming in);
  // Marks the client dropped (logged when `why` is given); ReapClients
  // closes it.
  void DropClient(int id, const std::string& why = {});
  void ReapClients();
  // Sends the client its answer to the hello; a refusal drops it.
  void AnswerHello(int id, const std::string& error);
  // Starts opening the device (or finds it open or opening); false with why
  // when it cannot even be opened.
  bool OpenDevice(const std::string& node, std::string& error);
  void ReadDevice(const std::string& node);
  void OnDeviceMessage(const std::string& node, Incoming in);
  void DropDevice(const std::string& node, const std::string& why);
  // Devices whose OPEN_DONE is overdue are given up; the time until the next
  // such deadline, at most `cap`.
  int CheckOpenDeadlines(int cap);
  // `raw`, when given, is m's transfer: sent as it is when the client takes
  // transfers that large.
  void ToClient(int id, const mbim::Message& m, const mbim::Bytes& raw = {});
  void ToClientBytes(Client& c, int id, const std::uint8_t* data, std::size_t size);
  void FlushClient(int id);
  // False when the device is lost (dropped already).
  bool ToDevice(const std::string& node, const mbim::Message& m);
  bool ToDeviceBytes(const std::string& node, const mbim::Bytes& transfer);
  void FlushDevice(const std::string& node);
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
