/*
 * Applies the shared row look by setting DuiLib attributes on the given control, which must not be
 * null.
 */
#include "RowStyle.h"

namespace row_style {

void Frame(DuiLib::CControlUI* frame) {
  frame->SetAttribute(L"bkcolor", L"#FF333333");
  frame->SetAttribute(L"bordersize", L"1");
  frame->SetAttribute(L"bordercolor", L"#FFAAAAAA");
}

void Cell(DuiLib::CControlUI* cell) {
  cell->SetAttribute(L"bordersize", L"0,0,2,0");
  cell->SetAttribute(L"bordercolor", L"#FFFFFFFF");
}

}  // namespace row_style
