// What the benchmarks share: a fresh host root for the run, the percentile
// of a sample of times, and AT commands written and read straight on a pty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "win32/host.h"

namespace bench {

// Makes a new temporary folder "<prefix>-XXXXXX" and names it the host root
// of the process.
inline std::string MakeHostRoot(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  const std::string root = ::mkdtemp(tmpl.data());
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
#ifdef KT590_TOOLS_DIR
  // The host's stand-ins in its C:\Windows\System32, the Mobile Broadband
  // service among them, as on the host the programs run on.
  const std::filesystem::path system32 = std::filesystem::path(root) / "C" / "Windows" / "System32";
  std::error_code ec;
  std::filesystem::create_directories(system32, ec);
  for (const auto& tool : std::filesystem::directory_iterator(KT590_TOOLS_DIR, ec))
    std::filesystem::create_symlink(tool.path(), system32 / tool.path().filename(), ec);
#endif
  return root;
}

// The value at fraction `p` (0.5 the median) of the sorted sample, rounded
// to the nearest rank; -1 for an empty sample.
inline long long Percentile(std::vector<long long> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Opens the pty at `path` for reading and writing, in raw mode; -1 when it
// cannot be opened.
inline int OpenRawPty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// One command on the pty: writes it, then reads until the final "OK" line
// (with `errorEnds`, an "ERROR" line ends it too); false when the write fails
// or no final line came within 3 s.
inline bool PtyCommand(int fd, std::string_view command, bool errorEnds = false) {
  if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
  std::string in;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (in.find("\r\nOK\r\n") == std::string::npos && (!errorEnds || in.find("ERROR") == std::string::npos)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) in.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// The module's own share of a round: `commands` (without their line end)
// sent once each straight on the pty at `tty` after "ATE0", each after the
// previous one's final line, and their answer times summed, in ms; -1 when
// the pty does not open or a command is not answered.
inline double PtyAnswerMs(const std::string& tty, const std::vector<std::string>& commands) {
  const int fd = OpenRawPty(tty);
  if (fd < 0) return -1;
  bool ok = PtyCommand(fd, "ATE0\r\n", true);
  double total = 0;
  for (const std::string& command : commands) {
    const auto start = std::chrono::steady_clock::now();
    ok = ok && PtyCommand(fd, command + "\r\n", true);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  ::close(fd);
  return ok ? total : -1;
}

}  // namespace bench
