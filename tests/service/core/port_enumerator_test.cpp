// The port enumeration over the host's device table: modems and serial ports
// with the numbers taken from their hardware ids, and the record's texts.
#include <gtest/gtest.h>

#include "service/PortEnumerator.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

// Saves a made-up device table under a temporary host root, lets PortEnumerator read it back, and
// checks the order, the numbers and the texts of the records it builds. Row fills every device
// field from a few arguments, so a test varies only class, name, hardware id and COM number. The
// other tests need no table: they call the hardware-id parser and the text helpers directly on a
// PortInfo.
win32::devices::DeviceRow Row(const std::string& cls, const std::string& guid, const std::string& name,
                              const std::string& hwId, int com) {
  win32::devices::DeviceRow row;
  row.instanceId = hwId + "\\" + std::to_string(com);
  row.hardwareIds = {hwId};
  row.friendlyName = name;
  row.description = "desc " + name;
  row.manufacturer = "Maker";
  row.className = cls;
  row.classGuid = guid;
  row.service = "svc";
  row.driverVersion = "1.2.3.4";
  row.comNumber = com;
  row.properties["PortName"] = "COM" + std::to_string(com);
  return row;
}

TEST(PortEnumerator, ListsSerialPortsWithTheirUsbNumbersAndDrivers) {
  testing_support::ScopedHostRoot root;
  win32::devices::DeviceTable table;
  const char* ports = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
  table.devices.push_back(Row("Ports", ports, "KT590 AT (COM7)", "USB\\VID_0E8D&PID_7127&REV_0100&MI_10", 7));
  // This row is missing from the five results: a serial port needs "(COMn)" in its friendly name,
  // even though its PortName property says COM8.
  table.devices.push_back(Row("Ports", ports, "No number port", "USB\\VID_0E8D&PID_7127&MI_11", 8));
  table.devices.push_back(Row("Ports", ports, "Plain (COM9)", "ACPI\\PNP0501", 9));
  table.devices.push_back(Row("Ports", ports, "Ftdi (COM10)", "FTDIBUS\\VID_0403+PID_6001+A1", 10));
  const char* modems = "{4D36E96D-E325-11CE-BFC1-08002BE10318}";
  // Modems are listed without a "(COMn)" in the name; their port text is then the plain COM name,
  // while a serial port's is its friendly name.
  table.devices.push_back(Row("Modem", modems, "KT590 Modem", "USB\\VID_0E8D&PID_7127&MI_03", 12));
  table.devices.push_back(Row("Modem", modems, "Other Modem", "PCI\\VEN_1&DEV_2", 13));
  // The table has to be saved before Refresh, which reads the host's devices and not this object.
  ASSERT_TRUE(win32::devices::Save(table));
  PortEnumerator e;
  EXPECT_TRUE(e.Refresh());
  // The modems first, then the serial ports.
  ASSERT_EQ(e.ports().size(), 5u);
  EXPECT_EQ(e.ports()[0].portText, L"COM12");
  EXPECT_EQ(e.ports()[0].interfaceNumber, 3);
  EXPECT_EQ(e.ports()[1].portName, L"COM13");
  EXPECT_EQ(e.ports()[1].vendorId, 0);  // after a USB modem, a PCI one keeps the defaults
  EXPECT_EQ(e.ports()[1].interfaceNumber, -1);
  const PortInfo& at = e.ports()[2];
  EXPECT_EQ(at.portNumber, 7);
  EXPECT_EQ(at.portName, L"COM7");
  EXPECT_EQ(at.portText, L"KT590 AT (COM7)");
  EXPECT_EQ(at.vendorId, 0x0E8D);
  EXPECT_EQ(at.productId, 0x7127);
  EXPECT_EQ(at.interfaceNumber, 16);  // "10" read as hexadecimal
  EXPECT_EQ(at.service, L"svc");
  EXPECT_EQ(at.manufacturer, L"Maker");
  EXPECT_EQ(at.driverVersion, L"1.2.3.4");
  EXPECT_EQ(e.ports()[3].vendorId, 0);
  EXPECT_EQ(e.ports()[3].interfaceNumber, -1);
  EXPECT_EQ(e.ports()[3].portName, L"COM9");
}

TEST(PortEnumerator, HardwareIdParsing) {
  struct Case {
    const wchar_t* id;
    int vid, pid, mi;
  };
  // The numbers are read only after an upper-case USB or FTDIBUS prefix; PCI and lower-case usb
  // keep 0, 0 and -1. Each part is looked up by itself, so a missing PID leaves 0 while MI_03
  // still gives 3.
  const Case cases[] = {{L"USB\\VID_1234&PID_ABCD&REV_0001&MI_02", 0x1234, 0xABCD, 2},
                        {L"USB\\VID_1234&MI_03", 0x1234, 0, 3},
                        {L"FTDIBUS\\VID_0403&PID_6001+A123", 0x0403, 0x6001, -1},
                        {L"PCI\\VID_1234&PID_5678", 0, 0, -1},
                        {L"usb\\VID_1234&PID_5678", 0, 0, -1}};
  for (const Case& c : cases) {
    PortInfo info;
    ParseHardwareId(c.id, info);
    // The id is stored even when no number is taken from it.
    EXPECT_EQ(info.hardwareId, c.id);
    EXPECT_EQ(info.vendorId, c.vid) << c.id;
    EXPECT_EQ(info.productId, c.pid) << c.id;
    EXPECT_EQ(info.interfaceNumber, c.mi) << c.id;
  }
}

TEST(PortEnumerator, RecordTexts) {
  PortInfo info;
  info.portName = L"COM3";
  info.vendorId = 0xE8D;
  info.productId = 0x7127;
  // Ids are padded to four hexadecimal digits, so 0xE8D becomes 0E8D; the empty serial number and
  // location keep their labels.
  EXPECT_EQ(UsbInfo(info), L"VID_0E8D&PID_7127 SER= LOCATION=");
  EXPECT_EQ(UsbDescription(info), L"COM3");
  info.product = L"KT590";
  EXPECT_EQ(UsbDescription(info), L"KT590");
  info.interfaceName = L"AT";
  // This replaces both the description and the hardware id with the composed texts.
  info.ApplyUsbInfo();
  EXPECT_EQ(info.description, L"KT590 - AT");
  EXPECT_EQ(info.hardwareId, L"VID_0E8D&PID_7127 SER= LOCATION=");
  // Each 16-bit word is one part of the version, highest first: 0001, 0002, 0003, 0004 give
  // 1.2.3.4.
  EXPECT_EQ(FormatDriverVersion(0x0001000200030004ull), L"1.2.3.4");
  // The date counts 100-nanosecond steps from the start of 1601, so this value is about 153,935
  // days.
  EXPECT_EQ(FormatDriverDate(133000000000000000ll), L"2022-06-18");
  EXPECT_EQ(FormatDriverDate(0), L"1601-01-01");  // a driver without a date
}

}  // namespace
