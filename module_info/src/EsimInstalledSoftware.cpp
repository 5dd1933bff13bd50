/*
 * Reads the installed programs from the Windows uninstall key and looks up a version by part of a
 * name. Entries are split into programs and updates and cached, so the registry is walked on first
 * use and again on an explicit rescan. One mutex guards the cache, and the lists are handed out as
 * copies.
 */
#include "module_info/EsimInstalledSoftware.h"

#include <vector>

#include "mfc/cwinapp.h"
#include "win32/message_box.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

// A text value read whole, however long (bounded at 64 KiB).
CStringW ReadText(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0 || size > 65536 ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return CStringW();
  // size is in bytes, and registry text may lack its terminator: 10 bytes get 6 characters, the
  // last staying zero.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS)
    return CStringW();
  return CStringW(buffer.data());
}

}  // namespace

// Types other than 1 and 2, negative ones included, get the general package name.
CStringW EsimInstallerFragment(int moduleType) {
  if (moduleType == 1) return L"Q5K7 R+";
  if (moduleType == 2) return L"KT590 Mobile Broadband Driver Package";
  return L"Quvenda Customized Driver Package";
}

void EsimInstalledSoftware::ScanUninstallKey() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Clearing the flag makes ScanOnce walk the registry again; both happen under one lock, so no
  // other caller sees the state between.
  m_scanned = false;
  ScanOnce();
}

// The caller must hold m_lock; locking here again would deadlock, as std::mutex is not recursive.
void EsimInstalledSoftware::ScanOnce() {
  if (m_scanned) return;
  // Set before the key is opened, so a failed open also counts as a scan and the warning does not
  // return at the next lookup.
  m_scanned = true;
  m_programs.clear();
  m_updates.clear();
  HKEY uninstall = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_ALL_ACCESS,
                    &uninstall) != ERROR_SUCCESS) {
    MessageBoxW(nullptr, L"Open Regedit Fail!", nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    // The call overwrites length with the name's length, so the full capacity is set anew for each
    // key.
    DWORD length = 256;
    if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(uninstall, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    SixStringRecord r{ReadText(sub, L"DisplayName"),     ReadText(sub, L"DisplayVersion"),
                      ReadText(sub, L"InstallLocation"), ReadText(sub, L"Publisher"),
                      ReadText(sub, L"InstallLocation"), ReadText(sub, L"UninstallString")};
    RegCloseKey(sub);
    if (r.displayName.IsEmpty()) continue;
    // The key name decides, not the display name: a key KB123 goes to the updates, which
    // FindProgramVersion does not search.
    const bool update = name[0] == L'K' && name[1] == L'B';
    (update ? m_updates : m_programs).push_back(r);
  }
  RegCloseKey(uninstall);
}

CStringW EsimInstalledSoftware::FindProgramVersion(const CStringW& fragment) {
  std::lock_guard<std::mutex> lock(m_lock);
  ScanOnce();
  // An empty fragment would fit whatever name came first, so it gets no version.
  if (fragment.IsEmpty()) return CStringW();
  CStringW wanted = fragment;
  wanted.MakeUpper();
  for (const SixStringRecord& r : m_programs) {
    CStringW name = r.displayName;
    name.MakeUpper();
    if (name.Find(wanted.GetString()) >= 0) return r.displayVersion;
  }
  return CStringW();
}

std::vector<SixStringRecord> EsimInstalledSoftware::Programs() {
  std::lock_guard<std::mutex> lock(m_lock);
  ScanOnce();
  return m_programs;
}

std::vector<SixStringRecord> EsimInstalledSoftware::Updates() {
  std::lock_guard<std::mutex> lock(m_lock);
  ScanOnce();
  return m_updates;
}
