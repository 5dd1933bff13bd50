// One worksheet part as an XML document: cells are written as inline texts
// into <sheetData>, keeping rows and cells ascending and unique, and the
// <dimension> covering the used range.
#pragma once

#include <tinyxml2.h>

#include <string>

namespace office {

class XlsxSheet {
 public:
  bool Parse(const std::string& bytes, std::string& error);
  // Writes the text (UTF-8) into the cell; a cell already there keeps its
  // style and loses its value and formula.
  void SetText(int row, int column, const std::string& text);
  // The cell's text: an inline text, or the value as stored; empty when the
  // cell is missing.
  std::string Text(int row, int column) const;
  bool Modified() const { return modified_; }
  std::string Bytes() const;

 private:
  tinyxml2::XMLElement* SheetData();
  tinyxml2::XMLElement* Row(int row, bool create);
  void UpdateDimension();

  tinyxml2::XMLDocument doc_;
  bool modified_ = false;
};

}  // namespace office
