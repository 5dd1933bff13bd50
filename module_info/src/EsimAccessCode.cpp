/*
 * Reads the eSIM access code from an INI file under the program folder and accepts it only as
 * eight comma-separated bytes such as 0x1F, joined again with a comma and a space.
 */
#include "module_info/EsimAccessCode.h"

#include <cwctype>

#include "app/ProgramFolder.h"
#include "win32/ini.h"

bool ParseEsimAccessCode(const CStringW& value, CStringW& code) {
  CStringW out;
  int count = 0;
  int start = 0;
  const int length = value.GetLength();
  // The bound includes length so that a trailing comma yields one more, empty item, which the
  // length check refuses.
  while (start <= length) {
    int comma = value.Find(L',', start);
    if (comma < 0) comma = length;
    CStringW item = value.Mid(start, comma - start);
    item.Trim();
    if (item.GetLength() != 4 || item[0] != L'0' || (item[1] != L'x' && item[1] != L'X') ||
        !std::iswxdigit(static_cast<wint_t>(item[2])) || !std::iswxdigit(static_cast<wint_t>(item[3])))
      return false;
    if (++count > 8) return false;
    if (!out.IsEmpty()) out += L", ";
    out += item;
    start = comma + 1;
  }
  if (count != 8) return false;
  code = out;
  return true;
}

bool ReadEsimAccessCode(CStringW& code) {
  const CStringW path = CStringW(GetProgramFolderA().c_str()) + kEsimUnlockFile;
  wchar_t buffer[256] = {};
  GetPrivateProfileStringW(L"Unlock", L"AccessCode", L"", buffer, 256, path.GetString());
  return ParseEsimAccessCode(buffer, code);
}
