/*
 * Formats a log line, cut to 1023 characters, and hands it to the application log and then to the
 * sink, if one is set.
 */
#include "module_info/meta_rf/MetaRfLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "app/AppLog.h"

namespace {

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;

}  // namespace

void MetaRfLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CAppLog::GetInstance()->WriteA(3, line);
  std::lock_guard<std::mutex> guard(g_sinkLock);
  // The sink runs under g_sinkLock, so it must not call MetaRfLog or SetMetaRfLogSink itself.
  if (g_sink) g_sink(line);
}

void SetMetaRfLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> guard(g_sinkLock);
  g_sink = std::move(sink);
}
