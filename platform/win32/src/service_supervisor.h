// The start of a service process and the manager's watch over it: the
// process runs detached from whoever started it, under a small supervisor
// that applies the service's failure actions when it ends without having
// reported stopped (a crash or a kill; not SIGTERM, which stands for the
// machine going down), as the service manager does. A service whose run
// folder has gone with its host root can no longer be reached by the
// manager; the supervisor then ends it and itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win32::detail {

struct FailureAction {
  bool restart = false;
  long delayMs = 0;
};

struct SupervisedStart {
  std::string program;
  std::vector<std::string> args;  // args[0] is the program
  std::vector<std::string> env;
  std::string output;      // the process's standard output and error
  std::string statusFile;  // the service's status report
  std::vector<FailureAction> actions;
  long resetPeriodSeconds = 0;  // failures older than this are forgotten
  std::string workingFolder;    // the process's working folder; empty: the caller's
};

// The first service process's id, or -1.
pid_t StartSupervised(const SupervisedStart& start);

}  // namespace win32::detail
