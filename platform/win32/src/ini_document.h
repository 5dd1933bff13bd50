// One profile file in memory: its lines as they are, so that a rewrite keeps
// every line it did not change byte for byte (whatever its bytes decode to) (comments, blank lines, lines
// without "=", text before the first section), and the encoding it was read
// in. Text is UTF-8 inside; sections and keys compare without regard to ASCII
// letter case, and the first matching section or key wins.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

class IniDocument {
 public:
  enum class Encoding { Utf8, Utf8Bom, Utf16Le };

  // A file that does not exist yet: UTF-8 without BOM, CRLF line ends.
  IniDocument() = default;
  static IniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  Encoding encoding() const { return encoding_; }

  // The section names in file order (a repeated section appears each time).
  std::vector<std::string> SectionNames() const;
  bool HasSection(std::string_view section) const;
  // Key names of the first matching section, in file order, each once.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // "key=value" (or the bare key of a line without "=") for every entry of
  // the first matching section.
  std::vector<std::string> SectionEntries(std::string_view section) const;
  // The value of the first matching key, trimmed, with one pair of enclosing
  // quotes removed; nullopt when the section, the key or its "=" is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Edits return true when the document changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);
  // Replaces the body of the first matching section (creating it) with the
  // given lines.
  bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

 private:
  enum class Kind { Other, Blank, Comment, Section, Entry };
  struct Line {
    std::string text;  // without the line end
    std::string eol;   // "\r\n", "\n" or "" (last line without one)
    std::string raw;   // the bytes read from the file, line end included; empty once changed
    Kind kind = Kind::Other;
    std::string name;       // section or key name, trimmed
    bool hasValue = false;  // an entry with "="
  };
  struct Range {
    std::size_t header;  // index of the "[section]" line
    std::size_t end;     // one past the last line of its body
  };

  static Line Classify(std::string text, std::string eol, bool inSection);
  std::optional<Range> FindSection(std::string_view section) const;
  std::size_t FindKey(const Range& r, std::string_view key) const;  // npos if none
  const std::string& DefaultEol() const;
  void InsertLines(std::size_t at, const std::vector<std::string>& texts, bool inSection);
  Range AppendSection(std::string_view section);
  // UTF-8 text in the file's encoding.
  std::string Encode(const std::string& text) const;

  Encoding encoding_ = Encoding::Utf8;
  std::string eol_ = "\r\n";
  std::vector<Line> lines_;
  std::string tail_;  // a stray odd byte at the end of a UTF-16 file
};

// ASCII case-insensitive equality, the comparison of section and key names.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Removes blanks (space, tab) at both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace win32::detail
