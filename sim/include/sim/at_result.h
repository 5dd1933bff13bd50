// The outcome of one AT command: information lines and a final result code,
// and the bytes a module sends for it.
#pragma once

#include <string>
#include <vector>

namespace sim {

enum class FinalCode { kOk, kError, kCmeError };

struct AtResult {
  std::vector<std::string> lines;  // information text, without line ends
  FinalCode final = FinalCode::kOk;
  int cmeCode = 0;  // the n of "+CME ERROR: n"

  static AtResult Ok(std::vector<std::string> lines = {});
  static AtResult Error();
  static AtResult CmeError(int code);
};

// 27.007 error numbers the model uses.
inline constexpr int kCmeOperationNotSupported = 4;
inline constexpr int kCmeIncorrectParameters = 50;

// The reply in verbose form: "\r\n" + the lines joined by "\r\n" + "\r\n",
// then "\r\n" + the final result line + "\r\n". Without lines only the final
// result is framed: "\r\nOK\r\n".
std::string FormatReply(const AtResult& result);

}  // namespace sim
