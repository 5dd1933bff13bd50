// The words a failed port open leaves for the person: the other program that
// holds the port (by the descriptors in /proc, or by the opener's lock in
// /proc/locks), and the group that grants a port the user may not open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "port_holders.h"
#include "pty_port.h"
#include "serial/port_problem.h"
#include "tty_device.h"
#include "win32/errors.h"
#include "win32/text.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using serial::detail::HoldersOf;
using serial::detail::LockHoldersOf;

// A process that runs `argv` with `path` open as its descriptor 3, ended
// (with whatever it started) and reaped at the end of the scope.
class Holder {
 public:
  Holder(const std::string& path, std::vector<std::string> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 3, path.c_str(), O_RDWR | O_NOCTTY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // A group of its own: what it starts ends with it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ) != 0) pid_ = 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Holder() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

template <class Find>
bool Eventually(Find find) {
  for (int i = 0; i < 300; ++i) {
    if (find()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(PortHolders, AnotherProcessWithThePortOpenIsNamed) {
  serial_test::PtyPort port;
  ASSERT_TRUE(port.ok());
  EXPECT_TRUE(HoldersOf(port.tty()).empty());
  const int own = ::open(port.tty().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_TRUE(HoldersOf(port.tty()).empty()) << "this process is not another";
  Holder sleeper(port.tty(), {"/usr/bin/sleep", "30"});
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_TRUE(Eventually([&] {
    const auto h = HoldersOf(port.tty());
    return h.size() == 1 && h[0].pid == sleeper.pid() && h[0].name == "sleep";
  }));
  const std::wstring text = serial::detail::HeldByText(port.tty(), HoldersOf(port.tty()));
  EXPECT_NE(text.find(L"is held by sleep (pid " + std::to_wstring(sleeper.pid()) + L")"), std::wstring::npos);
  ::close(own);
}

TEST(PortHolders, APortLockedByAnotherOpenerNamesItInTheProblem) {
  serial_test::PtyPort port;
  ASSERT_TRUE(port.ok());
  // flock(1) takes the same exclusive lock on the port that an opener takes.
  Holder locker(port.tty(), {"/usr/bin/flock", "--exclusive", port.tty(), "/usr/bin/sleep", "30"});
  ASSERT_GT(locker.pid(), 0);
  ASSERT_TRUE(Eventually([&] { return !LockHoldersOf(port.tty()).empty(); }));
  EXPECT_EQ(serial::detail::TtyDevice::Open(port.tty()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  const std::wstring problem = serial::LastPortOpenProblem();
  EXPECT_NE(problem.find(L"(pid " + std::to_wstring(locker.pid()) + L")"), std::wstring::npos)
      << win32::WideToUtf8(problem);

  // A successful open leaves no problem behind.
  serial_test::PtyPort free;
  ASSERT_NE(serial::detail::TtyDevice::Open(free.tty()), nullptr);
  EXPECT_TRUE(serial::LastPortOpenProblem().empty());
}

TEST(PortHolders, NoPermissionNamesTheGroupThatGrantsIt) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("kt590-perm-" + std::to_string(::getpid()));
  std::ofstream(file) << "";
  ::chmod(file.c_str(), 0660);
  const group* g = ::getgrgid(::getegid());
  ASSERT_NE(g, nullptr);
  const std::wstring text = serial::detail::NoPermissionText(file.string());
  EXPECT_NE(text.find(L"permission denied"), std::wstring::npos);
  EXPECT_NE(text.find(L"members of the group '" + win32::Utf8ToWide(g->gr_name) + L"'"), std::wstring::npos)
      << win32::WideToUtf8(text);
  ::chmod(file.c_str(), 0600);  // the group grants nothing: no group is named
  EXPECT_EQ(serial::detail::NoPermissionText(file.string()).find(L"group"), std::wstring::npos);
  std::filesystem::remove(file);
}

}  // namespace
