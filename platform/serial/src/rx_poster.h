// Hands what the reader got to the receiving thread as thread messages. A
// receiver whose queue is full gets a short back-off and retries; a chunk
// that still cannot be posted, or whose receiver is gone, is freed and the
// loss logged on stderr, so the reader never blocks for long and never leaks.
#pragma once

#include <cstddef>
#include <functional>

#include "win32/types.h"

namespace serial::detail {

class RxPoster {
 public:
  // `stopping` is asked between retries: a port being closed gives up at once.
  RxPoster(DWORD receiver, UINT portNumber, std::function<bool()> stopping);

  // UM_SERIAL_RXSTR with a heap copy of the bytes and the {port, count} record.
  void PostChunk(const char* data, std::size_t count);
  // UM_SERIAL_ERROR with the error code and the port number.
  void PostError(DWORD error);

 private:
  bool Post(UINT message, WPARAM wParam, LPARAM lParam, const char* what, std::size_t count);

  const DWORD receiver_;
  const UINT portNumber_;
  const std::function<bool()> stopping_;
  bool goneLogged_ = false;
};

}  // namespace serial::detail
