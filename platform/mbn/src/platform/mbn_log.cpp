/*
 * Sends each log line to the sink the program set, or to stderr without one, under a lock that
 * forbids a sink to log or replace itself.
 */
#include "mbn/mbn_log.h"

#include <cstdio>
#include <mutex>

namespace mbn {

namespace {

std::mutex& SinkLock() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink s;
  return s;
}

}  // namespace

void SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(SinkLock());
  Sink() = std::move(sink);
}

void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(SinkLock());
  if (Sink()) {
    Sink()(line);
    return;
  }
  std::fprintf(stderr, "mbn: %s\n", line.c_str());
}

}  // namespace mbn
