/*
 * Builds registry values from typed data, keeping each payload in the field that fits its type:
 * `text` for the string types, `strings` for REG_MULTI_SZ and `bytes` for the rest. A type that
 * contradicts the field is replaced, not refused, so the type alone tells where the data is.
 */
#include "win32/registry.h"

namespace win32::registry {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

Value Value::String(std::string name, std::string text, DWORD type) {
  Value v;
  v.name = std::move(name);
  v.type = IsStringType(type) ? type : REG_SZ;
  // With no NUL in the text, find gives npos and substr keeps it whole.
  v.text = text.substr(0, text.find('\0'));
  return v;
}

Value Value::MultiString(std::string name, std::vector<std::string> strings) {
  Value v;
  v.name = std::move(name);
  v.type = REG_MULTI_SZ;
  // The stored form ends at the first empty string, as the data would.
  for (auto& s : strings) {
    s = s.substr(0, s.find('\0'));
    if (s.empty()) break;
    v.strings.push_back(std::move(s));
  }
  return v;
}

Value Value::Dword(std::string name, DWORD value) {
  Value v;
  v.name = std::move(name);
  v.type = REG_DWORD;
  // Low byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) v.bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  return v;
}

Value Value::Qword(std::string name, QWORD value) {
  Value v;
  v.name = std::move(name);
  v.type = REG_QWORD;
  for (int i = 0; i < 8; ++i) v.bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  return v;
}

Value Value::Binary(std::string name, std::vector<BYTE> bytes, DWORD type) {
  Value v;
  v.name = std::move(name);
  v.type = (IsStringType(type) || type == REG_MULTI_SZ) ? REG_BINARY : type;
  v.bytes = std::move(bytes);
  return v;
}

}  // namespace win32::registry
