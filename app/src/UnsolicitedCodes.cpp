#include "app/UnsolicitedCodes.h"

#include <cctype>

#include "app/AtCommandName.h"

namespace {

enum class Form {
  kWholeLine,   // the line is the name
  kPrefix,      // the line starts with the name
  kIndication,  // "+<letters>IND:", the maker's indication family
};

struct UnsolicitedCode {
  const char* name;  // as it stands in the line ("+CREG"), without the colon
  Form form;
};

constexpr UnsolicitedCode kUnsolicitedCodes[] = {
    {"RING", Form::kWholeLine},   {"+CREG", Form::kPrefix},  {"+CGREG", Form::kPrefix},
    {"+CEREG", Form::kPrefix},    {"+C5GREG", Form::kPrefix}, {"+CMTI", Form::kPrefix},
    {"+CDSI", Form::kPrefix},     {"+CLIP", Form::kPrefix},  {"+CUSD", Form::kPrefix},
    {"+CIEV", Form::kPrefix},     {"+CGEV", Form::kPrefix},  {"+IND", Form::kIndication},
};

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The name a line of the given form carries ("+CREG" of "+CREG: 1"), or empty.
std::string_view NameInLine(std::string_view line, const UnsolicitedCode& code) {
  const std::string_view name(code.name);
  switch (code.form) {
    case Form::kWholeLine:
      return SameText(line, name) ? line : std::string_view();
    case Form::kPrefix:
      if (line.size() > name.size() && SameText(line.substr(0, name.size()), name) && line[name.size()] == ':')
        return line.substr(0, name.size());
      return {};
    case Form::kIndication: {
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon < 5 || line[0] != '+') return {};
      const std::string_view head = line.substr(0, colon);
      for (std::size_t i = 1; i < head.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(head[i]))) return {};
      return SameText(head.substr(head.size() - 3), "IND") ? head : std::string_view();
    }
  }
  return {};
}

}  // namespace

bool IsUnsolicitedLine(std::string_view line, std::string_view command) {
  line = TrimBlanks(line);
  for (const UnsolicitedCode& code : kUnsolicitedCodes) {
    const std::string_view name = NameInLine(line, code);
    if (!name.empty()) return !CommandAsksFor(command, name);
  }
  return false;
}
