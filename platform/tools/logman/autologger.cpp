/*
 * Keeps autologger configurations as registry keys and turns them into running sessions at boot.
 * Create, update and delete each work on the key named after the command's session, print a
 * message on failure and return a Windows error number as exit code. The boot pass reads back the
 * same values and provider sub-keys, with fallbacks for missing ones, and hands each enabled entry
 * to the session store. The registry is the only link between the two sides, so value names and
 * types must match in both.
 */
#include "logman/autologger.h"

#include <filesystem>

#include "common/tool_output.h"
#include "common/tool_words.h"
#include "logman/logman_verbs.h"
#include "logman/session_store.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace logman {

namespace {

std::wstring KeyOf(const std::string& name) { return std::wstring(kAutologgerKey) + L"\\" + win32::Utf8ToWide(name); }

void SetDword(HKEY key, const wchar_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void SetText(HKEY key, const wchar_t* name, const std::string& value) {
  const std::wstring w = win32::Utf8ToWide(value);
  // The size is in bytes and includes the terminator: "abc" is stored as 4 * sizeof(wchar_t)
  // bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                 static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
}

// A value that is missing or of another type gives the fallback, so callers cannot tell the two
// apart.
DWORD GetDword(HKEY key, const wchar_t* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return fallback;
  return value;
}

std::string GetText(HKEY key, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  // One character is held back from the zeroed buffer, so the text stays terminated even if the
  // stored value has no terminator. A value too long for the buffer makes the query fail and gives
  // an empty string.
  DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return win32::WideToUtf8(buffer);
}

void WriteProviders(HKEY session, const std::vector<tools::TraceProvider>& providers) {
  for (const auto& p : providers) {
    HKEY sub = nullptr;
    // Creates the sub-key or opens an existing one, so writing the same provider again replaces
    // its settings, and providers not in the list keep theirs.
    if (RegCreateKeyExW(session, win32::Utf8ToWide(tools::GuidText(p.guid)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &sub, nullptr) != ERROR_SUCCESS)
      continue;
    SetDword(sub, L"Enabled", 1);
    SetDword(sub, L"EnableLevel", static_cast<DWORD>(p.level));
    const unsigned long long keywords = p.keywords;
    RegSetValueExW(sub, L"MatchAnyKeyword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&keywords), sizeof keywords);
    SetDword(sub, L"EnableProperty", 0);
    RegCloseKey(sub);
  }
}

// The caller closes the returned key; null means it could not be opened.
HKEY Open(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

}  // namespace

int CreateAutologger(const Command& c) {
  // Checked first because RegCreateKeyExW would open an existing key without complaint and its
  // values would be overwritten.
  if (HKEY existing = Open(c.name)) {
    RegCloseKey(existing);
    Fail("Cannot create a file when that file already exists.");
    return 183;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(c.name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    Fail("Access is denied.");
    return 5;
  }
  // The default is a bare file name; BootAutologgers puts such names under the System32 folder.
  SetText(key, L"FileName", c.output.empty() ? c.name + ".etl" : c.output);
  SetDword(key, L"MaxFileSize", static_cast<DWORD>(c.maxMb ? *c.maxMb : 100));
  SetDword(key, L"MinimumBuffers", static_cast<DWORD>(c.minBuffers));
  SetDword(key, L"MaximumBuffers", static_cast<DWORD>(c.maxBuffers));
  SetDword(key, L"BufferSize", static_cast<DWORD>(c.bufferKb));
  SetDword(key, L"FlushTimer", static_cast<DWORD>(c.flushSeconds));
  // Any clock other than "perf" or "cycle", including none at all, is stored as 2.
  SetDword(key, L"ClockType", c.clock == "perf" ? 1 : c.clock == "cycle" ? 3 : 2);
  SetDword(key, L"LogFileMode", c.mode == "localsequencenewfile" ? 0x1 : 0x2);
  SetDword(key, L"Start", 1);
  SetText(key, L"Guid", tools::GuidText(tools::GuidFromName("Autologger\\" + c.name)));
  WriteProviders(key, c.providers);
  RegCloseKey(key);
  return 0;
}

int UpdateAutologger(const Command& c) {
  HKEY key = Open(c.name);
  if (!key) {
    Fail("Data Collector Set was not found.");
    return 2;
  }
  // Only providers are written; the session's own values stay as they were created.
  WriteProviders(key, c.providers);
  RegCloseKey(key);
  return 0;
}

int DeleteAutologger(const Command& c) {
  HKEY key = Open(c.name);
  if (!key) {
    Fail("Data Collector Set was not found.");
    return 2;
  }
  // The key was opened only to tell a missing set from a failed delete, and the handle is closed
  // before the tree is removed.
  RegCloseKey(key);
  if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, KeyOf(c.name).c_str()) != ERROR_SUCCESS) {
    Fail("Access is denied.");
    return 5;
  }
  return 0;
}

int BootAutologgers() {
  HKEY all = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAutologgerKey, 0, KEY_READ, &all) != ERROR_SUCCESS) return 0;
  int started = 0;
  // Held until the function returns, across the whole enumeration and every start.
  StoreLock lock;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // Reset on each pass because RegEnumKeyExW replaces it with the length of the name it
    // returned.
    DWORD size = 256;
    if (RegEnumKeyExW(all, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExW(all, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    // A configuration whose Start is missing or not 1 is passed over.
    if (GetDword(key, L"Start", 0) == 1) {
      std::vector<tools::TraceProvider> providers;
      for (DWORD k = 0;; ++k) {
        wchar_t guid[64];
        DWORD guidSize = 64;
        if (RegEnumKeyExW(key, k, guid, &guidSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, guid, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        tools::TraceProvider p;
        p.name = win32::WideToUtf8(guid);
        tools::ParseGuid(p.name, p.guid);
        p.level = static_cast<int>(GetDword(sub, L"EnableLevel", 0));
        unsigned long long keywords = 0;
        DWORD kwSize = sizeof keywords, type = 0;
        if (RegQueryValueExW(sub, L"MatchAnyKeyword", nullptr, &type, reinterpret_cast<BYTE*>(&keywords), &kwSize) ==
            ERROR_SUCCESS)
          p.keywords = keywords;
        providers.push_back(p);
        RegCloseKey(sub);
      }
      std::string file = GetText(key, L"FileName");
      // "boot.etl" becomes "C:\Windows\System32\boot.etl", while a name with a slash, backslash or
      // colon is used as written.
      if (file.find_first_of("\\/:") == std::string::npos) file = "C:\\Windows\\System32\\" + file;
      // The session is circular unless LogFileMode is exactly 1. A start that fails is left out of
      // the count and the loop goes on with the next key.
      if (StartSession(win32::WideToUtf8(name), file, GetDword(key, L"LogFileMode", 2) != 0x1,
                       static_cast<long>(GetDword(key, L"MaxFileSize", 100)), providers) == 0)
        ++started;
    }
    RegCloseKey(key);
  }
  RegCloseKey(all);
  return started;
}

}  // namespace logman
