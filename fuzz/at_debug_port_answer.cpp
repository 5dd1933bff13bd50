// The AT debug port's answer as the service collects it, byte by byte from a
// module: it is complete exactly when a line of its own standing before a CR
// is a final result line, its text is a prefix of what came (everything up
// to the result code), and nothing after the completing byte is taken.
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "service/AtCommandRequests.h"

namespace {

bool IsFinal(std::string_view line) {
  if (line == "OK" || line == "ERROR") return true;
  for (std::string_view p : {"+CME ERROR: ", "+CMS ERROR: "})
    if (line.size() > p.size() && line.substr(0, p.size()) == p) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AtAnswer answer;
  std::size_t used = 0;
  while (used < bytes.size() && !answer.Add(bytes[used])) ++used;
  // Reference: the first CR whose line (after any LF) is a final one.
  std::size_t lineStart = 0, expectEnd = std::string_view::npos;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      std::string_view line = bytes.substr(lineStart, i - lineStart);
      while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
      if (IsFinal(line)) {
        expectEnd = i;
        break;
      }
    }
    if (bytes[i] == '\r' || bytes[i] == '\n') lineStart = i + 1;
  }
  FUZZ_CHECK(answer.complete() == (expectEnd != std::string_view::npos));
  if (answer.complete()) {
    FUZZ_CHECK(used == expectEnd);
    FUZZ_CHECK(answer.text() == bytes.substr(0, expectEnd));
  } else {
    FUZZ_CHECK(answer.text() == bytes);
  }
  return 0;
}
