// Formatted lines of the MBIM client for the program log.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "app/AppLog.h"

inline void MbnClientLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void MbnClientLog(int level, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CAppLog::GetInstance()->WriteA(level, line);
}
