// xcopy stand-in: see xcopy_run.h.
#include <unistd.h>

#include <cerrno>

#include "common/tool_output.h"
#include "common/tool_words.h"
#include "xcopy/xcopy_run.h"

int main() {
  xcopy::Io io;
  io.line = [](const std::string& text) { tools::Line(text); };
  io.readChar = [] {
    // Unsigned, so that a byte of 0x80 or above stays positive and cannot be mistaken for the -1
    // that means the end of input.
    unsigned char c = 0;
    ssize_t n;
    do {
      n = ::read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? static_cast<int>(c) : -1;
  };
  return xcopy::RunXcopy(tools::SplitToolWords(tools::CommandLineTail()), io);
}
