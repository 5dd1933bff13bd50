/*
 * Finds the module's devices among those present in Windows and tells their driver versions. The
 * scan matches instance ids against a fixed table of fragments and returns names with versions.
 * That list is then handed to the lookup, which picks one version by module type, so a single scan
 * can serve several lookups.
 */
#include "module_info/EsimDriverScan.h"

#include "module_ids/ModuleUsbIds.h"
#include "win32/setupapi.h"

const std::vector<const wchar_t*>& EsimDeviceIdTable() {
  // Built on the first call and then shared; callers hold a reference that stays valid until the
  // process exits.
  static const std::vector<const wchar_t*> table = [] {
    // The module's composite USB device, its port functions, its PCIe
    // function and its firmware id.
    std::vector<const wchar_t*> t = {L"VID_5C9A&PID_0590"};
    for (const wchar_t* id : module_ids::kBuiltInUsbIdsW) t.push_back(id);
    t.push_back(L"VEN_14C3&DEV_4D75");
    t.push_back(L"MBFW\\{5C9A0590-14C3-4D75-8959-000000000001}");
    return t;
  }();
  return table;
}

// A fragment may stand anywhere in the id, but the comparison is case-sensitive.
bool IsEsimModuleDevice(const CStringW& instanceId) {
  for (const wchar_t* fragment : EsimDeviceIdTable())
    if (instanceId.Find(fragment) >= 0) return true;
  return false;
}

CStringW FormatDriverVersion(ULONGLONG v) {
  CStringW text;
  // Four 16-bit parts, highest first: 0x000A000000010002 gives 10.0.1.2.
  text.Format(L"%u.%u.%u.%u", static_cast<unsigned>((v >> 48) & 0xFFFF), static_cast<unsigned>((v >> 32) & 0xFFFF),
              static_cast<unsigned>((v >> 16) & 0xFFFF), static_cast<unsigned>(v & 0xFFFF));
  return text;
}

std::vector<EsimDevice> ScanEsimDevices() {
  std::vector<EsimDevice> devices;
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return devices;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA info{};
    // SetupAPI rejects the structure unless cbSize is set before the call.
    info.cbSize = sizeof info;
    if (!SetupDiEnumDeviceInfo(set, index, &info)) break;
    wchar_t id[261] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 260, nullptr)) break;
    if (!IsEsimModuleDevice(id)) continue;
    wchar_t name[261] = {};
    // The description is preferred and the friendly name is the fallback. The size passed leaves
    // out one character, so the zeroed buffer stays terminated.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_DEVICEDESC, nullptr, reinterpret_cast<PBYTE>(name),
                                           sizeof name - sizeof(wchar_t), nullptr) ||
        name[0] == 0)
      SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<PBYTE>(name),
                                        sizeof name - sizeof(wchar_t), nullptr);
    if (name[0] == 0) continue;
    // This version stays when no driver can be listed, so the device is still reported.
    EsimDevice device{name, L"0.0.0.0"};
    if (SetupDiBuildDriverInfoList(set, &info, SPDIT_COMPATDRIVER)) {
      SP_DRVINFO_DATA_W driver{};
      driver.cbSize = sizeof driver;
      if (SetupDiEnumDriverInfoW(set, &info, SPDIT_COMPATDRIVER, 0, &driver))
        device.version = FormatDriverVersion(driver.DriverVersion);
      // The driver list belongs to this device's entry in the set and is released before moving
      // on.
      SetupDiDestroyDriverInfoList(set, &info, SPDIT_COMPATDRIVER);
    }
    devices.push_back(device);
  }
  SetupDiDestroyDeviceInfoList(set);
  return devices;
}

CStringW FindEsimDriverVersion(const std::vector<EsimDevice>& devices, int moduleType) {
  static const std::vector<const wchar_t*> kNames[3] = {
      {L"AT", L"Diagnostics", L"Modem", L"NMEA", L"GNSS"},
      {L"QRM(TM) Q5K7 R+ LTE-Advanced", L"QRM(TM) Q5K7 R+ LTE-Advanced Pro", L"QRM(TM)Q5K7R+ LTE-Advanced",
       L"Q5K7 R+ LTE-Advanced", L"LTE-Advanced"},
      {L"AT", L"Full RAM Dump", L"MD_Log", L"ADB", L"META SAP", L"SAP_Log", L"NPT", L"FLASH", L"NMEA", L"GNSS",
       L"META MD"}};
  if (moduleType < 0 || moduleType > 2) return CStringW();
  // Fragment order outranks device order: a device matching an earlier fragment wins even if it
  // stands later in the list. Both sides are upper-cased, so case does not matter.
  for (const wchar_t* fragment : kNames[moduleType]) {
    CStringW wanted = fragment;
    wanted.MakeUpper();
    for (const EsimDevice& d : devices) {
      CStringW name = d.name;
      name.MakeUpper();
      if (name.Find(wanted.GetString()) >= 0 && !d.version.IsEmpty()) return d.version;
    }
  }
  return CStringW();
}
