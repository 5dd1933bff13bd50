/*
 * Turns a band code into a display name: 1 to 99 stay bare, 103 gives B3, 578 and 5078 both give
 * N78, any other code NULL.
 */
#include "module_info/BandNames.h"

#include "module_info/NetworkCodeTables.h"

CStringW BandCodeToName(CStringW code) {
  if (code.IsEmpty() || code.Find(L"-1") >= 0) return L"NULL";
  const int b = TextToInt(code);
  CStringW name;
  if (b >= 1 && b <= 99)
    name.Format(L"%d", b);
  else if (b >= 100 && b <= 399)
    name.Format(L"B%d", b - 100);
  else if (b >= 500 && b <= 599)
    name.Format(L"N%d", b - 500);
  else if (b >= 5000 && b <= 5999)
    name.Format(L"N%d", b - 5000);
  else
    name = L"NULL";
  return name;
}
