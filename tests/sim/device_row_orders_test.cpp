// The simulated module's rows as the service finds them (each port function
// under its own product id, the interface classes, the driver versions) and
// the orders on them: drop and restore of every row, a problem number that
// keeps the node but hides its interfaces, another driver version, and a
// reboot that takes the PCIe function off the bus and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "module_ids/ModuleUsbIds.h"
#include "sim/row_names.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/cfgmgr.h"
#include "win32/devguid.h"
#include "win32/device_table.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using win32::devices::DeviceRow;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rows by what tells them apart in the table.
std::optional<DeviceRow> FindRow(const std::string& row) {
  // The table is loaded anew on every call, so a result shows the rows as they are now. A caller
  // that sends an order has to call again to see its effect.
  for (const auto& d : win32::devices::Load().devices) {
    // The adapter is known by its PCI id and the flash port by its friendly name; the other ports
    // are told apart by COM number: 7 for "at", 8 for "gnss". Any other name falls through to COM
    // 9, which the tests use for "meta", so a new row name needs its own branch here.
    const bool match = row == sim::kAdapterRow ? Holds(d.instanceId, "PCI\\VEN_14C3&DEV_4D75")
                       : row == sim::kFlashRow ? Holds(d.friendlyName, "Flash Port")
                       : row == "at"           ? d.comNumber == 7
                       : row == "gnss"         ? d.comNumber == 8
                                               : d.comNumber == 9;
    if (match) return d;
  }
  return std::nullopt;
}

// Keeps the order of the interfaces, so comparisons with the result check order as well as
// content.
std::vector<std::string> ClassesOf(const DeviceRow& row) {
  std::vector<std::string> out;
  for (const auto& i : row.interfaces) out.push_back(i.classGuid);
  return out;
}

// The interface paths of a class that the Configuration Manager lists.
std::vector<std::string> Listed(const char* classText, ULONG flags) {
  // A failed EXPECT does not leave the function, so the value falls back to a zero GUID rather
  // than reading an empty optional. The local copy is needed because the Configuration Manager
  // calls take a non-const pointer.
  const std::optional<GUID> parsed = win32::ParseGuid(classText);
  EXPECT_TRUE(parsed) << classText;
  GUID guid = parsed.value_or(GUID{});
  ULONG length = 0;
  // Flags 0 asks for the interfaces of present devices and 1 for those of all devices. A failed
  // call gives an empty list, just like a class without interfaces.
  if (CM_Get_Device_Interface_List_SizeW(&length, &guid, nullptr, flags) != CR_SUCCESS) return {};
  // The extra zeroed element guarantees a terminator after the reported length.
  std::vector<wchar_t> list(length + 1, 0);
  if (CM_Get_Device_Interface_ListW(&guid, nullptr, list.data(), length, flags) != CR_SUCCESS) return {};
  std::vector<std::string> out;
  // The buffer holds strings one after another, each with its own terminator, and an empty string
  // ends the list. Adding the length plus one steps to the next path.
  for (const wchar_t* p = list.data(); *p; p += std::wcslen(p) + 1) out.push_back(win32::WideToUtf8(p));
  return out;
}

bool AnyHolds(const std::vector<std::string>& paths, const std::string& part) {
  return std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return Holds(p, part); });
}

// The host root is declared before the simulator, so it is set up before the process starts and is
// removed after the process has gone.
class DeviceRowOrders : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
};

TEST_F(DeviceRowOrders, EachFunctionHasItsOwnIdClassesAndDriverVersion) {
  const std::string gnssId = module_ids::kBuiltInUsbIds[module_ids::kGnssPort];
  const auto gnss = FindRow("gnss");
  ASSERT_TRUE(gnss);
  // The first GUID is the Windows COM port interface class; the GNSS and module port classes
  // follow it.
  EXPECT_EQ(ClassesOf(*gnss), (std::vector<std::string>{"{86E0D1E0-8089-11D0-9CE4-08003E301F73}",
                                                         module_ids::kGnssInterfaceClass,
                                                         module_ids::kModulePortInterfaceClass}));
  for (const auto& i : gnss->interfaces) EXPECT_TRUE(Holds(i.path, gnssId)) << i.path;
  EXPECT_EQ(gnss->driverVersion, sim::kGnssPortDriverVersion);

  const auto adapter = FindRow(sim::kAdapterRow);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->driverVersion, sim::kAdapterDriverVersion);
  EXPECT_TRUE(AnyHolds(Listed(module_ids::kNetInterfaceClass, 0), "PCI#VEN_14C3&DEV_4D75"));
  EXPECT_EQ(FindRow("at")->driverVersion, sim::kPortDriverVersion);
  // The version checks above can tell the GNSS port's driver from the other two only while these
  // constants differ.
  EXPECT_NE(std::string(sim::kAdapterDriverVersion), sim::kGnssPortDriverVersion);
  EXPECT_NE(std::string(sim::kPortDriverVersion), sim::kGnssPortDriverVersion);

  // A module in download mode: the flash port, under its own id.
  EXPECT_FALSE(FindRow(sim::kFlashRow));
  const std::string flashId = module_ids::kBuiltInUsbIds[module_ids::kFlashPort];
  // Asking with flag 1 shows that the flash port is unknown even among devices that are not
  // present, until the restore order adds it.
  EXPECT_FALSE(AnyHolds(Listed(module_ids::kModulePortInterfaceClass, 1), flashId));
  ASSERT_EQ(simulator.Order("restore flash"), "ok");
  const auto flash = FindRow(sim::kFlashRow);
  ASSERT_TRUE(flash);
  EXPECT_EQ(ClassesOf(*flash), std::vector<std::string>{module_ids::kModulePortInterfaceClass});
  EXPECT_TRUE(AnyHolds(Listed(module_ids::kModulePortInterfaceClass, 0), flashId));
  EXPECT_EQ(flash->driverVersion, sim::kPortDriverVersion);
}

// Each row goes through the same cycle: present, dropped, a second drop refused, restored, a
// second restore refused. The flash port is absent at the start and is restored once first so that
// it can join the cycle.
TEST_F(DeviceRowOrders, EveryRowIsDroppedAndRestored) {
  struct Case {
    const char* row;
    bool atStart;
    const char* noun;  // how the replies name it
  };
  // The replies call the adapter a "row" and the others a "port", so the noun is part of each
  // case.
  for (const Case c : {Case{sim::kAdapterRow, true, "row"}, Case{sim::kFlashRow, false, "port"},
                       Case{"at", true, "port"}, Case{"gnss", true, "port"}, Case{"meta", true, "port"}}) {
    SCOPED_TRACE(c.row);
    const std::string row = c.row;
    const std::string noun = c.noun;
    EXPECT_EQ(FindRow(row).has_value(), c.atStart);
    if (!c.atStart) {
      ASSERT_EQ(simulator.Order("restore " + row), "ok");
    }
    ASSERT_EQ(simulator.Order("drop " + row), "ok");
    EXPECT_FALSE(FindRow(row));
    EXPECT_EQ(simulator.Order("drop " + row), "error " + noun + " " + row + " is already dropped");
    ASSERT_EQ(simulator.Order("restore " + row), "ok");
    EXPECT_TRUE(FindRow(row));
    EXPECT_EQ(simulator.Order("restore " + row), "error " + noun + " " + row + " is present");
  }
  // The adapter comes back with the MBIM endpoint it left with.
  const auto adapter = FindRow(sim::kAdapterRow);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->interfaces.size(), 3u);
}

TEST_F(DeviceRowOrders, AProblemKeepsTheNodeButListsItsInterfacesOnlyAmongAllDevices) {
  const std::string gnssId = module_ids::kBuiltInUsbIds[module_ids::kGnssPort];
  // The row stays present with its code, so a lookup by COM number still finds it; what changes is
  // the list of active interfaces.
  ASSERT_EQ(simulator.Order("problem gnss 22"), "ok");
  const auto gnss = FindRow("gnss");
  ASSERT_TRUE(gnss);
  EXPECT_TRUE(gnss->present);
  EXPECT_EQ(gnss->problemCode, 22u);
  for (const char* cls : {module_ids::kGnssInterfaceClass, module_ids::kModulePortInterfaceClass}) {
    EXPECT_FALSE(AnyHolds(Listed(cls, 0), gnssId)) << cls;
    EXPECT_TRUE(AnyHolds(Listed(cls, 1), gnssId)) << cls;
  }
  // The host keeps what it made of the row while the device is away.
  ASSERT_EQ(simulator.Order("driver gnss 9.8.7.6"), "ok");
  // The problem code and the driver version are set before the drop, so finding both after the
  // restore shows that neither was reset with the row.
  ASSERT_EQ(simulator.Order("drop gnss"), "ok");
  ASSERT_EQ(simulator.Order("restore gnss"), "ok");
  EXPECT_EQ(FindRow("gnss")->problemCode, 22u);
  EXPECT_EQ(FindRow("gnss")->driverVersion, "9.8.7.6");

  // Code 0 clears the problem, and the interfaces are listed as active again.
  ASSERT_EQ(simulator.Order("problem gnss 0"), "ok");
  EXPECT_EQ(FindRow("gnss")->problemCode, 0u);
  EXPECT_TRUE(AnyHolds(Listed(module_ids::kGnssInterfaceClass, 0), gnssId));
  // A problem ordered for an absent row applies when it comes.
  ASSERT_EQ(simulator.Order("problem flash 10"), "ok");
  // Ordering a problem does not bring an absent row in; the code waits until the restore.
  EXPECT_FALSE(FindRow(sim::kFlashRow));
  ASSERT_EQ(simulator.Order("restore flash"), "ok");
  EXPECT_EQ(FindRow(sim::kFlashRow)->problemCode, 10u);
  ASSERT_EQ(simulator.Order("driver pcie 4.0.0.1"), "ok");
  EXPECT_EQ(FindRow(sim::kAdapterRow)->driverVersion, "4.0.0.1");
}

// The flash port is restored first so that the reboot has a download mode to leave; it must be
// gone at the end.
TEST_F(DeviceRowOrders, ARebootTakesTheAdapterAwayAndBringsItBack) {
  ASSERT_EQ(simulator.Order("restore flash"), "ok");
  // The order is sent from a second thread because the adapter's absence has to be seen while the
  // reboot is still running. The async policy matters: a deferred call would not start until
  // get(), after the loop below had finished.
  auto reboot = std::async(std::launch::async, [&] { return simulator.Order("reboot"); });
  bool adapterLeft = false;
  const auto end = std::chrono::steady_clock::now() + 5s;
  // Polls every 5 ms for at most 5 s, so a reboot that never removes the adapter fails the check
  // instead of hanging the loop.
  while (!adapterLeft && std::chrono::steady_clock::now() < end) {
    adapterLeft = !FindRow(sim::kAdapterRow);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(adapterLeft);
  // Waits for the reply before looking at the rows again, since the adapter is expected back once
  // the order has answered.
  EXPECT_EQ(reboot.get(), "ok");
  const auto adapter = FindRow(sim::kAdapterRow);
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->interfaces.size(), 3u) << "the NET, MBIM endpoint and control interfaces";
  EXPECT_TRUE(AnyHolds(Listed(module_ids::kNetInterfaceClass, 0), "PCI#VEN_14C3&DEV_4D75"));
  EXPECT_TRUE(FindRow("at") && FindRow("gnss") && FindRow("meta"));
  EXPECT_FALSE(FindRow(sim::kFlashRow)) << "the module comes back out of download mode";
}

// The replies separate three kinds of refusal: missing arguments give the usage, a bad code gives
// its range, and a name can be unknown or belong to a port that is switched off. A code of -1 is
// refused rather than wrapped to a large positive number.
TEST_F(DeviceRowOrders, RefusesBadRowOrders) {
  struct Case {
    const char* order;
    const char* reply;
  } cases[] = {
      {"drop modem", "error unknown row modem"},
      {"restore", "error usage: restore <row>"},
      {"problem gnss", "error usage: problem <row> <code>"},
      {"problem gnss x", "error problem takes 0 to 65535"},
      {"problem gnss -1", "error problem takes 0 to 65535"},
      {"problem modem 10", "error unknown row modem"},
      {"driver gnss", "error usage: driver <row> <version>"},
      {"driver modem 1.0", "error unknown row modem"},
      {"drop debug-md", "error port debug-md is switched off"},
      {"restore debug-md", "error port debug-md is switched off"},
  };
  for (const auto& c : cases) EXPECT_EQ(simulator.Order(c.order), c.reply) << c.order;
  EXPECT_EQ(simulator.Order("DROP PCIE"), "ok") << "rows ignore case";
}

}  // namespace
