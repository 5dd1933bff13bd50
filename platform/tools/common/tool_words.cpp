/*
 * Splits command lines by the tools' own quoting rules and compares text without regard to letter
 * case.
 */
#include "common/tool_words.h"

#include <cctype>

#include "win32/cmdline.h"
#include "win32/text.h"

namespace tools {

std::vector<std::string> SplitToolWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so "" yields an empty word, and a" b"c yields the single word
      // a bc. An unclosed quote runs to the end.
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string CommandLineTail() {
  const std::string line = win32::WideToUtf8(GetCommandLineW());
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    // A quoted program name may contain blanks, so it ends at its closing quote, or at the end of
    // the line without one.
    i = line.find('"', 1);
    i = i == std::string::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The unsigned cast matters: tolower is undefined for the negative values that UTF-8 bytes can
  // have as char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameText(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

}  // namespace tools
