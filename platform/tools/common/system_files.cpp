/*
 * Fills the host root with log, trace and report files, and can be run again at any time: a file
 * that exists is not rewritten. The device log is the one file that grows. It is created if
 * missing, read back, and given a section for each device whose title it does not contain yet. The
 * helpers report no failure, so a file that cannot be written is simply absent afterwards.
 */
#include "common/system_files.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "common/trace_records.h"
#include "win32/device_table.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// Only the date and the seconds come from the clock; the milliseconds are the caller's number. A
// section starts with 120 and ends with 480, so its end reads later than its start even when both
// fall in the same second.
std::string Stamp(int plusMs) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, plusMs % 1000);
  return buffer;
}

std::string Section(const win32::devices::DeviceRow& row) {
  // The first hardware ID stands for the device; a row without any uses its instance ID, so the
  // driver node line is not left blank.
  const std::string hardwareId = row.hardwareIds.empty() ? row.instanceId : row.hardwareIds.front();
  // The service name serves as both folder and file name: "abc" gives "abc.inf_amd64\abc.inf", and
  // a row without a service gives "oem12.inf_amd64\oem12.inf".
  const std::string inf = row.service.empty() ? "oem12" : row.service;
  std::string s;
  // LaySystemFiles searches for the end of this title, from " - " to the line break, to tell
  // whether a device is already logged. Change both together, or each run appends every section
  // again.
  s += ">>>  [Device Install (Hardware initiated) - " + row.instanceId + "]\r\n";
  s += ">>>  Section start " + Stamp(120) + "\r\n";
  s += "     ump: Creating Install Process: DrvInst.exe\r\n";
  s += "     ndv: Retrieving device info...\r\n";
  s += "     ndv: Setting device parameters...\r\n";
  s += "     ndv: Building driver list...\r\n";
  s += "     dvi: {Build Driver List}\r\n";
  s += "     dvi:      Searching for hardware ID(s):\r\n";
  for (const auto& id : row.hardwareIds) s += "     dvi:           " + id + "\r\n";
  s += "     dvi:      Created Driver Node:\r\n";
  s += "     dvi:           HardwareID   - " + hardwareId + "\r\n";
  s += "     dvi:           InfName      - C:\\Windows\\System32\\DriverStore\\FileRepository\\" + inf +
       ".inf_amd64\\" + inf + ".inf\r\n";
  s += "     dvi:           DevDesc      - " + (row.description.empty() ? row.friendlyName : row.description) + "\r\n";
  s += "     dvi:           Class        - " + row.className + " " + row.classGuid + "\r\n";
  s += "     dvi:           DriverVer    - " + row.driverVersion + "\r\n";
  s += "     dvi:           Provider     - " + row.manufacturer + "\r\n";
  s += "     dvi: {Build Driver List - exit(0x00000000)}\r\n";
  s += "     ndv: Installing device...\r\n";
  s += "     dvi: {Core Device Install}\r\n";
  s += "     dvi:      Device Status: 0x0180200a, Problem: 0x0 (0x00000000)\r\n";
  s += "     dvi: {Core Device Install - exit(0x00000000)}\r\n";
  s += "     ndv: Device install status=0x00000000\r\n";
  s += "<<<  Section end " + Stamp(480) + "\r\n";
  s += "<<<  [Exit status: SUCCESS]\r\n\r\n";
  return s;
}

void WriteIfMissing(const fs::path& file, const std::string& text) {
  std::error_code ec;
  // Checks the entry itself, so even a dangling symbolic link counts as present and is not written
  // through.
  if (fs::exists(fs::symlink_status(file, ec))) return;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream(file, std::ios::binary) << text;
}

void TraceIfMissing(const fs::path& file, const std::string& session, std::uint64_t bytes) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(file, ec))) return;
  fs::create_directories(file.parent_path(), ec);
  // The session is its own single provider, with a GUID derived from its name, so a trace laid
  // again later carries the same GUID.
  TraceProvider p;
  p.name = session;
  p.guid = GuidFromName(session);
  WriteTraceFile(file, session, {p}, bytes);
}

}  // namespace

void LaySystemFiles() {
  const fs::path c = win32::host::Root() / "C";
  const fs::path setupapi = c / "Windows" / "inf" / "setupapi.dev.log";
  WriteIfMissing(setupapi,
                 "[Device Install Log]\r\n     OS Version = 10.0.22631\r\n     Service Pack = 0.0\r\n"
                 "     Suite = 0x0100\r\n     ProductType = 1\r\n     Architecture = amd64\r\n\r\n[BeginLog]\r\n\r\n"
                 "[Boot Session: " +
                     Stamp(500) + "]\r\n\r\n");
  // Read after WriteIfMissing, so this holds the new log or the kept one alike. The inner block
  // closes the reader before the file is opened for appending.
  std::string log;
  {
    std::ifstream in(setupapi, std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string added;
  // The text around the ID makes the match exact: a logged "X\10" does not hide a new "X\1",
  // because "]" must follow the ID. Rows without an instance ID are skipped.
  for (const auto& row : win32::devices::Load().devices)
    if (!row.instanceId.empty() && log.find(" - " + row.instanceId + "]\r\n") == std::string::npos) added += Section(row);
  if (!added.empty()) std::ofstream(setupapi, std::ios::binary | std::ios::app) << added;

  const fs::path wmi = c / "Windows" / "System32" / "LogFiles" / "WMI";
  TraceIfMissing(wmi / "LwtNetLog.etl", "LwtNetLog", 48 * 1024);
  TraceIfMissing(wmi / "Wifi.etl", "WiFiSession", 32 * 1024);
  TraceIfMissing(wmi / "NetCore.etl", "NetCore", 40 * 1024);
  std::error_code ec;
  // Made even though nothing is put in it, like the two empty report folders below.
  fs::create_directories(wmi / "RtBackup", ec);

  const fs::path wer = c / "ProgramData" / "Microsoft" / "Windows" / "WER";
  WriteIfMissing(wer / "ReportArchive" / "NonCritical_WwanSvc_3f2a8c1d" / "Report.wer",
                 "Version=1\r\nEventType=WwanSvcDiagnostic\r\nConsent=1\r\nReportStatus=268435456\r\n"
                 "Sig[0].Name=Component\r\nSig[0].Value=wwansvc\r\nSig[1].Name=Reason\r\nSig[1].Value=RadioReset\r\n"
                 "AppName=WWAN AutoConfig\r\n");
  fs::create_directories(wer / "ReportQueue", ec);
  fs::create_directories(wer / "Temp", ec);

  const fs::path wdf = c / "ProgramData" / "Microsoft" / "WDF";
  TraceIfMissing(wdf / "WudfTrace.etl", "WudfTrace", 24 * 1024);
  WriteIfMissing(wdf / "WdfHost.log", "UMDF host started\r\nDriver loaded: MbbCx\r\nDriver loaded: WUDFRd\r\n");
}

}  // namespace tools
