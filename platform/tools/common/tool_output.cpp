/*
 * Writes each line straight to descriptor 1 or 2, with no buffer in between.
 */
#include "common/tool_output.h"

#include <unistd.h>

#include <cerrno>

namespace tools {

namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is tried again and a short one continues where it stopped; any other
    // failure silently drops the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void Line(const std::string& text) { WriteAll(1, text + "\r\n"); }
void ErrorLine(const std::string& text) { WriteAll(2, text + "\r\n"); }

}  // namespace tools
