// The COM ports present on the machine, those installed as modems and those
// of the serial-port class, as records with their numbers, names, the
// device's descriptions, its hardware id with the USB vendor, product and
// interface numbers taken from it, its driver service and its driver's
// provider, version and date. No operation of the service calls it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

struct PortInfo {
  int portNumber = 0;
  std::wstring portText;
  std::wstring portName;
  std::wstring description = L"n/a";
  std::wstring hardwareId = L"n/a";
  int vendorId = 0;
  int productId = 0;
  int interfaceNumber = -1;
  std::wstring serialNumber;
  std::wstring manufacturer;
  std::wstring location;
  std::wstring product;
  std::wstring interfaceName;
  std::wstring service;
  std::wstring driverProvider;
  std::wstring driverVersion;
  std::wstring driverDate;

  // description = UsbDescription, hardwareId = UsbInfo of the record.
  void ApplyUsbInfo();
};

class PortEnumerator {
 public:
  // Empties the list, lists the modems, then the serial ports; always true.
  bool Refresh();
  // Append what they find; false only when the device list cannot be had.
  bool EnumerateModems();
  bool EnumeratePorts();
  const std::vector<PortInfo>& ports() const { return ports_; }

 private:
  std::vector<PortInfo> ports_;
};

// Fills hardwareId and, for a USB or FTDIBUS id, the numbers in it.
void ParseHardwareId(const std::wstring& hardwareId, PortInfo& info);
std::wstring UsbDescription(const PortInfo& info);
std::wstring UsbInfo(const PortInfo& info);
std::wstring FormatDriverVersion(std::uint64_t version);
std::wstring FormatDriverDate(std::int64_t fileTime);
