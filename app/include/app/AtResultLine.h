// The final result line of an AT reply: "OK", "ok", "ERROR", "error",
// "+CME ERROR: n" or "+CMS ERROR: n" standing as a line of its own. Replies
// are judged and gathered by it, never by those letters inside a value.
#pragma once

#include <string_view>

enum class AtFinalResult { kNone, kOk, kOkLower, kError, kErrorLower };

// What one line (without its line end; blanks around it ignored) says.
AtFinalResult ClassifyResultLine(std::string_view line);

// True when a line of the reply that a CR or LF has ended is a final result
// line: the reply is complete.
bool HasFinalResultLine(std::string_view reply);
