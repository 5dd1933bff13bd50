// The program's entry: the network-adapter requirement, then "install",
// "remove", "debugport on|off 0|1 <ports>", the service start by the service
// manager (no argument) or the usage text.
#pragma once

#include <string>

#include "win32/types.h"

// One bit a modem debug port.
enum DebugPortMask : DWORD {
  kPortAt = 1,
  kPortMd = 2,
  kPortSap = 4,
  kPortAdb = 8,
  kPortNpt = 16,
  kPortMeta = 32,
  kPortFullRam = 64,
  kPortGnss = 128,
  kPortGnssTest = 256,
  kPortsAll = 447,  // every port but the full RAM dump port
};

inline constexpr const wchar_t* kCommandLineVersion = L"Commandline 5.0.6";

int wmain(int argc, wchar_t** argv);
void PrintUsage();
void SvcInstall();
void SvcRemove();
// The mask of a port list ("All", or names joined by commas; only the first
// eight are looked at); false on a name that is not a port name or "Empty".
bool ParseDebugPortList(const std::wstring& list, DWORD* mask);
