#include "service/ConfigFile.h"

#include <string>

#include "service/InstallDir.h"
#include "win32/ini.h"

void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  const std::wstring path = InstallDir() + L"\\Config\\config.ini";
  WritePrivateProfileStringW(section, key, value, path.c_str());
}
