/*
 * Writes levelled, time-stamped lines and dumps to one log file, and moves that file to a backup
 * name when it grows too large. The front functions reach the writers through g_operations, which
 * is filled by lpaLogInstall; after that the file still has to be opened through the table before
 * a line is kept. The writers share the stream, time text and message buffer in g_log. Each write
 * ends with a flush and then SizeCheck, which may close and replace the stream.
 */
#include "core/lpa_log.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/lpa_file.h"
#include "core/lpa_memory.h"

// The row with the null name ends the loops in lpaLogLevelName and lpaLogSelectLevel, so new
// levels must go before it. A selectable value of 0 keeps SYS from being chosen by name.
const LpaLogLevelRow LpaLogLevelTable[] = {
    {LPA_LOG_VER, "VER", 1}, {LPA_LOG_DEB, "DEB", 1}, {LPA_LOG_INF, "INF", 1}, {LPA_LOG_WAR, "WAR", 1},
    {LPA_LOG_ERR, "ERR", 1}, {LPA_LOG_SYS, "SYS", 0}, {0, nullptr, 0},
};

namespace {

struct LogState {
  FILE* file = nullptr;
  char logPath[kLpaLogPathMax] = {};
  char backupPath[kLpaLogPathMax] = {};
  int level = LPA_LOG_INF;
  int maxSize = kLpaLogDefaultMaxSize;
  int limitation = 0;
  int writeCount = 0;
  char timeText[96] = {};
  char message[kLpaLogFixedBuffer] = {};
};

LogState g_log;
bool g_installed = false;
LpaLogCallbacks g_operations = {};

const char* LevelName(int level) {
  const char* name = lpaLogLevelName(level);
  return name ? name : "??";
}

void TakeTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(g_log.timeText, sizeof g_log.timeText, "%d/%m/%Y %H:%M:%S", &local);
}

// Also stands in for the null check on the stream: writers that pass it may use g_log.file. At
// level INF (3), a DEB line (2) is dropped and a WAR line (4) is written.
bool Filtered(int level) { return !g_log.file || level < g_log.level; }

void Rotate() {
  // The stream is closed before the rename because an open one would go on writing to the renamed
  // file. The new stream opened below takes its place; if that is null, Filtered drops the lines
  // that follow.
  if (g_log.file) {
    std::fclose(g_log.file);
    g_log.file = nullptr;
  }
  lpaFileRemove(g_log.backupPath);
  const int error = lpaFileRename(g_log.logPath, g_log.backupPath);
  if (error != 0) {
    // Goes to stderr because the log is closed at this point and would drop the message.
    std::fprintf(stderr, "Unable to rename log file (errno=%d) !\n", error);
    g_log.file = lpaFileOpenWrite(g_log.logPath, true);
  } else {
    g_log.file = lpaFileOpenWrite(g_log.logPath, false);
  }
}

// Counts calls, not lines: five return early and the sixth looks at the size, so the file can pass
// the limit by what those calls wrote. Since this may swap the stream, callers must not rely on an
// earlier g_log.file afterwards.
void SizeCheck() {
  if (!g_log.file || !g_log.limitation) return;
  if (++g_log.writeCount < kLpaLogChecksEvery) return;
  g_log.writeCount = 0;
  // Bytes still in the stream's buffer would be missing from the size read next.
  std::fflush(g_log.file);
  if (lpaFileSize(g_log.logPath) > g_log.maxSize) Rotate();
}

void OpOpen(const char* logPath, const char* backupPath) {
  if (g_log.file || !logPath || !backupPath) return;
  // A path of 259 characters still fits with its terminator; a longer one is refused rather than
  // cut to a different file name. Nothing is returned, so callers learn the outcome from OpIsOpen.
  if (std::strlen(logPath) >= kLpaLogPathMax || std::strlen(backupPath) >= kLpaLogPathMax) return;
  std::snprintf(g_log.logPath, sizeof g_log.logPath, "%s", logPath);
  std::snprintf(g_log.backupPath, sizeof g_log.backupPath, "%s", backupPath);
  if (g_log.limitation && lpaFileSize(g_log.logPath) > g_log.maxSize) {
    Rotate();
    return;
  }
  g_log.file = lpaFileOpenWrite(g_log.logPath, false);
}

void OpFlush() {
  if (g_log.file) std::fflush(g_log.file);
}

bool OpIsOpen() { return g_log.file != nullptr; }

void OpClose() {
  if (g_log.file) std::fclose(g_log.file);
  g_log.file = nullptr;
}

void OpSetLimitation(int on) { g_log.limitation = on; }
void OpSetLevel(int level) { g_log.level = level; }
int OpGetLevel() { return g_log.level; }

bool OpSetMaxSize(int size) {
  if (size < kLpaLogMinMaxSize) return false;
  g_log.maxSize = size;
  return true;
}

int OpGetMaxSize() { return g_log.maxSize; }

// The allocator logs too: a line it writes while a line is being written is
// dropped rather than written over the shared buffers.
bool g_inPrint = false;

void OpPrint(int level, const char* format, va_list args) {
  if (Filtered(level) || !format || g_inPrint) return;
  g_inPrint = true;
  TakeTime();
  va_list copy;
  // The first vsnprintf uses up args, so the second formatting pass needs its own copy.
  va_copy(copy, args);
  int needed = std::vsnprintf(g_log.message, sizeof g_log.message, format, args);
  char* text = g_log.message;
  std::uint8_t* larger = nullptr;
  if (needed >= static_cast<int>(sizeof g_log.message)) {
    // A message needing 1500 characters gets 1501 bytes; one needing 9000 is capped at 8192 and
    // keeps its first 8191 characters. If the allocation fails, text still points at the fixed
    // buffer with the first 1023.
    const std::uint32_t size = static_cast<std::uint32_t>(needed + 1 < kLpaLogLargestMessage ? needed + 1 : kLpaLogLargestMessage);
    larger = LPA_ALLOC(size);
    if (larger) {
      std::vsnprintf(reinterpret_cast<char*>(larger), size, format, copy);
      text = reinterpret_cast<char*>(larger);
    }
  }
  va_end(copy);
  std::fprintf(g_log.file, "%s | %s", g_log.timeText, LevelName(level));
  if (needed <= 0) std::fputs(" | ---Unable to format message --- \n", g_log.file);
  else std::fprintf(g_log.file, " | %s\n", text);
  std::fflush(g_log.file);
  // Freed while g_inPrint is still set, because the allocator logs from inside this call and would
  // otherwise start another line.
  if (larger) LPA_FREE(larger);
  g_inPrint = false;
  SizeCheck();
}

// Writes the bytes unchanged, 1025 to a line, all under one time stamp. With 2050 bytes both lines
// end inside the loop and onLine is 0, so no further newline follows; a 2051st byte gets a third
// line.
void OpDumpText(int level, const char* title, const std::uint8_t* bytes, std::uint32_t length) {
  if (Filtered(level) || !title || !bytes || !length) return;
  TakeTime();
  const char* name = LevelName(level);
  std::fprintf(g_log.file, "%s | %s | %s\n", g_log.timeText, name, title);
  std::uint32_t onLine = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (onLine == 0) std::fprintf(g_log.file, "%s | %s |    ", g_log.timeText, name);
    std::fputc(bytes[i], g_log.file);
    if (++onLine == 1025) {
      std::fputc('\n', g_log.file);
      std::fflush(g_log.file);
      onLine = 0;
    }
  }
  if (onLine) std::fputc('\n', g_log.file);
  std::fflush(g_log.file);
  SizeCheck();
}

// Declared apart from its definition because GCC does not take the format attribute after the
// declarator of a definition.
void WriteLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  OpPrint(level, format, args);
  va_end(args);
}

void OpDumpHex(int level, const char* title, const char* label, const std::uint8_t* bytes, std::uint32_t length) {
  if (Filtered(level)) return;
  if (title) WriteLine(level, "%s", title);
  // Writing the title can rotate the log, so the stream is tested again here.
  if (!g_log.file || !bytes || !length || !label) return;
  const char* name = LevelName(level);
  for (std::uint32_t start = 0; start < length; start += 256) {
    // For 300 bytes the rows are [0-255] and [256-299]; for 257 the second row holds one byte and
    // is labelled [256].
    const std::uint32_t n = length - start < 256 ? length - start : 256;
    TakeTime();
    if (n == 1) {
      std::fprintf(g_log.file, "%s | %s | %s [%u] : %02X \n", g_log.timeText, name, label, start, bytes[start]);
    } else {
      std::fprintf(g_log.file, "%s | %s | %s [%u-%u] : ", g_log.timeText, name, label, start, start + n - 1);
      for (std::uint32_t i = 0; i < n; ++i) std::fprintf(g_log.file, " %02X", bytes[start + i]);
      std::fputc('\n', g_log.file);
    }
    std::fflush(g_log.file);
  }
  SizeCheck();
}

}  // namespace

void lpaLogInstall(void) {
  if (g_installed) return;
  // The order must follow the members of LpaLogCallbacks. Several share a signature, such as flush
  // and close or setLimitation and setLevel, so the compiler would accept them swapped.
  g_operations = {OpOpen,  OpFlush,      OpIsOpen,     OpClose, OpSetLimitation, OpSetLevel,
                  OpGetLevel, OpSetMaxSize, OpGetMaxSize, OpPrint, OpDumpText,      OpDumpHex};
  g_installed = true;
}

bool lpaLogIsInstalled(void) { return g_installed; }

const LpaLogCallbacks* lpaLogOperations(void) { return g_installed ? &g_operations : nullptr; }

void lpaLogMessage(int level, const char* format, ...) {
  if (!g_installed) return;
  va_list args;
  va_start(args, format);
  g_operations.print(level, format, args);
  va_end(args);
}

void lpaLogHexDumpDebug(const char* title, const char* label, const std::uint8_t* bytes, std::uint32_t length) {
  if (g_installed) g_operations.dumpHex(LPA_LOG_DEB, title, label, bytes, length);
}

void lpaLogDumpText(int level, const char* title, const std::uint8_t* bytes, std::uint32_t length) {
  if (g_installed) g_operations.dumpText(level, title, bytes, length);
}

int lpaLogGetMaxSizeValue(void) { return g_installed ? g_operations.getMaxSize() : 0; }

void lpaLogFlush(void) {
  if (g_installed) g_operations.flush();
}

int lpaSnprintf(char* buffer, std::uint32_t size, const char* format, ...) {
  if (!buffer || size == 0 || !format) return -1;
  va_list args;
  va_start(args, format);
  // With a size of 4, "abcdef" is stored as "abc" and 6 is returned, so a result of at least size
  // means the text was cut.
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  buffer[size - 1] = '\0';
  return n;
}

const char* lpaLogLevelName(int level) {
  for (const LpaLogLevelRow* row = LpaLogLevelTable; row->name; ++row)
    if (row->level == level) return row->name;
  return nullptr;
}

bool lpaLogSelectLevel(const char* text) {
  if (!text) return false;
  for (const LpaLogLevelRow* row = LpaLogLevelTable; row->name; ++row) {
    const std::size_t n = std::strlen(row->name);
    // Shorter text cannot match, and skipping it keeps text[i] below within the string. "warning"
    // selects WAR, while "wa" selects nothing.
    if (std::strlen(text) < n) continue;
    bool match = true;
    for (std::size_t i = 0; i < n && match; ++i)
      match = std::toupper(static_cast<unsigned char>(text[i])) == row->name[i];
    if (!match) continue;
    if (!row->selectable) {
      lpaLogMessage(LPA_LOG_SYS, "Unable to select '%s' log level  (internal usage only)", row->name);
      return false;
    }
    if (row->level == g_log.level) {
      lpaLogMessage(LPA_LOG_SYS, "Log level already to '%s'", row->name);
      return true;
    }
    // The old name is fetched before the level changes. The message goes out as SYS, which ranks
    // above the selectable levels and so passes the filter whichever one is set.
    const char* old = LevelName(g_log.level);
    lpaLogMessage(LPA_LOG_SYS, "Updating log level to '%s' ( '%s' previously)", row->name, old);
    g_log.level = row->level;
    return true;
  }
  return false;
}
