#include "app/UnsolicitedCodes.h"

#include <cctype>

#include "app/AtCommandName.h"

namespace {

enum class Form {
  kWholeLine,       // the line is the name
  kPrefix,          // the line starts with the name and a colon
  kPrefixWithBody,  // kPrefix, and the message follows on the next line
  kIndication,      // "+<letters>IND:", the maker's indication family
};

struct UnsolicitedCode {
  const char* name;  // as it stands in the line ("+CREG"), without the colon
  Form form;
};

constexpr UnsolicitedCode kUnsolicitedCodes[] = {
    // Registration, time zone, signalling connection, SIM state.
    {"+CREG", Form::kPrefix},
    {"+CGREG", Form::kPrefix},
    {"+CEREG", Form::kPrefix},
    {"+C5GREG", Form::kPrefix},
    {"+CTZV", Form::kPrefix},
    {"+CTZE", Form::kPrefix},
    {"+CTZEU", Form::kPrefix},
    {"+CSCON", Form::kPrefix},
    {"+CPIN", Form::kPrefix},
    // Indicator and other mobile-equipment events.
    {"+CIEV", Form::kPrefix},
    {"+CKEV", Form::kPrefix},
    {"+CDEV", Form::kPrefix},
    {"+CTEV", Form::kPrefix},
    {"+CALA", Form::kPrefix},
    // Packet domain, IMS and network features.
    {"+CGEV", Form::kPrefix},
    {"+CPSB", Form::kPrefix},
    {"+CEDRXP", Form::kPrefix},
    {"+CCIOTOPTI", Form::kPrefix},
    {"+CABTSRI", Form::kPrefix},
    {"+CIREGU", Form::kPrefix},
    {"+CIREPH", Form::kPrefix},
    {"+CIREPI", Form::kPrefix},
    {"+CNEMIU", Form::kPrefix},
    {"+CNEMS1", Form::kPrefix},
    // Ring, call reports, supplementary services, USSD, advice of charge.
    {"RING", Form::kWholeLine},
    {"+CRING", Form::kPrefix},
    {"+CLIP", Form::kPrefix},
    {"+CCWA", Form::kPrefix},
    {"+CDIP", Form::kPrefix},
    {"+CNAP", Form::kPrefix},
    {"+CSSU", Form::kPrefix},
    {"+CUUS1U", Form::kPrefix},
    {"+CUSD", Form::kPrefix},
    {"+CCCM", Form::kPrefix},
    {"+CCWV", Form::kWholeLine},
    // Positioning.
    {"+CPOSR", Form::kPrefix},
    {"+CMOLRN", Form::kPrefix},
    {"+CMOLRE", Form::kPrefix},
    {"+CMTLR", Form::kPrefix},
    // The SIM toolkit.
    {"+CUSATP", Form::kPrefix},
    {"+CUSATEND", Form::kWholeLine},
    // Short messages and cell broadcasts: stored (an index) or shown (the
    // message on the next line).
    {"+CMTI", Form::kPrefix},
    {"+CDSI", Form::kPrefix},
    {"+CBMI", Form::kPrefix},
    {"+CMT", Form::kPrefixWithBody},
    {"+CDS", Form::kPrefixWithBody},
    {"+CBM", Form::kPrefixWithBody},
    // The maker's own indications.
    {"+IND", Form::kIndication},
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
    case Form::kPrefixWithBody:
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

// The table's entry for the line, or null.
const UnsolicitedCode* CodeOf(std::string_view line, std::string_view& name) {
  line = TrimBlanks(line);
  for (const UnsolicitedCode& code : kUnsolicitedCodes) {
    name = NameInLine(line, code);
    if (!name.empty()) return &code;
  }
  return nullptr;
}

}  // namespace

bool IsUnsolicitedLine(std::string_view line, std::string_view command) {
  std::string_view name;
  return CodeOf(line, name) && !CommandAsksFor(command, name);
}

bool UnsolicitedLineHasBody(std::string_view line) {
  std::string_view name;
  const UnsolicitedCode* code = CodeOf(line, name);
  return code && code->form == Form::kPrefixWithBody;
}
