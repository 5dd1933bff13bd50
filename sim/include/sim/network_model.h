// The network the simulated module is attached to, as the network page reads
// it: a preset ("endc" by default, "lte", "umts", "none") that decides the
// replies of the registration, signal, operator, context, cell and carrier
// aggregation commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct ModuleState;

enum class NetworkPreset { kEndc, kLte, kUmts, kNone };

// "endc", "lte", "umts" or "none" into the state; empty on success, else why not.
std::string SetNetworkPreset(ModuleState& state, std::string_view name);

// The information lines of each command in the state's preset.
namespace network {
std::vector<std::string> Cesq(const ModuleState& s);
std::vector<std::string> Cops(const ModuleState& s);
std::vector<std::string> Cgdcont(const ModuleState& s);
// Empty for a context the module does not have.
std::vector<std::string> Cgpaddr(const ModuleState& s, int cid);
std::vector<std::string> Cireg(const ModuleState& s);
std::vector<std::string> Cgcontrdp(const ModuleState& s);
std::vector<std::string> Edmfapp(const ModuleState& s);
std::vector<std::string> Gtccinfo(const ModuleState& s);
std::vector<std::string> Gtcainfo(const ModuleState& s);
std::vector<std::string> Creg(const ModuleState& s);
std::vector<std::string> Cgreg(const ModuleState& s);
std::vector<std::string> Cscon(const ModuleState& s);
// The four lines of profiles 4k to 4k+3 of tuner i, value j.
std::vector<std::string> AntennaMipi(int i, int j, int k);
// The second-to-last dotted number of the firmware text (0 without one).
int FirmwareMinor(const std::string& firmware);
}  // namespace network

}  // namespace sim
