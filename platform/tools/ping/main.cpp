// ping: the stand-in for the Windows ping command. It pings for real over
// IPv4 (an ICMP datagram socket, else the system's ping with a count of one
// per echo), one echo per second, and prints what Windows prints, line ends
// CR LF. Exit code 0 when a reply came, 1 otherwise.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ping/echo_result.h"
#include "ping/ping_options.h"
#include "win32/host_network.h"

namespace {

using namespace ping_tool;
using Clock = std::chrono::steady_clock;

void Line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputs("\r\n", stdout);
  // Flushed line by line, so a program reading through a pipe sees each reply as it comes.
  std::fflush(stdout);
}

bool Resolve(const std::string& name, in_addr& out) {
  // A literal IPv4 address needs no lookup.
  if (::inet_pton(AF_INET, name.c_str(), &out) == 1) return true;
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. Only the
  // first address found is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

std::string TimeText(double ms) {
  if (ms < 1.0) return "time<1ms";
  // The fraction is cut, not rounded: 12.9 is shown as 12ms.
  return "time=" + std::to_string(static_cast<long>(ms)) + "ms";
}

}  // namespace

int main(int argc, char** argv) {
  const PingOptions options = ParsePingOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    Line(options.error);
    return 1;
  }
  in_addr target{};
  // The name check comes first, so text that cannot be a host name is never looked up.
  if (!CouldBeHostName(options.target) || !Resolve(options.target, target)) {
    Line("Ping request could not find host " + options.target + ". Please check the name and try again.");
    return 1;
  }
  char address[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &target, address, sizeof address);
  // A target typed as an address is shown once; a name is followed by its address in brackets.
  const std::string shown = options.target == address ? std::string(address)
                                                      : options.target + " [" + address + "]";

  // A host that is offline answers no echo.
  const bool offline = win32::host::HostOffline();
  // Stays null when the host is offline or neither way of sending opens. The loop tells the two
  // apart: time-outs for the first, general failures for the second.
  std::unique_ptr<EchoSender> sender;
  if (!offline) sender = OpenIcmpSocketSender();
  if (!offline && !sender) sender = OpenSystemPingSender();

  Line("");
  Line("Pinging " + shown + " with 32 bytes of data:");
  // The cap of one day, 86400000 ms, keeps the value within an int.
  const int timeout = static_cast<int>(std::min<unsigned long>(options.timeoutMs, 24UL * 3600 * 1000));
  unsigned long received = 0;
  long minimum = 0, maximum = 0, total = 0;
  Clock::time_point next = Clock::now();
  for (unsigned long i = 0; i < options.count; ++i) {
    if (i > 0) std::this_thread::sleep_until(next);
    // Set before the echo goes out, so the second runs from start to start: a reply after 30 ms
    // leaves about 970 ms to sleep, and after a 4 second time-out the next echo follows at once.
    next = Clock::now() + std::chrono::seconds(1);
    EchoResult r;
    if (offline) {
      // As an echo that no one answers: after its time-out.
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
      r.kind = EchoResult::kTimedOut;
    }
    else if (sender) r = sender->Send(target, static_cast<int>(i + 1), timeout);
    else r.kind = EchoResult::kFailure;
    switch (r.kind) {
      case EchoResult::kReply: {
        // The statistics use whole milliseconds, so a reply in 0.4 ms counts as 0.
        const long ms = static_cast<long>(r.milliseconds);
        // The first reply sets both bounds; compared with the initial 0, the minimum could never
        // rise above it.
        minimum = received == 0 ? ms : std::min(minimum, ms);
        maximum = received == 0 ? ms : std::max(maximum, ms);
        total += ms;
        ++received;
        Line("Reply from " + r.from + ": bytes=32 " + TimeText(r.milliseconds) + " TTL=" + std::to_string(r.ttl));
        break;
      }
      case EchoResult::kTimedOut:
        Line("Request timed out.");
        break;
      case EchoResult::kFailure:
        Line("General failure.");
        break;
    }
  }
  const unsigned long lost = options.count - received;
  Line("");
  Line(std::string("Ping statistics for ") + address + ":");
  // Whole-number percentage: 1 lost of 3 prints 33%. The division needs a count of at least 1.
  Line("    Packets: Sent = " + std::to_string(options.count) + ", Received = " + std::to_string(received) +
       ", Lost = " + std::to_string(lost) + " (" + std::to_string(lost * 100 / options.count) + "% loss),");
  // Without a reply there are no times to show, and the average would divide by zero.
  if (received > 0) {
    Line("Approximate round trip times in milli-seconds:");
    Line("    Minimum = " + std::to_string(minimum) + "ms, Maximum = " + std::to_string(maximum) +
         "ms, Average = " + std::to_string(total / static_cast<long>(received)) + "ms");
  }
  return received > 0 ? 0 : 1;
}
