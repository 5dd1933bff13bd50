/*
 * Drives the device setup calls against a device table that the tests write themselves. Row
 * builders make the devices, the fixture saves them under a host root, and a device information
 * set made from that table hands out the members through which properties, interfaces, drivers and
 * keys are read. A set keeps the rows it was made with, whereas registry keys follow the table as
 * last saved, so it matters whether a save comes before or after a set is made. Failing calls are
 * checked through GetLastError, which has to be read before the next call. The GUID text test at
 * the end needs no table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/setupapi.h"
#include "win32/text.h"

namespace {

using win32::devices::DeviceRow;

// Used both as the class of a port's interface and as the tail of its path, so the two can't drift
// apart.
const std::string kComPort = win32::FormatGuid(GUID_DEVINTERFACE_COMPORT);

// A zeroed structure with its cbSize set.
template <class T>
T Sized() {
  // The calls compare cbSize with the size they expect and refuse other values, so a merely zeroed
  // structure would fail. Structures with a variable tail don't fit here, as their buffer must be
  // larger than the type.
  T t{};
  t.cbSize = sizeof t;
  return t;
}

// Builds a port whose identity depends on mi alone, so two rows with the same mi are the same
// device even when com differs. Port("AT", 7, 2) gives the instance id
// USB\VID_0E8D&PID_7127&MI_02\7&1B6E0D42&0&0002 and the friendly name "KT590 AT Port (COM7)". mi
// has to be a single digit, because the zeros before it are fixed text.
DeviceRow Port(const std::string& kind, int com, int mi) {
  DeviceRow row;
  const std::string usb = "VID_0E8D&PID_7127&MI_0" + std::to_string(mi);
  const std::string inst = "7&1B6E0D42&0&000" + std::to_string(mi);
  row.instanceId = "USB\\" + usb + "\\" + inst;
  row.hardwareIds = {"USB\\" + usb + "&REV_0100", "USB\\" + usb};
  row.compatibleIds = {"USB\\Class_02"};
  row.friendlyName = "KT590 " + kind + " Port (COM" + std::to_string(com) + ")";
  row.description = "KT590 " + kind + " Port";
  row.className = "Ports";
  row.classGuid = win32::FormatGuid(GUID_DEVCLASS_PORTS);
  row.service = "qvusbser";
  row.manufacturer = "Quvenda";
  row.driverVersion = "1.0.2.14";
  row.comNumber = com;
  // The path repeats the instance id with # in place of the backslashes, then adds the interface
  // GUID.
  row.interfaces.push_back({kComPort, "\\\\?\\USB#" + usb + "#" + inst + "#" + kComPort, "/dev/pts/9"});
  return row;
}

// A device that is no port: it has no COM number, and its interface is of the network class. The
// tests use it for what ports lack, such as the PCI enumerator and a location.
DeviceRow Adapter() {
  DeviceRow row;
  row.instanceId = "PCI\\VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00\\4&2C8A91F3&0&00E0";
  row.hardwareIds = {"PCI\\VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00"};
  row.friendlyName = "KT590 5G Mobile Broadband Device";
  row.className = "Net";
  row.classGuid = "{4d36e972-e325-11ce-bfc1-08002be10318}";  // lower case, as some writers put it
  row.service = "qvwwanpcie";
  row.properties["LocationInformation"] = "PCI bus 4, device 0, function 0";
  const std::string net = win32::FormatGuid(GUID_DEVINTERFACE_NET);
  row.interfaces.push_back({net, "\\\\?\\PCI#VEN_14C3&DEV_4D75#4&2C8A91F3&0&00E0#" + net, ""});
  return row;
}

// Has neither an interface nor a COM number; its port name comes from the PortName property. The
// lower case is deliberate input: the tests expect the name back unchanged.
DeviceRow Modem() {
  DeviceRow row;
  row.instanceId = "USB\\VID_0E8D&PID_7127&MI_05\\7&1B6E0D42&0&0005";
  row.friendlyName = "KT590 Modem";
  row.className = "Modem";
  row.classGuid = win32::FormatGuid(GUID_DEVCLASS_MODEM);
  row.properties["PortName"] = "com12";
  return row;
}

// The default table: a started AT port, an absent GNSS port, a port that
// failed to start, the network adapter and a modem.
std::vector<DeviceRow> DefaultRows() {
  // The tests pick rows by position, from 0 for the AT port to 4 for the modem, so a new row
  // belongs at the end and changes the expected lists.
  DeviceRow gnss = Port("QUVE GNSS", 9, 4);
  gnss.present = false;
  DeviceRow broken = Port("Diagnostics", 11, 3);
  // Still present, but not started: it shows up in lists of present devices, while its interface
  // counts as inactive.
  broken.problemCode = 10;
  return {Port("AT", 7, 2), gnss, broken, Adapter(), Modem()};
}

class SetupApiTest : public ::testing::Test {
 protected:
  void SetUp() override { Save(DefaultRows()); }

  // Replaces the whole table, so rows not passed in are gone. The assertion leaves only this
  // helper, not the calling test.
  void Save(std::vector<DeviceRow> rows) {
    table_.devices = std::move(rows);
    ASSERT_TRUE(win32::devices::Save(table_));
  }

  // The instance ids of a set, in enumeration order.
  static std::vector<std::string> Ids(HDEVINFO set) {
    std::vector<std::string> ids;
    SP_DEVINFO_DATA info = Sized<SP_DEVINFO_DATA>();
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
      char id[260];
      EXPECT_TRUE(SetupDiGetDeviceInstanceIdA(set, &info, id, sizeof id, nullptr));
      ids.emplace_back(id);
    }
    // Tells a normal end of the list from a loop that stopped on another error, such as a bad
    // handle. The failed enumeration must stay the last call before this check.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    return ids;
  }

  // The set's member with that instance id.
  static SP_DEVINFO_DATA Member(HDEVINFO set, const std::string& id) {
    // Compares ids exactly, including case. The failure below is a non-fatal one, because an
    // assertion that returns can't be used in a function with a result; the test then goes on with
    // a member that is not the one asked for.
    SP_DEVINFO_DATA info = Sized<SP_DEVINFO_DATA>();
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
      char buf[260];
      if (SetupDiGetDeviceInstanceIdA(set, &info, buf, sizeof buf, nullptr) && id == buf) return info;
    }
    ADD_FAILURE() << "no member " << id;
    return info;
  }

  testing_support::ScopedHostRoot root_;
  win32::devices::DeviceTable table_;
};

TEST_F(SetupApiTest, ClassDevicesFollowClassEnumeratorAndPresence) {
  const auto rows = DefaultRows();
  const std::string at = rows[0].instanceId, gnss = rows[1].instanceId, broken = rows[2].instanceId;
  const std::string net = rows[3].instanceId, modem = rows[4].instanceId;
  // The GUID names a setup class, or an interface class once DIGCF_DEVICEINTERFACE is set.
  // DIGCF_PRESENT changes meaning with it: for devices it drops the absent row, for interfaces it
  // wants an active one, so the failed port drops out as well. The enumerator may be a bus name or
  // a full instance id, in either letter case. The modem is missing from the last case because it
  // has no interface.
  struct Case {
    const char* name;
    const GUID* guid;
    const wchar_t* enumerator;
    DWORD flags;
    std::vector<std::string> ids;
  } cases[] = {
      {"all present", nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES, {at, broken, net, modem}},
      {"all, absent too", nullptr, nullptr, DIGCF_ALLCLASSES, {at, gnss, broken, net, modem}},
      {"present ports", &GUID_DEVCLASS_PORTS, nullptr, DIGCF_PRESENT, {at, broken}},
      {"ports", &GUID_DEVCLASS_PORTS, nullptr, 0, {at, gnss, broken}},
      {"lower-case class GUID in the table", &GUID_DEVCLASS_NET, nullptr, DIGCF_PRESENT, {net}},
      {"by enumerator", nullptr, L"pci", DIGCF_ALLCLASSES, {net}},
      {"active COM interfaces", &GUID_DEVINTERFACE_COMPORT, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, {at}},
      {"COM interfaces", &GUID_DEVINTERFACE_COMPORT, nullptr, DIGCF_DEVICEINTERFACE, {at, gnss, broken}},
      {"one device's interfaces", &GUID_DEVINTERFACE_COMPORT, L"usb\\vid_0e8d&pid_7127&mi_04\\7&1b6e0d42&0&0004",
       DIGCF_DEVICEINTERFACE, {gnss}},
      {"devices with active interfaces", nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE,
       {at, net}},
  };
  for (const auto& c : cases) {
    HDEVINFO set = SetupDiGetClassDevsW(c.guid, c.enumerator, nullptr, c.flags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(Ids(set), c.ids) << c.name;
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  }
  // 0x100 is none of the DIGCF_ flags, and an unknown flag is refused instead of ignored. The
  // failure value is INVALID_HANDLE_VALUE, not null.
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, 0x100), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(SetupApiTest, SetIsASnapshotAndBadHandlesAreRefused) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  // The table now holds one row, but the set was made before: it must still show the four present
  // ones of the five default rows.
  Save({Port("AT", 7, 2)});
  EXPECT_EQ(Ids(set).size(), 4u) << "a set keeps the rows it was made with";

  SP_DEVINFO_DATA info = Sized<SP_DEVINFO_DATA>();
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &info));
  wchar_t id[260];
  SP_DEVINFO_DATA wrongSize = info;
  // A wrong cbSize and a wrong Reserved value give different errors, so each copy changes just one
  // field of a valid member.
  wrongSize.cbSize = 8;
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &wrongSize, id, 260, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  SP_DEVINFO_DATA forged = info;
  // The value of Reserved has to fit the set; an invented one is refused, so callers must pass
  // members on as they received them.
  forged.Reserved = 99;
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &forged, id, 260, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // A destroyed handle has to be recognised, both on a second destroy and when it is used for an
  // enumeration.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SetupApiTest, RegistryPropertiesFollowTheSizeProtocol) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  const auto rows = DefaultRows();
  SP_DEVINFO_DATA at = Member(set, rows[0].instanceId);
  SP_DEVINFO_DATA net = Member(set, rows[3].instanceId);

  // Size first, then the text.
  DWORD type = 0, needed = 0;
  // The call fails for lack of room, but still reports the type and the size needed, which is how
  // a caller finds out what to allocate.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &at, SPDRP_FRIENDLYNAME, &type, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(type, REG_SZ);
  const std::wstring name = L"KT590 AT Port (COM7)";
  // The size is in bytes and includes the terminator: the name has 20 characters, so room for 21
  // wide ones is needed.
  EXPECT_EQ(needed, (name.size() + 1) * sizeof(wchar_t));
  std::vector<BYTE> buf(needed);
  // One byte short is already too little; the text is not cut to fit.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &at, SPDRP_FRIENDLYNAME, &type, buf.data(), needed - 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &at, SPDRP_FRIENDLYNAME, &type, buf.data(), needed, nullptr));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(buf.data())), name);

  // Narrow reads, including the multi-strings.
  struct Case {
    // The expected values also cover derived answers: the enumerator name is the first part of the
    // instance id, and the class GUID comes back in upper case though the adapter's row has it in
    // lower case.
    const SP_DEVINFO_DATA* device;
    DWORD property;
    DWORD type;
    std::string value;  // strings joined by '|'
  } cases[] = {
      {&at, SPDRP_HARDWAREID, REG_MULTI_SZ, "USB\\VID_0E8D&PID_7127&MI_02&REV_0100|USB\\VID_0E8D&PID_7127&MI_02|"},
      {&at, SPDRP_COMPATIBLEIDS, REG_MULTI_SZ, "USB\\Class_02|"},
      {&at, SPDRP_DEVICEDESC, REG_SZ, "KT590 AT Port"},
      {&at, SPDRP_CLASS, REG_SZ, "Ports"},
      {&at, SPDRP_MFG, REG_SZ, "Quvenda"},
      {&at, SPDRP_SERVICE, REG_SZ, "qvusbser"},
      {&at, SPDRP_ENUMERATOR_NAME, REG_SZ, "USB"},
      {&net, SPDRP_CLASSGUID, REG_SZ, "{4D36E972-E325-11CE-BFC1-08002BE10318}"},
      {&net, SPDRP_LOCATION_INFORMATION, REG_SZ, "PCI bus 4, device 0, function 0"},
  };
  for (const auto& c : cases) {
    char text[512];
    DWORD size = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, const_cast<SP_DEVINFO_DATA*>(c.device), c.property, &type,
                                                  reinterpret_cast<BYTE*>(text), sizeof text, &size))
        << c.property;
    EXPECT_EQ(type, c.type) << c.property;
    // Drops the final terminator only. A plain string is then left bare, while a multi-string
    // keeps the terminator of its last entry, which becomes the closing '|'. "USB\Class_02" has 12
    // characters and two terminators, 14 bytes in all; 13 are kept and read as "USB\Class_02|".
    std::string joined(text, size - 1);
    for (char& ch : joined)
      if (ch == '\0') ch = '|';
    EXPECT_EQ(joined, c.value) << c.property;
  }

  // A property the row lacks, and one that does not exist.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &at, SPDRP_LOCATION_INFORMATION, &type, buf.data(), needed, nullptr));
  // The AT port has no location, which is missing data; the property number tried next is itself
  // out of range and gets another error.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &at, SPDRP_MAXIMUM_PROPERTY, &type, buf.data(), needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_REG_PROPERTY);
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, InstanceIdsInBothCharacterTypes) {
  DeviceRow row = Port("AT", 7, 2);
  // The last letter takes two bytes in UTF-8 but one wide character, so the narrow and wide
  // lengths differ and a mix-up of the two would show.
  row.instanceId = "USB\\VID_0E8D&PID_7127\\N\xC3\xBC";  // "...\Nü"
  Save({row});
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA info = Sized<SP_DEVINFO_DATA>();
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &info));

  DWORD needed = 0;
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &info, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const std::wstring wide = L"USB\\VID_0E8D&PID_7127\\N\u00FC";
  // Counted in characters, unlike the property sizes, which are in bytes: 24 characters and the
  // terminator make 25.
  EXPECT_EQ(needed, wide.size() + 1);
  std::wstring out(needed, L'?');
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &info, out.data(), needed - 1, nullptr));
  ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(set, &info, out.data(), needed, nullptr));
  EXPECT_EQ(std::wstring(out.c_str()), wide);

  char narrow[64];
  ASSERT_TRUE(SetupDiGetDeviceInstanceIdA(set, &info, narrow, sizeof narrow, &needed));
  EXPECT_EQ(std::string(narrow), row.instanceId);
  // The narrow form counts bytes of UTF-8: 25 for the same id, 26 with the terminator.
  EXPECT_EQ(needed, row.instanceId.size() + 1);
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, InterfacesAndTheirDetails) {
  // DIGCF_PRESENT is left out, so the interfaces of the absent and the failed port are in the set
  // too, with no active flag.
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_COMPORT, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  const auto rows = DefaultRows();
  SP_DEVICE_INTERFACE_DATA iface = Sized<SP_DEVICE_INTERFACE_DATA>();
  std::vector<DWORD> flags;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_COMPORT, i, &iface); ++i)
    flags.push_back(iface.Flags);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(flags, (std::vector<DWORD>{SPINT_ACTIVE, 0, 0})) << "only the started port's interface is active";
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_NET, 0, &iface));

  // One device's interfaces only.
  SP_DEVINFO_DATA gnss = Member(set, rows[1].instanceId);
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &gnss, &GUID_DEVINTERFACE_COMPORT, 0, &iface));
  // The port has a single interface, so index 1 fails. The failed call has to leave iface as it
  // was, because the detail checks below still use it for this port.
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, &gnss, &GUID_DEVINTERFACE_COMPORT, 1, &iface));

  // Detail: size first, cbSize checked, then the path and the device.
  DWORD needed = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const std::string& path = rows[1].interfaces[0].path;
  // The size is the offset of the path in the structure plus the path with its terminator. The
  // byte length of the path serves as its character count, since the path is plain ASCII.
  EXPECT_EQ(needed, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(wchar_t));
  // Whole units of the strictest alignment, because the buffer is used as a structure. The extra
  // unit makes up for the division rounding down: with units of 32 bytes, 200 bytes give 6 + 1
  // units, or 224 bytes.
  std::vector<std::max_align_t> storage(needed / sizeof(std::max_align_t) + 1);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
  detail->cbSize = static_cast<DWORD>(needed);  // the classic mistake: the whole size
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, needed, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  // cbSize states the fixed size of the type, which tells the call the layout; the room available
  // is passed separately.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, needed - 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SP_DEVINFO_DATA owner = Sized<SP_DEVINFO_DATA>();
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, needed, nullptr, &owner));
  EXPECT_EQ(std::wstring(detail->DevicePath), win32::Utf8ToWide(path));
  // The detail call also returns the device that owns the interface, and it must be the same one
  // the enumeration was limited to.
  EXPECT_EQ(owner.DevInst, gnss.DevInst);

  char narrow[512];
  auto* detailA = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(narrow);
  detailA->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &iface, detailA, sizeof narrow, nullptr, nullptr));
  EXPECT_EQ(std::string(detailA->DevicePath), path);

  SP_DEVICE_INTERFACE_DATA forged = iface;
  // As with members, an interface whose Reserved value doesn't fit the set is refused.
  forged.Reserved = 0x7FFF0000;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &forged, detail, needed, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetupDiDestroyDeviceInfoList(set);
}

// Hands the result code back through status, so a test can check the text and the code separately.
// The buffer starts zeroed, so a value that isn't found reads as an empty string.
std::wstring QueryString(HKEY key, const wchar_t* name, LSTATUS* status) {
  wchar_t data[64] = {};
  DWORD size = sizeof data, type = 0;
  *status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  return data;
}

TEST_F(SetupApiTest, HardwareKeyHoldsThePortNameReadAfresh) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  const auto rows = DefaultRows();
  SP_DEVINFO_DATA at = Member(set, rows[0].instanceId);
  SP_DEVINFO_DATA net = Member(set, rows[3].instanceId);
  SP_DEVINFO_DATA modem = Member(set, rows[4].instanceId);
  LSTATUS status = 0;

  HKEY key = SetupDiOpenDevRegKey(set, &modem, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // The failure value here is INVALID_HANDLE_VALUE, so a test against null would let a failed open
  // through.
  ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(QueryString(key, L"PortName", &status), L"com12") << "the value as the row has it";
  EXPECT_EQ(status, ERROR_SUCCESS);
  RegCloseKey(key);

  key = SetupDiOpenDevRegKey(set, &at, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
  // The row has no PortName property; the name is formed from its COM number, 7.
  EXPECT_EQ(QueryString(key, L"PortName", &status), L"COM7");
  // The same mi gives the same instance id, so the key that is already open still finds its device
  // in the new table. Only the COM number has changed.
  DeviceRow moved = Port("AT", 8, 2);
  Save({moved});
  EXPECT_EQ(QueryString(key, L"PortName", &status), L"COM8") << "an open key reads the table afresh";
  RegCloseKey(key);

  // The table no longer holds the adapter, but the set does, so its key still opens; what is
  // missing is the value.
  key = SetupDiOpenDevRegKey(set, &net, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
  QueryString(key, L"PortName", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << "no port, no port name";
  RegCloseKey(key);

  // A driver key is refused, whereas the device key of the same member opened above.
  EXPECT_EQ(SetupDiOpenDevRegKey(set, &at, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ),
            static_cast<HKEY>(INVALID_HANDLE_VALUE));
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiTest, SerialCommListsStartedPortsInTableOrder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key), ERROR_SUCCESS);
  // Reads the key from the first value each time it is called, so the same open key shows the
  // table as last saved.
  auto values = [&] {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (DWORD i = 0;; ++i) {
      wchar_t name[128], data[32];
      // Both lengths are overwritten by the call, so they are set anew on every pass. The name
      // length is in characters, the data size in bytes.
      DWORD nameLen = 128, size = sizeof data, type = 0;
      if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        break;
      EXPECT_EQ(type, REG_SZ);
      out.emplace_back(name, data);
    }
    return out;
  };
  auto listed = values();
  ASSERT_EQ(listed.size(), 2u) << "the absent and the failed port are not listed";
  EXPECT_EQ(listed[0].second, L"COM7");
  EXPECT_EQ(listed[1].second, L"com12");
  EXPECT_NE(listed[0].first, listed[1].first);
  // A search from the end that may start only at position 0, so the result is 0 exactly when the
  // name begins with this prefix.
  EXPECT_EQ(listed[0].first.rfind(L"\\Device\\", 0), 0u);

  // Two ports of one driver get names of their own; a removed port goes.
  Save({Port("GNSS", 4, 4), Port("AT", 3, 2)});
  listed = values();
  ASSERT_EQ(listed.size(), 2u);
  // COM4 comes before COM3 because the order is that of the rows, not of the numbers.
  EXPECT_EQ(listed[0].second, L"COM4");
  EXPECT_EQ(listed[1].second, L"COM3");
  EXPECT_NE(listed[0].first, listed[1].first);
  Save({});
  EXPECT_TRUE(values().empty());
  RegCloseKey(key);
}

TEST_F(SetupApiTest, ClassGuidsByName) {
  GUID guids[2];
  DWORD count = 0;
  // The class is found although the name is given in lower case.
  ASSERT_TRUE(SetupDiClassGuidsFromNameW(L"modem", guids, 2, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(guids[0], GUID_DEVCLASS_MODEM);
  // There is no room for a result, but count still tells how many entries are needed.
  EXPECT_FALSE(SetupDiClassGuidsFromNameW(L"Ports", guids, 0, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 1u);
  // An unknown class name is no error: the call succeeds with a count of 0, so callers have to
  // check the count.
  EXPECT_TRUE(SetupDiClassGuidsFromNameW(L"NoSuchClass", guids, 2, &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(SetupApiTest, DriverListCarriesTheRowsDriver) {
  DeviceRow bare = Port("NPT", 5, 6);
  // Without a version the row counts as having no driver, which the class driver list below
  // depends on.
  bare.driverVersion.clear();
  DeviceRow dated = Port("AT", 7, 2);
  dated.properties["DriverDate"] = "03/15/2024";
  Save({dated, bare});
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA at = Member(set, dated.instanceId);
  SP_DEVINFO_DATA npt = Member(set, bare.instanceId);

  SP_DRVINFO_DATA_W drv{};
  drv.cbSize = sizeof drv;
  // An unbuilt list looks like an empty one: the error is the ordinary end of the list, so a
  // forgotten build is easy to miss.
  EXPECT_FALSE(SetupDiEnumDriverInfoW(set, &at, SPDIT_COMPATDRIVER, 0, &drv)) << "not built yet";
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  ASSERT_TRUE(SetupDiBuildDriverInfoList(set, &at, SPDIT_COMPATDRIVER));
  ASSERT_TRUE(SetupDiEnumDriverInfoW(set, &at, SPDIT_COMPATDRIVER, 0, &drv));
  EXPECT_EQ(drv.DriverVersion, (ULONGLONG{1} << 48) | (ULONGLONG{0} << 32) | (ULONGLONG{2} << 16) | 14);
  EXPECT_EQ(std::wstring(drv.ProviderName), L"Quvenda");
  // 2024-03-15 as a file time: days since 1601-01-01 times 864000000000.
  const ULONGLONG ticks = (ULONGLONG{drv.DriverDate.dwHighDateTime} << 32) | drv.DriverDate.dwLowDateTime;
  // A file time counts units of 100 ns, and a day of 86400 s holds 864000000000 of them. From 1601
  // to 1970 there are 134774 days, and 19797 more up to 15 March 2024, which makes 154571.
  EXPECT_EQ(ticks, 154571ull * 864000000000ull);
  EXPECT_FALSE(SetupDiEnumDriverInfoW(set, &at, SPDIT_COMPATDRIVER, 1, &drv));

  std::vector<std::max_align_t> storage(4096 / sizeof(std::max_align_t));
  auto* detail = reinterpret_cast<SP_DRVINFO_DETAIL_DATA_W*>(storage.data());
  detail->cbSize = sizeof(SP_DRVINFO_DETAIL_DATA_W);
  DWORD needed = 0;
  ASSERT_TRUE(SetupDiGetDriverInfoDetailW(set, &at, &drv, detail, 4096, &needed));
  EXPECT_EQ(std::wstring(detail->HardwareID), L"USB\\VID_0E8D&PID_7127&MI_02&REV_0100");
  // The offset counts characters from the start of HardwareID, not bytes. The list after the first
  // hardware id begins with the row's second, less specific one.
  EXPECT_EQ(std::wstring(detail->HardwareID + detail->CompatIDsOffset), L"USB\\VID_0E8D&PID_7127&MI_02");
  EXPECT_FALSE(SetupDiGetDriverInfoDetailW(set, &at, &drv, detail, sizeof(SP_DRVINFO_DETAIL_DATA_W), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << "fixed part filled, id list does not fit";
  EXPECT_EQ(std::wstring(detail->DrvDescription), L"KT590 AT Port");
  EXPECT_TRUE(SetupDiDestroyDriverInfoList(set, &at, SPDIT_COMPATDRIVER));
  // Destroying the list brings back the state before the build, so the enumeration ends at once.
  EXPECT_FALSE(SetupDiEnumDriverInfoW(set, &at, SPDIT_COMPATDRIVER, 0, &drv));

  // The build succeeds even though there is nothing to list; the missing driver shows only in the
  // enumeration.
  ASSERT_TRUE(SetupDiBuildDriverInfoList(set, &npt, SPDIT_CLASSDRIVER));
  EXPECT_FALSE(SetupDiEnumDriverInfoW(set, &npt, SPDIT_CLASSDRIVER, 0, &drv)) << "a row without a driver";
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

  SP_DEVINSTALL_PARAMS_W params{};
  params.cbSize = sizeof params;
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsW(set, &npt, &params));
  // The flags are added to what was read, so settings already there survive. Reading them into a
  // fresh structure shows that the set itself keeps them for the device.
  params.FlagsEx |= DI_FLAGSEX_INSTALLEDDRIVER | DI_FLAGSEX_ALLOWEXCLUDEDDRVS;
  ASSERT_TRUE(SetupDiSetDeviceInstallParamsW(set, &npt, &params));
  SP_DEVINSTALL_PARAMS_W again{};
  again.cbSize = sizeof again;
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsW(set, &npt, &again));
  EXPECT_EQ(again.FlagsEx, DI_FLAGSEX_INSTALLEDDRIVER | DI_FLAGSEX_ALLOWEXCLUDEDDRVS);
  SetupDiDestroyDeviceInfoList(set);
}

TEST(GuidText, FormatsAndParsesRegistryForm) {
  EXPECT_EQ(win32::FormatGuid(GUID_DEVINTERFACE_NET), "{CAC88484-7515-4C03-82E6-71A87ABAC361}");
  // Braces may be left out, but only as a pair, and letter case doesn't matter. The other cases
  // break one thing each: a missing closing brace, a dash in the wrong place with the length
  // unchanged, a digit that isn't hexadecimal, and no text.
  struct Case {
    const char* text;
    bool parses;
  } cases[] = {
      {"{cac88484-7515-4c03-82e6-71a87abac361}", true},
      {"CAC88484-7515-4C03-82E6-71A87ABAC361", true},
      {"{CAC88484-7515-4C03-82E6-71A87ABAC361", false},
      {"{CAC88484-7515-4C03-82E671A87ABAC361-}", false},
      {"{CAC88484-7515-4C03-82E6-71A87ABAC36G}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto g = win32::ParseGuid(c.text);
    EXPECT_EQ(g.has_value(), c.parses) << c.text;
    if (g) {
      EXPECT_EQ(*g, GUID_DEVINTERFACE_NET) << c.text;
    }
  }

  // The text has 36 characters plus two braces, so 39 with the terminator. A buffer of 38 gives 0
  // and no shortened text, and the returned length counts the terminator.
  wchar_t text[39];
  EXPECT_EQ(StringFromGUID2(GUID_DEVCLASS_PORTS, text, 38), 0);
  ASSERT_EQ(StringFromGUID2(GUID_DEVCLASS_PORTS, text, 39), 39);
  EXPECT_EQ(std::wstring(text), L"{4D36E978-E325-11CE-BFC1-08002BE10318}");
  IID iid;
  EXPECT_EQ(IIDFromString(L"{4d36e978-e325-11ce-bfc1-08002be10318}", &iid), S_OK);
  EXPECT_EQ(iid, GUID_DEVCLASS_PORTS);
  // This call insists on the braces that ParseGuid lets a caller omit.
  EXPECT_EQ(IIDFromString(L"4D36E978-E325-11CE-BFC1-08002BE10318", &iid), CO_E_IIDSTRING);
  CLSID clsid;
  // Malformed text has a separate error code for each of the two calls, and a null pointer is
  // reported differently again.
  EXPECT_EQ(CLSIDFromString(L"{4D36E978}", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(IIDFromString(nullptr, &iid), E_INVALIDARG);
}

}  // namespace
