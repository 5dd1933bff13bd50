/*
 * Appends time-stamped lines to a log file in the program folder, through one shared instance. The
 * wide writer converts to UTF-8 and hands over to the narrow one, which runs the opening steps on
 * first use and then filters by level. One lock guards the file, the threshold and the banner
 * state, and each line is flushed as it is written.
 */
#include "app/AppLog.h"

#include <string_view>

#include "app/ProgramFolder.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/text.h"
#include "win32/types.h"

namespace {

constexpr const char* kLogName = "Orvessa.log";

void WriteBanner(std::FILE* f) {
  const std::string rule(94, '-');
  // 1 + 42 + 9 + 41 + 1 = 94 characters, as wide as the rule.
  const std::string title = "|" + std::string(42, ' ') + "log start" + std::string(41, ' ') + "|";
  for (const std::string* line : {&rule, &title, &rule}) {
    std::fputs(line->c_str(), f);
    std::fputc('\n', f);
    std::fflush(f);
  }
}

}  // namespace

CAppLog* CAppLog::GetInstance() {
  // Never destroyed: worker threads may still write while the process ends.
  static CAppLog* const instance = new CAppLog();
  return instance;
}

CAppLog::CAppLog() : path_(GetProgramFolderA() + kLogName) {}

CAppLog::~CAppLog() {
  if (file_) std::fclose(file_);
}

void CAppLog::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  OpenLocked();
}

void CAppLog::OpenLocked() {
  // Set only after a successful open, so a call that found the file disabled or unopenable can be
  // repeated.
  if (bannerWritten_) return;
  // Every folder up to each backslash; a folder that exists or cannot be made
  // is no reason to stop.
  for (std::size_t i = path_.find('\\'); i != std::string::npos; i = path_.find('\\', i + 1)) {
    if (i > 0) CreateDirectoryA(path_.substr(0, i).c_str(), nullptr);
  }
  if (!fileEnabled_) return;
  if (!file_) file_ = std::fopen(win32::host::ToNative(std::string_view(path_)).c_str(), "a+");
  if (!file_) return;
  WriteBanner(file_);
  bannerWritten_ = true;
}

void CAppLog::EnableFile() {
  std::lock_guard<std::mutex> guard(lock_);
  fileEnabled_ = true;
  threshold_ = kDefaultThreshold;
  OpenLocked();
  opened_.store(true);
}

void CAppLog::WriteA(int level, const char* text) {
  if (!opened_.load()) {
    std::lock_guard<std::mutex> guard(lock_);
    // Another thread may have finished opening while this one waited for the lock.
    if (!opened_.load()) {
      threshold_ = kDefaultThreshold;
      OpenLocked();
      opened_.store(true);
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  // Higher numbers are dropped first: a level equal to the threshold is still written.
  if (!file_ || level > threshold_) return;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  std::fprintf(file_, "%02d-%02d %02d:%02d:%02d:%03d: %s\n", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
               t.wMilliseconds, text ? text : "");
  std::fflush(file_);
}

void CAppLog::WriteW(int level, const wchar_t* text) {
  const std::string narrow = win32::WideToUtf8(text ? std::wstring_view(text) : std::wstring_view());
  WriteA(level, narrow.c_str());
}
