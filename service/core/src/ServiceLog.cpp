#include "service/ServiceLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "win32/console.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "win32/text.h"

std::atomic<int> g_debugLevel{2};
wchar_t g_serviceLogFile[260] = {};

namespace {

std::mutex g_logLock;
std::FILE* g_logFile = nullptr;

std::string TimePrefix() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%d-%d\t%02d:%02d:%02d.%03d\t", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return buf;
}

std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The Windows limit on the folder path plus the file name, in bytes.
constexpr std::size_t kMaxLogPathBytes = 255;
constexpr int kMaxSameSecondFiles = 100;

int WriteLocked(const std::string& text) {
  if (!g_logFile) return -1;
  if (std::fputs(text.c_str(), g_logFile) < 0) return -1;
  if (const int r = std::fflush(g_logFile); r != 0) return r;
  // The commit: the line is on the disk even when the process is killed.
  if (::fdatasync(::fileno(g_logFile)) != 0) {
    std::fputs("NOTICE: Error in fdatasync log file\n", stdout);
    return -1;
  }
  return 0;
}

std::set<std::filesystem::path> LogEntries(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> logs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind('2', 0) == 0) logs.insert(entry.path());
  return logs;
}

// A running instance holds a shared lock on the log file it writes for as
// long as it is open; a log that cannot be locked exclusively is held.
bool HeldByAnInstance(const std::filesystem::path& log) {
  const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;  // a link or an entry that cannot be opened holds no log
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// The file whose name sorts first goes, unless an instance still writes it:
// then the next one.
void PruneNative(const std::filesystem::path& folder, std::size_t maxCount) {
  const auto logs = LogEntries(folder);
  if (logs.size() < maxCount) return;
  for (const auto& log : logs) {
    if (HeldByAnInstance(log)) continue;
    std::error_code ec;
    std::filesystem::remove(log, ec);
    return;
  }
}

}  // namespace

void VyxLogV(const char* format, va_list args) {
  const int level = g_debugLevel;
  if (level == 0) return;
  if (level < 0 || level > 3) {
    std::fputs((TimePrefix() + "Wrong VYX debug level\n").c_str(), stdout);
    return;
  }
  const std::string message = Format(format, args);
  if (level == 1 || level == 2) {
    std::fputs((TimePrefix() + message).c_str(), stdout);
    std::fflush(stdout);
  }
  if (level == 2 || level == 3) {
    const std::string line = TimePrefix() + message;
    std::lock_guard<std::mutex> lock(g_logLock);
    WriteLocked(line);
  }
}

void VyxLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VyxLogV(format, args);
  va_end(args);
}

int WriteServiceLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_logLock);
  return WriteLocked(text);
}

std::wstring GetModuleFolder() {
  std::wstring dir = win32::host::ToWindows(win32::host::ProgramDir());
  if (dir.empty() || dir.back() != L'\\') dir.push_back(L'\\');
  return dir;
}

int vyx_InitLogFile() {
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_logFile) return 0;
  }
  const std::wstring folder = GetModuleFolder() + L"Service_log\\";
  const std::filesystem::path native = win32::host::ToNative(folder);
  std::error_code ec;
  if (!std::filesystem::is_directory(native, ec)) {
    std::printf("Create Service log folder:%s\n", native.c_str());
    if (!std::filesystem::create_directories(native, ec) && !std::filesystem::is_directory(native, ec))
      std::printf("Mkdir log folder FAILED:%s\n", native.c_str());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));

  // Keep at most ten: the file whose name sorts first goes.
  PruneNative(native, 10);

  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stem[64];
  std::strftime(stem, sizeof stem, "%F_%H_%M_%S", &tm);
  std::lock_guard<std::mutex> lock(g_logLock);
  if (g_logFile) return 0;
  // A name another opening of the same second took gets "_1", "_2", ...:
  // the file is created only when it is new, so no run truncates another's.
  std::wstring path;
  std::string nativeFile;
  for (int k = 0; k < kMaxSameSecondFiles && !g_logFile; ++k) {
    const std::string name = std::string(stem) + (k ? "_" + std::to_string(k) : std::string()) + ".txt";
    path = folder + win32::Utf8ToWide(name);
    nativeFile = win32::host::ToNative(path);
    if (win32::WideToUtf8(path).size() > kMaxLogPathBytes) break;
    const int fd = ::open(nativeFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Held while the file is open: no other instance's prune deletes it.
      (void)::flock(fd, LOCK_SH | LOCK_NB);
      g_logFile = ::fdopen(fd, "w+");
      if (!g_logFile) ::close(fd);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!g_logFile) {
    std::printf("NOTICE: Error opening log file %s\n", nativeFile.c_str());
    return -1;
  }
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  path.copy(g_serviceLogFile, n);
  g_serviceLogFile[n] = 0;
  return 0;
}

void CloseServiceLog() {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (g_logFile) std::fclose(g_logFile);
  g_logFile = nullptr;
}

void PruneLogFolder(const std::wstring& folder, int maxCount) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  PruneNative(win32::host::ToNative(folder), maxCount < 0 ? 0 : static_cast<std::size_t>(maxCount));
}

void ReportDebugError(const wchar_t* format, ...) {
  wchar_t text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vswprintf(text, 1024, format, args);
  va_end(args);
  if (n < 0) text[1023] = 0;  // cut: vswprintf leaves the buffer unterminated on overflow
  OutputDebugStringW(text);
}

std::size_t LogThreadNumber(DWORD threadId) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (int i = 0; i < 4; ++i) {
    hash ^= (threadId >> (8 * i)) & 0xFF;
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

std::size_t LogThreadNumber() { return LogThreadNumber(GetCurrentThreadId()); }
