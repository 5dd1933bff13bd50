// Reads a written workbook back for the tests: every part's bytes, the
// first sheet's cells, and the checks that the package holds together.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <tinyxml2.h>
#include <zip.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace office_test {

inline std::map<std::string, std::string> ReadParts(const std::string& path) {
  std::map<std::string, std::string> parts;
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) return parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (f) {
      zip_fread(f, bytes.data(), st.size);
      zip_fclose(f);
    }
    parts[st.name] = bytes;
  }
  zip_discard(zip);
  return parts;
}

struct SheetCell {
  std::string text;
  std::string style;  // the "s" attribute, empty without one
};

// The cells of the sheet part, by reference; `ordered` tells whether rows
// and cells run ascending without repeats, `dimension` is the ref it names.
struct SheetCells {
  std::map<std::string, SheetCell> cells;
  bool ordered = true;
  std::string dimension;
};

inline int ColumnNumber(const std::string& ref) {
  int c = 0;
  for (char ch : ref) {
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
  }
  return c;
}

inline SheetCells ReadSheet(const std::string& xml) {
  SheetCells out;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
    out.ordered = false;
    return out;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (const tinyxml2::XMLElement* d = root->FirstChildElement("dimension")) out.dimension = d->Attribute("ref");
  const tinyxml2::XMLElement* data = root->FirstChildElement("sheetData");
  int lastRow = 0;
  for (const tinyxml2::XMLElement* r = data ? data->FirstChildElement("row") : nullptr; r;
       r = r->NextSiblingElement("row")) {
    const int row = std::atoi(r->Attribute("r"));
    if (row <= lastRow) out.ordered = false;
    lastRow = row;
    int lastColumn = 0;
    for (const tinyxml2::XMLElement* c = r->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
      const std::string ref = c->Attribute("r");
      const int column = ColumnNumber(ref);
      if (column <= lastColumn || std::atoi(ref.c_str() + ref.find_first_of("0123456789")) != row) out.ordered = false;
      lastColumn = column;
      SheetCell cell;
      if (const char* s = c->Attribute("s")) cell.style = s;
      if (c->FirstChildElement("f") || c->FirstChildElement("v")) cell.text = "<value>";
      if (const tinyxml2::XMLElement* is = c->FirstChildElement("is"))
        if (const tinyxml2::XMLElement* t = is->FirstChildElement("t"); t && t->GetText()) cell.text = t->GetText();
      out.cells[ref] = cell;
    }
  }
  return out;
}

// Opens the file with the system's own python3 and openpyxl, and gives the
// first sheet's non-empty cells as "REF=text" lines (empty when it failed).
inline std::string OpenpyxlCells(const std::string& path) {
  const std::string out = path + ".cells";
  static const char kScript[] =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "ws = wb.worksheets[0]\n"
      "f = open(sys.argv[2], 'w', encoding='utf-8')\n"
      "for row in ws.iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is not None: f.write('%s=%s\\n' % (c.coordinate, c.value))\n";
  std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"),
                             const_cast<char*>(kScript), const_cast<char*>(path.c_str()),
                             const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace office_test
