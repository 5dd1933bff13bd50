/*
 * Acts out three netsh commands: starting a trace, stopping it and listing mobile broadband
 * interfaces. Starting captures nothing; it saves a state entry with the file, size limit, start
 * time and scenarios. Stopping, in a later process, reads that entry, works out from the elapsed
 * time how large the trace should be, and only then writes the trace file and its cabinet. The
 * interface listing shares no state with the other two and is built from the device table.
 */
#include "netsh/netsh_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/file_matches.h"
#include "common/tool_output.h"
#include "common/tool_state.h"
#include "common/tool_words.h"
#include "common/trace_records.h"
#include "win32/device_table.h"
#include "win32/host_facts.h"

namespace fs = std::filesystem;

namespace netsh {

namespace {

// The presence of this entry is what marks a trace as running: Start refuses when it loads, and
// Stop fails when it does not.
constexpr const char* kState = "trace.state";

// Replaces the extension with ".cab", or appends it when there is none. A dot counts only after
// the last separator, so both C:\a.b\trace.etl and C:\a.b\trace give C:\a.b\trace.cab.
std::string CabinetOf(const std::string& etl) {
  const std::size_t dot = etl.find_last_of('.');
  const std::size_t cut = etl.find_last_of("\\/");
  return (dot == std::string::npos || (cut != std::string::npos && dot < cut) ? etl : etl.substr(0, dot)) + ".cab";
}

int Start(const std::vector<std::string>& args) {
  std::string file = "C:\\Windows\\Temp\\NetTraces\\NetTrace.etl";
  std::string scenarios;
  long maxMb = 250;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::size_t eq = args[i].find('=');
    // A word without "=" is a scenario. They are joined with commas, so "A B" and "A,B" are stored
    // alike.
    if (eq == std::string::npos) {
      scenarios += (scenarios.empty() ? "" : ",") + args[i];
      continue;
    }
    const std::string key = tools::Lower(args[i].substr(0, eq));
    const std::string value = args[i].substr(eq + 1);
    // Other keys are accepted and ignored.
    if (key == "tracefile") file = value;
    // atol stops at the first non-digit, so "512M" gives 512; text without a number gives 0, which
    // is raised to 1.
    if (key == "maxsize") maxMb = std::max(1L, std::atol(value.c_str()));
  }
  tools::ToolFolder folder("netsh");
  if (folder.Load(kState)) {
    tools::Line("There is already a tracing session in progress.");
    return 1;
  }
  folder.Save(kState, {{"file", file}, {"max", std::to_string(maxMb)}, {"start", std::to_string(tools::NowMs())},
                       {"scenarios", scenarios.empty() ? "-" : scenarios}});
  tools::Line("");
  tools::Line("Trace configuration:");
  tools::Line("-------------------------------------------------------------------");
  tools::Line("Status:             Running");
  tools::Line("Trace File:         " + file);
  // Append, Circular and Report are fixed text; only the file and the size follow the arguments.
  tools::Line("Append:             Off");
  tools::Line("Circular:           On");
  tools::Line("Max Size:           " + std::to_string(maxMb) + " MB");
  tools::Line("Report:             Off");
  tools::Line("");
  return 0;
}

int Stop() {
  tools::ToolFolder folder("netsh");
  const auto state = folder.Load(kState);
  if (!state) {
    tools::Line("There is no trace session currently in progress.");
    return 1;
  }
  const long long delay = win32::host::FactNumber("Tools", "NetshStopDelayMs", 0);
  // The state entry stays in place during this wait, so the trace still counts as running until
  // the stop goes on.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const std::string file = state->at("file");
  // Whole seconds, and at least 1 even when the trace is stopped at once or the difference is
  // negative.
  const long long seconds = std::max(1LL, (tools::NowMs() - std::atoll(state->at("start").c_str())) / 1000);
  const long long rate = win32::host::FactNumber("Tools", "SessionBytesPerSecond", 4096);
  const long long cap = std::atoll(state->at("max").c_str()) * 1024 * 1024;
  // At 4096 bytes a second, 60 seconds give 245760 bytes, while 10 seconds give 40960 and are
  // raised to the floor of 65536. The cap is applied last; Start stores at least 1 MB, so the
  // floor stays below it.
  const auto bytes = static_cast<std::uint64_t>(std::min(cap, std::max(64LL * 1024, seconds * rate)));
  tools::Line("Merging traces ... done");
  tools::Line("Generating data collection ... done");
  const fs::path native = tools::Native(file);
  std::error_code ec;
  fs::create_directories(native.parent_path(), ec);
  std::vector<tools::TraceProvider> providers;
  for (const auto& s : tools::SplitToolWords(state->at("scenarios"))) {
    tools::TraceProvider p;
    p.name = s;
    // The state holds only scenario names, so the GUID is derived from the name here.
    p.guid = tools::GuidFromName("netsh-scenario-" + s);
    providers.push_back(p);
  }
  // Removed before the file is written, so a failed write ends the trace too: a new start is
  // accepted, and another stop finds nothing in progress.
  folder.Remove(kState);
  // A link at the target path is refused instead of being written through.
  if (tools::IsLink(native) || !tools::WriteTraceFile(native, "NetTrace", providers, bytes)) {
    tools::Line("Failed to write the trace file " + file + ".");
    return 1;
  }
  std::ofstream(tools::Native(CabinetOf(file)), std::ios::binary)
      << std::string("MSCF\0\0\0\0", 8) << "report.etl.xml netsh.txt wlan.txt mbn.txt";
  tools::Line("The trace file and additional troubleshooting information have been compiled as \"" + CabinetOf(file) +
              "\".");
  tools::Line("File location = " + file);
  tools::Line("Tracing session was successfully stopped.");
  return 0;
}

// An empty value counts as missing, so the fallback is used for both.
std::string Property(const win32::devices::DeviceRow& row, const std::string& name, const std::string& fallback) {
  const auto it = row.properties.find(name);
  return it == row.properties.end() || it->second.empty() ? fallback : it->second;
}

int ShowInterfaces() {
  const win32::devices::DeviceTable table = win32::devices::Load();
  // These pointers refer into `table`, which must stay alive and unchanged while they are used.
  std::vector<const win32::devices::DeviceRow*> adapters;
  for (const auto& row : table.devices)
    if (row.present && tools::SameText(row.className, "Net")) adapters.push_back(&row);
  tools::Line("");
  if (adapters.empty()) {
    tools::Line("There is no Mobile Broadband interface on the system.");
    tools::Line("");
    // Having no adapter is a normal answer, not a failure.
    return 0;
  }
  tools::Line("There is " + std::to_string(adapters.size()) + " interface on the system:");
  tools::Line("");
  for (const auto* row : adapters) {
    const tools::Guid guid = tools::GuidFromName(row->instanceId);
    char mac[32];
    // The fixed first byte 02 marks a locally administered unicast address, and the other five
    // bytes come from the GUID. It is printed only when the device has no PhysicalAddress of its
    // own.
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", 0x02, guid[10], guid[11], guid[12], guid[13],
                  guid[14]);
    std::string name = Property(*row, "NetConnectionId", "Cellular");
    tools::Line("    Name               : " + name);
    tools::Line("    Description        : " + (row->friendlyName.empty() ? row->description : row->friendlyName));
    tools::Line("    GUID               : " + tools::Lower(tools::GuidText(guid)));
    tools::Line("    Physical Address   : " + Property(*row, "PhysicalAddress", mac));
    tools::Line("    State              : " + std::string(row->problemCode == 0 ? "Connected" : "Disconnected"));
    tools::Line("    Device type        : Mobile Broadband device is embedded in the system");
    tools::Line("    Cellular class     : GSM");
    tools::Line("    Device Id          : " + Property(*row, "DeviceId", "860000000000000"));
    tools::Line("    Manufacturer       : " + row->manufacturer);
    tools::Line("    Model              : " + Property(*row, "Model", row->description));
    tools::Line("    Firmware Version   : " + Property(*row, "FirmwareVersion", row->driverVersion));
    tools::Line("    Provider Name      : " + Property(*row, "ProviderName", "Operator"));
    tools::Line("    Roaming            : Not roaming");
    tools::Line("    Signal             : 80%");
    tools::Line("");
  }
  return 0;
}

}  // namespace

int RunNetsh(const std::vector<std::string>& args) {
  // The bounds check makes a missing word compare as false, so short command lines fall through to
  // the message at the end.
  auto is = [&](std::size_t i, const char* word) { return i < args.size() && tools::SameText(args[i], word); };
  if (is(0, "trace") && is(1, "start")) return Start(args);
  // The exact word count sends a stop or show command with extra words to "not found", whereas
  // start takes any number of them.
  if (is(0, "trace") && is(1, "stop") && args.size() == 2) return Stop();
  if (is(0, "mbn") && is(1, "show") && (is(2, "interfaces") || is(2, "interface")) && args.size() == 3)
    return ShowInterfaces();
  std::string line;
  for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
  tools::Line("The following command was not found: " + line + ".");
  return 1;
}

}  // namespace netsh
