/*
 * Sends one control code to a service over a local stream socket and waits for one DWORD in
 * answer. The result follows how far the exchange got: not active until the code is sent, timed
 * out from then on, and the service's own answer once it has arrived whole.
 */
#include "service_control_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "win32/errors.h"
#include "win32/service.h"

namespace win32::detail {

std::string ControlSocketPath(const std::wstring& serviceName) {
  return (win32::services::RunFolder(serviceName) / "control.sock").string();
}

DWORD SendServiceControl(const std::wstring& serviceName, DWORD control, int timeoutMs) {
  const std::string path = ControlSocketPath(serviceName);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its final NUL, so one of exactly this size is refused too.
  if (path.size() >= sizeof addr.sun_path) return ERROR_SERVICE_NOT_ACTIVE;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ERROR_SERVICE_NOT_ACTIVE;
  DWORD result = ERROR_SERVICE_NOT_ACTIVE;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, &control, sizeof control, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof control)) {
    result = ERROR_SERVICE_REQUEST_TIMEOUT;
    pollfd p{fd, POLLIN, 0};
    DWORD answer = 0;
    if (::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &answer, sizeof answer, MSG_WAITALL) == sizeof answer)
      result = answer;
  }
  ::close(fd);
  return result;
}

}  // namespace win32::detail
