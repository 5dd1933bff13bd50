// The META RF code's program-log lines, all at level 3. A sink, when set,
// sees each line as well (the tests read the engine's lines through it).
#pragma once

#include <functional>
#include <string>

void MetaRfLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetMetaRfLogSink(std::function<void(const std::string&)> sink);
