// What the simulated module knows about itself: identity, modes and the GNSS
// receiver's power. Shared by all of its ports; only the simulator's one event
// loop thread touches it.
#pragma once

#include <functional>
#include <string>

#include "euicc/euicc.h"

#include "sim/config_url_state.h"
#include "sim/carrier_model.h"
#include "sim/body_sar_model.h"
#include "sim/field_state.h"
#include "sim/function_state.h"
#include "sim/gnss_state.h"
#include "sim/command_faults.h"
#include "sim/network_model.h"
#include "sim/tasar_state.h"
#include "sim/thermal_state.h"
#include "sim/rf_model.h"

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
  TaSarState tasar = TaSarState::Default();  // the TA-SAR function and its tables
  bool metaMode = false;        // META test mode: the AT port does not answer
  FunctionState functions = FunctionState::Default();  // switches, TAS mode, RAT mode and bands
  ThermalState thermal = ThermalState::Default();      // thermal settings, sensors, adapter counts
  RfModel rf = RfModel::Default();  // RF test side and antenna tuner
  Euicc euicc;                  // the card behind AT+CSIM, AT+CCHO, AT+CGLA, AT+CCHC
  ConfigUrlState configUrl;     // the NVM configuration URL and its unlock
  // Asks the simulator to reboot the module shortly, once the reply is out
  // (AT+CFUN=15, at+gttrigcd); the simulator sets it. Empty in a bare model.
  std::function<void()> requestReboot;
  CarrierModel carrier;         // lock, manual, automatic and factory-default carrier
  BodySarState bodySar;         // body SAR switches and tables

  // A freshly powered module.
  static ModuleState Default();
};

// The Luhn check digit of a string of decimal digits ('0'..'9' only), as the
// last digit of an IMEI is computed from the 14 before it.
char LuhnCheckDigit(const std::string& digits);

}  // namespace sim
