// Time of one AT command written through CSerialPort to the simulated
// module's AT port until its final result line has arrived at the receiving
// thread (the port's reader posts each chunk to it), beside the same
// exchange with plain write and read on the pty in the same run. The two
// kinds alternate in blocks so both see the same machine. Prints one line:
//   at_roundtrip p50_us=N p99_us=N raw_p50_us=N ratio=R
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "serial/SerialPort.h"
#include "serial/serial_messages.h"
#include "sim/sim_process.h"
#include "win32/comm.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlocks = 10;
constexpr int kRoundsPerBlock = 50;
constexpr int kWarmUp = 20;
constexpr const char* kCommand = "AT+CGMI?\r";
constexpr const char* kFinal = "\r\nOK\r\n";

// One command through CSerialPort: the chunks arrive as thread messages of
// the calling thread, which the port's reader posts to.
bool PortCommand(CSerialPort& port, const char* command) {
  if (!port.WriteToPort(command, static_cast<int>(std::char_traits<char>::length(command)))) return false;
  std::string in;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (in.find(kFinal) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
      continue;
    }
    if (msg.message == UM_SERIAL_ERROR) return false;
    if (msg.message != UM_SERIAL_RXSTR) continue;
    const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
    if (info && msg.wParam && info->byteCount > 0)
      in.append(reinterpret_cast<const char*>(msg.wParam), static_cast<std::size_t>(info->byteCount));
    ReleaseSerialRx(msg.wParam, msg.lParam);
  }
  return true;
}


bool OpenPort(CSerialPort& port, int com) {
  if (!port.InitPortEX(GetCurrentThreadId(), static_cast<UINT>(com), 115200, 'N', 8, 1, EV_RXCHAR, 1024, 1000, 1000,
                       1000, 1000, 1000))
    return false;
  port.m_hThread = CreateThread(nullptr, 0, &CSerialPort::CommThreadEX, &port, 0, nullptr);
  return port.m_hThread != nullptr;
}

void ClosePort(CSerialPort& port) {
  port.ClosePort();
  if (port.m_hThread) CloseHandle(port.m_hThread);
  port.m_hThread = nullptr;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == UM_SERIAL_RXSTR) ReleaseSerialRx(msg.wParam, msg.lParam);
}

}  // namespace

int main() {
  const std::string root = bench::MakeHostRoot("at-roundtrip");
  std::vector<long long> port, raw;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);
    const sim::SimPortInfo at = simulator.port("at");

    // Echo off once: the module keeps it for the port.
    const int fd0 = bench::OpenRawPty(at.path);
    ok = fd0 >= 0 && bench::PtyCommand(fd0, "ATE0\r");
    if (fd0 >= 0) ::close(fd0);

    for (int block = 0; ok && block < kBlocks; ++block) {
      CSerialPort serial;
      ok = OpenPort(serial, at.comNumber);
      for (int i = 0; ok && i < kRoundsPerBlock + (block == 0 ? kWarmUp : 0); ++i) {
        const auto start = Clock::now();
        ok = PortCommand(serial, kCommand);
        if (block > 0 || i >= kWarmUp)
          port.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
      }
      ClosePort(serial);
      const int fd = ok ? bench::OpenRawPty(at.path) : -1;
      ok = ok && fd >= 0;
      for (int i = 0; ok && i < kRoundsPerBlock + (block == 0 ? kWarmUp : 0); ++i) {
        const auto start = Clock::now();
        ok = bench::PtyCommand(fd, kCommand);
        if (block > 0 || i >= kWarmUp)
          raw.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
      }
      if (fd >= 0) ::close(fd);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) {
    std::printf("at_roundtrip failed\n");
    return 1;
  }
  const long long p50 = bench::Percentile(port, 0.5), p99 = bench::Percentile(port, 0.99), rawP50 = bench::Percentile(raw, 0.5);
  std::printf("CSerialPort: rounds %zu, median %lld us, 99th percentile %lld us; raw pty: median %lld us\n",
              port.size(), p50, p99, rawP50);
  std::printf("at_roundtrip p50_us=%lld p99_us=%lld raw_p50_us=%lld ratio=%.2f\n", p50, p99, rawP50,
              rawP50 > 0 ? static_cast<double>(p50) / static_cast<double>(rawP50) : 0.0);
  return 0;
}
