/*
 * Ends processes with SIGKILL, chosen by program name or by process ID, the latter with the tree
 * below it if asked. RunTaskkill reads the switches and calls ByImage or ByTree; both take their
 * candidates from HostProcesses, so a process its filter leaves out is not signalled. The name
 * wins when both are given.
 */
#include "taskkill/taskkill_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/tool_output.h"
#include "common/tool_words.h"
#include "win32/host_tasks.h"

namespace taskkill {

namespace {

constexpr int kNotFound = 128;

// Both sides of the comparison in ByImage pass through here, so netsh, NETSH.EXE and netsh.exe all
// compare equal as netsh.
std::string WithoutExe(const std::string& name) {
  const std::string lower = tools::Lower(name);
  return lower.ends_with(".exe") ? lower.substr(0, lower.size() - 4) : lower;
}

// The processes of this host root, this one left out.
std::vector<pid_t> HostProcesses() {
  std::vector<pid_t> out;
  for (const pid_t pid : win32::host::AllProcesses())
    if (pid != ::getpid() && !win32::host::ProcessStartTime(pid).empty() && win32::host::RunsUnderThisRoot(pid))
      out.push_back(pid);
  return out;
}

bool End(pid_t pid) { return ::kill(pid, SIGKILL) == 0; }

int ByImage(const std::string& image) {
  const std::string wanted = WithoutExe(image);
  int ended = 0;
  for (const pid_t pid : HostProcesses()) {
    if (WithoutExe(win32::host::ProcessImageName(pid)) != wanted) continue;
    if (End(pid)) {
      tools::Line("SUCCESS: The process \"" + image + "\" with PID " + std::to_string(pid) + " has been terminated.");
      ++ended;
    }
  }
  if (ended == 0) {
    tools::ErrorLine("ERROR: The process \"" + image + "\" not found.");
    return kNotFound;
  }
  return 0;
}

// The tree below `pid`, children before their parents.
void Descendants(pid_t pid, const std::vector<pid_t>& all, std::vector<pid_t>& out) {
  for (const pid_t p : all)
    if (win32::host::ParentProcess(p) == pid) {
      // Recursing before push_back puts the deepest first: with 10 the parent of 20 and 20 the
      // parent of 30, a call for 10 yields 30, 20.
      Descendants(p, all, out);
      out.push_back(p);
    }
}

int ByTree(pid_t pid, bool tree) {
  const std::vector<pid_t> all = HostProcesses();
  // A pid missing from the snapshot, this process's own included, counts as not found.
  if (std::find(all.begin(), all.end(), pid) == all.end()) {
    tools::ErrorLine("ERROR: The process \"" + std::to_string(pid) + "\" not found.");
    return kNotFound;
  }
  std::vector<pid_t> order;
  if (tree) Descendants(pid, all, order);
  order.push_back(pid);
  for (const pid_t p : order) {
    // Read before the kill, because the parent can't be relied on once the process is gone.
    const pid_t parent = win32::host::ParentProcess(p);
    if (End(p))
      tools::Line("SUCCESS: The process with PID " + std::to_string(p) + " (child process of PID " +
                  std::to_string(parent) + ") has been terminated.");
  }
  return 0;
}

}  // namespace

int RunTaskkill(const std::vector<std::string>& args) {
  std::string image;
  // -1 means no /PID was given; 0 means one was given but isn't a positive number, such as 12a,
  // which is reported as not found rather than as a syntax error.
  long pid = -1;
  bool tree = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string a = tools::Lower(args[i]);
    if (a == "/f") continue;
    if (a == "/t") {
      tree = true;
    } else if (a == "/im" && i + 1 < args.size()) {
      image = args[++i];
    } else if (a == "/pid" && i + 1 < args.size()) {
      char* end = nullptr;
      pid = std::strtol(args[i + 1].c_str(), &end, 10);
      if (*end || pid <= 0) pid = 0;
      ++i;
    } else {
      tools::ErrorLine("ERROR: Invalid argument/option - '" + args[i] + "'.");
      tools::ErrorLine("Type \"TASKKILL /?\" for usage.");
      return 1;
    }
  }
  if (!image.empty()) return ByImage(image);
  if (pid > 0) return ByTree(static_cast<pid_t>(pid), tree);
  if (pid == 0) {
    tools::ErrorLine("ERROR: The process \"" + args.back() + "\" not found.");
    return kNotFound;
  }
  tools::ErrorLine("ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.");
  tools::ErrorLine("Type \"TASKKILL /?\" for usage.");
  return 1;
}

}  // namespace taskkill
