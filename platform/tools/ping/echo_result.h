// One ICMP echo and what came of it, and the ways of sending one: an ICMP
// datagram socket where the system allows one, else the system's ping
// program with a count of one.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <string>

namespace ping_tool {

struct EchoResult {
  enum Kind { kReply, kTimedOut, kFailure } kind = kTimedOut;
  std::string from;  // the replying address
  int ttl = 0;
  double milliseconds = 0;
};

class EchoSender {
 public:
  virtual ~EchoSender() = default;
  // Sends echo number `sequence` to `target` and waits up to `timeoutMs` for
  // its reply.
  virtual EchoResult Send(const in_addr& target, int sequence, int timeoutMs) = 0;
};

// Null when the system allows no ICMP datagram socket to this user.
std::unique_ptr<EchoSender> OpenIcmpSocketSender();
// Null when the system has no ping program.
std::unique_ptr<EchoSender> OpenSystemPingSender();

// The 32 data bytes of every echo.
std::string EchoPayload();

}  // namespace ping_tool
