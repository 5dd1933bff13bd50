/*
 * Runs reg's add, delete and query on the registry API. RunReg resolves the key first, then reads
 * the switches after it into Options, and only then picks the verb, so a bad key is reported ahead
 * of a bad switch or an unknown verb. Each verb's function opens its own key handle, closes it
 * before it returns, and turns the API's status into a printed line and an exit code of 0 or 1.
 */
#include "reg/reg_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/tool_output.h"
#include "common/tool_words.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace reg {

namespace {

constexpr const char* kMissing = "ERROR: The system was unable to find the specified registry key or value.";

struct KeyName {
  HKEY root = nullptr;
  std::string rootName;  // the long form, as reg prints it
  std::wstring path;     // below the root
};

bool ParseKey(const std::string& text, KeyName& out) {
  const std::size_t cut = text.find('\\');
  const std::string head = tools::Lower(text.substr(0, cut));
  if (head == "hkey_local_machine" || head == "hklm") {
    out.root = HKEY_LOCAL_MACHINE;
    out.rootName = "HKEY_LOCAL_MACHINE";
  } else if (head == "hkey_current_user" || head == "hkcu") {
    out.root = HKEY_CURRENT_USER;
    out.rootName = "HKEY_CURRENT_USER";
  } else {
    return false;
  }
  std::string rest = cut == std::string::npos ? "" : text.substr(cut + 1);
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  out.path = win32::Utf8ToWide(rest);
  return true;
}

std::string Shown(const KeyName& k) {
  return k.path.empty() ? k.rootName : k.rootName + "\\" + win32::WideToUtf8(k.path);
}

// Returns the exit code so that a caller can print and leave in one statement.
int Fail(const std::string& line) {
  tools::ErrorLine(line);
  return 1;
}

int Syntax(const std::string& verb) {
  tools::ErrorLine("ERROR: Invalid syntax.");
  tools::ErrorLine("Type \"REG " + verb + " /?\" for usage.");
  return 1;
}

// ok stays false once a switch is refused. hasValue tells /ve, the unnamed value, from a line with
// no value switch, since value is empty in both cases.
struct Options {
  bool hasValue = false;
  std::string value, type = "REG_SZ", data;
  bool force = false;
  bool ok = true;
};

Options ParseOptions(const std::vector<std::string>& args, std::size_t from) {
  Options o;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string a = tools::Lower(args[i]);
    // Steps i past the argument it consumes, so the loop doesn't read a value as a switch; false
    // when the command line ends first.
    auto next = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "/f") {
      o.force = true;
    } else if (a == "/v") {
      o.hasValue = next(o.value);
      o.ok = o.ok && o.hasValue;
    } else if (a == "/ve") {
      o.hasValue = true;
      o.value.clear();
    } else if (a == "/t") {
      // Once ok is false, the short circuit skips next and the value is read as a switch, which
      // changes nothing because the line is already refused.
      o.ok = o.ok && next(o.type);
      for (char& c : o.type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (a == "/d") {
      o.ok = o.ok && next(o.data);
    } else {
      o.ok = false;
    }
  }
  return o;
}

// RegCreateKeyExW opens an existing key and creates a missing one, so adding the same key twice
// succeeds.
int Add(const KeyName& k, const Options& o) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(k.root, k.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return Fail("ERROR: Access is denied.");
  LSTATUS r = ERROR_SUCCESS;
  // Without /v, /ve or /d text the key alone is made. Data without a name goes to the unnamed
  // value, because o.value is then empty.
  if (o.hasValue || !o.data.empty()) {
    const std::wstring name = win32::Utf8ToWide(o.value);
    if (o.type == "REG_DWORD" || o.type == "REG_QWORD") {
      char* end = nullptr;
      // Base 0 reads 0x10 as 16 and 010 as 8. end stops at the first character that isn't part of
      // the number, so 12x is refused.
      const unsigned long long n = std::strtoull(o.data.c_str(), &end, 0);
      if (o.data.empty() || *end || (o.type == "REG_DWORD" && n > 0xFFFFFFFFULL)) {
        RegCloseKey(key);
        return Fail("ERROR: Invalid syntax. Specify valid numeric value.");
      }
      if (o.type == "REG_DWORD") {
        const DWORD v = static_cast<DWORD>(n);
        r = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
      } else {
        r = RegSetValueExW(key, name.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
      }
    } else if (o.type == "REG_SZ" || o.type == "REG_EXPAND_SZ") {
      const std::wstring w = win32::Utf8ToWide(o.data);
      // The size is in bytes and includes the terminating null: abc takes 4 * sizeof(wchar_t).
      r = RegSetValueExW(key, name.c_str(), 0, o.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ,
                         reinterpret_cast<const BYTE*>(w.c_str()), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    } else {
      RegCloseKey(key);
      return Fail("ERROR: Invalid key name.");
    }
  }
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return Fail("ERROR: Access is denied.");
  tools::Line("The operation completed successfully.");
  return 0;
}

int Delete(const KeyName& k, const Options& o) {
  if (o.hasValue) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(k.root, k.path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return Fail(kMissing);
    const LSTATUS r = RegDeleteValueW(key, win32::Utf8ToWide(o.value).c_str());
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return Fail(kMissing);
  } else {
    HKEY key = nullptr;
    // A bare root such as HKLM is refused here, so a whole root can't be deleted. Opening the key
    // first tells a missing key from a delete that fails.
    if (k.path.empty() || RegOpenKeyExW(k.root, k.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return Fail(kMissing);
    RegCloseKey(key);
    // The key goes together with everything below it.
    if (RegDeleteTreeW(k.root, k.path.c_str()) != ERROR_SUCCESS) return Fail("ERROR: Access is denied.");
  }
  tools::Line("The operation completed successfully.");
  return 0;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_NONE";
  }
}

// Query passes a buffer longer than the value, so size, not data.size(), marks the end. A number
// too short for its type falls through to the hex dump, where the bytes 0A FF print as 0AFF.
std::string DataText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
  char buffer[32];
  if (type == REG_DWORD && size >= 4) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), 4);
    std::snprintf(buffer, sizeof buffer, "0x%x", v);
    return buffer;
  }
  if (type == REG_QWORD && size >= 8) {
    unsigned long long v = 0;
    std::memcpy(&v, data.data(), 8);
    std::snprintf(buffer, sizeof buffer, "0x%llx", v);
    return buffer;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    // The division ignores an incomplete last character, and the loop then strips the stored
    // terminators, so the nulls that close a list aren't shown as \0.
    std::wstring w(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!w.empty() && w.back() == L'\0') w.pop_back();
    std::string text = win32::WideToUtf8(w);
    if (type != REG_MULTI_SZ) return text;
    // reg shows the strings of a list joined by "\0".
    std::string joined;
    for (const char c : text) joined += c == '\0' ? std::string("\\0") : std::string(1, c);
    return joined;
  }
  std::string hex;
  for (DWORD i = 0; i < size; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", data[i]);
    hex += buffer;
  }
  return hex;
}

int Query(const KeyName& k) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(k.root, k.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return Fail(kMissing);
  tools::Line("");
  tools::Line(Shown(k));
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameSize = 16384, type = 0, size = 0;
    // The first call asks only for the type and size, the second fetches the data. nameSize goes
    // in as capacity and comes back as length, so it has to be reset between the two or the second
    // call would see too small a buffer.
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    // The spare wchar_t means the vector is never empty, so data.data() points at real storage
    // even for a value of size 0.
    std::vector<BYTE> data(size + sizeof(wchar_t));
    nameSize = 16384;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    const std::string shownName = nameSize == 0 ? "(Default)" : win32::WideToUtf8(name);
    tools::Line("    " + shownName + "    " + TypeName(type) + "    " + DataText(type, data, size));
  }
  tools::Line("");
  bool anySub = false;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameSize = 256;
    if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    tools::Line(Shown(k) + "\\" + win32::WideToUtf8(name));
    anySub = true;
  }
  // The values already ended with a blank line, so another follows only when sub-keys were
  // printed.
  if (anySub) tools::Line("");
  RegCloseKey(key);
  return 0;
}

}  // namespace

int RunReg(const std::vector<std::string>& args) {
  if (args.size() < 2) return Syntax(args.empty() ? "" : tools::Lower(args[0]) == "add" ? "ADD" : "QUERY");
  const std::string verb = tools::Lower(args[0]);
  KeyName key;
  if (!ParseKey(args[1], key)) return Fail("ERROR: Invalid key name.");
  const Options o = ParseOptions(args, 2);
  if (verb == "add") return o.ok ? Add(key, o) : Syntax("ADD");
  if (verb == "delete") return o.ok ? Delete(key, o) : Syntax("DELETE");
  // A query lists the whole key, so /v and /ve are refused as a syntax error.
  if (verb == "query") return o.ok && !o.hasValue ? Query(key) : Syntax("QUERY");
  return Fail("ERROR: Invalid syntax.");
}

}  // namespace reg
