/*
 * Parses a profile file into classified lines, answers queries on them, edits them and writes them
 * back in the file's encoding. Each parsed line keeps its raw bytes beside the decoded text:
 * queries use the text, while serializing prefers the raw bytes and encodes the text only of new
 * or changed lines. Edits find a section's range first, then insert, replace or erase lines in it.
 * A range holds plain indexes, so it must be found again once lines before its end have been added
 * or removed.
 */
#include "ini_document.h"

#include <cstdint>

#include "win32/text.h"

namespace win32::detail {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only A to Z are folded, independent of the locale; the bytes of other UTF-8 characters must
    // match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

namespace {

constexpr std::size_t npos = std::string::npos;

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::wstring w;
  w.reserve(bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;  // a stray odd byte carries no character
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = unit(i);
    // A high and a low surrogate join into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. The extra step of i skips the low half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const std::uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    w.push_back(static_cast<wchar_t>(c));  // a lone surrogate becomes U+FFFD below
  }
  return WideToUtf8(w);
}

std::string Utf8ToUtf16Le(std::string_view text) {
  const std::wstring w = Utf8ToWide(text);
  std::string out;
  out.reserve(w.size() * 2);
  auto put = [&out](std::uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
  };
  for (wchar_t wc : w) {
    const auto c = static_cast<std::uint32_t>(wc);
    // Characters from 0x10000 up take two units, the reverse of the decoding above: 0x1F600 leaves
    // 0xF600, whose upper bits give D83D and whose low ten bits give DE00.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

// Derives a line's kind and name from its text and leaves raw empty, which marks the line as one
// to encode; Parse fills raw in afterwards. Outside a section, a line that is not blank, a comment
// or a header stays Other, so it is never taken for a key.
IniDocument::Line IniDocument::Classify(std::string text, std::string eol, bool inSection) {
  Line line;
  line.eol = std::move(eol);
  const std::string_view t = TrimBlanks(text);
  if (t.empty()) {
    line.kind = Kind::Blank;
  } else if (t.front() == ';') {
    line.kind = Kind::Comment;
  } else if (t.front() == '[') {
    line.kind = Kind::Section;
    std::string_view name = t.substr(1);
    // Text after the first "]" is ignored, and a header without one takes the rest of the line: "[
    // Net ] x" and "[Net" both name Net.
    if (const std::size_t close = name.find(']'); close != npos) name = name.substr(0, close);
    line.name = std::string(TrimBlanks(name));
  } else if (inSection) {
    // Without "=" eq is npos, so the whole line becomes the name of an entry with no value. A line
    // such as "=x" has no name and becomes Other.
    const std::size_t eq = t.find('=');
    line.name = std::string(TrimBlanks(t.substr(0, eq)));
    line.hasValue = eq != npos;
    line.kind = line.name.empty() ? Kind::Other : Kind::Entry;
  }
  // The text is moved last, because t is a view into it.
  line.text = std::move(text);
  return line;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::string_view body = bytes;
  std::size_t unitSize = 1;
  // The byte order mark alone selects the encoding; without one the bytes count as UTF-8. The mark
  // is cut off here and put back by Serialize.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.encoding_ = Encoding::Utf8Bom;
    body.remove_prefix(3);
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    doc.encoding_ = Encoding::Utf16Le;
    body.remove_prefix(2);
    unitSize = 2;
    if (body.size() % 2) {
      // A stray odd byte carries no character; it stays at the very end.
      doc.tail_ = std::string(body.substr(body.size() - 1));
      body.remove_suffix(1);
    }
  }
  // Lines are cut in the file's own code units, so that each keeps its bytes
  // exactly as they were, whatever its text decodes to.
  const std::size_t units = body.size() / unitSize;
  // Comparing whole units matters in UTF-16, where the byte 0x0A can be half of another character,
  // as in U+0A41.
  auto unit = [&](std::size_t i) -> std::uint32_t {
    if (unitSize == 1) return static_cast<unsigned char>(body[i]);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(body[2 * i])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(body[2 * i + 1])) << 8);
  };

  bool eolSeen = false;
  bool inSection = false;
  for (std::size_t start = 0; start < units;) {
    std::size_t nl = start;
    while (nl < units && unit(nl) != '\n') ++nl;
    std::string eol;
    std::size_t end = nl;
    if (nl == units) {
      // The last line, without a line end.
    } else if (nl > start && unit(nl - 1) == '\r') {
      // A CR belongs to the line end only directly before the LF; anywhere else it stays in the
      // text.
      end = nl - 1;
      eol = "\r\n";
    } else {
      eol = "\n";
    }
    if (!eolSeen && !eol.empty()) {
      // The file's first line end becomes the one for added lines; existing lines keep their own.
      doc.eol_ = eol;
      eolSeen = true;
    }
    // end stops before the line end and next lies behind it. For "a=1\r\nb" the first line has nl
    // 4, end 3 and next 5, so its text is "a=1" and its raw bytes include the CR LF.
    const std::size_t next = nl == units ? units : nl + 1;
    const std::string_view textBytes = body.substr(start * unitSize, (end - start) * unitSize);
    Line line = Classify(unitSize == 1 ? std::string(textBytes) : Utf16LeToUtf8(textBytes), std::move(eol), inSection);
    line.raw = std::string(body.substr(start * unitSize, (next - start) * unitSize));
    if (line.kind == Kind::Section) inSection = true;
    doc.lines_.push_back(std::move(line));
    start = next;
  }
  return doc;
}

std::string IniDocument::Encode(const std::string& text) const {
  return encoding_ == Encoding::Utf16Le ? Utf8ToUtf16Le(text) : text;
}

std::string IniDocument::Serialize() const {
  std::string out;
  switch (encoding_) {
    case Encoding::Utf8Bom:
      out = "\xEF\xBB\xBF";
      break;
    case Encoding::Utf16Le:
      out = "\xFF\xFE";
      break;
    case Encoding::Utf8:
      break;
  }
  // A parsed line spans at least one unit, so its raw bytes are never empty and an empty raw can
  // only mean a new or changed line.
  for (const Line& l : lines_) out += l.raw.empty() ? Encode(l.text + l.eol) : l.raw;
  return out + tail_;
}

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::Section || !EqualsNoCase(lines_[i].name, section)) continue;
    // The body ends at the next header of whatever name, so a repeated section is not merged with
    // the first one.
    std::size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

std::size_t IniDocument::FindKey(const Range& r, std::string_view key) const {
  for (std::size_t i = r.header + 1; i < r.end; ++i)
    if (lines_[i].kind == Kind::Entry && EqualsNoCase(lines_[i].name, key)) return i;
  return npos;
}

const std::string& IniDocument::DefaultEol() const { return eol_; }

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> out;
  for (const Line& l : lines_)
    if (l.kind == Kind::Section && !l.name.empty()) out.push_back(l.name);
  return out;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> out;
  const auto r = FindSection(section);
  if (!r) return out;
  for (std::size_t i = r->header + 1; i < r->end; ++i) {
    if (lines_[i].kind != Kind::Entry) continue;
    bool seen = false;
    // A repeated key is listed once, in the spelling of its first occurrence.
    for (const auto& k : out) seen = seen || EqualsNoCase(k, lines_[i].name);
    if (!seen) out.push_back(lines_[i].name);
  }
  return out;
}

// Unlike KeyNames and Value, this lists repeated keys each time and leaves quotes around values.
std::vector<std::string> IniDocument::SectionEntries(std::string_view section) const {
  std::vector<std::string> out;
  const auto r = FindSection(section);
  if (!r) return out;
  for (std::size_t i = r->header + 1; i < r->end; ++i) {
    const Line& l = lines_[i];
    if (l.kind != Kind::Entry) continue;
    if (!l.hasValue) {
      out.push_back(l.name);
      continue;
    }
    const std::string_view t = TrimBlanks(l.text);
    // The split is at the first "=", so " k = a=b " comes out as "k=a=b".
    out.push_back(l.name + "=" + std::string(TrimBlanks(t.substr(t.find('=') + 1))));
  }
  return out;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const auto r = FindSection(section);
  if (!r) return std::nullopt;
  const std::size_t i = FindKey(*r, key);
  // The first matching key decides: if it is a bare name, a later one with a value is not
  // consulted.
  if (i == npos || !lines_[i].hasValue) return std::nullopt;
  const std::string_view t = TrimBlanks(lines_[i].text);
  std::string_view v = TrimBlanks(t.substr(t.find('=') + 1));
  // At least two characters are needed, so that a lone quote is not taken as both ends of a pair.
  // Only one matching pair is removed.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Puts the texts before index at. Only the file's last line can lack a line end, and without one
// the first new text would run on into it.
void IniDocument::InsertLines(std::size_t at, const std::vector<std::string>& texts, bool inSection) {
  if (at > 0 && lines_[at - 1].eol.empty()) {
    // The last line gets a line end. One that ends in a bare CR takes CR LF,
    // so that its CR stays part of its text instead of joining the LF.
    Line& last = lines_[at - 1];
    last.eol = !last.text.empty() && last.text.back() == '\r' ? std::string("\r\n") : DefaultEol();
    // Serialize writes raw when there is one, so the added line end has to go there too, in the
    // file's encoding.
    if (!last.raw.empty()) last.raw += Encode(last.eol);
  }
  std::vector<Line> fresh;
  fresh.reserve(texts.size());
  // The new lines are classified at once, so later lookups find them like parsed ones.
  for (const auto& t : texts) fresh.push_back(Classify(t, DefaultEol(), inSection));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
}

IniDocument::Range IniDocument::AppendSection(std::string_view section) {
  const std::size_t at = lines_.size();
  InsertLines(at, {"[" + std::string(section) + "]"}, true);
  // InsertLines may complete the line before at but adds none there, so the header lies exactly at
  // at, with an empty body.
  return Range{at, at + 1};
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  auto r = FindSection(section);
  if (!r) r = AppendSection(section);
  const std::size_t i = FindKey(*r, key);
  if (i != npos) {
    // The key keeps its spelling in the file; only the value changes.
    std::string text = lines_[i].name + "=" + std::string(value);
    // The whole line is compared, not just the value: setting 1 on "Key = 1" rewrites it as
    // "Key=1" and reports a change.
    if (lines_[i].hasValue && text == lines_[i].text) return false;
    // The rebuilt line keeps its line end but has no raw bytes, which makes Serialize write the
    // new text.
    lines_[i] = Classify(std::move(text), lines_[i].eol, true);
    return true;
  }
  // A new key goes after the last non-blank line of the section.
  std::size_t at = r->header + 1;
  // With the lines [A], x=1, a blank and [B], at ends as 2, so the new key lands before the blank
  // line and the gap before [B] remains.
  for (std::size_t j = r->header + 1; j < r->end; ++j)
    if (lines_[j].kind != Kind::Blank) at = j + 1;
  InsertLines(at, {std::string(key) + "=" + std::string(value)}, true);
  return true;
}

// Removes each repeat of the key in the first matching section; otherwise the next one would take
// effect in its place.
bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const auto r = FindSection(section);
  if (!r) return false;
  bool changed = false;
  std::size_t end = r->end;
  for (std::size_t i = r->header + 1; i < end;) {
    if (lines_[i].kind == Kind::Entry && EqualsNoCase(lines_[i].name, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      // Erasing moves the following lines up, so i stays and the end shrinks by one.
      --end;
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

bool IniDocument::DeleteSection(std::string_view section) {
  bool changed = false;
  // Each round removes at least a header, so the loop ends once no section of that name is left.
  // The search starts over because the erase shifts the indexes.
  while (const auto r = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(r->end));
    changed = true;
  }
  return changed;
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
  auto r = FindSection(section);
  if (!r) r = AppendSection(section);
  // Blank lines at the end of the body stay, keeping the gap before the next
  // section.
  std::size_t bodyEnd = r->header + 1;
  for (std::size_t j = r->header + 1; j < r->end; ++j)
    if (lines_[j].kind != Kind::Blank) bodyEnd = j + 1;
  // The erase begins after the header, so r->header remains valid for the insertion. Comments in
  // the old body go as well.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r->header + 1),
               lines_.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
  InsertLines(r->header + 1, lines, true);
  // The result is true even if the new lines equal the old ones.
  return true;
}

}  // namespace win32::detail
