// The control channel between the service manager and a running service
// process: a local socket in the service's run folder. The manager sends one
// control code; the service process answers once its handler has run.
#pragma once

#include <string>

#include "win32/types.h"

namespace win32::detail {

std::string ControlSocketPath(const std::wstring& serviceName);
// ERROR_SUCCESS once the handler has run; ERROR_SERVICE_NOT_ACTIVE when no
// process listens, ERROR_SERVICE_REQUEST_TIMEOUT when it does not answer in
// `timeoutMs`.
DWORD SendServiceControl(const std::wstring& serviceName, DWORD control, int timeoutMs);

}  // namespace win32::detail
