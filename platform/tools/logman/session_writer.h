// The background writer of a running session: a process of its own (logman
// started again with a hidden verb), recorded as a background task of the
// host root. It appends records at the host's session rate ([Tools]
// SessionBytesPerSecond of the facts file, 4096 by default): a circular file
// wraps to just after its header at -max; a sequence file replaces "%d" with
// 1, 2, ... and moves to the next number when a file reaches -max. It ends
// when it is told (SIGTERM), when its session is stopped or forgotten, or
// when its host root or its file disappears.
#pragma once

#include <string>

namespace logman {

inline constexpr const char* kWriterVerb = "--session-writer";

// Starts the writer of a saved session; false when it cannot be started.
bool StartWriter(const std::string& session);
// Ends a session's writer and waits until it has closed its file.
void StopWriter(const std::string& session);

// The writer's own loop (the hidden verb).
int RunWriter(const std::string& session);

// The file of sequence number `n`: "%d" replaced.
std::string SequenceFile(const std::string& pattern, int n);

}  // namespace logman
