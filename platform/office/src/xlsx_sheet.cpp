/*
 * Reads and edits one worksheet's XML tree in place, so elements it does not touch are printed
 * back with the rest. Parse must succeed first, because the other methods use the root element
 * without checking it. SetText finds or makes the row and then the cell, replaces the cell's
 * content and finally recomputes the used range. Text walks the same tree but creates nothing, and
 * Bytes prints the tree as it then stands.
 */
#include "xlsx_sheet.h"

#include <climits>
#include <cstdlib>

#include "xlsx_package.h"

namespace office {

namespace {


// Row number of a <row> (its "r"), or 0.
int RowNumber(const tinyxml2::XMLElement* e) {
  const char* r = e->Attribute("r");
  if (!r) return 0;
  const long n = std::strtol(r, nullptr, 10);
  // Values past the limit become kMaxRow + 1, so the cast cannot overflow and such a row still
  // sorts behind every valid one. An "r" without leading digits gives 0.
  return n < 0 ? 0 : n > kMaxRow ? kMaxRow + 1 : static_cast<int>(n);
}

// Gives 0 when the reference is missing or does not parse. The ordered walk in SetText then passes
// over such a cell as lying before the wanted column.
int ColumnOf(const tinyxml2::XMLElement* c) {
  int row = 0, column = 0;
  const char* r = c->Attribute("r");
  return r && ParseCellReference(r, row, column) ? column : 0;
}

// Decides whether SetText must ask for blanks to be preserved. The empty test comes first because
// front() and back() are undefined on an empty string.
bool HasOuterBlank(const std::string& s) {
  auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
  return !s.empty() && (blank(s.front()) || blank(s.back()));
}

}  // namespace

bool XlsxSheet::Parse(const std::string& bytes, std::string& error) {
  if (doc_.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
    error = "the worksheet is no XML document";
    return false;
  }
  tinyxml2::XMLElement* root = doc_.RootElement();
  // The name is compared literally, so a root with a namespace prefix, such as "x:worksheet", is
  // refused.
  if (!root || std::string(root->Name()) != "worksheet") {
    error = "the part holds no worksheet";
    return false;
  }
  return true;
}

tinyxml2::XMLElement* XlsxSheet::SheetData() {
  tinyxml2::XMLElement* root = doc_.RootElement();
  tinyxml2::XMLElement* data = root->FirstChildElement("sheetData");
  if (data) return data;
  data = doc_.NewElement("sheetData");
  // sheetData follows sheetFormatPr/cols/sheetViews/dimension/sheetPr.
  tinyxml2::XMLElement* after = nullptr;
  // The last match wins: with sheetPr, sheetViews and pageMargins as children, the new element
  // goes between sheetViews and pageMargins. Without a match it becomes the first child.
  for (tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string n = e->Name();
    if (n == "sheetPr" || n == "dimension" || n == "sheetViews" || n == "sheetFormatPr" || n == "cols") after = e;
  }
  if (after)
    root->InsertAfterChild(after, data);
  else
    root->InsertFirstChild(data);
  return data;
}

tinyxml2::XMLElement* XlsxSheet::Row(int row, bool create) {
  tinyxml2::XMLElement* data = create ? SheetData() : doc_.RootElement()->FirstChildElement("sheetData");
  if (!data) return nullptr;
  tinyxml2::XMLElement* before = nullptr;
  // Relies on ascending rows and stops at the first larger number. With rows 1, 3 and 7 and row 5
  // wanted, the walk ends at 7 with `before` on 3, so the new row goes between them.
  for (tinyxml2::XMLElement* r = data->FirstChildElement("row"); r; r = r->NextSiblingElement("row")) {
    const int n = RowNumber(r);
    if (n == row) return r;
    if (n > row) break;
    before = r;
  }
  if (!create) return nullptr;
  tinyxml2::XMLElement* r = doc_.NewElement("row");
  r->SetAttribute("r", row);
  if (before)
    data->InsertAfterChild(before, r);
  else
    data->InsertFirstChild(r);
  return r;
}

void XlsxSheet::SetText(int row, int column, const std::string& text) {
  tinyxml2::XMLElement* r = Row(row, true);
  tinyxml2::XMLElement* before = nullptr;
  tinyxml2::XMLElement* cell = nullptr;
  // The same ordered walk as in Row, here over cells; stopping at the first larger column leaves
  // `before` as the insertion point.
  for (tinyxml2::XMLElement* c = r->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
    const int n = ColumnOf(c);
    if (n == column) {
      cell = c;
      break;
    }
    if (n > column) break;
    before = c;
  }
  if (!cell) {
    cell = doc_.NewElement("c");
    cell->SetAttribute("r", CellReference(row, column).c_str());
    if (before)
      r->InsertAfterChild(before, cell);
    else
      r->InsertFirstChild(cell);
  }
  // The style stays; value, formula and any other content go.
  cell->DeleteChildren();
  cell->DeleteAttribute("t");
  // This type makes a reader take the text from the is/t child instead of looking up a shared
  // string.
  cell->SetAttribute("t", "inlineStr");
  tinyxml2::XMLElement* is = doc_.NewElement("is");
  tinyxml2::XMLElement* t = doc_.NewElement("t");
  // Without this attribute a reader may drop the blanks at either end of the text.
  if (HasOuterBlank(text)) t->SetAttribute("xml:space", "preserve");
  t->SetText(EscapeCellText(text).c_str());
  is->InsertEndChild(t);
  cell->InsertEndChild(is);
  modified_ = true;
  // Must follow the insertion, since it scans the cells present in the tree.
  UpdateDimension();
}

std::string XlsxSheet::Text(int row, int column) const {
  // Row is non-const only because it can create; with `create` false it leaves the tree unchanged.
  auto* self = const_cast<XlsxSheet*>(this);
  const tinyxml2::XMLElement* r = self->Row(row, false);
  if (!r) return {};
  for (const tinyxml2::XMLElement* c = r->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
    if (ColumnOf(c) != column) continue;
    if (const tinyxml2::XMLElement* is = c->FirstChildElement("is")) {
      std::string text;
      // A rich inline text is its runs' texts together.
      for (const tinyxml2::XMLElement* e = is->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Only direct t children and the t inside r runs count, so phonetic runs (rPh) add
        // nothing.
        if (std::string(e->Name()) == "t" && e->GetText()) text += e->GetText();
        if (std::string(e->Name()) == "r")
          if (const tinyxml2::XMLElement* t = e->FirstChildElement("t"); t && t->GetText()) text += t->GetText();
      }
      return UnescapeCellText(text);
    }
    // The cell's type is not consulted: a shared-string cell gives its index, not the string.
    const tinyxml2::XMLElement* v = c->FirstChildElement("v");
    return v && v->GetText() ? UnescapeCellText(v->GetText()) : std::string();
  }
  return {};
}

void XlsxSheet::UpdateDimension() {
  tinyxml2::XMLElement* root = doc_.RootElement();
  tinyxml2::XMLElement* data = root->FirstChildElement("sheetData");
  // These start values let the first valid cell set all four bounds.
  int minRow = INT_MAX, maxRow = 0, minCol = INT_MAX, maxCol = 0;
  for (tinyxml2::XMLElement* r = data ? data->FirstChildElement("row") : nullptr; r; r = r->NextSiblingElement("row"))
    for (tinyxml2::XMLElement* c = r->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
      int row = 0, column = 0;
      const char* ref = c->Attribute("r");
      if (!ref || !ParseCellReference(ref, row, column)) continue;
      if (row < minRow) minRow = row;
      if (row > maxRow) maxRow = row;
      if (column < minCol) minCol = column;
      if (column > maxCol) maxCol = column;
    }
  // Without any cell that has a usable reference, an existing dimension stays as it is.
  if (maxRow == 0) return;
  std::string ref = CellReference(minRow, minCol);
  // The bounds are taken separately: cells D2 and B5 give B2:D5, while a lone B2 gives just B2.
  if (minRow != maxRow || minCol != maxCol) ref += ":" + CellReference(maxRow, maxCol);
  tinyxml2::XMLElement* dim = root->FirstChildElement("dimension");
  if (!dim) {
    dim = doc_.NewElement("dimension");
    tinyxml2::XMLElement* pr = root->FirstChildElement("sheetPr");
    if (pr)
      root->InsertAfterChild(pr, dim);
    else
      root->InsertFirstChild(dim);
  }
  dim->SetAttribute("ref", ref.c_str());
}

std::string XlsxSheet::Bytes() const {
  tinyxml2::XMLPrinter printer(nullptr, true);
  doc_.Print(&printer);
  // CStrSize counts the terminating zero, hence the minus one; the test keeps a size of 0 from
  // wrapping to a huge length.
  std::string text(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
  return text;
}

}  // namespace office
