// Parsing of attribute values: colours, integer lists and booleans, and the
// attribute-list form name="value" name2='value2'.
#include <cwchar>

#include "attribute_list.h"
#include "duilib/control.h"

namespace DuiLib {

// Reads hexadecimal digits after any blanks and '#' signs. Alpha is not filled in: "#FF102030"
// gives 0xFF102030, but "#102030" gives 0x00102030. Null or no digits give 0.
DWORD ParseColor(LPCTSTR pstrValue) {
  if (!pstrValue) return 0;
  while (*pstrValue == L' ' || *pstrValue == L'#') ++pstrValue;
  return static_cast<DWORD>(std::wcstoul(pstrValue, nullptr, 16));
}

namespace {
void ParseInts(LPCTSTR p, long* out, int count) {
  // Clearing first makes short lists end in zeros: "4,2" read as four numbers gives 4, 2, 0, 0.
  for (int i = 0; i < count; ++i) out[i] = 0;
  if (!p) return;
  wchar_t* end = nullptr;
  for (int i = 0; i < count && *p; ++i) {
    out[i] = std::wcstol(p, &end, 10);
    // No number was found here, so the rest stays zero: "5,x,7" gives 5, 0, 0.
    if (end == p) break;
    p = end;
    while (*p == L' ') ++p;
    if (*p == L',' || *p == L'|' || *p == L';') ++p;
  }
}
}  // namespace

RECT ParseRect(LPCTSTR pstrValue) {
  long v[4];
  ParseInts(pstrValue, v, 4);
  return RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
}

SIZE ParseSize(LPCTSTR pstrValue) {
  long v[2];
  ParseInts(pstrValue, v, 2);
  return SIZE{static_cast<LONG>(v[0]), static_cast<LONG>(v[1])};
}

// Case is ignored, but other spellings such as "1" or "yes" count as false.
bool ParseBool(LPCTSTR pstrValue) { return pstrValue && CompareNoCase(pstrValue, L"true") == 0; }

namespace detail {

std::vector<std::pair<std::wstring, std::wstring>> SplitAttributeList(LPCTSTR list) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  if (!list) return out;
  const wchar_t* p = list;
  for (;;) {
    while (*p && (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n')) ++p;
    if (!*p) break;
    std::wstring name;
    while (*p && *p != L'=' && *p != L' ') name.push_back(*p++);
    while (*p == L' ') ++p;
    if (*p != L'=') break;  // malformed: stop at what was read
    ++p;
    while (*p == L' ') ++p;
    // The value runs to the next quote of the same kind, so it may contain the other kind.
    wchar_t quote = *p;
    if (quote != L'"' && quote != L'\'') break;
    ++p;
    std::wstring value;
    while (*p && *p != quote) value.push_back(*p++);
    // An unclosed value takes the rest of the list; the test then keeps p on the terminator.
    if (*p == quote) ++p;
    if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

}  // namespace detail

}  // namespace DuiLib
