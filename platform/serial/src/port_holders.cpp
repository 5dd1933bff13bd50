/*
 * Finds out who else has a port open by searching /proc, and keeps the words that explain a failed
 * open. One search stats the descriptors of other processes, the second matches the rows of
 * /proc/locks against the node's inode; both yield the same list, which the text builder turns
 * into a sentence. The opener stores that sentence for its own thread, where it can be fetched
 * later. A search that cannot read what it needs returns an empty list, so empty means that nobody
 * was found, not that nobody is there.
 */
#include "port_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "serial/port_problem.h"
#include "win32/device_access.h"
#include "win32/text.h"

namespace serial::detail {

namespace {

// /proc is read with bounds: a machine with very many processes or
// descriptors is not walked for ever.
constexpr int kMaxProcesses = 65536;
constexpr int kMaxDescriptorsPerProcess = 65536;

// One text per thread, so two threads opening ports at the same time do not overwrite each other's
// reason. It stays until the same thread sets another one.
thread_local std::wstring t_problem;

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Comm(pid_t pid) {
  std::string name;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
    char buf[64] = {};
    // fgets keeps the newline that ends the kernel's text; the loop below strips it.
    if (std::fgets(buf, sizeof buf, f)) name = buf;
    std::fclose(f);
  }
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  // A process that ended after it was listed still gets an entry, under the name "?".
  return name.empty() ? "?" : name;
}

bool HoldsDevice(pid_t pid, dev_t device) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;  // gone, or not ours to look into
  bool holds = false;
  int seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!AllDigits(e->d_name)) continue;
    if (++seen > kMaxDescriptorsPerProcess) break;
    struct stat st {};
    // stat through the descriptor's link reaches what it has open, without
    // opening anything.
    if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
      holds = true;
      break;
    }
  }
  ::closedir(dir);
  return holds;
}

}  // namespace

std::vector<PortHolder> HoldersOf(const std::string& path) {
  std::vector<PortHolder> holders;
  struct stat node {};
  // st_rdev identifies the device itself, so a process that opened it through another node or a
  // symlink is found as well.
  if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return holders;
  DIR* proc = ::opendir("/proc");
  if (!proc) return holders;
  const pid_t self = ::getpid();
  int seen = 0;
  while (const dirent* e = ::readdir(proc)) {
    if (!AllDigits(e->d_name)) continue;
    if (++seen > kMaxProcesses) break;
    const pid_t pid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
    // The opener already has its own descriptor on the node when it asks, and would otherwise find
    // itself.
    if (pid == self) continue;
    if (HoldsDevice(pid, node.st_rdev)) holders.push_back({pid, Comm(pid)});
  }
  ::closedir(proc);
  return holders;
}

std::vector<PortHolder> LockHoldersOf(const std::string& path) {
  std::vector<PortHolder> holders;
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) return holders;
  FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return holders;
  char line[256];
  for (int i = 0; i < kMaxProcesses && std::fgets(line, sizeof line, f); ++i) {
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:1234 0 EOF"
    char kind[16], mode[16], access[16];
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // The device numbers are hex and the inode is decimal: 00:19:1234 gives major 0, minor 25,
    // inode 1234. A waiter's row has "->" before the kind, which shifts the fields, so it fails to
    // parse and is skipped.
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &inode) != 7)
      continue;
    // A lock belongs to the inode, so the comparison uses st_dev, the file system the node lives
    // on, and not st_rdev as the descriptor search does.
    if (std::string_view(kind) != "FLOCK" || inode != node.st_ino || ::makedev(major, minor) != node.st_dev) continue;
    if (pid > 0 && pid != ::getpid()) holders.push_back({static_cast<pid_t>(pid), Comm(static_cast<pid_t>(pid))});
  }
  std::fclose(f);
  return holders;
}

bool IsPtySlave(const struct stat& st) {
  // Linux gives its Unix98 pty slaves the character majors 136 to 143.
  const unsigned major = ::major(st.st_rdev);
  return S_ISCHR(st.st_mode) && major >= 136 && major <= 143;
}

std::wstring HeldByText(const std::string& path, const std::vector<PortHolder>& holders) {
  std::string text = path + " is held by ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i) text += ", ";
    text += holders[i].name + " (pid " + std::to_string(holders[i].pid) + ")";
  }
  return win32::Utf8ToWide(text);
}

std::wstring NoPermissionText(const std::string& path) {
  return win32::Utf8ToWide(win32::devices::NoPermissionText(path));
}

void SetPortOpenProblem(std::wstring text) { t_problem = std::move(text); }

}  // namespace serial::detail

namespace serial {

std::wstring LastPortOpenProblem() { return detail::t_problem; }

}  // namespace serial
