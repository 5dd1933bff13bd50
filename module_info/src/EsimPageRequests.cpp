// The eSIM page's request functions: each queues its request or requests
// through QueueEsimRequest; the module type chooses the identity commands.
#include <chrono>
#include <thread>

#include "module_info/CDailyLogWriter.h"
#include "module_info/EsimDriverScan.h"
#include "module_info/EsimPageControls.h"
#include "module_info/EsimReplyRules.h"
#include "module_info/QueueEsimRequest.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"

// Second step of the configuration chain, run after an OK to the code verify. With an empty edit
// the chain ends here, since without this command no reply arrives to start the NVM sync.
void moduleInfoPCIOT_ESIM::SendConfigUrl() {
  // The text the edit holds now, asked of the UI thread.
  const CStringW url = UiText(esim_controls::kConfigUrlEdit);
  if (url.IsEmpty()) {
    UiBox(L"Please enter effect URL!");
    return;
  }
  QueueEsimRequest(kCmdConfigUrl, L"at@nvm:cal_ght_mqtt.config_data.host=\"" + url + L"\"");
}

// HandleChainStep sends this and the two reboot commands one at a time, each after the OK of the
// step before; the index passed here is what it uses to find the next step.
void moduleInfoPCIOT_ESIM::SendNvmSync() { QueueEsimRequest(kCmdNvmSync, L"at@nvm:store_nvm_sync(cal_ght_mqtt)"); }
void moduleInfoPCIOT_ESIM::SendRebootStep1() { QueueEsimRequest(kCmdRebootStep1, L"at+gtcd=1"); }
void moduleInfoPCIOT_ESIM::SendRebootStep2() { QueueEsimRequest(kCmdRebootStep2, L"at+gttrigcd"); }
void moduleInfoPCIOT_ESIM::QueryModuleModel() { QueueEsimRequest(kCmdModel, L"AT+CGMM"); }
void moduleInfoPCIOT_ESIM::QueryFirmwareVersion() { QueueEsimRequest(kCmdFirmware, L"ati8"); }
void moduleInfoPCIOT_ESIM::QueryHardwareVersion() { QueueEsimRequest(kCmdHardware, L"ati9"); }

// An unknown module type takes the KT610 form. KT380 and KT590 share a command but not an index,
// because the index selects the status label.
void moduleInfoPCIOT_ESIM::QueryImei() {
  const int type = ModuleType();
  if (type == esim_reply::kModuleKt380) QueueEsimRequest(kCmdImeiKt380, L"at+cgsn");
  else if (type == esim_reply::kModuleKt590) QueueEsimRequest(kCmdImeiKt590, L"at+cgsn");
  else QueueEsimRequest(kCmdImeiKt610, L"at+cgsn?");
}

// KT380 and KT590 send the same text, yet their replies are parsed by RuleQ and RuleD. The
// separate index is what tells HandleIdentity which rule applies.
void moduleInfoPCIOT_ESIM::QueryEid() {
  const int type = ModuleType();
  if (type == esim_reply::kModuleKt380) QueueEsimRequest(kCmdEidKt380, L"at+gtesimid=1");
  else if (type == esim_reply::kModuleKt590) QueueEsimRequest(kCmdEidKt590, L"at+gtesimid=1");
  else QueueEsimRequest(kCmdEidKt610, L"AT+EID?");
}

void moduleInfoPCIOT_ESIM::QueryIccid() {
  const int type = ModuleType();
  int index = kCmdIccidKt610;
  const wchar_t* command = L"at+iccid?";
  if (type == esim_reply::kModuleKt380 || type == esim_reply::kModuleKt590) {
    index = type == esim_reply::kModuleKt380 ? kCmdIccidKt380 : kCmdIccidKt590;
    command = L"at+gtesimiccid?";
  }
  // The command goes out twice under one index, so HandleIdentity runs for each answer and the
  // later value stays.
  QueueEsimRequest(index, command);
  QueueEsimRequest(index, command);
  {
    // This query counts as the outstanding dual-SIM poll.
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Marked before the query is queued. If this runs outside the reply thread, the answer could
    // otherwise clear the mark first, and a mark set afterwards would hold back polling for
    // kDualSimPollLost.
    m_pollOutstanding = true;
    m_pollSentAt = std::chrono::steady_clock::now();
  }
  QueueEsimRequest(kCmdDualSimState, L"AT+GTDUALSIM?");
}

void moduleInfoPCIOT_ESIM::CloseLogicalChannels() {
  for (int n = 0; n <= 5; ++n) {
    CStringW line;
    line.Format(L"Prepare to close channel id, [ID:%d]", n);
    UiLog(line);
    ESIM_DAILY_LOG("Prepare to close channel id, [ID:%d].\n", n);
    CStringW command;
    // For n = 3 this gives AT+CSIM=10,"0070800300". The 10 counts the characters between the
    // quotes, so it holds only while n has one digit.
    command.Format(L"AT+CSIM=10,\"0070800%d00\"", n);
    QueueEsimRequest(kCmdCloseChannel, command);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void moduleInfoPCIOT_ESIM::StartDriverScan() {
  // The exchange lets one caller through; calls made while a scan runs return without effect.
  if (m_driverScanRunning.exchange(true)) return;
  UiSetEnabled(esim_controls::kDriverButton, false);
  UiSetText(esim_controls::kDriverEdit, L"Scaning Devices, Waitting...");
  // The page lives until the process ends, so the thread may outlive a window.
  std::thread([this] {
    const int type = ModuleType();
    const CStringW version = FindEsimDriverVersion(ScanEsimDevices(), type);
    {
      std::lock_guard<std::mutex> lock(m_stateLock);
      m_strDriverVersion = version;
    }
    UiSetText(esim_controls::kDriverEdit, version);
    UiSetEnabled(esim_controls::kDriverButton, true);
    // Cleared last, after the version is stored and shown, so a new scan cannot have its waiting
    // text overwritten by this one.
    m_driverScanRunning.store(false);
  }).detach();
}

void moduleInfoPCIOT_ESIM::LookUpInstallerVersion() {
  const CStringW version = m_installed.FindProgramVersion(EsimInstallerFragment(ModuleType()));
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    // An empty version is stored as it is; the hint to check the installer goes to the edit only.
    m_strInstallerVersion = version;
  }
  UiSetText(esim_controls::kInstallerEdit,
            version.IsEmpty() ? CStringW(L"Please check the Installer is installed correctly!") : version);
}
