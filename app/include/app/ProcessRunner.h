// CProcessRunner: runs one command line hidden on a worker thread of its own,
// collects the child's standard output and standard error through a pipe and
// records its exit code. One runner runs one child.
#pragma once

#include <string>
#include <vector>

#include "app/MutLocker.h"
#include "win32/process.h"
#include "win32/threads.h"
#include "win32/types.h"

class CProcessRunner {
 public:
  // The exit code recorded for a child that could not be started.
  static constexpr DWORD kNotStarted = 0xFFFFFFFFu;
  // Longest texts taken (in characters, without a terminator).
  static constexpr std::size_t kMaxCommandLine = 1023;
  static constexpr std::size_t kMaxWorkingFolder = 1023;
  static constexpr std::size_t kMaxApplicationName = 255;

  CProcessRunner();
  // Waits for the worker thread (and so for the child) to end.
  ~CProcessRunner();
  CProcessRunner(const CProcessRunner&) = delete;
  CProcessRunner& operator=(const CProcessRunner&) = delete;

  // Starts the worker thread that runs the child. An empty application name
  // or working folder is not passed. Returns true; a child that cannot be
  // started (or a text too long for its buffer) ends as a failed run.
  bool Start(const std::string& applicationName, const std::string& commandLine, const std::string& workingFolder);

  // Returns true once the child has ended (or failed to start).
  bool WaitForExit();
  // The same within `milliseconds`: false when the child still runs then.
  bool WaitForExit(DWORD milliseconds);

  // STILL_ACTIVE while the child runs, then its exit code, or kNotStarted.
  DWORD GetExitCode();
  // True once the run has ended without a child being started.
  bool StartFailed();

  // What the child wrote, one entry per read.
  std::vector<std::string> CopyOutput();

 private:
  static DWORD WINAPI Worker(LPVOID self);
  DWORD Run();
  void StoreExitCode(DWORD code, bool failed);
  void AppendOutput(const char* text);

  DWORD threadId_ = 0;
  HANDLE thread_ = nullptr;
  CMutLocker outputLock_;
  std::vector<std::string> output_;
  CMutLocker exitLock_;
  DWORD exitCode_ = STILL_ACTIVE;
  bool startFailed_ = false;
  std::string applicationName_;
  std::string commandLine_;
  std::string workingFolder_;
  PROCESS_INFORMATION processInfo_{};
};
