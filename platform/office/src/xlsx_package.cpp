/*
 * Reads a workbook archive into memory, finds its sheets and writes everything back as a new
 * archive; it also converts cell references and escaped cell text. Load copies the parts and then
 * builds the sheet list from them, so it has to succeed before Sheet can find anything to parse.
 * Sheet keeps each parsed sheet in opened_, and Save looks there for edited ones, so that map is
 * the path from an edit to the file. Load, Sheet and Save report failure by their return value and
 * put the reason in `error`.
 */
#include "xlsx_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdio>

#include "xlsx_sheet.h"

namespace office {

namespace {

// The zip_error_t owns the memory behind its message, so the text is copied before zip_error_fini
// releases it.
std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// A relationship target resolved against the folder of its source part,
// with "." and ".." steps taken; empty when it climbs out of the package.
std::string ResolveTarget(const std::string& folder, const std::string& target) {
  // A target with a leading slash counts from the package root, any other from `folder`. With
  // "xl/", both "/xl/worksheets/a.xml" and "worksheets/a.xml" give "xl/worksheets/a.xml", while
  // "../a.xml" gives "a.xml".
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (step == "..") {
      if (steps.empty()) return {};
      steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string& s : steps) out += (out.empty() ? "" : "/") + s;
  return out;
}

}  // namespace

std::string CellReference(int row, int column) {
  std::string letters;
  // Letters are base 26 without a zero digit, hence the c - 1 in each step. Column 28 gives 'B'
  // from 27 % 26, then 27 / 26 leaves 1, which gives 'A' in front: "AB".
  for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

// For "AB12" the letters give 1 * 26 + 2 = 28 and the digits 12. The outputs are written only on
// success, so a refused text leaves them unchanged.
bool ParseCellReference(const std::string& text, int& row, int& column) {
  std::size_t i = 0;
  long c = 0, r = 0;
  // Three letters and seven digits are enough for the last cell, XFD1048576, and the limits keep
  // both sums small. A fourth letter falls into the digit loop and is refused there.
  for (; i < text.size() && i < 3; ++i) {
    char ch = text[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
  }
  if (i == 0 || i == text.size()) return false;
  const std::size_t digitsAt = i;
  for (; i < text.size() && i - digitsAt < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    r = r * 10 + (text[i] - '0');
  }
  // Refuses an eighth digit, a leading zero as in "A01", and references beyond the sheet such as
  // "XFE1".
  if (i != text.size() || text[digitsAt] == '0' || r < 1 || r > kMaxRow || c < 1 || c > kMaxColumn) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

// The byte 0x01 becomes "_x0001_", and a literal "_x0041_" becomes "_x005F_x0041_", so that
// reading it back yields the original text and not "A". Bytes from 0x80 up are copied, which keeps
// multi-byte characters whole.
std::string EscapeCellText(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  auto escape = [](unsigned code) {
    std::string e = "_x";
    for (int shift = 12; shift >= 0; shift -= 4) e += kHex[(code >> shift) & 0xF];
    return e + "_";
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(utf8[i]);
    const bool control = ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
    // An underscore that would read as the start of an escape is escaped itself.
    const bool looksEscaped = ch == '_' && i + 6 < utf8.size() + 0 && utf8.compare(i, 2, "_x") == 0 &&
                              i + 6 < utf8.size() && utf8[i + 6] == '_';
    if (control || looksEscaped)
      out += escape(ch);
    else
      out += static_cast<char>(ch);
  }
  return out;
}

std::string UnescapeCellText(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int code = 0;
      bool ok = true;
      for (int k = 2; k < 6 && ok; ++k) {
        const int h = hex(text[i + k]);
        ok = h >= 0;
        code = code * 16 + h;
      }
      // Only codes that fit in one ASCII byte are decoded; any other escape stays in the text as
      // written. Skipping six more characters, plus the loop's own step, passes the seven of
      // "_xHHHH_", so a decoded underscore cannot start another escape.
      if (ok && code < 0x80) {
        out += static_cast<char>(code);
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool XlsxPackage::Load(const std::string& path, std::string& error) {
  // Everything from an earlier load goes first, including parsed sheets, whose edits would
  // otherwise be saved into the new package.
  parts_.clear();
  sheets_.clear();
  opened_.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot open " + path;
    return false;
  }
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) {
    error = path + " is no workbook package: " + ZipErrorText(code);
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  bool ok = count > 0 && static_cast<std::size_t>(count) <= kMaxParts;
  if (!ok) error = path + " holds no parts, or too many";
  std::size_t total = 0;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    zip_stat_t zs;
    // The tests run in order: a part's size is added to the total only after it has passed its own
    // limit, so the sum cannot overflow before it is compared.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !(zs.valid & ZIP_STAT_NAME) ||
        !(zs.valid & ZIP_STAT_SIZE) || zs.size > kMaxPartBytes || (total += zs.size) > kMaxTotalBytes) {
      error = path + ": a part is unreadable or too large";
      ok = false;
      break;
    }
    std::string bytes(static_cast<std::size_t>(zs.size), '\0');
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    // An empty part is not read at all, and its 0 matches the expected size below.
    const zip_int64_t got = f && zs.size ? zip_fread(f, bytes.data(), zs.size) : 0;
    if (f) zip_fclose(f);
    if (!f || got != static_cast<zip_int64_t>(zs.size)) {
      error = path + ": cannot read the part " + zs.name;
      ok = false;
      break;
    }
    // The name belongs to the open archive, so it is copied here, before zip_discard frees it.
    parts_.emplace_back(zs.name, std::move(bytes));
  }
  zip_discard(zip);
  if (ok) ok = ReadSheetList(error);
  if (!ok) {
    // Messages from ReadSheetList do not name the file, so the path is put in front of them; those
    // built above already contain it.
    if (error.find(path) == std::string::npos) error = path + ": " + error;
    parts_.clear();
    sheets_.clear();
  }
  return ok;
}

const std::string* XlsxPackage::Part(const std::string& name) const {
  for (const auto& [n, bytes] : parts_)
    if (n == name) return &bytes;
  return nullptr;
}

// Joins two parts: the workbook lists each sheet's name with a relationship id, and the
// relationships map that id to a part. One sheet without a matching part fails the whole load, and
// Load then clears the entries already added.
bool XlsxPackage::ReadSheetList(std::string& error) {
  const std::string* book = Part("xl/workbook.xml");
  const std::string* rels = Part("xl/_rels/workbook.xml.rels");
  if (!book || !rels) {
    error = "the package has no workbook part";
    return false;
  }
  tinyxml2::XMLDocument bookDoc, relsDoc;
  if (bookDoc.Parse(book->data(), book->size()) != tinyxml2::XML_SUCCESS ||
      relsDoc.Parse(rels->data(), rels->size()) != tinyxml2::XML_SUCCESS) {
    error = "the workbook part is no XML document";
    return false;
  }
  std::map<std::string, std::string> targets;
  if (const tinyxml2::XMLElement* root = relsDoc.RootElement())
    for (const tinyxml2::XMLElement* r = root->FirstChildElement("Relationship"); r;
         r = r->NextSiblingElement("Relationship"))
      if (const char *id = r->Attribute("Id"), *target = r->Attribute("Target"); id && target)
        targets[id] = ResolveTarget("xl/", target);
  const tinyxml2::XMLElement* root = bookDoc.RootElement();
  const tinyxml2::XMLElement* sheets = root ? root->FirstChildElement("sheets") : nullptr;
  for (const tinyxml2::XMLElement* s = sheets ? sheets->FirstChildElement("sheet") : nullptr; s;
       s = s->NextSiblingElement("sheet")) {
    const char* name = s->Attribute("name");
    const char* id = s->Attribute("r:id");
    const auto it = id ? targets.find(id) : targets.end();
    if (!name || it == targets.end() || !Part(it->second)) {
      error = "a sheet of the workbook has no part";
      return false;
    }
    sheets_.emplace_back(name, it->second);
  }
  if (sheets_.empty()) {
    error = "the workbook has no sheet";
    return false;
  }
  return true;
}

std::shared_ptr<XlsxSheet> XlsxPackage::Sheet(const std::string& part, std::string& error) {
  // Returning the parsed object again keeps earlier edits; parsing the part's bytes a second time
  // would lose them. A sheet that fails to parse is not stored.
  if (auto it = opened_.find(part); it != opened_.end()) return it->second;
  const std::string* bytes = Part(part);
  if (!bytes) {
    error = "no part " + part;
    return nullptr;
  }
  auto sheet = std::make_shared<XlsxSheet>();
  if (!sheet->Parse(*bytes, error)) return nullptr;
  opened_[part] = sheet;
  return sheet;
}

bool XlsxPackage::Save(const std::string& path, std::string& error) {
  static std::atomic<unsigned> serial{0};
  // The process id and the counter keep simultaneous saves to one path apart. Staying beside the
  // target keeps the rename within one directory.
  const std::string temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1)) + ".new";
  // Created here first, so that a link or file at the temporary name is
  // never written through.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path;
    return false;
  }
  ::close(fd);
  int code = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_TRUNCATE, &code);
  bool ok = zip != nullptr;
  std::vector<std::string> edited;  // kept alive until the archive is closed
  // Reserving room for every part means the vector never reallocates, which would invalidate the
  // pointers already given to the zip sources.
  edited.reserve(parts_.size());
  for (const auto& [name, bytes] : parts_) {
    if (!ok) break;
    const std::string* data = &bytes;
    // A sheet that was opened but not modified still goes out with its original bytes.
    if (auto it = opened_.find(name); it != opened_.end() && it->second->Modified()) {
      edited.push_back(it->second->Bytes());
      data = &edited.back();
    }
    // The final 0 leaves the buffer in our hands: libzip does not copy or free it, and reads it
    // only in zip_close.
    zip_source_t* src = zip_source_buffer(zip, data->data(), data->size(), 0);
    if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      // A successful zip_file_add takes over the source, so it is freed here only when the add
      // failed.
      if (src) zip_source_free(src);
      ok = false;
    }
  }
  if (zip) {
    // The archive is written by zip_close. If that fails the handle remains open, so zip_discard
    // has to free it.
    if (ok)
      ok = zip_close(zip) == 0;
    if (!ok) zip_discard(zip);
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    error = "cannot write " + path;
  }
  return ok;
}

}  // namespace office
