/*
 * Adds or removes the driver package's entry under the Uninstall key, so that the registry looks
 * as if the package were installed or not. WriteInstallerEntry returns an empty string on success
 * and a message otherwise, and closes the keys it opened.
 */
#include "sim/installer_entry.h"

#include "win32/errors.h"
#include "win32/registry.h"

namespace sim {

namespace {

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size of a REG_SZ value is in bytes and includes the closing null: three letters count as
  // four characters.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

std::string WriteInstallerEntry(bool withPackage) {
  HKEY uninstall = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &uninstall, nullptr) !=
      ERROR_SUCCESS)
    return "cannot make the Uninstall key";
  std::string error;
  if (withPackage) {
    HKEY package = nullptr;
    if (RegCreateKeyExW(uninstall, kDriverPackageSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &package, nullptr) ==
        ERROR_SUCCESS) {
      const std::wstring folder = L"C:\\Program Files\\Quvenda\\KT590 Driver";
      const bool ok = SetText(package, L"DisplayName", kDriverPackageName) &&
                      SetText(package, L"DisplayVersion", kDriverPackageVersion) &&
                      SetText(package, L"Publisher", L"Quvenda") && SetText(package, L"InstallLocation", folder) &&
                      SetText(package, L"UninstallString", L"\"" + folder + L"\\uninstall.exe\"");
      if (!ok) error = "cannot write the driver package's entry";
      RegCloseKey(package);
    } else {
      error = "cannot make the driver package's entry";
    }
  } else {
    // The result is not looked at, so asking for no package when there is no entry still succeeds.
    RegDeleteTreeW(uninstall, kDriverPackageSubkey);
  }
  RegCloseKey(uninstall);
  return error;
}

}  // namespace sim
