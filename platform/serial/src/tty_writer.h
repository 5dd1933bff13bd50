// Writing queued bytes to a non-blocking tty in pieces of a given size.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "win32/types.h"

namespace serial::detail {

enum class WriteOutcome { AllWritten, Blocked, Lost };

// Writes from the front of `pending` while the tty takes bytes, at most
// `piece` bytes per write, and removes what was written. Lost: the tty failed
// (hung up); `error` then holds the Win32 error.
WriteOutcome WriteAvailable(int fd, std::string& pending, std::size_t piece, DWORD& error);

// Writes from `data` while the tty takes bytes without waiting, at most
// `piece` bytes per write; returns how many it took. A failure is left to
// the reader, which meets it on its next write.
std::size_t WriteWhatFits(int fd, const char* data, std::size_t count, std::size_t piece);

// Writes all of `pending`, waiting for the tty as needed, for at most `bound`.
// Returns whether everything was written.
bool WriteAllWithin(int fd, std::string& pending, std::size_t piece, std::chrono::milliseconds bound);

}  // namespace serial::detail
