// CDailyLogWriter: the eSIM page's own trace. Each trace point makes one
// writer, begins its line (source file, line number, time of day) and prints
// it: to the standard output, and to a file per hour in a folder per day
// under the current directory ("Log_2024-03-07\09.txt"). Every file line ends
// in CR LF. An optional shared buffer gathers lines and writes them in
// batches; the page does not use it.
#pragma once

#include <cstddef>
#include <ctime>

#include "mfc/cstring.h"

class CDailyLogWriter {
 public:
  static constexpr std::size_t kLineSize = 5120;
  // The longest line, prefix included, before its line end.
  static constexpr std::size_t kMaxLineChars = 5110;
  static constexpr std::size_t kBufferSize = 10240;
  static constexpr std::time_t kBufferSeconds = 60;

  // Clears the line, writes its prefix and sets the switches: to the file and
  // the standard output, unbuffered.
  void BeginLine(const char* sourcePath, int lineNumber);
  // Appends the formatted text and prints the line.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Sends this writer's lines through the shared buffer.
  void SetBuffered(bool buffered) { buffered_ = buffered; }

  // Buffered mode: appends the line to the shared buffer, or writes what is
  // pending and the line at once when the buffer would overflow or the last
  // write-out is more than a minute old (or `flush` is set).
  static void Buffer(const char* bytes, std::size_t length, bool flush);
  // Appends one or two pieces to the hour file of now, in one write.
  static void WriteFile(const char* bytes, std::size_t length, const char* second, std::size_t secondLength);
  // Writes out what the shared buffer holds (done at program exit).
  static void FlushBuffer();

  // Where the writer takes the time from (tests); null restores the clock.
  using TimeSource = std::time_t (*)();
  static void SetTimeSource(TimeSource source);

 private:
  char line_[kLineSize] = {};
  std::size_t length_ = 0;
  bool toFile_ = false;
  bool toConsole_ = false;
  bool buffered_ = false;
};

// A new wide copy of a text in the ANSI code page; the caller frees it with
// delete[]. Null for a null text.
wchar_t* AnsiToWideAlloc(const char* text);

// One trace line of the daily log from this source line.
#define ESIM_DAILY_LOG(...)                  \
  do {                                       \
    CDailyLogWriter esimLogLine_;            \
    esimLogLine_.BeginLine(__FILE__, __LINE__); \
    esimLogLine_.Printf(__VA_ARGS__);        \
  } while (0)
