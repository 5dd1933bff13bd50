// CTextTools::ParseAtReply: one pass over the reply for its verdicts, then one
// byte by byte that fills the lines, quoted values and comma fields together.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/AtResultLine.h"
#include "app/TextTools.h"
#include "win32/text.h"

namespace {

CStringW Wide(std::string_view narrow) { return CStringW(win32::Utf8ToWide(narrow)); }

bool EndsToken(char c) {
  return c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',' || c == ':' || c == '=';
}

// The verdicts come from the reply's final result lines, the last line
// counting even without its line end (the reply is complete by now).
void AppendResultCodes(std::string_view reply, CStringArray& codes) {
  bool ok = false, okLower = false, error = false, errorLower = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= reply.size(); ++i) {
    if (i < reply.size() && reply[i] != '\r' && reply[i] != '\n') continue;
    switch (ClassifyResultLine(reply.substr(start, i - start))) {
      case AtFinalResult::kOk: ok = true; break;
      case AtFinalResult::kOkLower: okLower = true; break;
      case AtFinalResult::kError: error = true; break;
      case AtFinalResult::kErrorLower: errorLower = true; break;
      case AtFinalResult::kNone: break;
    }
    start = i + 1;
  }
  if (ok)
    codes.Add(L"OK");
  else if (okLower)
    codes.Add(L"ok");
  if (error)
    codes.Add(L"ERROR");
  else if (errorLower)
    codes.Add(L"error");
}

// The token before the comma at `comma`, read backwards; quotes switch
// quoting and are dropped.
std::string TokenBefore(std::string_view s, std::size_t comma) {
  std::string token;
  bool quoted = false;
  for (std::size_t j = comma; j-- > 0;) {
    const char c = s[j];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && EndsToken(c)) break;
    token += c;
  }
  std::reverse(token.begin(), token.end());
  return token;
}

// The token after the comma; `atLineEnd` tells whether a CR or LF ended it.
std::string TokenAfter(std::string_view s, std::size_t comma, bool& atLineEnd) {
  std::string token;
  bool quoted = false;
  atLineEnd = false;
  for (std::size_t j = comma + 1; j < s.size(); ++j) {
    const char c = s[j];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && EndsToken(c)) {
      atLineEnd = c == '\r' || c == '\n';
      break;
    }
    token += c;
  }
  return token;
}

// A colon just added: the reply prefix "+NAME:" before it goes.
void DropReplyPrefix(std::string& line) {
  const std::size_t plus = line.rfind('+', line.size() - 1);
  if (plus == std::string::npos) return;
  line.resize(plus);
}

// The reply without NUL bytes and without noise: a line holding a control
// character other than TAB is left out whole (its line end stays).
std::string WithoutNoise(std::string_view reply) {
  std::string clean;
  clean.reserve(reply.size());
  std::size_t start = 0;
  while (start <= reply.size()) {
    std::size_t end = start;
    while (end < reply.size() && reply[end] != '\r' && reply[end] != '\n') ++end;
    bool noise = false;
    std::string line;
    for (const char c : reply.substr(start, end - start)) {
      const auto u = static_cast<unsigned char>(c);
      if (u == 0) continue;
      if ((u < 0x20 && c != '\t') || u == 0x7F) noise = true;
      line += c;
    }
    if (!noise) clean += line;
    if (end < reply.size()) clean += reply[end];
    start = end + 1;
  }
  return clean;
}

}  // namespace

void CTextTools::ParseAtReply(CStringA reply, CStringArray& resultCodes, CStringArray& lines,
                              CStringArray& commaFields, CStringArray& quotedValues) const {
  const std::string cleaned = WithoutNoise(reply.str());
  const std::string_view s = cleaned;
  AppendResultCodes(s, resultCodes);

  std::string line;
  bool inLine = false;
  bool inQuote = false;
  std::string quoted;
  int commaCount = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];

    if (c == '\r' || c == '\n') {
      if (inLine) lines.Add(Wide(line));
      line.clear();
      inLine = false;
    } else {
      inLine = true;
      line += c;
      if (c == ':') DropReplyPrefix(line);
    }

    if (c == '"') {
      if (inQuote) quotedValues.Add(Wide(quoted));
      quoted.clear();
      inQuote = !inQuote;
    } else if (inQuote) {
      quoted += c;
    } else if (c == ',') {
      if (commaCount == 0) commaFields.Add(Wide(TokenBefore(s, i)));
      bool atLineEnd = false;
      commaFields.Add(Wide(TokenAfter(s, i, atLineEnd)));
      commaCount = atLineEnd ? 0 : commaCount + 1;
    }
  }
}
