// The profile assistant's levelled text log "lpa.log" with one backup
// generation, a size limit checked on every 6th write, and the table of log
// operations behind the front functions the rest of the assistant calls.
#pragma once

#include <cstdarg>
#include <cstdint>

enum LpaLogLevel : int {
  LPA_LOG_VER = 1,
  LPA_LOG_DEB = 2,
  LPA_LOG_INF = 3,
  LPA_LOG_WAR = 4,
  LPA_LOG_ERR = 5,
  LPA_LOG_SYS = 6,
};

struct LpaLogLevelRow {
  int level;
  const char* name;
  int selectable;
};
extern const LpaLogLevelRow LpaLogLevelTable[];

struct LpaLogCallbacks {
  void (*open)(const char* logPath, const char* backupPath);
  void (*flush)(void);
  bool (*isOpen)(void);
  void (*close)(void);
  void (*setLimitation)(int on);
  void (*setLevel)(int level);
  int (*getLevel)(void);
  bool (*setMaxSize)(int size);
  int (*getMaxSize)(void);
  void (*print)(int level, const char* format, va_list args);
  void (*dumpText)(int level, const char* title, const std::uint8_t* bytes, std::uint32_t length);
  void (*dumpHex)(int level, const char* title, const char* label, const std::uint8_t* bytes, std::uint32_t length);
};

inline constexpr int kLpaLogPathMax = 260;
inline constexpr int kLpaLogDefaultMaxSize = 1048576;
inline constexpr int kLpaLogMinMaxSize = 65537;
inline constexpr int kLpaLogFixedBuffer = 1024;
inline constexpr int kLpaLogLargestMessage = 8192;
inline constexpr int kLpaLogChecksEvery = 6;

// Installs the file log's operations (once; later calls keep the table).
void lpaLogInstall(void);
bool lpaLogIsInstalled(void);
const LpaLogCallbacks* lpaLogOperations(void);

// Front functions: nothing happens while no table is installed.
void lpaLogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void lpaLogHexDumpDebug(const char* title, const char* label, const std::uint8_t* bytes, std::uint32_t length);
void lpaLogDumpText(int level, const char* title, const std::uint8_t* bytes, std::uint32_t length);
int lpaLogGetMaxSizeValue(void);
void lpaLogFlush(void);
// Always terminated; the length the whole text needs, or -1.
int lpaSnprintf(char* buffer, std::uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Selects the level whose name the text begins with (letters in any case).
bool lpaLogSelectLevel(const char* text);
// The name of a level, or null when the table has none.
const char* lpaLogLevelName(int level);
