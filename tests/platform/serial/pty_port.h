// The module's end of a serial port for tests: a pty master whose slave is
// listed in the device table as a COM port, with bounded reads.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "win32/device_table.h"

namespace serial_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class PtyPort {
 public:
  PtyPort() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
      HangUp();
      return;
    }
    tty_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPort() { HangUp(); }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& tty() const { return tty_; }

  // What the module sends: every byte, waiting for room within the bound.
  bool Send(std::string_view bytes, std::chrono::milliseconds bound = 2s) {
    const auto deadline = Clock::now() + bound;
    while (!bytes.empty() && Clock::now() < deadline) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return bytes.empty();
  }

  // What the host wrote, gathered until `count` bytes came or the time is up.
  std::string Receive(std::size_t count, std::chrono::milliseconds bound = 2s) {
    std::string got;
    const auto deadline = Clock::now() + bound;
    char buf[4096];
    while (got.size() < count && Clock::now() < deadline) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 10);  // EIO while no slave is open: look again shortly
    }
    return got;
  }

  // The module goes away: the slave's users see a hang-up.
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string tty_;
};

inline win32::devices::DeviceRow PortRow(int comNumber, const std::string& tty, bool present = true) {
  win32::devices::DeviceRow row;
  row.instanceId = "USB\\VID_1234&PID_5678&MI_0" + std::to_string(comNumber) + "\\TEST";
  row.friendlyName = "Test Port (COM" + std::to_string(comNumber) + ")";
  row.className = "Ports";
  row.comNumber = comNumber;
  row.tty = tty;
  row.present = present;
  row.interfaces.push_back({"{86E0D1E0-8089-11D0-9CE4-08003E301F73}",
                            "\\\\?\\USB#VID_1234&PID_5678&MI_0" + std::to_string(comNumber) + "#TEST#{86e0d1e0}", tty});
  return row;
}

inline bool AddRow(const win32::devices::DeviceRow& row) {
  auto table = win32::devices::Load();
  table.devices.push_back(row);
  return win32::devices::Save(table);
}

}  // namespace serial_test
