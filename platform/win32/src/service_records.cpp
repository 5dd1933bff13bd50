/*
 * Keeps installed services as subkeys of one registry key, and the last reported status of a
 * service as a line of numbers in its run folder. Configuration passes through small helpers that
 * read or write one typed value on a key handle opened and closed within the same call.
 * WriteRunState and ReadRunState share an unlabelled layout of eight numbers, so a change to one
 * needs the same change in the other. CurrentStatus combines that report with a look at the
 * process itself, because a process that crashed leaves its last state behind.
 */
#include "service_records.h"

#include <signal.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "atomic_file.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace win32::detail {

namespace {

constexpr const wchar_t* kServicesKey = L"SYSTEM\\CurrentControlSet\\Services";

// Asks for type and size first, then for the data. The buffer has one character more than the
// value, so text stored without a terminator still ends in one; the result is cut at the first
// null. "abc" stored with its terminator is 4 characters, gets a buffer of 5 and comes back with
// length 3. Types other than REG_SZ count as absent.
std::optional<std::wstring> ReadText(HKEY key, const wchar_t* value) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// A value longer than four bytes fails the query instead of overrunning data. Missing and wrongly
// typed values both come back empty, which lets callers supply a default with value_or.
std::optional<DWORD> ReadDword(HKEY key, const wchar_t* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return {};
  return data;
}

DWORD WriteText(HKEY key, const wchar_t* value, const std::wstring& text) {
  // REG_SZ sizes are in bytes and include the terminator, hence the + 1.
  return static_cast<DWORD>(RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
}

DWORD WriteDword(HKEY key, const wchar_t* value, DWORD data) {
  return static_cast<DWORD>(RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data));
}

std::string StatusFile(const std::wstring& name) { return (win32::services::RunFolder(name) / "status").string(); }

}  // namespace

std::wstring ServiceKeyPath(const std::wstring& name) { return std::wstring(kServicesKey) + L"\\" + name; }

std::optional<ServiceConfig> LoadServiceConfig(const std::wstring& name) {
  // A backslash would reach into a nested key, and an empty name would address the Services key
  // itself.
  if (name.empty() || name.find(L'\\') != std::wstring::npos) return {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  ServiceConfig c;
  c.name = name;
  auto image = ReadText(key, L"ImagePath");
  auto type = ReadDword(key, L"Type");
  if (!image || !type) {
    RegCloseKey(key);
    return {};  // a key that is not a service of this manager
  }
  c.imagePath = *image;
  c.type = *type;
  // From here on a missing or wrongly typed value is replaced by a default; just ImagePath and
  // Type decide whether the key is a service.
  c.displayName = ReadText(key, L"DisplayName").value_or(name);
  c.startType = ReadDword(key, L"Start").value_or(SERVICE_DEMAND_START);
  c.errorControl = ReadDword(key, L"ErrorControl").value_or(SERVICE_ERROR_NORMAL);
  c.objectName = ReadText(key, L"ObjectName").value_or(L"LocalSystem");
  c.deletePending = ReadDword(key, L"DeleteFlag").value_or(0) != 0;
  RegCloseKey(key);
  return c;
}

// Creates the key or opens the existing one, then writes until the first failure and returns that
// code. deletePending is not written here; MarkServiceDeletePending sets it.
DWORD SaveServiceConfig(const ServiceConfig& c) {
  HKEY key = nullptr;
  LSTATUS s = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(c.name).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (s != ERROR_SUCCESS) return static_cast<DWORD>(s);
  DWORD r = WriteText(key, L"ImagePath", c.imagePath);
  if (!r) r = WriteText(key, L"DisplayName", c.displayName);
  if (!r) r = WriteDword(key, L"Type", c.type);
  if (!r) r = WriteDword(key, L"Start", c.startType);
  if (!r) r = WriteDword(key, L"ErrorControl", c.errorControl);
  if (!r) r = WriteText(key, L"ObjectName", c.objectName);
  RegCloseKey(key);
  return r;
}

// Opens the key but does not create it, so setting a value on an unknown service returns an error
// and leaves no stray key.
DWORD SetServiceValue(const std::wstring& name, const wchar_t* value, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str(), 0, KEY_ALL_ACCESS, &key);
  if (s != ERROR_SUCCESS) return static_cast<DWORD>(s);
  s = RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return static_cast<DWORD>(s);
}

// The key stays in place: LoadServiceConfig reports the flag as deletePending and
// AutoStartServices passes over the service until RemoveServiceConfig deletes it.
DWORD MarkServiceDeletePending(const std::wstring& name) {
  const DWORD one = 1;
  return SetServiceValue(name, L"DeleteFlag", REG_DWORD, &one, sizeof one);
}

// The result is that of the registry deletion alone; a status file that is missing or can't be
// removed does not change it. The folder and its status.log stay.
DWORD RemoveServiceConfig(const std::wstring& name) {
  const LSTATUS s = RegDeleteTreeW(HKEY_LOCAL_MACHINE, ServiceKeyPath(name).c_str());
  std::error_code ec;
  std::filesystem::remove(win32::services::RunFolder(name) / "status", ec);
  return static_cast<DWORD>(s);
}

std::vector<std::wstring> ServiceNames() {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // In: the buffer's capacity; out: the name's length without terminator. It must be set again
    // for each key, or a short name would shrink the room for the next. Key names have at most 255
    // characters, so 256 is enough.
    DWORD size = 256;
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

bool ProcessAlive(pid_t pid) {
  // kill() takes 0 and negative numbers as process groups, not as one process.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and just tests for existence. Other errors, such as EPERM, still
  // mean that the process exists.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  // A process that has ended but is not yet reaped is a zombie: "Z" in stat.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name stands in parentheses and may itself contain ")" or spaces, so the last ")"
  // is the one that closes it. In "42 (a) b) S 1" it is at index 8 and the state letter at index
  // 10.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

std::optional<ServiceRunState> ReadRunState(const std::wstring& name) {
  auto bytes = ReadWholeFile(StatusFile(name));
  if (!bytes) return {};
  std::istringstream in(*bytes);
  ServiceRunState s;
  long long pid = 0;
  in >> s.status.dwServiceType >> s.status.dwCurrentState >> s.status.dwControlsAccepted >>
      s.status.dwWin32ExitCode >> s.status.dwServiceSpecificExitCode >> s.status.dwCheckPoint >>
      s.status.dwWaitHint >> pid;
  // A report with fewer than eight readable numbers counts as no report.
  if (!in) return {};
  s.pid = static_cast<pid_t>(pid);
  return s;
}

bool WriteRunState(const std::wstring& name, const ServiceRunState& s) {
  // A service's main thread and its control handler report at the same time:
  // the status file and the line in status.log are one step, so the log keeps
  // the order in which the states were set.
  static std::mutex writeLock;
  std::lock_guard<std::mutex> lock(writeLock);
  std::error_code ec;
  std::filesystem::create_directories(win32::services::RunFolder(name), ec);
  // Seven 32-bit numbers of up to 10 digits, a process id of up to 20 characters, the spaces and
  // the newline make 98 characters at most. The supervisor's ReadReport depends on this order too:
  // state second, process id eighth.
  char line[160];
  std::snprintf(line, sizeof line, "%u %u %u %u %u %u %u %lld\n", s.status.dwServiceType, s.status.dwCurrentState,
                s.status.dwControlsAccepted, s.status.dwWin32ExitCode, s.status.dwServiceSpecificExitCode,
                s.status.dwCheckPoint, s.status.dwWaitHint, static_cast<long long>(s.pid));
  // The log gets its line after the status file has been replaced, so it holds no state that
  // failed to be stored. Failing to open the log does not fail the report.
  if (ReplaceFileAtomically(StatusFile(name), line) != 0) return false;
  std::snprintf(line, sizeof line, "%u %u %u\n", s.status.dwCurrentState, s.status.dwCheckPoint, s.status.dwWaitHint);
  if (std::FILE* f = std::fopen((win32::services::RunFolder(name) / "status.log").c_str(), "a")) {
    std::fputs(line, f);
    std::fclose(f);
  }
  return true;
}

// A stored stopped report is returned as it is, with its exit codes. Without a report, or when the
// reported process is dead, the answer is a plain stopped status with zero exit codes. *pid is
// nonzero just for a live process.
SERVICE_STATUS CurrentStatus(const std::wstring& name, pid_t* pid) {
  SERVICE_STATUS stopped{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
  if (pid) *pid = 0;
  auto s = ReadRunState(name);
  if (!s || s->status.dwCurrentState == SERVICE_STOPPED) return s ? s->status : stopped;
  if (!ProcessAlive(s->pid)) return stopped;
  if (pid) *pid = s->pid;
  return s->status;
}

}  // namespace win32::detail

namespace win32::services {

// Lowercasing gives "Spooler" and "SPOOLER" the same folder, in keeping with registry key names,
// which ignore case.
std::filesystem::path RunFolder(const std::wstring& serviceName) {
  std::wstring lower = serviceName;
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return win32::host::Root() / "Services" / win32::WideToUtf8(lower);
}

std::vector<std::wstring> AutoStartServices() {
  std::vector<std::wstring> out;
  for (const auto& name : win32::detail::ServiceNames()) {
    auto c = win32::detail::LoadServiceConfig(name);
    // Keys that LoadServiceConfig refuses, such as one without ImagePath, are passed over.
    if (c && !c->deletePending && c->startType == SERVICE_AUTO_START) out.push_back(c->name);
  }
  return out;
}

}  // namespace win32::services
