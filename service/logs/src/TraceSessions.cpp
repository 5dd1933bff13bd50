/*
 * Builds logman, reg, copy and move command lines that start and stop the service's ETW trace
 * sessions and register sessions for the next boot. A start checks its setting and the log folder,
 * creates its session and attaches the providers; the network and USB starts also register a boot
 * session when HostBootTrace is 1. A stop ends the session and, with AutoCompress at 1, hands its
 * files to StartPackThread. Some starts call their own stop first and pass true, which clears an
 * old session of the same name without packing. The choices come from g_settings, read again at
 * each use.
 */
#include "logs/TraceSessions.h"

#include <string>

#include "logs/CommandRunner.h"
#include "logs/LogPath.h"
#include "logs/PackThreads.h"
#include "logs/ProviderTables.h"
#include "logs/UsbserVerbose.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/files.h"
#include "win32/systime.h"

// Pause after each failed look in WaitBootTraceFile: 11 looks at 2000 ms give up after about 22
// seconds.
DWORD g_bootWaitPauseMs = 2000;

namespace {

// Ends in a backslash because the session name is appended directly as the subkey to delete.
const std::wstring kAutologgerKey = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\WMI\\Autologger\\";
// Provider id, flags and level exactly as logman expects them after -p, shared by the live GNSS
// session and the WwanNet_PN5G boot session.
constexpr const wchar_t* kGnssProvider = L"{7e2d35a6-a362-4c33-bb2e-67084d45264e} 0xFFFFFFFF 0x9";

// Drops the command's result, so a failing logman does not stop the steps after it, and a start's
// return value of 1 means that its commands were issued, not that they succeeded.
void Run(const std::wstring& line) { RunCommand(line); }

// Issues one logman update per table row, adding one provider each time. The row goes in unchanged
// after -p, so it must already be valid command text, and the session named in the prefix must
// have been created before.
void UpdateAll(const std::wstring& prefix, const ProviderTable& table) {
  for (const wchar_t* row : table) Run(prefix + L" -ct system -ets -p " + row);
}

std::wstring Root() { return GetLogRoot(); }

void VerboseOn() { UsbserVerboseOn(); }
void VerboseOff() { UsbserVerboseOff("usbtrace_5G"); }

// A stop made on behalf of a restart never packs; otherwise AutoCompress must be exactly 1.
bool Packing(bool restart) { return !restart && g_settings.AutoCompress == 1; }

}  // namespace

// Gives the -max value of the numbered trace files. An EtlSize of 250 is used as it is, while 0 or
// -5 is logged and replaced by 100.
int SequenceSizeLimit() {
  const int size = g_settings.EtlSize;
  if (size > 0) return size;
  VyxLog("%s: EtlSize %d is no size limit, the sequence traces use 100\n", "SequenceSizeLimit", size);
  return 100;
}

DWORD AcpiEtlStart(LPVOID) {
  if (g_settings.ACPI != 1) return 0;
  if (!LogPathUsable("AcpiEtlStart", {Root()})) return 0;
  // Frees the session name before it is created again; true keeps the old acpi.etl from being
  // packed while the new session is about to write the same file.
  AcpiEtlStop(true);
  Run(L"logman create trace -n acpitrace_5G -o \"" + Root() +
      L"\\acpi.etl\" -mode Circular -f bincirc -max 300 -ct system -ets");
  UpdateAll(L"logman update acpitrace_5G", AcpiProviders);
  VyxLog("%s -> OK\n", "AcpiEtlStart");
  return 1;
}

DWORD NetadapterTraceStart(LPVOID) {
  if (g_settings.UdeRilTrace != 1) return 0;
  // One copy serves the check and all three output paths, so they name the same folder.
  const std::wstring root = Root();
  if (!LogPathUsable("NetadapterTraceStart", {root})) return 0;
  const std::wstring max = std::to_wstring(SequenceSizeLimit());
  // The sessions are stopped here one by one because NetadapterTraceStop has no restart flag and
  // would start packing when AutoCompress is 1.
  Run(L"logman stop -n IHVRIL_5G -ets");
  // In this mode logman starts a new file whenever -max is reached and puts the running number in
  // place of %d, so the stop has to pack by wildcard.
  Run(L"logman create trace IHVRIL_5G -o \"" + root +
      L"\\ihvril_%d.etl\" -ets -ct system -nb 40 200 -bs 512 -ft 25 -mode localsequencenewfile -max " + max);
  Run(L"logman update IHVRIL_5G -ct system -ets -p {f10521c0-ffa9-4698-a49e-f00dadc2046e} 0xFFFFFFFF 0x9");
  Run(L"logman stop -n UDE_5G -ets");
  Run(L"logman create trace UDE_5G -o \"" + root +
      L"\\WwanNetTrc_%d.etl\" -ets -ct system -nb 100 200 -bs 512 -ft 25 -mode localsequencenewfile -max " + max);
  UpdateAll(L"logman update UDE_5G", NetAdapterProviders);
  Run(L"logman stop -n GNSS_5G -ets");
  // This session writes one circular file with a fixed limit of 100, so EtlSize has no effect on
  // it.
  Run(std::wstring(L"logman start GNSS_5G -ct system -p ") + kGnssProvider + L" -o \"" + root +
      L"\\gnss_driver.etl\" -nb 16 200 -bs 1024 -mode Circular -f bincirc -max 100 -ets");
  if (g_settings.HostBootTrace == 1) BootTraceStartNetadapter();
  VyxLog("%s -> OK\n", "NetadapterTraceStart");
  return 1;
}

DWORD NetWwanStart(LPVOID) {
  if (g_settings.NetWwanTrace != 1) return 0;
  if (!LogPathUsable("NetWwanStart", {Root()})) return 0;
  Run(L"logman create trace -n netwwan_5G -o \"" + Root() +
      L"\\net_wwan_trace_%d.etl\" -ets -ct system -nb 128 640 -bs 512 -mode localsequencenewfile -max " +
      std::to_wstring(SequenceSizeLimit()));
  UpdateAll(L"logman update trace -n netwwan_5G", NetWwanProviders);
  if (g_settings.HostBootTrace == 1) BootTraceStartNetWwan();
  VyxLog("%s -> OK\n", "NetWwanStart");
  return 1;
}

DWORD WwanRelatedTraceStart(LPVOID) {
  // Either setting is enough to start. UsbTrace 0 with UsbVerboseTrc 1 gives the verbose
  // providers, UsbTrace 1 with UsbVerboseTrc 0 the normal ones.
  if (g_settings.UsbTrace == 0 && g_settings.UsbVerboseTrc == 0) return 0;
  if (!LogPathUsable("WwanRelatedTraceStart", {Root()})) return 0;
  // Also takes back a usbser verbose value this service set earlier, so the branch below starts
  // from a known state.
  WwanRelatedTraceStop(true);
  Run(L"logman create trace -n usbtrace_5G -o \"" + Root() +
      L"\\wwan_windows_%d.etl\" -ets -ct system -nb 128 640 -bs 512 -mode localsequencenewfile -max " +
      std::to_wstring(SequenceSizeLimit()));
  if (g_settings.UsbVerboseTrc == 1) {
    VyxLog("%s: Enable USB verbose log...\n", "WwanRelatedTraceStart");
    VerboseOn();
    UpdateAll(L"logman update trace -n usbtrace_5G", UsbVerboseProviders);
  } else {
    VyxLog("%s: Enable USB normal log...\n", "WwanRelatedTraceStart");
    VerboseOff();
    UpdateAll(L"logman update trace -n usbtrace_5G", UsbNormalProviders);
  }
  // Comes after the live session is set up and passes through VerboseOff again;
  // BootTraceStartWwanRelated restores the verbose value itself.
  if (g_settings.HostBootTrace == 1) BootTraceStartWwanRelated();
  VyxLog("%s -> OK\n", "WwanRelatedTraceStart");
  return 1;
}

DWORD WdfTraceStart(LPVOID) {
  if (g_settings.WdfTrace != 1) return 0;
  const std::wstring root = Root();
  if (!LogPathUsable("WdfTraceStart", {root})) return 0;
  // Needed because both sessions are created again under the same names; -ow then lets them
  // overwrite the existing files.
  WdfTraceStop(true);
  Run(L"logman create trace \"drivers_serial_vyx\" -ow -o \"" + root +
      L"\\drivers_serial.etl\" -p {8FBF685A-DCE5-44C2-B126-5E90176993A7} 0xffffffffffffffff 0xff -ct system -nb 16 "
      L"20000 -bs 1024 -mode Circular -f bincirc -max 500 -ets");
  Run(L"logman create trace \"wdf_log_vyx\" -ow -o \"" + root +
      L"\\wdf01000.etl\" -p {544d4c9d-942c-46d5-bf50-df5cd9524a50} 0xffffffffffffffff 0xff -ct system -nb 16 20000 "
      L"-bs 1024 -mode Circular -f bincirc -max 500 -ets");
  VyxLog("%s -> OK\n", "WdfTraceStart");
  return 1;
}

void AcpiEtlStop(bool restart) {
  Run(L"logman stop -n acpitrace_5G -ets");
  Run(L"logman delete -n acpitrace_5G -ets");
  // Packing follows the stop, so the session no longer writes to the file handed over.
  if (Packing(restart)) StartPackThread({{Root() + L"\\acpi.etl", L"acpi", 30000, 0}});
  VyxLog("%s -> OK\n", "AcpiEtlStop");
}

void NetadapterTraceStop() {
  Run(L"logman stop -n IHVRIL_5G -ets");
  Run(L"logman stop -n UDE_5G -ets");
  Run(L"logman delete -n IHVRIL_5G -ets");
  Run(L"logman delete -n UDE_5G -ets");
  Run(L"logman stop -n GNSS_5G -ets");
  Run(L"logman delete -n GNSS_5G -ets");
  if (Packing(false)) {
    const std::wstring root = Root();
    StartPackThread({{root + L"\\WwanNetTrc*", L"Arven-WWAN-NetAdapter-all", 30000, 2},
                     {root + L"\\ihvril*", L"ihv-ril-all", 30000, 2},
                     {root + L"\\gnss_driver*.etl", L"gnss-driver-all", 30000, 2}});
  }
  VyxLog("%s -> OK\n", "NetadapterTraceStop");
}

void NetWwanStop() {
  Run(L"logman stop -n netwwan_5G -ets");
  Run(L"logman delete -n netwwan_5G -ets");
  // The wildcard takes in every numbered file of the session, but not boot_net_wwan.etl, whose
  // name starts differently.
  if (Packing(false)) StartPackThread({{Root() + L"\\net_wwan_trace*", L"net-wwan-trace-all", 30000, 2}});
  VyxLog("%s -> OK\n", "NetWwanStop");
}

void WwanRelatedTraceStop(bool restart) {
  // Runs after a normal trace too; without the service's own mark UsbserVerboseOff leaves the
  // registry value alone.
  VerboseOff();
  Run(L"logman stop -n usbtrace_5G -ets");
  Run(L"logman delete -n usbtrace_5G -ets");
  if (Packing(restart)) StartPackThread({{Root() + L"\\wwan_windows*", L"wwan-windows-all", 30000, 2}});
  VyxLog("%s -> OK\n", "WwanRelatedTraceStop");
}

void WdfTraceStop(bool restart) {
  Run(L"logman stop \"drivers_serial_vyx\" -ets");
  Run(L"logman stop \"wdf_log_vyx\" -ets");
  if (Packing(restart)) {
    const std::wstring root = Root();
    StartPackThread({{root + L"\\drivers_serial.etl", L"driver_serial_wpp", 30000, 0},
                     {root + L"\\wdf01000.etl", L"wdf01000_wpp", 30000, 0}});
  }
  VyxLog("%s -> OK\n", "WdfTraceStop");
}

void BootTraceStartNetWwan() {
  VyxLog("%s ++\n", "BootTraceStartNetWwan");
  // Removes the previous registration first, so that the create below does not meet a session of
  // the same name.
  ClearNetWwanBootTrace();
  // The autosession prefix makes logman store the session as an autologger, which Windows starts
  // at boot. The output name has no folder; WaitBootTraceFile looks for boot files in System32.
  Run(L"logman create trace autosession\\NetWwanBootTrace_5G -o boot_net_wwan.etl -max 100 -nb 128 640 -bs 512 "
      L"-ft 60 -ct system -ets");
  UpdateAll(L"logman update autosession\\NetWwanBootTrace_5G", NetWwanProviders);
  VyxLog("%s --\n", "BootTraceStartNetWwan");
}

void BootTraceStartNetadapter() {
  VyxLog("%s ++\n", "BootTraceStartNetadapter");
  ClearNetadapterBootTrace();
  Run(L"logman create trace autosession\\WwanNet_PN5G -o boot_WwanNetTrc.etl -max 100 -nb 100 200 -bs 512 -ft 25 "
      L"-ct system -ets");
  UpdateAll(L"logman update autosession\\WwanNet_PN5G", NetAdapterProviders);
  // At boot the GNSS provider shares the network adapter session instead of having one of its own
  // as in the live trace.
  Run(std::wstring(L"logman update autosession\\WwanNet_PN5G -ct system -ets -p ") + kGnssProvider);
  Run(L"logman create trace autosession\\RilBootTrace_5G -o boot_ril.etl -max 100 -nb 50 200 -bs 512 -ft 60 -ct "
      L"system -ets");
  Run(L"logman update autosession\\RilBootTrace_5G -ct system -ets -p {f10521c0-ffa9-4698-a49e-f00dadc2046e} "
      L"0xFFFFFFFF 0x5");
  VyxLog("%s --\n", "BootTraceStartNetadapter");
}

void BootTraceStartWwanRelated() {
  VyxLog("%s ++\n", "BootTraceStartWwanRelated");
  ClearWwanRelatedBootTrace();
  Run(L"logman create trace autosession\\UsbBootTrace_5G -o boot_wwan_windows.etl -max 100 -nb 128 640 -bs 512 "
      L"-ft 60 -ct system -ets");
  const std::wstring update = L"logman update autosession\\UsbBootTrace_5G";
  if (g_settings.UsbVerboseTrc == 1) {
    VyxLog("%s: Enable USB verbose log...\n", "BootTraceStartWwanRelated");
    // Required even if the live start has just turned it on, because ClearWwanRelatedBootTrace
    // above removed the value again.
    VerboseOn();
    UpdateAll(update, UsbVerboseProviders);
  } else {
    VyxLog("%s: Enable USB normal log...\n", "BootTraceStartWwanRelated");
    VerboseOff();
    UpdateAll(update, UsbNormalProviders);
  }
  // The ACPI providers have no boot session of their own, so they join this one in both the
  // verbose and the normal case.
  UpdateAll(update, AcpiProviders);
  VyxLog("%s --\n", "BootTraceStartWwanRelated");
}

void ClearNetWwanBootTrace() {
  Run(L"reg delete " + kAutologgerKey + L"NetWwanBootTrace_5G /f");
  // The check guards only the move; the session is stopped and deleted either way.
  if (LogPathUsable("ClearNetWwanBootTrace", {Root() + L"\\boot_net_wwan.etl"}))
    Run(L"move /Y boot_net_wwan.etl \"" + Root() + L"\\boot_net_wwan.etl\"");
  // The running session goes by its bare name, while its stored boot definition needs the
  // autosession prefix.
  Run(L"logman stop \"NetWwanBootTrace_5G\" -ets");
  Run(L"logman delete \"autosession\\NetWwanBootTrace_5G\" ");
}

void ClearNetadapterBootTrace() {
  Run(L"reg delete " + kAutologgerKey + L"WwanNet_PN5G /f");
  Run(L"reg delete " + kAutologgerKey + L"RilBootTrace_5G /f");
  Run(L"logman stop \"WwanNet_PN5G\" -ets");
  Run(L"logman delete \"autosession\\WwanNet_PN5G\" ");
  Run(L"logman stop \"RilBootTrace_5G\" -ets");
  Run(L"logman delete \"autosession\\RilBootTrace_5G\" ");
}

void ClearWwanRelatedBootTrace() {
  Run(L"reg delete " + kAutologgerKey + L"UsbBootTrace_5G /f");
  VerboseOff();
  Run(L"logman stop \"UsbBootTrace_5G\" -ets");
  Run(L"logman delete \"autosession\\UsbBootTrace_5G\" ");
}

// Does not look at HostBootTrace, so boot sessions registered under an earlier setting are cleared
// as well.
void BootTraceStop() {
  VyxLog("%s ++\n", "BootTraceStop");
  ClearWwanRelatedBootTrace();
  ClearNetadapterBootTrace();
  ClearNetWwanBootTrace();
  VyxLog("%s -> OK\n", "BootTraceStop");
}

// Thread body that copies one boot trace file into the log folder once it appears. The argument
// must be a non-null, NUL-terminated bare file name, as it is read before any setting is checked.
// Every path returns 0, so the result does not tell whether a copy was made.
DWORD WaitBootTraceFile(LPVOID arg) {
  const std::wstring name = static_cast<const wchar_t*>(arg);
  if (g_settings.HostBootTrace != 1) return 0;
  const std::wstring inRoot = Root() + L"\\" + name;
  // A file already in the log folder is kept and ends the wait at once.
  if (PathExists(inRoot.c_str()) || !LogPathUsable("WaitBootTraceFile", {inRoot})) return 0;
  const std::wstring system = L"C:\\Windows\\System32\\" + name;
  for (int i = 0; i < 11; ++i) {
    if (PathExists(system.c_str())) {
      // The previous boot's file joins the run's other boot traces.
      Run(L"copy /y \"" + system + L"\" \"" + inRoot + L"\"");
      return 0;
    }
    // Checked after the look, so a file that is already there is still copied when logging has
    // stopped.
    if (g_settings.isServiceLogging != 1) return 0;
    Sleep(g_bootWaitPauseMs);
  }
  return 0;
}
