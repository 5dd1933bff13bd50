// The other processes that hold a device node open, found through
// /proc/<pid>/fd (only the processes the caller may look into), and the words
// for the problems an open can meet on a real machine.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace serial::detail {

struct PortHolder {
  pid_t pid = 0;
  std::string name;  // /proc/<pid>/comm
};

// Processes other than this one with the character device at `path` open.
std::vector<PortHolder> HoldersOf(const std::string& path);
// Processes that hold the exclusive lock a port's opener takes on `path`
// (from /proc/locks).
std::vector<PortHolder> LockHoldersOf(const std::string& path);
// Whether the node is a pty's slave end (the simulated module's ports).
bool IsPtySlave(const struct stat& st);

std::wstring HeldByText(const std::string& path, const std::vector<PortHolder>& holders);
// "permission denied", with the group that owns the node when it grants
// read and write.
std::wstring NoPermissionText(const std::string& path);

// The calling thread's last problem (see serial/port_problem.h).
void SetPortOpenProblem(std::wstring text);

}  // namespace serial::detail
