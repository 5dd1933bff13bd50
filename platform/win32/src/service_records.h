// The service manager's two stores: the database of installed services in the
// host's registry and the run-time status files under <host root>/Services.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/service.h"

namespace win32::detail {

struct ServiceConfig {
  std::wstring name;  // as created
  std::wstring displayName;
  std::wstring imagePath;
  DWORD type = SERVICE_WIN32_OWN_PROCESS;
  DWORD startType = SERVICE_DEMAND_START;
  DWORD errorControl = SERVICE_ERROR_NORMAL;
  std::wstring objectName;
  bool deletePending = false;
};

// HKLM\SYSTEM\CurrentControlSet\Services\<name>
std::wstring ServiceKeyPath(const std::wstring& name);
std::optional<ServiceConfig> LoadServiceConfig(const std::wstring& name);
DWORD SaveServiceConfig(const ServiceConfig& config);
DWORD SetServiceValue(const std::wstring& name, const wchar_t* value, DWORD type, const void* data, DWORD size);
DWORD MarkServiceDeletePending(const std::wstring& name);
DWORD RemoveServiceConfig(const std::wstring& name);
std::vector<std::wstring> ServiceNames();

struct ServiceRunState {
  SERVICE_STATUS status{};
  pid_t pid = 0;
};

// The status as the manager answers it: the last report of a live process,
// or stopped.
SERVICE_STATUS CurrentStatus(const std::wstring& name, pid_t* pid = nullptr);
// The last report as written, whether or not its process still runs.
std::optional<ServiceRunState> ReadRunState(const std::wstring& name);
bool WriteRunState(const std::wstring& name, const ServiceRunState& state);
bool ProcessAlive(pid_t pid);

}  // namespace win32::detail
