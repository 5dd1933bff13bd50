// The host's Mobile Broadband service as its clients see it: two clients
// send it any bytes (whole messages the input fills in, or raw bytes) over
// the device a well-behaved function answers, and after them a third client
// still gets its OPEN and command answered within a bound, under its own
// transaction ids and with nothing of the others' traffic. The service runs
// in this process on a thread of its own; the function is the far end of a
// pty in raw mode, as the simulator's is, listed in the host root's device
// table as the host's one Mobile Broadband function.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuzzInput.h"
#include "mbn/mbim_endpoint_class.h"
#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_status.h"
#include "mbn/mbim_stream.h"
#include "mbn/mbim_uuid.h"
#include "mbn_service.h"
#include "win32/device_table.h"
#include "win32/host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAnswerBoundMs = 3000;
constexpr std::size_t kMaxChunks = 32;

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd pf{fd, POLLOUT, 0};
      if (::poll(&pf, 1, kAnswerBoundMs) <= 0) return false;
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The function: answers OPEN, CLOSE and every command (its buffer echoed).
void RunDevice(int master) {
  mbim::TransferReader reader;
  mbim::MessageAssembler assembler;
  std::uint8_t buf[8192];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::usleep(1000);
      continue;
    }
    reader.Feed(buf, static_cast<std::size_t>(n));
    std::string error;
    while (auto t = reader.Next(&error)) {
      auto o = assembler.Add(*t);
      if (o.result != mbim::MessageAssembler::Result::kMessage) continue;
      const mbim::Message& m = o.message;
      std::optional<mbim::Message> answer;
      if (m.type == mbim::kOpenMsg) answer = mbim::Message::OpenDone(m.transactionId, mbim::kStatusSuccess);
      if (m.type == mbim::kCloseMsg) answer = mbim::Message::CloseDone(m.transactionId, mbim::kStatusSuccess);
      if (m.type == mbim::kCommandMsg)
        answer = mbim::Message::CommandDone(m.transactionId, m.service, m.cid, mbim::kStatusSuccess, m.info);
      if (!answer) continue;
      for (const auto& out : mbim::Encode(*answer)) {
        // One transfer per write, as a function hands them over.
        for (std::size_t at = 0; at < out.size();) {
          const ssize_t w = ::write(master, out.data() + at, out.size() - at);
          if (w > 0) at += static_cast<std::size_t>(w);
          else if (errno != EINTR && errno != EAGAIN) break;
        }
      }
    }
  }
}

struct Harness {
  std::filesystem::path socketPath;
  std::string node;

  Harness() {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvessa-fuzz-mbnsvc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "mbn");
    ::setenv(win32::host::kRootVariable, root.c_str(), 1);
    socketPath = root / "mbn" / "service.sock";
    int master = -1, slave = -1;
    char name[256] = {};
    FUZZ_CHECK(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    node = name;  // the slave stays open here, so the pty never hangs up
    std::thread(RunDevice, master).detach();
    win32::devices::DeviceTable table;
    win32::devices::DeviceRow row;
    row.instanceId = "PCI\\VEN_14C3&DEV_4D75\\FUZZ";
    row.manufacturer = "Fuzz";
    row.interfaces.push_back({mbim::kEndpointInterfaceClass, "\\\\?\\FUZZ#MBIM", node});
    table.devices.push_back(row);
    FUZZ_CHECK(win32::devices::Save(table));

    auto* service = new mbn_service::MbnService({socketPath, INT_MAX, {}});
    std::string error;
    if (!service->Listen(error)) {
      std::fprintf(stderr, "mbn service: %s\n", error.c_str());
      std::abort();
    }
    int stop[2];
    FUZZ_CHECK(::pipe(stop) == 0);
    std::thread([service, fd = stop[0]] { service->Run(fd); }).detach();
  }

  int Connect() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
    // No interface id: the first function the device table lists, which the
    // service finds and opens itself; its answer line comes before any
    // message.
    const std::string hello = "KT590MBN \n";
    FUZZ_CHECK(WriteAll(fd, reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()));
    std::string answer;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerBoundMs);
    while (answer.empty() || answer.back() != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      FUZZ_CHECK(left > 0 && answer.size() < 512);
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
      char ch = 0;
      const ssize_t n = ::recv(fd, &ch, 1, MSG_DONTWAIT);
      FUZZ_CHECK(n != 0);
      if (n == 1) answer += ch;
    }
    FUZZ_CHECK(answer == "OK\n");
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
  }
};

Harness& TheHarness() {
  static Harness* h = new Harness();  // lives to the process's end, as its threads do
  return *h;
}

void Send(int fd, const mbim::Message& m) {
  for (const auto& t : mbim::Encode(m)) FUZZ_CHECK(WriteAll(fd, t.data(), t.size()));
}

// Whatever a client got so far, read and dropped, so that the service never
// waits on a full socket.
void Drain(int fd) {
  std::uint8_t buf[8192];
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// The next whole message on a clean client, within the bound.
mbim::Message Receive(int fd, mbim::TransferReader& reader, mbim::MessageAssembler& assembler) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerBoundMs);
  for (;;) {
    std::string error;
    while (auto t = reader.Next(&error)) {
      auto o = assembler.Add(*t);
      FUZZ_CHECK(o.result != mbim::MessageAssembler::Result::kError);
      if (o.result == mbim::MessageAssembler::Result::kMessage) return o.message;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    FUZZ_CHECK(left > 0);  // the service stopped answering
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left));
    std::uint8_t buf[8192];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    FUZZ_CHECK(n != 0);  // dropped by the service
    if (n > 0) reader.Feed(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = TheHarness();
  FuzzInput in(data, size);
  const int clients[2] = {h.Connect(), h.Connect()};
  for (std::size_t n = 0; n < kMaxChunks && !in.empty(); ++n) {
    const std::uint8_t how = in.Byte();
    const int fd = clients[how & 1];
    const std::uint32_t tid = in.Byte();
    switch ((how >> 1) % 4) {
      case 0:
        Send(fd, mbim::Message::Open(tid, static_cast<std::uint32_t>(in.Below(8192))));
        break;
      case 1: {
        mbim::Uuid service = mbim::kBasicConnect;
        if (in.Byte() & 1) service.bytes[0] = in.Byte();
        const std::uint32_t cid = in.Byte();
        const std::string_view info = in.Take(in.Below(4096));
        Send(fd, mbim::Message::Command(tid, service, cid, in.Byte() & 1 ? mbim::kSet : mbim::kQuery,
                                        mbim::Bytes(info.begin(), info.end())));
        break;
      }
      case 2:
        Send(fd, mbim::Message::Close(tid));
        break;
      default: {
        const std::string_view raw = in.Take(1 + in.Below(512));
        FUZZ_CHECK(WriteAll(fd, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
        break;
      }
    }
    Drain(clients[0]);
    Drain(clients[1]);
  }

  // A third client, clean: its own answers, and nothing else.
  const int c = h.Connect();
  mbim::TransferReader reader;
  mbim::MessageAssembler assembler;
  Send(c, mbim::Message::Open(7001, mbim::kMaxControlTransfer));
  const mbim::Message opened = Receive(c, reader, assembler);
  FUZZ_CHECK(opened.type == mbim::kOpenDone && opened.transactionId == 7001 && opened.status == mbim::kStatusSuccess);
  const mbim::Bytes info = {1, 2, 3, 4};
  Send(c, mbim::Message::Command(7002, mbim::kBasicConnect, 11, mbim::kQuery, info));
  const mbim::Message done = Receive(c, reader, assembler);
  FUZZ_CHECK(done.type == mbim::kCommandDone && done.transactionId == 7002 && done.cid == 11 && done.info == info);
  Drain(clients[0]);
  Drain(clients[1]);
  ::close(clients[0]);
  ::close(clients[1]);
  ::close(c);
  return 0;
}
