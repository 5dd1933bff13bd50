/*
 * Splits a received line into a command name and its argument text, and maps names to handlers
 * without regard to case. Register and Find upper-case the name in the same way, so neither side
 * has to agree on spelling. Two builders fill a table through the Register calls of the command
 * groups, the second with the basic and GNSS groups alone.
 */
#include "sim/at_command_table.h"

#include <cctype>

#include "sim/basic_commands.h"
#include "sim/customizer_commands.h"
#include "sim/esim_commands.h"
#include "sim/carrier_commands.h"
#include "sim/body_sar_commands.h"
#include "sim/field_commands.h"
#include "sim/gnss_commands.h"
#include "sim/identity_commands.h"
#include "sim/network_commands.h"
#include "sim/tasar_commands.h"
#include "sim/thermal_commands.h"
#include "sim/rf_commands.h"

namespace sim {

namespace {

// toupper is undefined for a negative char, hence the cast to unsigned char first.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ParsedCommand SplitCommand(std::string_view line) {
  // A name in the vendor's form ends at its opening bracket:
  // "at@sec:code_verify(3,{...})", "at@nvm:store_nvm_sync(cal_ght_mqtt)".
  const std::size_t end = line.find_first_of("=?(");
  if (end == std::string_view::npos) return {Upper(line), {}};
  // Blanks between the name and "=" belong to neither ("AT+ERFTX = 0, 1").
  std::size_t nameEnd = end;
  while (nameEnd > 0 && (line[nameEnd - 1] == ' ' || line[nameEnd - 1] == '\t')) --nameEnd;
  // The separator stays at the head of the arguments, so a handler can tell "?", "=?" and "=1"
  // apart.
  return {Upper(line.substr(0, nameEnd)), line.substr(end)};
}

// A later registration under the same name replaces the earlier one.
void CommandTable::Register(std::string_view name, AtHandler handler) { handlers_[Upper(name)] = std::move(handler); }

// The pointer leads into the table, so it must not outlive it.
const AtHandler* CommandTable::Find(std::string_view name) const {
  const auto it = handlers_.find(Upper(name));
  return it == handlers_.end() ? nullptr : &it->second;
}

CommandTable BuildAtPortCommands() {
  CommandTable table;
  RegisterBasicCommands(table);
  RegisterIdentityCommands(table);
  RegisterGnssCommands(table);
  RegisterFieldCommands(table);
  RegisterNetworkCommands(table);
  RegisterTaSarCommands(table);
  RegisterThermalCommands(table);
  RegisterCustomizerCommands(table);
  RegisterRfCommands(table);
  RegisterTunerCommands(table);
  RegisterEsimCommands(table);
  RegisterCarrierCommands(table);
  RegisterBodySarCommands(table);
  return table;
}

CommandTable BuildGnssPortCommands() {
  CommandTable table;
  RegisterBasicCommands(table);
  RegisterGnssCommands(table);
  return table;
}

}  // namespace sim
