// The PCIe module's GNSS test port: whether it is visible, and switching it on
// and off through the service program's "debugport" command line.
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceScan.h"
#include "WorkerWait.h"
#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/ModuleDeviceIds.h"
#include "app/ProcessRunner.h"
#include "app/ProgramFolder.h"
#include "win32/systime.h"

namespace {

constexpr const char* kServiceProgram = "PalvenorService.exe";
constexpr const char* kDebugPortOn = "PalvenorService.exe debugport on 0 GNSSTEST Port";
constexpr const char* kDebugPortOff = "PalvenorService.exe debugport off 0 GNSSTEST Port";
constexpr DWORD kPortAppearTimeout = 5000;
constexpr DWORD kPortLookPause = 50;
constexpr DWORD kAfterOnPause = 500;
constexpr DWORD kAfterOffPause = 60;
// As long as the close waits for the workers.
constexpr DWORD kDebugPortOffBound = 5500;

struct ModuleDevices {
  bool listed = false;  // the devices could be read
  bool pcieModule = false;
  bool gnssPort = false;
};

bool IsGnssPort(const device_scan::Device& device) {
  if (device.upperId.Find(kModulePortsUsbVendorId) < 0) return false;
  CStringW upperName = device.friendlyName;
  upperName.MakeUpper();
  return upperName.Find(kGnssPortNameMark) >= 0;
}

ModuleDevices ScanModule(bool gnssOnly) {
  ModuleDevices found;
  const auto result = device_scan::ForEachPresentDevice([&](const device_scan::Device& device) {
    if (!gnssOnly && device.upperId.Find(kPcieModuleVendorId) >= 0 && device.upperId.Find(kPcieModuleDeviceId) >= 0)
      found.pcieModule = true;
    if (IsGnssPort(device)) {
      found.gnssPort = true;
      return false;
    }
    return true;
  });
  found.listed = result == device_scan::ScanResult::kDone || result == device_scan::ScanResult::kStopped;
  return found;
}

// The service program ships beside the workbench; it is started from the
// program folder by its full path, never looked up elsewhere.
std::string ServiceProgramPath() { return GetProgramFolderA() + kServiceProgram; }

}  // namespace

bool ComThread_Process::NeedGnssDebugPort() {
  const ModuleDevices d = ScanModule(false);
  return d.listed && d.pcieModule && !d.gnssPort;
}

bool ComThread_Process::HasPcieGnssPort() {
  const ModuleDevices d = ScanModule(false);
  return d.listed && d.pcieModule && d.gnssPort;
}

bool ComThread_Process::FindGnssPort() {
  const ModuleDevices d = ScanModule(true);
  return d.listed && d.gnssPort;
}

bool ComThread_Process::SwitchGnssDebugPort(int on) {
  CAppLog* log = CAppLog::GetInstance();
  if (on == 1) {
    CProcessRunner runner;
    log->WriteA(3, kDebugPortOn);
    runner.Start(ServiceProgramPath(), kDebugPortOn, "");
    runner.WaitForExit();
    if (runner.StartFailed()) return false;
    worker_wait::TickSpan span;
    bool found = false;
    for (;;) {
      if (FindGnssPort()) {
        found = true;
        break;
      }
      if (span.Elapsed() > kPortAppearTimeout) break;
      Sleep(kPortLookPause);
    }
    Sleep(kAfterOnPause);
    return found;
  }
  log->WriteA(3, kDebugPortOff);
  // The close waits for the switch no longer than for the workers; a service
  // program that has not ended by then is left to run, its runner kept.
  auto offRunner = std::make_unique<CProcessRunner>();
  offRunner->Start(ServiceProgramPath(), kDebugPortOff, "");
  Sleep(kAfterOffPause);
  if (!offRunner->WaitForExit(kDebugPortOffBound)) {
    CStringA text;
    text.Format("%s: not ended within %u ms, the close goes on without it", kDebugPortOff,
                static_cast<unsigned>(kDebugPortOffBound));
    log->WriteA(1, text.GetString());
    static std::vector<std::unique_ptr<CProcessRunner>>* const leftRunning =
        new std::vector<std::unique_ptr<CProcessRunner>>;
    leftRunning->push_back(std::move(offRunner));  // only the close calls this, on the UI thread
    return false;
  }
  return !offRunner->StartFailed();
}
