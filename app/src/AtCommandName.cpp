/*
 * Picks command names out of AT command lines and matches reply lines against them, ignoring case.
 * The views returned point into the caller's text, so that text must outlive them.
 */
#include "app/AtCommandName.h"

#include <cctype>

namespace {

// The unsigned cast matters because toupper is undefined for negative char values other than EOF.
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

// The command line without its line ends and its "AT".
std::string_view Body(std::string_view command) {
  while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.remove_suffix(1);
  command = TrimBlanks(command);
  if (command.size() >= 2 && SameText(command.substr(0, 2), "AT")) command.remove_prefix(2);
  return command;
}

std::string_view PartName(std::string_view part) {
  part = TrimBlanks(part);
  // Without "?" or "=" the search gives npos and the whole part is the name.
  return part.substr(0, part.find_first_of("?="));
}

}  // namespace

std::string_view AtCommandName(std::string_view command) {
  const std::string_view body = Body(command);
  return PartName(body.substr(0, body.find(';')));
}

bool CommandAsksFor(std::string_view command, std::string_view name) {
  std::string_view body = Body(command);
  for (;;) {
    const std::size_t semicolon = body.find(';');
    if (SameText(PartName(body.substr(0, semicolon)), name)) return true;
    if (semicolon == std::string_view::npos) return false;
    // For "AT+CFUN=1;+COPS?" and "+COPS", the first pass compares "+CFUN", drops eight characters,
    // and the second matches.
    body.remove_prefix(semicolon + 1);
  }
}

bool LineHasPrefix(std::string_view line, std::string_view name) {
  line = TrimBlanks(line);
  // The strict size test keeps the index of the colon in range; the colon stops "+CSQ" from
  // matching "+CSQX: 1".
  return name.size() > 1 && name.front() == '+' && line.size() > name.size() &&
         SameText(line.substr(0, name.size()), name) && line[name.size()] == ':';
}
