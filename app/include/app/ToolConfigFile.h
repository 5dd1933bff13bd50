// CToolConfigFile: where the simple pages keep their settings. Import buttons
// read the import path, Export buttons write the export path; both start as
// "orvessaCfg.ini" in the program folder and live only in memory (page 101
// replaces them). Only the UI thread uses it.
#pragma once

#include "mfc/cstring.h"

class CToolConfigFile {
 public:
  static constexpr const wchar_t* kFileName = L"orvessaCfg.ini";

  // Created with the default paths on first use, kept until the process ends.
  static CToolConfigFile* GetInstance();

  // The program folder followed by the file name.
  static CStringW DefaultPath();

  CStringW m_strImportPath;
  CStringW m_strExportPath;
  int m_nSimVariant = 1;  // 1: single SIM, single standby; nothing changes it

 private:
  CToolConfigFile();
};

// One key of a page's section, read from the import path: at most 259
// characters, an empty text when the file, section or key is missing.
CStringW ReadPageSetting(const wchar_t* section, const wchar_t* key);

// Writes one key of a page's section to the export path. A value holding line
// breaks (a whole module reply) is written on one line, each run of line
// breaks joined into one blank, so that it cannot break the file into stray
// lines or forge keys; other values are written unchanged.
void WritePageSetting(const wchar_t* section, const wchar_t* key, const CStringW& value);

// The value as it goes into the file.
CStringW SettingFileValue(const CStringW& value);
