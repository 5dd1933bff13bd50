// Echoes through an unprivileged ICMP datagram socket: the kernel keeps the
// identifier and hands back only the replies to this socket, without their IP
// header; the TTL comes with each reply as ancillary data.
#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "ping/echo_result.h"

namespace ping_tool {

namespace {

using Clock = std::chrono::steady_clock;

// One's complement checksum over big-endian 16-bit words; an odd last byte is taken as the high
// half of a word. Carries are folded back until none is left: 0x2FFFF becomes 0x10001, then
// 0x0002, and the result is its complement, 0xFFFD.
std::uint16_t Checksum(const unsigned char* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

class IcmpSocketSender : public EchoSender {
 public:
  // Takes ownership of `fd`, which must be open; the destructor closes it.
  explicit IcmpSocketSender(int fd) : fd_(fd) {}
  ~IcmpSocketSender() override { ::close(fd_); }

  EchoResult Send(const in_addr& target, int sequence, int timeoutMs) override {
    const std::string payload = EchoPayload();
    // Eight header bytes and the payload, which must not exceed 32 bytes. Bytes 4 and 5, the
    // identifier, stay zero because the kernel supplies it.
    unsigned char packet[8 + 32] = {};
    packet[0] = ICMP_ECHO;
    // Only the low 16 bits travel, high byte first: echo 65537 goes out as 1, and Receive masks
    // its number the same way.
    packet[6] = static_cast<unsigned char>(sequence >> 8);
    packet[7] = static_cast<unsigned char>(sequence);
    std::memcpy(packet + 8, payload.data(), payload.size());
    // Computed while bytes 2 and 3 are still zero, so every other field has to be set before this.
    const std::uint16_t sum = Checksum(packet, sizeof packet);
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
      EchoResult failed;
      failed.kind = EchoResult::kFailure;
      return failed;
    }
    for (;;) {
      // Recomputed each round, so unrelated datagrams or an interrupted poll do not lengthen the
      // wait. A default EchoResult means timed out.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return EchoResult{};
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      EchoResult reply;
      if (Receive(sequence, reply)) {
        reply.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return reply;
      }
    }
  }

 private:
  // Reads one datagram; true when it is the reply to echo `sequence`.
  bool Receive(int sequence, EchoResult& reply) {
    unsigned char buffer[1500];
    char control[256];
    sockaddr_in from{};
    iovec io{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_DONTWAIT returns at once if nothing is there to read after all, so the deadline stays
    // with Send.
    const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
    // Covers a failed read (-1) as well as a datagram too short for the header.
    if (n < 8 || buffer[0] != ICMP_ECHOREPLY) return false;
    // Drops a late reply to an earlier echo, which would otherwise be timed as this one.
    if ((buffer[6] << 8 | buffer[7]) != (sequence & 0xFFFF)) return false;
    reply.kind = EchoResult::kReply;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      // Without this control message the TTL stays 0.
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&reply.ttl, CMSG_DATA(c), sizeof reply.ttl);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    reply.from = text;
    return true;
  }

  int fd_;
};

}  // namespace

std::unique_ptr<EchoSender> OpenIcmpSocketSender() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return nullptr;
  // Asks the kernel to attach the TTL that Receive looks for.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
  return std::make_unique<IcmpSocketSender>(fd);
}

}  // namespace ping_tool
