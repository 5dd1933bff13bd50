// The simulated module's driver package as the host's installed programs
// list it: one subkey of the machine's Uninstall key (kUninstallKey), written
// with the device table, as the package's installer would have left it. The
// Uninstall key itself is made either way, as every Windows has it.
#pragma once

#include <string>

namespace sim {

inline constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const wchar_t* kDriverPackageSubkey = L"KT590MobileBroadbandDriver";
inline constexpr const wchar_t* kDriverPackageName = L"KT590 Mobile Broadband Driver Package";
inline constexpr const wchar_t* kDriverPackageVersion = L"1.0.2.14";

// Empty on success, else why not.
std::string WriteInstallerEntry(bool withPackage);

}  // namespace sim
