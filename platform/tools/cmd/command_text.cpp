/*
 * Turns the raw command line into the text to run and supplies the values of its variables.
 * CommandAfterSlashC scans past the program name and switches and settles the outer quotes.
 * ExpandVariables then makes one pass over a text, asking a lookup for each name; ProcessVariable
 * has the signature of such a lookup and falls back to TimeText and DateText when the environment
 * has no match.
 */
#include "cmd/command_text.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/tool_words.h"

extern char** environ;

namespace cmd {

std::string CommandAfterSlashC(std::string_view line, const std::function<bool(const std::string&)>& isProgram) {
  // Skip the program's own name, then the switches before /c (/d, /q, ...).
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    i = line.find('"', 1);
    i = i == std::string_view::npos ? line.size() : i + 1;
  }
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A word that is not a switch, or a line that ends before /c, gives an empty result.
    if (i + 1 >= line.size() || line[i] != '/') return {};
    if ((line[i + 1] | 0x20) == 'c') {
      i += 2;
      break;
    }
    // Stopping at a slash as well as at a blank lets "/d/c" be read as two switches.
    ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '/') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string text(line.substr(i));
  if (text.empty() || text[0] != '"') return text;

  const auto quotes = std::count(text.begin(), text.end(), '"');
  const std::size_t second = text.find('"', 1);
  bool keep = false;
  if (quotes == 2) {
    const std::string inside = text.substr(1, second - 1);
    keep = inside.find_first_of(" \t") != std::string::npos &&
           inside.find_first_of("&<>()@^|") == std::string::npos && isProgram(inside);
  }
  if (keep) return text;
  // With four quotes, as in "a b.exe" "c d", the outer two go and a b.exe" "c d remains. The last
  // is erased first so that its index still holds; a single quote sits at index 0 and is erased
  // only once.
  const std::size_t last = text.rfind('"');
  if (last > 0) text.erase(last, 1);
  text.erase(0, 1);
  return text;
}

std::string ExpandVariables(std::string_view text, const VariableLookup& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t close = text.find('%', i + 1);
    // Only this % is copied, and the next one may still open a name: in "%%A%" the first stays and
    // %A% is looked up.
    if (close == std::string_view::npos || close == i + 1) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view name = text.substr(i + 1, close - i - 1);
    if (const auto value = lookup(name)) {
      out += *value;
    } else {
      out.append(text.substr(i, close - i + 1));
    }
    // Scanning resumes after the closing %, so an inserted value is not expanded again.
    i = close + 1;
  }
  return out;
}

std::string TimeText(const SYSTEMTIME& t) {
  char buffer[32];
  // Milliseconds are cut to hundredths, not rounded: 129 prints as 12.
  std::snprintf(buffer, sizeof buffer, "%2u:%02u:%02u.%02u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10u);
  return buffer;
}

std::string DateText(const SYSTEMTIME& t) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s %02u/%02u/%04u", kDays[t.wDayOfWeek % 7], t.wMonth, t.wDay, t.wYear);
  return buffer;
}

std::optional<std::string> ProcessVariable(std::string_view name) {
  const std::string wanted = tools::Lower(name);
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    if (tools::Lower(entry.substr(0, eq)) == wanted) return std::string(entry.substr(eq + 1));
  }
  if (wanted == "time" || wanted == "date") {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return wanted == "time" ? TimeText(now) : DateText(now);
  }
  return std::nullopt;
}

}  // namespace cmd
