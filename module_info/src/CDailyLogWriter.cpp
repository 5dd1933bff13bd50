/*
 * Builds each log line in the object's own fixed buffer and sends it to the console and to an
 * hourly text file in a dated folder. BeginLine must come first: it writes the prefix and resets
 * the output flags, then Printf appends the message and delivers it. Buffered lines gather in one
 * locked, process-wide buffer, which WriteFile puts on disk when it is full, old, flushed or
 * destroyed at program exit.
 */
#include "module_info/CDailyLogWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "win32/host.h"
#include <algorithm>
#include <cwchar>

namespace {

std::atomic<CDailyLogWriter::TimeSource> g_timeSource{nullptr};

std::time_t Now() {
  const CDailyLogWriter::TimeSource source = g_timeSource.load();
  return source ? source() : std::time(nullptr);
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

struct SharedBuffer {
  std::mutex lock;
  std::string pending;
  std::time_t lastWrite = 0;
  // Members outlive the destructor body, so FlushBuffer can still take the lock and read the
  // pending text here.
  ~SharedBuffer() { CDailyLogWriter::FlushBuffer(); }
};

SharedBuffer& TheBuffer() {
  static SharedBuffer buffer;  // written out at program exit
  return buffer;
}

}  // namespace

void CDailyLogWriter::SetTimeSource(TimeSource source) { g_timeSource.store(source); }

void CDailyLogWriter::BeginLine(const char* sourcePath, int lineNumber) {
  toFile_ = true;
  toConsole_ = true;
  buffered_ = false;
  const char* name = sourcePath ? sourcePath : "";
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const std::tm tm = LocalTime(Now());
  const int n = std::snprintf(line_, kMaxLineChars + 1, "%s[%d][%02d:%02d:%02d] ", name, lineNumber, tm.tm_hour,
                              tm.tm_min, tm.tm_sec);
  // snprintf returns the length it wanted, so a cut prefix is clamped to what line_ really holds.
  length_ = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), kMaxLineChars);
}

void CDailyLogWriter::Printf(const char* format, ...) {
  if (!toFile_ && !toConsole_) return;
  if (length_ < kMaxLineChars) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line_ + length_, kMaxLineChars + 1 - length_, format, args);
    va_end(args);
    if (n > 0) length_ = std::min(length_ + static_cast<std::size_t>(n), kMaxLineChars);
  }
  line_[length_] = '\0';
  if (toConsole_) {
    std::fputs(line_, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  if (!toFile_) return;
  // The three bytes include the final zero, so line_ needs room for kMaxLineChars + 3; the length
  // passed on leaves the zero out.
  std::memcpy(line_ + length_, "\r\n", 3);
  if (buffered_) Buffer(line_, length_ + 2, false);
  else WriteFile(line_, length_ + 2, nullptr, 0);
}

// The clock at the moment of writing picks the file: a write at 14:05 goes to 14.txt in that day's
// folder. A buffered line can thus land in a later hour's file than its own time stamp.
void CDailyLogWriter::WriteFile(const char* bytes, std::size_t length, const char* second, std::size_t secondLength) {
  const std::tm tm = LocalTime(Now());
  char folder[64];
  std::snprintf(folder, sizeof folder, "%s_%d-%02d-%02d", "Log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  char file[96];
  std::snprintf(file, sizeof file, "%s\\%02d.txt", folder, tm.tm_hour);
  const std::string nativeFolder = win32::host::ToNative(std::string_view(folder));
  ::mkdir(nativeFolder.c_str(), 0777);  // one level; it may exist already
  const std::string native = win32::host::ToNative(std::string_view(file));
  const int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    std::printf("open file failed[%s]\n", file);
    std::fflush(stdout);
    return;
  }
  // One write per line, so that lines of several threads stay whole.
  std::string all(bytes ? bytes : "", bytes ? length : 0);
  if (second) all.append(second, secondLength);
  std::size_t done = 0;
  while (done < all.size()) {
    const ssize_t n = ::write(fd, all.data() + done, all.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void CDailyLogWriter::Buffer(const char* bytes, std::size_t length, bool flush) {
  SharedBuffer& b = TheBuffer();
  std::lock_guard<std::mutex> lock(b.lock);
  const std::time_t now = Now();
  // lastWrite starts at 0, so the first buffered line goes straight to disk. The held text is
  // passed ahead of the new line, which keeps their order in the file.
  if (flush || b.pending.size() + length > kBufferSize || now - b.lastWrite > kBufferSeconds) {
    WriteFile(b.pending.data(), b.pending.size(), bytes, length);
    b.pending.clear();
    b.lastWrite = now;
    return;
  }
  b.pending.append(bytes, length);
}

void CDailyLogWriter::FlushBuffer() {
  SharedBuffer& b = TheBuffer();
  std::lock_guard<std::mutex> lock(b.lock);
  if (b.pending.empty()) return;
  WriteFile(b.pending.data(), b.pending.size(), nullptr, 0);
  b.pending.clear();
  b.lastWrite = Now();
}

// The caller owns the new[] array and releases it with delete[]; a null text gives null.
wchar_t* AnsiToWideAlloc(const char* text) {
  if (!text) return nullptr;
  const CStringW wide(text);
  auto* copy = new wchar_t[static_cast<std::size_t>(wide.GetLength()) + 1];
  std::wmemcpy(copy, wide.GetString(), static_cast<std::size_t>(wide.GetLength()) + 1);
  return copy;
}
