#include "service/EventRecorder.h"

#include <cstdio>

#include "win32/systime.h"

int WriteHistoryEvent(const char*, ...) { return -1; }

void WriteHistoryLine(const char* text) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  WriteHistoryEvent("%d-%d-%d\t%02d:%02d:%02d.%03d\t", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                    t.wMilliseconds);
  WriteHistoryEvent("%s", text);
}
