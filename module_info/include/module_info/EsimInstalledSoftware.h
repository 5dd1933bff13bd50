// The programs and updates the host lists as installed (the registry's
// Uninstall key), and the lookup of the module's driver package among them.
#pragma once

#include <mutex>
#include <vector>

#include "mfc/cstring.h"

struct SixStringRecord {
  CStringW displayName, displayVersion, installLocation, publisher, installLocation2, uninstallString;
};

class EsimInstalledSoftware {
 public:
  // Reads the Uninstall key once; a key that cannot be opened gives the box
  // "Open Regedit Fail!" and empty lists.
  void ScanUninstallKey();
  // The DisplayVersion of the first program whose upper-cased name holds
  // the upper-cased fragment; empty for an empty fragment or no match.
  CStringW FindProgramVersion(const CStringW& fragment);
  std::vector<SixStringRecord> Programs();
  std::vector<SixStringRecord> Updates();

 private:
  void ScanOnce();

  std::mutex m_lock;
  bool m_scanned = false;
  std::vector<SixStringRecord> m_programs;
  std::vector<SixStringRecord> m_updates;
};

// The installer name fragment of a module type.
CStringW EsimInstallerFragment(int moduleType);
