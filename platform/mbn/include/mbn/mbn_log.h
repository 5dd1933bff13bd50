// Where the Mobile Broadband layer reports what it drops or cannot do (a
// completion nobody waits for, a broken message, a device that went away):
// standard error unless a program routes the lines elsewhere.
#pragma once

#include <functional>
#include <string>

namespace mbn {

using LogSink = std::function<void(const std::string& line)>;
// Replaces the sink; an empty function restores standard error.
void SetLogSink(LogSink sink);
void Log(const std::string& line);

}  // namespace mbn
