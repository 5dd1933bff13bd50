/*
 * Keeps a record of a host root's background processes, one file per process, named by pid and
 * holding the process's start time, and ends them on request. A process records and forgets
 * itself, while the stop walks all records. Because Linux reuses pids, a process is killed only if
 * its start time in /proc still equals the recorded one and its environment names this root.
 */
#include "win32/host_tasks.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "win32/host.h"

namespace fs = std::filesystem;

namespace win32::host {

namespace {

fs::path TaskFolder() { return Root() / "Tools" / "Tasks"; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of /proc/<pid>/stat after the program name in parentheses.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  std::vector<std::string> fields;
  // The program name may itself hold blanks and parentheses, so only the last ")" ends it: "42 (a
  // b) c) S 1" gives the fields S and 1.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::string field;
  for (std::size_t i = close + 2; i < stat.size(); ++i) {
    if (stat[i] == ' ' || stat[i] == '\n') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(stat[i]);
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

}  // namespace

std::string ProcessStartTime(pid_t pid) {
  // Field 22 of stat; the list here starts at field 3.
  const std::vector<std::string> f = StatFields(pid);
  // A zombie has ended but keeps its stat file, so it gets no start time, like a missing process.
  // Index 19 is 22 minus 3, hence the 20 fields needed.
  if (f.size() < 20 || f[0] == "Z") return {};
  return f[19];
}

pid_t ParentProcess(pid_t pid) {
  const std::vector<std::string> f = StatFields(pid);
  return f.size() > 1 ? static_cast<pid_t>(std::atol(f[1].c_str())) : 0;
}

bool RunsUnderThisRoot(pid_t pid) {
  const std::string env = ReadAll("/proc/" + std::to_string(pid) + "/environ");
  // The "=" belongs to the key, so a longer variable name with the same beginning does not match.
  const std::string key = std::string(kRootVariable) + "=";
  for (std::size_t start = 0; start < env.size();) {
    std::size_t end = env.find('\0', start);
    if (end == std::string::npos) end = env.size();
    const std::string_view entry(env.data() + start, end - start);
    // Both sides are resolved, so a root reached through a symbolic link or ".." still compares
    // equal.
    if (entry.starts_with(key)) return Canonical(fs::path(std::string(entry.substr(key.size())))) == Canonical(Root());
    start = end + 1;
  }
  return false;
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
      pids.push_back(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return pids;
}

std::string ProcessImageName(pid_t pid) {
  std::error_code ec;
  std::string target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  if (ec) return {};
  // Linux adds these ten characters to the link of a running program whose file was removed.
  if (target.ends_with(" (deleted)")) target.resize(target.size() - 10);
  return fs::path(target).filename().string();
}

bool RecordBackgroundTask() {
  std::error_code ec;
  fs::create_directories(TaskFolder(), ec);
  const pid_t self = ::getpid();
  std::ofstream out(TaskFolder() / std::to_string(self));
  out << ProcessStartTime(self) << "\n";
  return static_cast<bool>(out);
}

bool IsRecordedTask(pid_t pid) {
  std::error_code ec;
  return fs::exists(TaskFolder() / std::to_string(pid), ec);
}

void ForgetBackgroundTask() {
  std::error_code ec;
  fs::remove(TaskFolder() / std::to_string(::getpid()), ec);
}

int StopBackgroundTasks() {
  int ended = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(TaskFolder(), ec)) {
    // A file name that is no number gives 0, which the test below rejects; kill with 0 would
    // signal the caller's own process group.
    const pid_t pid = static_cast<pid_t>(std::atol(e.path().filename().c_str()));
    std::string recorded = ReadAll(e.path());
    while (!recorded.empty() && recorded.back() == '\n') recorded.pop_back();
    // The record must not be empty: an ended process also has an empty start time, and the two
    // would match.
    if (pid > 0 && pid != ::getpid() && !recorded.empty() && ProcessStartTime(pid) == recorded &&
        RunsUnderThisRoot(pid)) {
      if (::kill(pid, SIGKILL) == 0) ++ended;
    }
    fs::remove(e.path(), ec);
  }
  return ended;
}

}  // namespace win32::host
