/*
 * Reads page settings from one INI path and writes them to another; both start out as the same
 * file in the program folder.
 */
#include "app/ToolConfigFile.h"

#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "win32/ini.h"

CToolConfigFile* CToolConfigFile::GetInstance() {
  static CToolConfigFile* const instance = new CToolConfigFile();
  return instance;
}

// Relies on m_strImportPath being declared before m_strExportPath, since members are initialised
// in declaration order.
CToolConfigFile::CToolConfigFile() : m_strImportPath(DefaultPath()), m_strExportPath(m_strImportPath) {}

CStringW CToolConfigFile::DefaultPath() {
  CStringW path = CTextTools::GetInstance()->AnsiToWide(CStringA(GetProgramFolderA().c_str()));
  path += kFileName;
  return path;
}

CStringW ReadPageSetting(const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[260] = {};
  // A value longer than 259 characters is cut to fit the buffer with its terminator.
  GetPrivateProfileStringW(section, key, L"", buffer, 260, CToolConfigFile::GetInstance()->m_strImportPath.GetString());
  return CStringW(buffer);
}

// An INI entry ends with its line, so a run of line breaks becomes one space: "a\r\n\r\nb" is
// stored as "a b".
CStringW SettingFileValue(const CStringW& value) {
  if (value.FindOneOf(L"\r\n") < 0) return value;
  CStringW joined;
  bool inBreak = false;
  for (int i = 0; i < value.GetLength(); ++i) {
    const wchar_t c = value[i];
    if (c == L'\r' || c == L'\n') {
      if (!inBreak) joined += L' ';
      inBreak = true;
    } else {
      joined += c;
      inBreak = false;
    }
  }
  return joined;
}

void WritePageSetting(const wchar_t* section, const wchar_t* key, const CStringW& value) {
  WritePrivateProfileStringW(section, key, SettingFileValue(value).GetString(),
                             CToolConfigFile::GetInstance()->m_strExportPath.GetString());
}
