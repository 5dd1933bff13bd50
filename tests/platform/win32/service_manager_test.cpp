// The service manager: its database in the host's registry, the start of a
// service process that connects to its dispatcher, controls and status, and
// the errors of each call; a service whose run folder has gone is ended by
// its supervisor.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/service.h"
#include "win32/text.h"

namespace {

// Fixture whose tests share one service name, TestService, in a host root held by root_. SetUp
// opens the manager handle and TearDown closes it, both while root_ still exists, because members
// outlive TearDown.
class ServiceManager : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS); }
  void TearDown() override {
    // A test may leave the service running, stopped or already deleted; a null handle covers the
    // last case. The stop comes first because deleting a running service only marks it. Its result
    // is ignored, since an already stopped service refuses the control.
    if (SC_HANDLE s = OpenServiceW(manager_, L"TestService", SERVICE_ALL_ACCESS)) {
      SERVICE_STATUS st{};
      ControlService(s, SERVICE_CONTROL_STOP, &st);
      WaitFor(s, SERVICE_STOPPED);
      DeleteService(s);
      CloseServiceHandle(s);
    }
    CloseServiceHandle(manager_);
  }
  // Returns a full-access handle that the caller closes, or null with the error left in
  // GetLastError. The binary is a command line, so a path that may hold spaces has to arrive in
  // quotes.
  SC_HANDLE Create(const std::wstring& binary) {
    return CreateServiceW(manager_, L"TestService", L"Test Service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                          SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr, nullptr,
                          nullptr);
  }
  // A failed query gives 0, which is none of the SERVICE_ state values, so it can't be taken for a
  // state a test waits for.
  static DWORD State(SC_HANDLE s) {
    SERVICE_STATUS st{};
    return QueryServiceStatus(s, &st) ? st.dwCurrentState : 0;
  }
  // Polls every 10 ms for at most 10 s. The closing query decides the result, so a state reached
  // right at the deadline still counts. A state that lasts less than one poll can be missed, so
  // wait only for states that stay.
  static bool WaitFor(SC_HANDLE s, DWORD state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (State(s) != state && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return State(s) == state;
  }
  testing_support::ScopedHostRoot root_;
  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceManager, TheDatabaseKeepsWhatWasCreated) {
  SC_HANDLE s = Create(L"\"" + win32::Utf8ToWide(TEST_SERVICE) + L"\"");
  ASSERT_NE(s, nullptr);
  // The name alone decides the clash: a different binary does not help. GetLastError is read
  // directly afterwards, before another call can replace it.
  EXPECT_EQ(Create(L"other"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  // The description field is a pointer to non-const text, so it needs a writable array and not a
  // string literal.
  static wchar_t text[] = L"What it does.";
  SERVICE_DESCRIPTIONW d{text};
  EXPECT_TRUE(ChangeServiceConfig2W(s, SERVICE_CONFIG_DESCRIPTION, &d));
  // Action delays are in milliseconds, while the reset period of 86400 below is in seconds, which
  // is one day.
  SC_ACTION actions[2] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_NONE, 120000}};
  SERVICE_FAILURE_ACTIONSW f{86400, nullptr, nullptr, 2, actions};
  EXPECT_TRUE(ChangeServiceConfig2W(s, SERVICE_CONFIG_FAILURE_ACTIONS, &f));
  const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Services\\TestService";
  wchar_t buf[256] = {};
  DWORD size = sizeof buf;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key, L"Description", RRF_RT_ANY, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, L"What it does.");
  // The size is both input and output: the previous call left the length of the description in it,
  // so the full capacity is set again.
  size = sizeof buf;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key, L"FailureActions", RRF_RT_ANY, nullptr, buf, &size), ERROR_SUCCESS);
  // The actions are stored as consecutive terminated strings. "restart 5000" has 12 characters
  // plus its terminator, so the second string begins at index 13.
  EXPECT_STREQ(buf, L"restart 5000");
  EXPECT_STREQ(buf + 13, L"none 120000");
  DWORD start = 0;
  size = sizeof start;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key, L"Start", RRF_RT_ANY, nullptr, &start, &size), ERROR_SUCCESS);
  EXPECT_EQ(start, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(win32::services::AutoStartServices(), std::vector<std::wstring>{L"TestService"});
  EXPECT_TRUE(DeleteService(s));
  // The service was not running, so the first delete removed it at once. The handle is still open,
  // yet a second delete reports that the service does not exist and not that it is marked.
  EXPECT_FALSE(DeleteService(s));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  CloseServiceHandle(s);
  EXPECT_EQ(OpenServiceW(manager_, L"TestService", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(ServiceManager, EachCallFailsWithItsError) {
  EXPECT_EQ(OpenServiceW(manager_, L"Nothing", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // This process was not started by the manager, so it has no business with a dispatcher. Only the
  // failure is checked here, not an error code.
  const SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(L"TestService"), nullptr}, {nullptr, nullptr}};
  EXPECT_FALSE(StartServiceCtrlDispatcherW(table));
  // Creation accepts a path that does not exist; the missing file shows up only at the start.
  SC_HANDLE s = Create(L"\"C:\\Program Files\\Nowhere\\missing.exe\"");
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SERVICE_STATUS st{};
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // The call failed, but it still filled in the status, so a caller learns why the control was
  // refused.
  EXPECT_EQ(st.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  // Rights belong to the handle, not to the service: this one may query, so both stop and delete
  // are denied although s could do them.
  SC_HANDLE readOnly = OpenServiceW(manager_, L"TestService", SERVICE_QUERY_STATUS);
  EXPECT_FALSE(ControlService(readOnly, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteService(readOnly));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseServiceHandle(readOnly);
  // Frees the name for the next Create, which would otherwise fail with ERROR_SERVICE_EXISTS.
  DeleteService(s);
  CloseServiceHandle(s);
  // A program that ends without connecting to a dispatcher.
  s = Create(L"/bin/true");
  ASSERT_NE(s, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not the whole 30 s
  CloseServiceHandle(s);
}

TEST_F(ServiceManager, AServiceRunsUntilItIsStopped) {
  SC_HANDLE s = Create(L"\"" + win32::Utf8ToWide(TEST_SERVICE) + L"\"");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor(s, SERVICE_RUNNING));
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  SERVICE_STATUS st{};
  // The service is running, so this error is about the control itself: the test service does not
  // take a pause.
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
  // Deleted while it runs: it goes once it has stopped.
  EXPECT_TRUE(DeleteService(s));
  EXPECT_FALSE(DeleteService(s));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_NE(st.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));  // the handler has run
  SC_HANDLE still = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Opening by name shows whether the entry is gone. It has to disappear although s is still open,
  // since s is closed only at the end of the test.
  while ((still = OpenServiceW(manager_, L"TestService", SERVICE_QUERY_STATUS)) && std::chrono::steady_clock::now() < end) {
    CloseServiceHandle(still);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(still, nullptr);
  std::ifstream log(win32::services::RunFolder(L"TestService") / "status.log");
  std::stringstream all;
  all << log.rdbuf();
  // The first number of each line matches the SERVICE_ state values: start pending (2) twice,
  // running (4), stop pending (3) twice, stopped (1). The refused pause leaves no line. The log is
  // read after the service was deleted, so the run folder has to outlast the entry.
  EXPECT_EQ(all.str(), "2 0 2000\n2 1 1000\n4 0 1000\n3 1 1000\n3 2 1000\n1 0 1000\n");
  CloseServiceHandle(s);
}

// Takes the eighth number of the status file as the process id. A missing file gives 0, because
// the loop never runs.
long ServicePid() {
  std::ifstream in(win32::services::RunFolder(L"TestService") / "status");
  long v = 0;
  for (int i = 0; i < 8 && in; ++i) in >> v;
  return v;
}

TEST_F(ServiceManager, AServiceThatDiesIsRestartedAsItsFailureActionsSay) {
  SC_HANDLE s = Create(L"\"" + win32::Utf8ToWide(TEST_SERVICE) + L"\"");
  ASSERT_NE(s, nullptr);
  // The first failure restarts after 100 ms and the second does nothing, so one service shows both
  // outcomes.
  SC_ACTION actions[2] = {{SC_ACTION_RESTART, 100}, {SC_ACTION_NONE, 0}};
  SERVICE_FAILURE_ACTIONSW f{86400, nullptr, nullptr, 2, actions};
  ASSERT_TRUE(ChangeServiceConfig2W(s, SERVICE_CONFIG_FAILURE_ACTIONS, &f));
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor(s, SERVICE_RUNNING));
  // SIGTERM stands for the machine going down: nothing is restarted.
  ::kill(static_cast<pid_t>(ServicePid()), SIGTERM);
  EXPECT_TRUE(WaitFor(s, SERVICE_STOPPED));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the restart delay
  EXPECT_EQ(State(s), static_cast<DWORD>(SERVICE_STOPPED));
  // The SIGTERM end must not count as a failure; otherwise the SIGKILL below would be the second
  // one and bring no restart.
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor(s, SERVICE_RUNNING));
  const long first = ServicePid();
  // Must hold before the kill: a process id of 0 would signal the test's own process group.
  ASSERT_GT(first, 0);
  ::kill(static_cast<pid_t>(first), SIGKILL);  // the first failure: restarted
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both conditions are needed. Right after the kill the state may still read RUNNING for the dead
  // process, and a new process id may appear before the new process has reported RUNNING.
  while ((ServicePid() == first || State(s) != SERVICE_RUNNING) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const long second = ServicePid();
  EXPECT_NE(second, first);
  EXPECT_EQ(State(s), static_cast<DWORD>(SERVICE_RUNNING));
  ::kill(static_cast<pid_t>(second), SIGKILL);  // the second: no action
  EXPECT_TRUE(WaitFor(s, SERVICE_STOPPED));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the restart delay
  EXPECT_EQ(State(s), static_cast<DWORD>(SERVICE_STOPPED));
  // The status still names the second process, so no third one was started in the meantime.
  EXPECT_EQ(ServicePid(), second);
  CloseServiceHandle(s);
}

// The parent of a process, or 0.
pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The program name stands in parentheses and may itself hold spaces or parentheses, so the last
  // one is the safe place to split. For "42 (a b) S 7" the rest is " S 7", which gives state S and
  // parent 7.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  long parent = 0;
  rest >> state >> parent;
  return static_cast<pid_t>(parent);
}

// Ended (a zombie that nobody reaped counts as ended) within the bound.
bool Ends(pid_t pid, std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    const auto close = line.rfind(')');
    // The state letter follows the closing parenthesis and one space: in "42 (x) Z 1" it is the Z
    // at close + 2. The length check guards against a line cut short.
    if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
      return true;
    // Tested after the look at the process, so at least one look happens whatever the bound.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(ServiceManager, AServiceWhoseRunFolderIsGoneIsEndedWithItsSupervisor) {
  SC_HANDLE s = Create(L"\"" + win32::Utf8ToWide(TEST_SERVICE) + L"\"");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitFor(s, SERVICE_RUNNING));
  const auto service = static_cast<pid_t>(ServicePid());
  ASSERT_GT(service, 0);
  // Read while the service lives, since a dead process no longer leads to its parent. A parent of
  // 1 would mean that the service had been orphaned to init, hence the check below.
  const pid_t supervisor = ParentOf(service);
  ASSERT_GT(supervisor, 1);
  // As when the host root is deleted: nothing can reach the service any more.
  std::filesystem::remove_all(win32::services::RunFolder(L"TestService"));
  EXPECT_TRUE(Ends(service, std::chrono::seconds(30)));
  EXPECT_TRUE(Ends(supervisor, std::chrono::seconds(30)));
  CloseServiceHandle(s);
}

}  // namespace
