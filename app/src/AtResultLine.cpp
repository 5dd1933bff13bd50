/*
 * Recognises the lines that end an AT reply. Blanks and tabs around a line are ignored, but the
 * rest must match by exact case, except that the two extended error forms match by prefix.
 */
#include "app/AtResultLine.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

AtFinalResult ClassifyResultLine(std::string_view line) {
  line = TrimBlanks(line);
  if (line == "OK") return AtFinalResult::kOk;
  if (line == "ok") return AtFinalResult::kOkLower;
  if (line == "ERROR" || line.starts_with("+CME ERROR:") || line.starts_with("+CMS ERROR:"))
    return AtFinalResult::kError;
  if (line == "error") return AtFinalResult::kErrorLower;
  return AtFinalResult::kNone;
}

// Only lines closed by CR or LF count, since more bytes may follow: "\r\nOK" gives false,
// "\r\nOK\r\n" true.
bool HasFinalResultLine(std::string_view reply) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    if (reply[i] != '\r' && reply[i] != '\n') continue;
    if (i > start && ClassifyResultLine(reply.substr(start, i - start)) != AtFinalResult::kNone) return true;
    start = i + 1;
  }
  return false;
}
