#include "module_info/sar/SarTableRow.h"

void SarTableRow::SetAllNA() {
  for (CStringA& f : fields) f = kNA;
}

bool IsNotNA(const CStringW& text) { return text != L"NA"; }
