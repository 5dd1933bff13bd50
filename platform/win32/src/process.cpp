// Child processes started directly with posix_spawn (no shell ever sees the
// command line). One reaper thread per child blocks in waitpid and signals the
// process handle when the child ends.

#include "win32/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_line_carrier.h"
#include "environment_lock.h"
#include "file_errors.h"
#include "program_search.h"
#include "win32/cmdline.h"
#include "win32/detail/file_object.h"
#include "win32/detail/kernel_object.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/text.h"
#include "win32/threads.h"

using namespace win32::detail;

namespace {

// Starts child processes with posix_spawn and gives callers Windows-style handles to them.
// CreateProcessW resolves the program, folder, standard handles and environment, spawns the child,
// and hands a shared ProcessObject to a detached thread running Reap. Reap blocks in waitpid, then
// records the exit code and signals waiters under KernelLock. The exit-code and terminate
// functions look up the same object and use that lock, so they see either a running child or a
// fully recorded end. A terminate request only stores a code and sends SIGKILL; Reap decides later
// whether that code counts.
class ProcessObject final : public KernelObject {
 public:
  // pidfd may be -1, in which case Kill falls back to the plain process id.
  ProcessObject(pid_t pid, int pidfd, bool groupLeader) : pid(pid), groupLeader(groupLeader), pidfd(pidfd) {}
  bool IsSignaledLocked(DWORD) const override { return exited; }

  const pid_t pid;
  const bool groupLeader;  // started with CREATE_NEW_PROCESS_GROUP: its group's id is its pid
  // Guarded by KernelLock.
  int pidfd;
  bool exited = false;
  // Holds the real code only once exited is true; Reap writes both under one lock.
  DWORD exitCode = STILL_ACTIVE;
  // Set by the first terminate request. The code stored with it is used only if the child really
  // died from SIGKILL.
  bool terminated = false;
  DWORD terminateCode = 0;
};

// The child's main thread: signaled together with the process.
class PrimaryThreadObject final : public KernelObject {
 public:
  // Sharing ownership keeps the process state alive for this handle even after the process handle
  // is closed.
  explicit PrimaryThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
  bool IsSignaledLocked(DWORD) const override { return process_->exited; }

 private:
  const std::shared_ptr<ProcessObject> process_;
};

// Waits for the child and records how it ended.
void Reap(const std::shared_ptr<ProcessObject>& process) {
  int status = 0;
  pid_t r;
  // A signal delivered to this thread can interrupt waitpid before the child has ended, so that
  // case is retried.
  do {
    r = ::waitpid(process->pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // Reported when waitpid fails or gives a status that is neither an exit nor a signal.
  DWORD code = 1;
  bool killed = false;
  if (r == process->pid) {
    if (WIFEXITED(status)) {
      code = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      // Uses the shell convention of 128 plus the signal number: SIGTERM (15) gives 143, SIGKILL
      // (9) gives 137.
      code = 128u + static_cast<DWORD>(WTERMSIG(status));
      killed = WTERMSIG(status) == SIGKILL;
    }
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  // A child that exited by itself just before the kill arrived keeps its own code, because killed
  // is false then.
  if (killed && process->terminated) code = process->terminateCode;
  process->exitCode = code;
  process->exited = true;
  // Closed under the lock and reset to -1, so that Kill, which also runs under the lock, cannot
  // signal through a descriptor number that has since been reused.
  if (process->pidfd >= 0) {
    ::close(process->pidfd);
    process->pidfd = -1;
  }
  // Comes last, so that woken waiters find the exit code and the flag already set.
  process->NotifyLocked();
}

// Gives -1 where the system call is not defined at build time or fails at run time; callers treat
// both alike.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Sends SIGKILL through the pidfd when there is one, so that a recycled
// process id can never be hit.
int Kill(const ProcessObject& process) {
#ifdef SYS_pidfd_send_signal
  if (process.pidfd >= 0) return static_cast<int>(::syscall(SYS_pidfd_send_signal, process.pidfd, SIGKILL, nullptr, 0));
#endif
  return ::kill(process.pid, SIGKILL);
}

// "NAME=value" entries of an environment block: strings ended by zeros, the
// block by an empty one. Entries that start with '=' (per-drive folders) have
// no meaning here.
template <class Char>
std::vector<std::string> ParseBlock(const Char* block) {
  // With "A=1", zero, "B=2", zero, zero, the first entry has size 3, so block moves on 4
  // characters to "B". The final zero stops the loop.
  std::vector<std::string> entries;
  while (*block) {
    const std::basic_string<Char> entry(block);
    block += entry.size() + 1;
    if (entry[0] == Char('=')) continue;
    if constexpr (sizeof(Char) == 1) {
      entries.push_back(entry);
    } else {
      entries.push_back(win32::WideToUtf8(entry));
    }
  }
  return entries;
}

// The size check keeps the index of '=' in range, and testing for '=' stops "PATH" from matching
// "PATHEXT=x".
bool HasName(const std::vector<std::string>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') return true;
  return false;
}

// Builds the child's environment from the caller's block, or from a snapshot of this process's own
// when block is null. The unicode flag decides how the untyped block is read, so a wrong flag
// misreads it.
std::vector<std::string> ChildEnvironment(LPVOID block, bool unicode, const std::wstring& commandLine) {
  std::vector<std::string> entries;
  if (!block) {
    entries = EnvironmentSnapshot();
  } else {
    entries = unicode ? ParseBlock(static_cast<const wchar_t*>(block)) : ParseBlock(static_cast<const char*>(block));
    // The child stays on this process's host.
    if (!HasName(entries, win32::host::kRootVariable))
      for (const auto& e : EnvironmentSnapshot())
        if (HasName({e}, win32::host::kRootVariable)) entries.push_back(e);
  }
  const std::string carrier = std::string(kCommandLineVariable) + "=";
  // An entry of this name may come from the parent's environment or the caller's block. It is
  // removed first, so the child finds only its own command line, as one unsplit string.
  std::erase_if(entries, [&](const std::string& e) { return e.starts_with(carrier); });
  entries.push_back(carrier + win32::WideToUtf8(commandLine));
  return entries;
}

// The result points into the given strings, so they must outlive it and stay unchanged while it is
// used. The closing null is what posix_spawn needs to find the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The standard handles a child gets, as descriptors. A handle whose
// descriptor is itself a standard one is first copied higher up, so that the
// three dup2 steps cannot overwrite each other's sources.
class StandardHandles {
 public:
  ~StandardHandles() {
    for (int fd : temporary_) ::close(fd);
  }

  // Returns false (last error set) for a handle that is not a file.
  bool Add(HANDLE h) {
    // -1 marks a slot without a handle; Apply opens /dev/null there. The position in fds_ is the
    // slot number, so Add must run for input, output and error in that order before Apply.
    if (!h || h == INVALID_HANDLE_VALUE) {
      fds_.push_back(-1);
      return true;
    }
    auto file = LookupHandleAs<FileObject>(h);
    if (!file || file->NativeFd() < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    int fd = file->NativeFd();
    if (fd <= 2) {
      // If output were descriptor 2 and error descriptor 1, copying 2 onto 1 would destroy the
      // source of the next step. The copy is numbered 3 or higher, and close-on-exec keeps it out
      // of other programs that get started.
      fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
      }
      temporary_.push_back(fd);
    }
    files_.push_back(std::move(file));
    fds_.push_back(fd);
    return true;
  }

  // Slot 0, 1, 2 gets its descriptor, or /dev/null.
  void Apply(posix_spawn_file_actions_t* actions) const {
    for (int slot = 0; slot < 3; ++slot) {
      if (fds_[static_cast<std::size_t>(slot)] < 0) {
        posix_spawn_file_actions_addopen(actions, slot, "/dev/null", O_RDWR, 0);
      } else {
        posix_spawn_file_actions_adddup2(actions, fds_[static_cast<std::size_t>(slot)], slot);
      }
    }
  }

 private:
  std::vector<std::shared_ptr<FileObject>> files_;  // kept open until the child has its copies
  std::vector<int> fds_;
  std::vector<int> temporary_;
};

// Takes the error number that posix_spawn returns as its result, not errno.
DWORD SpawnError(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    default:
      return Win32ErrorFromErrno(err);
  }
}

}  // namespace

// Everything except the size is zero, so dwFlags announces no standard handles.
void GetStartupInfoW(LPSTARTUPINFOW startupInfo) {
  if (!startupInfo) return;
  std::memset(startupInfo, 0, sizeof *startupInfo);
  startupInfo->cb = sizeof *startupInfo;
}

// Works in the order check, resolve, spawn, reap, publish, so a failure before the spawn leaves no
// child behind. The security attributes and the inherit flag are ignored. On success the caller
// owns two handles, one for the process and one for its main thread.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
  if (!processInformation || !startupInfo) return FailWith(ERROR_INVALID_PARAMETER);
  std::memset(processInformation, 0, sizeof *processInformation);
  if (creationFlags & CREATE_SUSPENDED) return FailWith(ERROR_NOT_SUPPORTED);

  const std::wstring app = applicationName ? applicationName : L"";
  std::wstring line = commandLine ? commandLine : L"";
  std::vector<std::wstring> args = win32::SplitCommandLine(line);
  if (app.empty() && (args.empty() || args[0].empty())) return FailWith(ERROR_FILE_NOT_FOUND);
  // Only an application name was given, so it becomes argv[0], and the line is rebuilt to make the
  // carried command line agree with argv.
  if (args.empty()) {
    args.push_back(app);
    line = win32::BuildCommandLine(args);
  }

  std::string program;
  // The application name decides what runs when present; argv[0] still comes from the command
  // line.
  if (const DWORD err = FindProgram(app.empty() ? args[0] : app, &program); err != ERROR_SUCCESS)
    return FailWith(err);

  std::string folder;
  if (currentDirectory && *currentDirectory) {
    folder = win32::host::ToNative(std::wstring_view(currentDirectory));
    struct stat st {};
    // Checked up front because posix_spawn returns a single error number: a missing folder would
    // give ENOENT, which SpawnError reports as a missing program.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  }

  // Lives until the function returns, so the descriptors named in the file actions are still open
  // when posix_spawn runs.
  StandardHandles handles;
  if (startupInfo->dwFlags & STARTF_USESTDHANDLES) {
    if (!handles.Add(startupInfo->hStdInput) || !handles.Add(startupInfo->hStdOutput) ||
        !handles.Add(startupInfo->hStdError))
      return FALSE;
  }

  std::vector<std::string> argStrings;
  for (const auto& a : args) argStrings.push_back(win32::WideToUtf8(a));
  std::vector<std::string> envStrings =
      ChildEnvironment(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, line);
  // No string may be added to argStrings or envStrings from here on, since these arrays point into
  // them.
  std::vector<char*> argv = Pointers(argStrings);
  std::vector<char*> envp = Pointers(envStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added. The copies onto 0, 1 and 2 must precede closing
  // everything from 3 up, which would close their sources.
  if (startupInfo->dwFlags & STARTF_USESTDHANDLES) handles.Apply(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Only the standard handles are passed on.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals would otherwise carry over from the calling thread into the new
  // program.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  const bool newGroup = (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
  if (newGroup) {
    // The child leads a group of its own, which TerminateProcessTree ends.
    posix_spawnattr_setpgroup(&attributes, 0);
    spawnFlags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, spawnFlags);

  pid_t pid = -1;
  // A failed exec is reported here and its short-lived child already reaped.
  const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (err != 0) return FailWith(SpawnError(err));

  // The pidfd is opened before the reaper thread exists, so the child has not been waited for here
  // and its id still belongs to it.
  auto process = std::make_shared<ProcessObject>(pid, OpenPidfd(pid), newGroup);
  try {
    // The thread holds its own reference, so the object survives until the child ends even if the
    // caller closes both handles at once.
    std::thread([process] { Reap(process); }).detach();
  } catch (...) {
    {
      // Without a reaper the child would run unobserved and later stay a zombie, so it is killed
      // and waited for here. SIGKILL makes sure that wait ends.
      std::lock_guard<std::mutex> lock(KernelLock());
      Kill(*process);
      if (process->pidfd >= 0) ::close(process->pidfd);
      process->pidfd = -1;
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }

  // The child may already have ended by now. That is harmless, as the signaled state is kept in
  // the object and not in the handle.
  processInformation->hProcess = InsertHandle(process);
  processInformation->hThread = InsertHandle(std::make_shared<PrimaryThreadObject>(process));
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Converts the text from UTF-8 and forwards to CreateProcessW, keeping null arguments null. The
// environment block passes through untouched, because creationFlags tells its character type.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (!startupInfo) return FailWith(ERROR_INVALID_PARAMETER);
  const std::wstring app = applicationName ? win32::Utf8ToWide(applicationName) : L"";
  std::wstring line = commandLine ? win32::Utf8ToWide(commandLine) : L"";
  const std::wstring folder = currentDirectory ? win32::Utf8ToWide(currentDirectory) : L"";
  STARTUPINFOW wide{};
  wide.cb = sizeof wide;
  wide.dwFlags = startupInfo->dwFlags;
  wide.wShowWindow = startupInfo->wShowWindow;
  wide.hStdInput = startupInfo->hStdInput;
  wide.hStdOutput = startupInfo->hStdOutput;
  wide.hStdError = startupInfo->hStdError;
  return CreateProcessW(applicationName ? app.c_str() : nullptr, commandLine ? line.data() : nullptr,
                        processAttributes, threadAttributes, inheritHandles, creationFlags, environment,
                        currentDirectory ? folder.c_str() : nullptr, &wide, processInformation);
}

// The current-process handle is answered before the lookup. An exit status is at most 255, so
// among finished children only a terminate code can equal STILL_ACTIVE (259).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) return FailWith(ERROR_INVALID_PARAMETER);
  if (process == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(KernelLock());
  *exitCode = p->exited ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

// Returns once the signal is sent, not once the child is gone; wait on the handle for that. With
// repeated calls the first exit code is kept.
BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(KernelLock());
  if (p->exited) return FailWith(ERROR_ACCESS_DENIED);
  if (!p->terminated) {
    p->terminated = true;
    p->terminateCode = exitCode;
  }
  // ESRCH means the child is already gone though Reap has not recorded it yet, which counts as
  // success.
  if (Kill(*p) != 0 && errno != ESRCH) return FailWithErrno(errno);
  return TRUE;
}

// Also works after the leader has exited, as long as members of its group remain. For a child
// started without its own group it reaches only that child.
BOOL TerminateProcessTree(HANDLE process, UINT exitCode) {
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> lock(KernelLock());
  bool ended = false;
  if (!p->exited) {
    if (!p->terminated) {
      p->terminated = true;
      p->terminateCode = exitCode;
    }
    if (Kill(*p) != 0 && errno != ESRCH) return FailWithErrno(errno);
    ended = true;
  }
  // The group outlives its leader while any of its members runs; its id
  // cannot be given to another process until the last one has gone.
  if (p->groupLeader && ::kill(-p->pid, SIGKILL) == 0) ended = true;
  // Fails only when the leader had already ended and no group signal could be sent.
  return ended ? TRUE : FailWith(ERROR_ACCESS_DENIED);
}

// pid is const, so no lock is needed, and the id is still reported after the child has ended.
DWORD GetProcessId(HANDLE process) {
  if (process == GetCurrentProcess()) return GetCurrentProcessId();
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(p->pid);
}
