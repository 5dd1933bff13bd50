/*
 * Turns the command line into SimOptions, reading left to right, and holds the usage text. Flags
 * stand alone, while the other options consume the argument after them. Parsing stops at the first
 * error with a message, and options may then be partly filled.
 */
#include "sim/sim_options.h"

#include "sim/order_table.h"

namespace sim {

const char* const kSimUsage =
    "usage: kt590-sim [--host-root DIR] [--at-com N] [--gnss-com N] [--meta-com N] [--no-at-service]\n"
    "                 [--no-installer] [--pki DIR]\n"
    "  --host-root DIR  host root to use (default: $KT590_HOST_ROOT, else a new temporary folder)\n"
    "  --at-com N       COM number of the AT port (default 7)\n"
    "  --gnss-com N     COM number of the GNSS port (default 8)\n"
    "  --meta-com N     COM number of the META port (default 9)\n"
    "  --no-at-service  the MBIM function offers no AT device service\n"
    "  --no-installer   the host shows no installed driver package of the module\n"
    "  --pki DIR        the test chain (kt590-pki make DIR) the eUICC signs with\n";

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later in the line still makes the call fail.
      options.help = true;
      continue;
    }
    if (a == "--no-at-service") {
      options.noAtService = true;
      continue;
    }
    if (a == "--no-installer") {
      options.noInstaller = true;
      continue;
    }
    if (a == "--pki") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--pki needs a folder";
        return false;
      }
      options.pki = args[++i];
      continue;
    }
    // Checked before a value is looked for, so an unknown last argument is reported as unknown and
    // not as lacking a value.
    if (a != "--host-root" && a != "--at-com" && a != "--gnss-com" && a != "--meta-com") {
      error = "unknown argument " + a;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--host-root") {
      if (v.empty()) {
        error = "--host-root needs a folder";
        return false;
      }
      options.hostRoot = v;
    } else if (!ParseInt(v, 1, 255,
                         a == "--at-com" ? options.atCom : a == "--gnss-com" ? options.gnssCom : options.metaCom)) {
      error = a + " takes a COM number from 1 to 255, not " + v;
      return false;
    }
  }
  // Compared after the loop, so that defaults count too and the order of options does not matter:
  // "--at-com 8" alone clashes with the GNSS default of 8.
  if (options.atCom == options.gnssCom || options.metaCom == options.atCom || options.metaCom == options.gnssCom) {
    error = "the AT, GNSS and META ports need different COM numbers";
    return false;
  }
  return true;
}

}  // namespace sim
