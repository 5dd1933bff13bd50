// kt590-sim: the simulated KT590 module. Creates its AT and GNSS ports as
// ptys, lists them in the host's device table, answers AT commands, streams
// NMEA while the GNSS receiver is powered and takes fault orders on its
// control socket. Stops cleanly on SIGTERM or SIGINT.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/sim_options.h"
#include "sim/simulator.h"
#include "sim/stop_signals.h"
#include "win32/host.h"

namespace {

// The host root: --host-root, else $KT590_HOST_ROOT, else a new temporary
// folder (kept afterwards, as programs may have written into it).
bool ChooseHostRoot(const sim::SimOptions& options, std::string& error) {
  std::filesystem::path root;
  if (options.hostRoot) {
    root = *options.hostRoot;
  } else if (const char* env = std::getenv(win32::host::kRootVariable); env && *env) {
    root = env;
  } else {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kt590-sim-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      error = "cannot make a temporary host root";
      return false;
    }
    root = tmpl;
  }
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  root = std::filesystem::absolute(root, ec);
  if (ec || !std::filesystem::is_directory(root, ec)) {
    error = "cannot use host root " + root.string();
    return false;
  }
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimOptions options;
  std::string error;
  if (!sim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "kt590-sim: %s\n%s", error.c_str(), sim::kSimUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(sim::kSimUsage, stdout);
    return 0;
  }
  if (!ChooseHostRoot(options, error)) {
    std::fprintf(stderr, "kt590-sim: %s\n", error.c_str());
    return 1;
  }

  sim::StopSignals signals;
  if (!signals.ok()) {
    std::perror("kt590-sim: signal pipe");
    return 1;
  }
  sim::Simulator simulator(options);
  if (options.pki && !simulator.state().euicc.LoadPki(*options.pki, error)) {
    std::fprintf(stderr, "kt590-sim: %s\n", error.c_str());
    return 1;
  }
  if (!simulator.Start(error)) {
    std::fprintf(stderr, "kt590-sim: %s\n", error.c_str());
    simulator.Shutdown();
    return 1;
  }
  return simulator.Run(signals.fd());
}
