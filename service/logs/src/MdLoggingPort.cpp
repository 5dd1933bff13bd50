/*
 * Handles the modem's logging port: it opens and sets up the serial device, writes a filter file
 * or short command frames to it, and keeps the names of the current trace files.
 * HandleSendModemFilterBin runs the whole path, from finding the port through sending the file in
 * chunks to storing the outcome in the configuration. One lock covers the opening and setup of the
 * port and another the file names, which are kept for the whole process and handed out as copies.
 */
#include "logs/MdLoggingPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

#include "logs/ModemLogCommands.h"
#include "service/ConfigFile.h"
#include "service/DeviceMonitor.h"
#include "service/NoFollowOpen.h"
#include "service/RequestChannel.h"
#include "service/SafePath.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/text.h"
#include "win32/threads.h"

std::mutex g_csMdLoggingPort;
// Raised to end the listener, both here and by the trace stop; OpenListenMDTraceThread lowers it
// again.
std::atomic<bool> g_bStopListenMdTrace{false};

namespace {

// Longer names are refused rather than cut, since a cut name would point to a different file.
constexpr std::size_t kMaxNameChars = 259;
constexpr DWORD kListenJoinMs = 5000;

std::mutex g_namesLock;
ModemLogNames g_names;

// A wait of 0 ms only looks at the event and does not block. Without an event the service counts
// as not stopping.
bool Stopping() { return g_hServiceStopEvent && WaitForSingleObject(g_hServiceStopEvent, 0) == WAIT_OBJECT_0; }

// Waits the pause; false when the service stops meanwhile.
bool Pause(DWORD ms) {
  if (!g_hServiceStopEvent) {
    Sleep(ms);
    return true;
  }
  return WaitForSingleObject(g_hServiceStopEvent, ms) == WAIT_TIMEOUT;
}

// Takes the error as an argument, so the caller reads errno right after the failed open, before
// another call can change it.
const char* OpenFailure(int error) {
  switch (error) {
    case ELOOP: return "a symbolic link";
    case EINVAL: return "not a regular file";
    case ENOENT: return "no such file";
    default: return std::strerror(error);
  }
}

}  // namespace

// Returns a copy, so a caller sees file and archive names of one moment while the setters go on
// changing them.
ModemLogNames GetModemLogNames() {
  std::lock_guard<std::mutex> lock(g_namesLock);
  return g_names;
}

// The listener is ended first, as closing the port before it would take the handle away from a
// thread that may still use it.
CcomPort::~CcomPort() {
  CloseListenTread();
  ClosePort();
}

// Share mode 0 opens the device exclusively, so another open fails while this handle lives. Close
// an open port before calling this again, because the old handle would be overwritten and lost.
// After a failure m_hComm holds INVALID_HANDLE_VALUE, which the other methods test for.
bool CcomPort::OpenPort(const wchar_t* devicePath) {
  constexpr const char* kName = "CcomPort::OpenPort";
  VyxLog("%s ++ %ls\n", kName, devicePath);
  {
    std::lock_guard<std::mutex> lock(g_csMdLoggingPort);
    m_hComm = CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  }
  if (m_hComm == INVALID_HANDLE_VALUE) {
    VyxLog("%s OpenPort CreateFile FAILED, 0x%x\n", kName, static_cast<unsigned>(GetLastError()));
    return false;
  }
  VyxLog("%s --\n", kName);
  return true;
}

// When a step after the open fails, the handle stays open; ClosePort or the destructor releases
// it.
bool CcomPort::InitPort(const wchar_t* devicePath) {
  constexpr const char* kName = "CcomPort::InitPort";
  VyxLog("%s ++ devicePath: %ls\n", kName, devicePath);
  if (!OpenPort(devicePath)) {
    VyxLog("%s --\n", kName);
    return false;
  }
  std::unique_lock<std::mutex> lock(g_csMdLoggingPort);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Reads the current settings first, so the fields not set below keep the driver's values when
  // the block is written back.
  if (!GetCommState(m_hComm, &dcb)) {
    lock.unlock();
    VyxLog("%s --\n", kName);
    return false;
  }
  SetupComm(m_hComm, 65536, 8192);
  dcb.BaudRate = 1500000;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = 1;
  COMMTIMEOUTS timeouts{};
  // A read ends after a gap of 1 ms between bytes or after 50 ms in total, whichever comes first.
  // A write gets 1000 ms whatever its size; if that runs out, fewer bytes are reported as written,
  // and ComWriteIO handles this as a short write.
  timeouts.ReadIntervalTimeout = 1;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 50;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 1000;
  if (!SetCommTimeouts(m_hComm, &timeouts)) {
    lock.unlock();
    VyxLog("%s -- SetCommTimeouts\n", kName);
    return false;
  }
  if (!SetCommState(m_hComm, &dcb)) {
    lock.unlock();
    VyxLog("%s --\n", kName);
    return false;
  }
  // Drops what was queued before the setup, so that traffic under the new settings begins with
  // empty queues.
  PurgeComm(m_hComm, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  lock.unlock();
  VyxLog("%s --\n", kName);
  return true;
}

// Returns 1 when the whole file was sent, otherwise 0. The file is read completely into memory
// first, so a read error is found before the modem has received a byte of it.
int CcomPort::SendFilterBinFile(const char* path) {
  constexpr const char* kName = "CcomPort::SendFilterBinFile";
  VyxLog("%s ++\n", kName);
  VyxLog("%s: write file: %s\n", kName, path);
  const std::wstring wide = win32::Utf8ToWide(path);
  std::string why;
  if (!IsSafeConfigPath(wide, 0, &why)) {
    VyxLog("%s: Filter file not used (%s)\n", kName, why.c_str());
    return 0;
  }
  const int fd = OpenNoFollow(win32::host::ToNative(wide), O_RDONLY);
  if (fd < 0) {
    VyxLog("%s: Filter file open fail (%s)\n", kName, OpenFailure(errno));
    return 0;
  }
  struct stat st {};
  // The size comes from the open descriptor and not from the path, so it belongs to the very file
  // that is read. A failed fstat counts as length 0 and ends in the branch below.
  const long long length = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  VyxLog("%s: nFileLen: %lld\n", kName, length);
  if (length <= 0) {
    VyxLog("%s: Filter file size is zero.\n", kName);
    ::close(fd);
    return 0;
  }
  // Checked before the allocation, which takes its size from the file.
  if (static_cast<std::uint64_t>(length) > kMaxFilterFileBytes) {
    VyxLog("%s: Filter file is larger than 16 MiB\n", kName);
    ::close(fd);
    return 0;
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    // An interrupted read is repeated. An end of file ahead of the expected size leaves got short,
    // and the comparison after the loop turns that into a read failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != buffer.size()) {
    VyxLog("%s: Filter file read fail\n", kName);
    return 0;
  }
  // ComWriteIO takes the length by reference and leaves it unchanged, so it does not tell how much
  // was sent.
  std::int64_t size = length;
  const bool sent = ComWriteIO(buffer.data(), size);
  if (sent)
    VyxLog("%s: send OK\n", kName);
  else
    VyxLog("%s: getlasterror: %x\n", kName, static_cast<unsigned>(GetLastError()));
  VyxLog("%s --\n", kName);
  return sent ? 1 : 0;
}

// Sends the data chunk by chunk and returns true once all of it is written; a length of 0 or less
// is a success with nothing to do. The retry count covers failures in a row, because a full chunk
// resets it. With a limit of 3, the fourth failure in a row would give up.
bool CcomPort::ComWriteIO(const std::uint8_t* data, std::int64_t& length) {
  constexpr const char* kName = "CcomPort::ComWriteIO";
  if (length <= 0) return true;
  std::int64_t offset = 0;
  int retry = 0;
  while (offset < length) {
    if (Stopping()) {
      VyxLog("%s: the service stops, %lld of %lld bytes sent\n", kName, static_cast<long long>(offset),
             static_cast<long long>(length));
      return false;
    }
    const DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(length - offset, kChunkBytes));
    DWORD written = 0;
    BOOL ok = TRUE;
    // With no open port written stays 0, which the code below takes as a short write. The call
    // then retries and ends in false instead of reporting data as sent.
    if (m_hComm != INVALID_HANDLE_VALUE) ok = WriteFile(m_hComm, data + offset, chunk, &written, nullptr);
    VyxLog("%s: Serial channel WriteFile Written Size:%d Ret:%d\n", kName, static_cast<int>(written),
           static_cast<int>(ok));
    bool failed = false;
    if (!ok) {
      VyxLog("%s: getlasterror: %x\n", kName, static_cast<unsigned>(GetLastError()));
      failed = true;
    } else if (written < chunk) {
      // The bytes that did go out are kept: if 300 of a chunk were written, the next try begins
      // 300 bytes further on and does not repeat them.
      offset += written;
      // A pending communication error can hold up further transfers until it is cleared, so this
      // comes before the retry.
      if (m_hComm != INVALID_HANDLE_VALUE) ClearCommErrors();
      failed = true;
    } else {
      offset += written;
      retry = 0;
    }
    if (failed) {
      if (retry == kMaxRetries) {
        VyxLog("%s: Serial Channel WriteFile timeout(Retry:%d/%d)\n", kName, kMaxRetries, kMaxRetries);
        return false;
      }
      ++retry;
      if (!Pause(kRetryPauseMs)) continue;  // the stop is seen at the loop's head
    }
  }
  return true;
}

// Raises the stop flag, waits up to five seconds and then closes the handle whether or not the
// thread has ended. Resetting the handle makes a second call harmless and lets
// OpenListenMDTraceThread succeed again.
bool CcomPort::CloseListenTread() {
  if (m_hListenThread == INVALID_HANDLE_VALUE) return true;
  g_bStopListenMdTrace = true;
  WaitForSingleObject(m_hListenThread, kListenJoinMs);
  VyxLog("%s: CloseHandle: m_hListenThread\n", "CcomPort::CloseListenTread");
  CloseHandle(m_hListenThread);
  m_hListenThread = INVALID_HANDLE_VALUE;
  return true;
}

// The reset to INVALID_HANDLE_VALUE keeps a second call, such as the one from the destructor, from
// closing the handle twice.
void CcomPort::ClosePort() {
  if (m_hComm == INVALID_HANDLE_VALUE) return;
  VyxLog("%s: CloseHandle(m_hComm)\n", "CcomPort::ClosePort");
  CloseHandle(m_hComm);
  m_hComm = INVALID_HANDLE_VALUE;
}

// Writes to the handle it is given, not to m_hComm. A command without a frame returns 0 before
// anything is written and leaves the caller's count untouched.
BOOL CcomPort::SendCommand(HANDLE handle, std::uint32_t command, DWORD* written, LPOVERLAPPED overlapped) {
  constexpr const char* kName = "CcomPort::SendCommand";
  const auto frame = ModemLogCommandFrame(command);
  if (frame.empty()) return 0;
  VyxLog("%s: Send %ls\n", kName, ModemLogCommandName(command));
  DWORD count = 0;
  const BOOL ok = WriteFile(handle, frame.data(), static_cast<DWORD>(frame.size()), &count, overlapped);
  if (written) *written = count;
  if (ok)
    VyxLog("BytesToSend: %d\n", static_cast<int>(count));
  else
    VyxLog("%s: SendCommand FAILED, 0x%x\n", kName, static_cast<unsigned>(GetLastError()));
  return ok;
}

// Sends commands 0, 1, 2 and 4 in this order. SendCommand logs a failure, and the next command is
// sent all the same.
void CcomPort::SendInitCommands() {
  DWORD written = 0;
  for (std::uint32_t command : {0u, 1u, 2u, 4u}) SendCommand(m_hComm, command, &written, nullptr);
}

const wchar_t* CcomPort::GetCommandName(std::uint32_t command) { return ModemLogCommandName(command); }

// Refuses while a listener handle is still held, so CloseListenTread has to come first. That call
// leaves the stop flag raised, which is why it is lowered here.
bool CcomPort::OpenListenMDTraceThread() {
  constexpr const char* kName = "CcomPort::OpenListenMDTraceThread";
  VyxLog("%s ++\n", kName);
  if (m_hListenThread == INVALID_HANDLE_VALUE) {
    g_bStopListenMdTrace = false;
    VyxLog("%s --\n", kName);
    return true;
  }
  VyxLog("%s --: m_hListenThread != INVALID_HANDLE_VALUE\n", kName);
  return false;
}

// Works out names and does not touch the disk: C:\Logs\ModemTrace_3_x.bin gives the file
// C:\Logs\ModemTrace_EE_3_x.bin and the archive name ModemTrace_EE_3_x.bin. A name that is refused
// leaves the stored ones as they were.
void CcomPort::RenameEeFile(const wchar_t* name) {
  constexpr const char* kName = "CcomPort::RenameEeFile";
  const std::wstring text = name ? name : L"";
  if (text.size() > kMaxNameChars) {
    VyxLog("%s: name of %zu characters refused\n", kName, text.size());
    return;
  }
  const auto at = text.find(L"ModemTrace_");
  if (at == std::wstring::npos) {
    VyxLog("%s: no \"ModemTrace_\" in %ls, nothing renamed\n", kName, text.c_str());
    return;
  }
  std::wstring ee = text;
  ee.replace(at, 11, L"ModemTrace_EE_");
  // The replacement adds three characters, so a name of 257 passes the first check but reaches 260
  // here.
  if (ee.size() > kMaxNameChars) {
    VyxLog("%s: name of %zu characters refused\n", kName, ee.size());
    return;
  }
  VyxLog("%s:newEEFileName: %ls \n", kName, ee.c_str());
  std::lock_guard<std::mutex> lock(g_namesLock);
  g_names.eeFile = ee;
  // The position still holds, as the replaced text began there. The folder is left out because
  // CompressFolderFiles puts it in front itself.
  g_names.eeArchive = ee.substr(at);
}

// A null path stores an empty name, which CompressIfThere treats as no file.
void CcomPort::SetModemTraceFile(const wchar_t* path) {
  const std::wstring text = path ? path : L"";
  if (text.size() > kMaxNameChars) {
    VyxLog("%s: path of %zu characters refused\n", "CcomPort::SetModemTraceFile", text.size());
    return;
  }
  std::lock_guard<std::mutex> lock(g_namesLock);
  g_names.traceFile = text;
}

// Gives the pattern of the trace that falls out of the ring. With a limit of 5, number 8 gives
// ModemTrace_3_* and number 6 gives ModemTrace_1_*, while 5 and below give an empty string. The
// underscore after the number keeps 3 from matching 30.
std::wstring CcomPort::MakeCircularModemLogPattern(std::uint32_t number) {
  const int limit = g_settings.CircularModemLog;
  // Both checks come before the unsigned subtraction below, which would otherwise wrap around for
  // small numbers.
  if (limit <= 0 || number < static_cast<std::uint32_t>(limit) + 1) return {};
  return GetLogRoot() + L"\\ModemTrace_" + std::to_wstring(number - static_cast<std::uint32_t>(limit)) + L"_*";
}

BOOL CcomPort::ClearCommErrors() {
  if (m_hComm == INVALID_HANDLE_VALUE) return 0;
  DWORD errors = 0;
  COMSTAT status{};
  return ClearCommError(m_hComm, &errors, &status);
}

// Returns 0 for a closed port and for a failed query as well, so 0 does not prove that the queue
// is empty.
DWORD CcomPort::GetInQueueBytes() {
  DWORD errors = 0;
  COMSTAT status{};
  if (m_hComm == INVALID_HANDLE_VALUE || !ClearCommError(m_hComm, &errors, &status)) return 0;
  return status.cbInQue;
}

// Stores the outcome as ModemFilterBin: 1 for a file sent in full, 2 when no port was found and 3
// when the sending failed. The return value is 1 in the first case and 0 in the other two.
int HandleSendModemFilterBin(const char* path) {
  constexpr const char* kName = "HandleSendModemFilterBin";
  VyxLog("%s ++\n", kName);
  int result = 0;
  {
    CcomPort port;
    wchar_t interfacePath[260] = {};
    if (DeviceMonitor::SetDeviceInterfaceId(interfacePath, kModulePortInterfaceClass,
                                            g_settings.Text(&SettingsTexts::m_MdLoggingPort).c_str(), 0) != 1) {
      port.CloseListenTread();
      port.ClosePort();
      WriteConfigValue(L"Modembroadbandlog", L"ModemFilterBin", L"2");
      VyxLog("%s: Not trace port\n", kName);
    } else {
      port.InitPort(interfacePath);  // a port that did not open fails every write below
      if (port.SendFilterBinFile(path ? path : "") == 1) {
        WriteConfigValue(L"Modembroadbandlog", L"ModemFilterBin", L"1");
        VyxLog("%s: SendFilterBinFile OK\n", kName);
        result = 1;
      } else {
        VyxLog("%s: SendFilterBinFile FAIL\n", kName);
        WriteConfigValue(L"Modembroadbandlog", L"ModemFilterBin", L"3");
      }
      port.CloseListenTread();
      port.ClosePort();
    }
  }
  VyxLog("%s --\n", kName);
  return result;
}
