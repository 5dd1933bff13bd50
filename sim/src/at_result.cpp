/*
 * Makes the result values that command handlers return and turns them into the reply text, with
 * information lines first and the final code last.
 */
#include "sim/at_result.h"

namespace sim {

AtResult AtResult::Ok(std::vector<std::string> lines) { return AtResult{std::move(lines), FinalCode::kOk, 0}; }

AtResult AtResult::Error() { return AtResult{{}, FinalCode::kError, 0}; }

AtResult AtResult::CmeError(int code) { return AtResult{{}, FinalCode::kCmeError, code}; }

// Lines "a" and "b" with kOk give "\r\na\r\nb\r\n\r\nOK\r\n"; without lines only "\r\nOK\r\n"
// remains.
std::string FormatReply(const AtResult& result) {
  std::string out;
  if (!result.lines.empty()) {
    out += "\r\n";
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
      if (i) out += "\r\n";
      out += result.lines[i];
    }
    out += "\r\n";
  }
  out += "\r\n";
  switch (result.final) {
    case FinalCode::kOk:
      out += "OK";
      break;
    case FinalCode::kError:
      out += "ERROR";
      break;
    case FinalCode::kCmeError:
      out += "+CME ERROR: " + std::to_string(result.cmeCode);
      break;
  }
  out += "\r\n";
  return out;
}

}  // namespace sim
