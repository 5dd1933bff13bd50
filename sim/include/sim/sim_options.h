// The simulator's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
  std::optional<std::string> hostRoot;  // --host-root DIR
  int atCom = 7;                        // --at-com N
  int gnssCom = 8;                      // --gnss-com N
  int metaCom = 9;                      // --meta-com N
  bool noAtService = false;             // --no-at-service: MBIM without the AT device service
  bool noInstaller = false;             // --no-installer: no Uninstall entry of the driver package
  std::optional<std::string> pki;       // --pki DIR: the eUICC's key and certificates
  bool help = false;                    // --help
};

// Returns false with the reason in error for a bad command line.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

extern const char* const kSimUsage;

}  // namespace sim
