/*
 * Collects system details, driver logs and flash logs into one package folder and can pack that
 * folder into a zip. A run makes the folder and then works through its steps in order, each adding
 * headings and command output to one text log there. The first step starts that log anew, so it
 * has to precede the others. Two thread bodies run the gathering with or without packing, and
 * their starters wait for a limited time, so a run can outlast the call that started it.
 */
#include "logs/LogGather.h"

#include <cstdio>
#include <mutex>

#include "logs/CommandRunner.h"
#include "logs/LogFiles.h"
#include "logs/LogPath.h"
#include "service/LinkFreePath.h"
#include "service/Registry.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/threads.h"

// Limits how long a starter waits, not how long the gathering may take.
DWORD g_logGatherWaitMs = 30000;

// These sources share two file names between them. In one flat package folder the second copy
// would overwrite the first, hence a new name for each.
const ToolLogCopy kToolLogCopies[4] = {
    {L"C:\\Program Files(x86)\\Quvenda\\KT380 Tools\\FwSwitch\\FwSwitchDebug.log", L"Quvenda_FwSwitchDebug.log"},
    {L"C:\\Program Files(x86)\\Quvenda\\KT380 Tools\\FlashService\\FlashServiceDebug.log",
     L"Quvenda_FlashServiceDebug.log"},
    {L"C:\\Program Files(x86)\\Arven\\QRMQ5K7 Tools\\FwSwitch\\FwSwitchDebug.log", L"Arven_FwSwitchDebug.log"},
    {L"C:\\Program Files(x86)\\Arven\\QRMQ5K7 Tools\\FlashService\\FlashServiceDebug.log",
     L"Arven_FlashServiceDebug.log"},
};

const wchar_t* const kFirmwareToolLogs[2] = {
    L"C:\\Windows\\Firmware\\DrevoltFwUpdate\\*.log",
    L"C:\\Windows\\System32\\DrevoltDownload.log",
};

namespace {

// Two runs never write one package folder at once.
std::mutex g_gatherLock;

std::wstring Q(const std::wstring& s) { return L"\"" + s + L"\""; }

// The folder must exist before the first command, as a shell redirection creates the log file but
// not its folder.
struct Package {
  std::wstring folder;
  std::wstring log;
  std::wstring ToLog() const { return L" >> " + Q(log); }
  // The exit code is dropped, so a source that is absent on this machine leaves a gap in the
  // package while the later commands still run.
  void Run(const std::wstring& line) const { RunCommand(line + ToLog()); }
  // The shell parses this text, which is how %date% and %time% get their values. Pass fixed text
  // here and leave values read at run time to WriteLine.
  void Echo(const std::wstring& text) const { Run(L"echo " + text); }
  // A value the service writes itself, as echo would: never command text.
  void WriteLine(const std::wstring& text) const { AppendWithoutLinks(log, win32::WideToUtf8(text) + " \r\n"); }
  // The closing backslash makes xcopy take the destination as a folder, and /Y replaces files of
  // the same name without a question that no one would answer.
  void Copy(const std::wstring& source) const { Run(L"xcopy /Y  " + Q(source) + L" " + Q(folder + L"\\")); }
};

void Step(const char* name, const Package& p, void (*body)(const Package&)) {
  VyxLog("%s ++ \n", name);
  body(p);
  VyxLog("%s -- \n", name);
}

// The single > empties the log of an earlier run. Package::Run appends with >>, so this line calls
// RunCommand directly.
void CreateBatLogs(const Package& p) {
  RunCommand(L"echo ############ %date% %time% MBB logs are gathering......############ > " + Q(p.log));
}

void WindowsOsInfo(const Package& p) {
  p.Echo(L".");
  p.Echo(L"#### Step1: Check windows information ####");
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  // A value that cannot be read leaves no line in the log. The last cell is cleared after the
  // read, so the text ends inside the buffer even if the stored value has no terminator.
  auto text = [&](const wchar_t* value) {
    wchar_t buffer[128] = {};
    if (Registry::ReadRegistry(HKEY_LOCAL_MACHINE, key, value, buffer, 1) != 0) return;
    buffer[127] = 0;
    p.WriteLine(std::wstring(value) + L":   " + buffer);
  };
  text(L"BuildBranch");
  text(L"ProductName");
  text(L"CurrentBuild");
  text(L"BuildLabEx");
  // This value is a number and not text, so it takes the DWORD reader and is converted for the
  // log.
  DWORD ubr = 0;
  if (Registry::ReadRegistryDword(HKEY_LOCAL_MACHINE, key, L"UBR", &ubr) == 0)
    p.WriteLine(L"UBR:   " + std::to_wstring(ubr));
  text(L"EditionID");
}

void BiosInfo(const Package& p) {
  p.Echo(L".");
  p.Echo(L"#### Step2: Check BIOS information ####");
  p.Run(L"Reg query \"HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS\"");
}

void SetupAndFwFlashLogs(const Package& p) {
  p.Echo(L".");
  p.Echo(L"#### Step3: Gather Setup and Fw-Flash logs ####");
  p.Echo(L"Gather setupapi.dev and Installer's logs...");
  p.Copy(L"C:\\Windows\\inf\\setupapi.dev.log");
  p.Copy(L"C:\\Windows\\DPINST.LOG");
  p.Copy(L"C:\\ProgramData\\Quvenda KT380 Driver Package\\logs\\*");
  p.Copy(L"C:\\ProgramData\\Arven_QRMQ5K7 Driver Package\\Logs\\*");
  p.Echo(L"Gather installer's Flash logs...");
  // The destination is a new file name without a closing backslash, so xcopy asks whether a file
  // or a directory is meant; the piped f answers for a file.
  for (const ToolLogCopy& c : kToolLogCopies)
    p.Run(L"echo f|xcopy /Y  " + Q(c.source) + L" " + Q(p.folder + L"\\" + c.newName));
  p.Echo(L"Gather Drevolt's Flash logs...");
  for (const wchar_t* source : kFirmwareToolLogs) p.Copy(source);
  p.Echo(L"Gather QuveConfigSrv's Flash logs...");
  p.Copy(L"C:\\Windows\\Firmware\\QuveConfigSrv\\QuveConfigSrv.log");
  p.Copy(L"C:\\ProgramData\\Quvenda KT380 Driver Package\\logs\\QuveConfigSrv.exe.log");
  p.Copy(L"C:\\ProgramData\\Quvenda KT380 Driver Package\\logs\\QuveConfigSrv.exeEx.log");
}

void WmiWerLogs(const Package& p) {
  p.Echo(L".");
  p.Echo(L"#### Step4: Gather WMI and WER etl logs ####");
  // With /E the subfolders come along, empty ones included. The three trees get folders of their
  // own, so equal file names in them do not collide.
  p.Run(L"xcopy /Y /E \"C:\\Windows\\System32\\LogFiles\\WMI\" " + Q(p.folder + L"\\WMI\\"));
  p.Run(L"xcopy /Y /E \"C:\\ProgramData\\Microsoft\\Windows\\WER\" " + Q(p.folder + L"\\WER\\"));
  p.Run(L"xcopy /Y /E \"C:\\ProgramData\\Microsoft\\WDF\" " + Q(p.folder + L"\\WDF\\"));
}

void MbnInfoLogs(const Package& p) {
  p.Echo(L".");
  p.Echo(L"#### Step5: get MBB information ####");
  p.Run(L"netsh mbn show interfaces");
}

void StopBatLogs(const Package& p) {
  p.Echo(L"############ %date% %time% MBB logs gathered done! ############");
}

// Both message arguments are log formats with one %s for the caller's name. Closing the handle
// does not end the thread: after a timeout the gathering goes on and keeps g_gatherLock until it
// is done.
void StartAndWait(LPTHREAD_START_ROUTINE body, const char* caller, const char* createFailed, const char* waitFailed) {
  HANDLE thread = CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
  if (!thread) {
    VyxLog(createFailed, caller);
    return;
  }
  if (WaitForSingleObject(thread, g_logGatherWaitMs) != WAIT_OBJECT_0) VyxLog(waitFailed, caller);
  CloseHandle(thread);
}

}  // namespace

// A second caller waits at the lock for the whole of the first run, packing included. The argument
// asks for packing, but an AutoCompress setting of 0 still turns it off.
void RunMBBLogGatherPackageScript(bool compress) {
  VyxLog("%s ++ \n", "RunMBBLogGatherPackageScript");
  std::lock_guard<std::mutex> serial(g_gatherLock);
  const std::wstring root = GetLogRoot();
  Package p;
  p.folder = root + L"\\MBBLogGatherPackage";
  p.log = p.folder + L"\\MBBLogGather_Log.txt";
  // The package folder may have been placed by another program meanwhile:
  // nothing is gathered through a link.
  std::string why;
  if (!LogPathUsable("RunMBBLogGatherPackageScript", {p.log})) {
    VyxLog("%s -- \n", "RunMBBLogGatherPackageScript");
    return;
  }
  // Comes before the first step because the steps write into this folder; without it their
  // redirections and copies would have no destination.
  if (!MakeFolderWithoutLinks(p.folder, true, &why)) {
    VyxLog("%s: %ls not made (%s)\n", "RunMBBLogGatherPackageScript", p.folder.c_str(), why.c_str());
    VyxLog("%s -- \n", "RunMBBLogGatherPackageScript");
    return;
  }
  Step("MBBCreateBatLogs", p, CreateBatLogs);
  Step("MBBGetWindowsOsInfo", p, WindowsOsInfo);
  Step("MBBGetBiosInfo", p, BiosInfo);
  Step("MBBGetSetupAndFwFlashLogs", p, SetupAndFwFlashLogs);
  Step("MBBGetWmiWerLogs", p, WmiWerLogs);
  Step("MBBCheckMbnInfoLogs", p, MbnInfoLogs);
  Step("MBBStopBatLogs", p, StopBatLogs);
  if (compress && g_settings.AutoCompress != 0) {
    const std::wstring archive = root + L"\\MBBLog_GatherPackage.zip";
    // The old archive has to go first, because the rename at the end of CompressFolderFiles does
    // not replace an existing file.
    if (PathExists(archive.c_str())) DeleteFileW(archive.c_str());
    // Type 1 removes the package folder once the archive is in place. After a failed pack the
    // folder stays on disk.
    LogFiles::CompressFolderFiles(p.folder, L"MBBLog_GatherPackage", 20000, 1);
  }
  VyxLog("%s -- \n", "RunMBBLogGatherPackageScript");
}

// The returned 1 is a thread exit code that StartAndWait does not read, so it says nothing about
// the success of the gathering.
DWORD MBBLogGatherPackage(LPVOID) {
  VyxLog("%s ++ \n", "MBBLogGatherPackage");
  RunMBBLogGatherPackageScript(true);
  VyxLog("%s -- \n", "MBBLogGatherPackage");
  return 1;
}

// Leaves the result as a plain folder, whatever AutoCompress says.
DWORD MBBLogConditionalPackage(LPVOID) {
  VyxLog("%s ++ \n", "MBBLogConditionalPackage");
  RunMBBLogGatherPackageScript(false);
  VyxLog("%s -- \n", "MBBLogConditionalPackage");
  return 1;
}

void CreateMBBLogGatherPackageThread() {
  StartAndWait(MBBLogGatherPackage, "CreateMBBLogGatherPackageThread",
               "%s: MBBLogGatherPackage thread created FAILED\n",
               "%s: wait MBBLogGatherPackage TIMEOUT or other FAILURE\n");
}

void StartMBBLogConditionalPackage() {
  StartAndWait(MBBLogConditionalPackage, "StartMBBLogConditionalPackage",
               "%s: MBBLogConditionalPackage thread created FAILED\n",
               "%s: wait MBBLogConditionalPackage TIMEOUT or other FAILURE\n");
}
