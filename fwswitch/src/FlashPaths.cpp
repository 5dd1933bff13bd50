/*
 * Forms the paths of package images, matches a CustPack's file name to a carrier id, and reads
 * numbers out of loose text. The functions share no state and report bad input through their
 * return value: an empty path, false or 0. Matching compares runs of digits as text, while the
 * number reader converts and saturates, so the two treat very long numbers differently.
 */
#include "fwswitch/FlashPaths.h"

#include <climits>
#include <cwctype>

namespace fwswitch {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digits without their leading zeros ("0" stays "0").
std::wstring_view Significant(std::wstring_view digits) {
  while (digits.size() > 1 && digits.front() == L'0') digits.remove_prefix(1);
  return digits;
}

}  // namespace

// Folder "C:\pkg" and file "a.fwx" give "C:\pkg\a.fwx"; a folder that already ends in a backslash
// gets no second one.
CStringW ImagePath(const CStringW& folder, const CStringW& file) {
  if (file.IsEmpty()) return CStringW();
  // The letter test keeps a name such as "1:a" from passing as a drive path. The length is checked
  // first so that file[1] exists.
  const bool drive = file.GetLength() >= 2 && file[1] == L':' && std::iswalpha(static_cast<wint_t>(file[0]));
  if (drive || file[0] == L'\\') return file;
  CStringW path = folder;
  if (!path.IsEmpty() && path.Right(1) != L"\\") path += L"\\";
  return path + file;
}

bool CustPackHoldsCarrierId(const CStringW& custPath, const CStringW& carrierId) {
  if (carrierId.IsEmpty()) return true;
  const std::wstring_view id(carrierId.GetString(), static_cast<std::size_t>(carrierId.GetLength()));
  for (wchar_t c : id)
    if (!IsDigit(c)) return false;  // only a number can be held as one
  std::wstring_view name(custPath.GetString(), static_cast<std::size_t>(custPath.GetLength()));
  // Digits in folder names must not count, so only the last path component is searched.
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring_view::npos) name.remove_prefix(slash + 1);
  std::size_t i = 0;
  while (i < name.size()) {
    if (!IsDigit(name[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < name.size() && IsDigit(name[j])) ++j;
    // Leading zeros are dropped on both sides: id "310" matches "cust_00310.fwx" but not
    // "cust_13100.fwx". Comparing text rather than numbers keeps runs of any length from
    // overflowing.
    if (Significant(name.substr(i, j - i)) == Significant(id)) return true;
    i = j;
  }
  return false;
}

int LeadingNumber(const wchar_t* text) {
  if (!text) return 0;
  while (*text == L' ' || *text == L'\t' || *text == L'\r' || *text == L'\n') ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  long long value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - L'0');
    // Clamping at every digit keeps the product within long long. The limit is one above INT_MAX
    // so that INT_MIN stays reachable: "-2147483648" ends at 2147483648 and returns INT_MIN, while
    // the same digits without the sign return INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;  // saturated
  }
  if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int LeadingNumber(const CStringW& text) { return LeadingNumber(text.GetString()); }

}  // namespace fwswitch
