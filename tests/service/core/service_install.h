// Helpers of the end-to-end tests: the program files laid into a host root's
// install folder as an installer would, a program run with its output, the
// service log read back, and the installed service stopped and deleted.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/service.h"

extern char** environ;

namespace service_test {

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// <root>/C/Program Files/Arven/Palvenor with the program, 7z.exe, Utilities,
// WPR (with the geolocation profile), Config\config.ini and config.ini.bk
// from the build's program folder.
inline std::filesystem::path LayInstallFolder(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path from = PROGRAM_FOLDER;
  const fs::path to = root / "C" / "Program Files" / "Arven" / "Palvenor";
  fs::create_directories(to / "Config");
  for (const char* name : {"PalvenorService", "7z.exe", "config.ini.bk"})
    fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing);
  fs::copy_file(from / "Config" / "config.ini", to / "Config" / "config.ini", fs::copy_options::overwrite_existing);
  fs::create_directories(to / "Utilities");
  fs::create_directories(to / "WPR");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from / "WPR", ec))
    fs::copy_file(e.path(), to / "WPR" / e.path().filename(), fs::copy_options::overwrite_existing);
  return to;
}

struct ProgramRun {
  int code = -1;
  std::string out;
};

// Runs the program with this process's environment; its standard output and
// error are returned. Bounded: a program still running after `bound` is killed.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             std::chrono::seconds bound = std::chrono::seconds(60)) {
  ProgramRun r;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return r;
  }
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  });
  const auto end = std::chrono::steady_clock::now() + bound;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  ::close(fds[0]);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Every service log file of the folder, oldest first.
inline std::string ServiceLogs(const std::filesystem::path& installFolder) {
  std::set<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(installFolder / "Service_log", ec)) files.insert(e.path());
  std::string all;
  for (const auto& f : files) all += ReadText(f);
  return all;
}

inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Stops the installed service through the service manager and deletes it,
// as a test's teardown must before its host root goes: the program's own
// remove does nothing once the module's adapter is gone, and a test that
// failed midway may leave the service in any state. A service that does not
// stop in time is killed; its status report goes first, so that its
// supervisor does not start it again.
inline void StopAndDeleteService(const wchar_t* name = L"PalvenorService") {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE) : nullptr;
  if (service) {
    const auto state = [&] {
      SERVICE_STATUS s{};
      return QueryServiceStatus(service, &s) ? s.dwCurrentState : static_cast<DWORD>(SERVICE_STOPPED);
    };
    // A starting service takes no stop before it runs.
    Eventually([&] { return state() != SERVICE_START_PENDING; }, std::chrono::seconds(30));
    SERVICE_STATUS status{};
    if (state() != SERVICE_STOPPED) ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (!Eventually([&] { return state() == SERVICE_STOPPED; }, std::chrono::seconds(60))) {
      const std::filesystem::path report = win32::services::RunFolder(name) / "status";
      std::istringstream in(ReadText(report));
      long long pid = 0;
      for (int i = 0; i < 8 && in; ++i) in >> pid;
      std::error_code ec;
      std::filesystem::remove(report, ec);
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    DeleteService(service);
    CloseServiceHandle(service);
  }
  if (manager) CloseServiceHandle(manager);
}

}  // namespace service_test
