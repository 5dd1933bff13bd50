#include "service/EventRecorder.h"

#include "service/NoFollowOpen.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "service/ServiceLog.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/text.h"
#include "win32/time_zone.h"

namespace {

// The longest recorder path, in characters, that Windows opens.
constexpr std::size_t kMaxRecorderPath = 259;

std::mutex g_recorderLock;
std::FILE* g_recorderFile = nullptr;

// With the lock held: the formatted text into the file, then the flush.
int WriteLocked(const char* format, va_list args) {
  if (!g_recorderFile) return -1;
  std::vfprintf(g_recorderFile, format, args);
  return std::fflush(g_recorderFile) == 0 ? 0 : -1;
}

int WritePrefixLocked() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return std::fprintf(g_recorderFile, "%d-%d-%d\t%02d:%02d:%02d.%03d\t", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond, t.wMilliseconds);
}

}  // namespace

int InitHistoryEvent(const std::wstring& root) {
  std::lock_guard<std::mutex> lock(g_recorderLock);
  if (g_recorderFile) return 0;
  std::wstring path = root;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += L"Event_Recorder.txt";
  const std::string narrow = win32::WideToUtf8(path);
  VyxLog("%s: EventLogPath: %s\n", "InitHistoryEvent", narrow.c_str());
  // A longer path would be cut and name another file.
  if (path.size() > kMaxRecorderPath) return -1;
  g_recorderFile = FopenNoFollow(win32::host::ToNative(path), "w+");
  return g_recorderFile ? 0 : -1;
}

int WriteHistoryEvent(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_recorderLock);
  va_list args;
  va_start(args, format);
  const int r = WriteLocked(format, args);
  va_end(args);
  return r;
}

void WriteHistoryLine(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_recorderLock);
  if (!g_recorderFile) return;
  WritePrefixLocked();
  va_list args;
  va_start(args, format);
  WriteLocked(format, args);
  va_end(args);
}

void CloseHistoryEvent() {
  std::lock_guard<std::mutex> lock(g_recorderLock);
  if (!g_recorderFile) return;
  // The banner and the close are one unit: a racing writer lands before the
  // banner or finds the recorder closed.
  WritePrefixLocked();
  std::fputs(kCloseHistoryBanner, g_recorderFile);
  std::fclose(g_recorderFile);
  g_recorderFile = nullptr;
}

int LocalTimeZoneMinutes() {
  TIME_ZONE_INFORMATION tz{};
  GetTimeZoneInformation(&tz);
  return -tz.Bias;
}
