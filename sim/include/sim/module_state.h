// What the simulated module knows about itself: identity, modes and the GNSS
// receiver's power. Shared by all of its ports; only the simulator's one event
// loop thread touches it.
#pragma once

#include <string>

#include "sim/body_sar_model.h"
#include "sim/field_state.h"
#include "sim/gnss_state.h"
#include "sim/command_faults.h"
#include "sim/network_model.h"

namespace sim {

struct ModuleState {
  std::string manufacturer;
  std::string model;
  std::string firmware;         // AT+CGMR
  std::string hardware;         // ATI9
  std::string imei;             // 15 digits, the last a Luhn check digit
  std::string serial;           // AT+CFSN
  int iotService = 1;           // AT+GTPCIOTEN: 1 enabled, 0 disabled
  int serviceMode = 1;          // first value of AT+GTDEVMODE: 0 factory, 1 default, 2 IoT service
  int deviceMode = 0;           // second value of AT+GTDEVMODE
  std::string cfgElemVersion;   // AT+GTCFGELEMVER, "<variant>.<rest>"
  std::string custDataVersion;  // AT+GTCUSTDATAVER
  bool gnssPower = false;       // AT+GTGPSPOWER
  GnssState gnss;               // the receiver's settings, certificates and fix model
  FieldState fields;            // data call, clock, functionality, SIM
  NetworkPreset network = NetworkPreset::kEndc;  // "set network"
  CommandFaults commandFaults;  // "fail" and "answer"
  bool metaMode = false;        // META test mode: the AT port does not answer
  BodySarState bodySar;         // body SAR switches and tables

  // A freshly powered module.
  static ModuleState Default();
};

// The Luhn check digit of a string of decimal digits ('0'..'9' only), as the
// last digit of an IMEI is computed from the 14 before it.
char LuhnCheckDigit(const std::string& digits);

}  // namespace sim
