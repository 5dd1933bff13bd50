#include "service/MbimResponseLog.h"

#include <cstdio>

#include "service/InstallDir.h"

std::string MbimResponseLogPath() { return InstallPath(L"\\log.txt"); }

void ClearMbimResponseLog() {
  if (std::FILE* f = std::fopen(MbimResponseLogPath().c_str(), "wb")) std::fclose(f);
}
