/*
 * Reads a serial port's log output into time-named text files under the log root.
 * ReadSapTraceThread opens the port, saves the stored log, then follows live output, starting a
 * new file when one passes the size limit and, if the settings ask for it, compressing the old one
 * on another thread. g_bSapStop is the shared switch: the reader begins only when it is true,
 * clears it, and leaves its loops once it is true again. The port handle is shared under
 * g_sapPortLock.
 */
#include "logs/SapTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "logs/LogFiles.h"
#include "logs/ModemTraceComponent.h"
#include "logs/UsbserVerbose.h"
#include "service/DeviceMonitor.h"
#include "service/ExtensionCommands.h"
#include "service/NoFollowOpen.h"
#include "service/RequestChannel.h"
#include "service/ServiceHooks.h"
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

std::atomic<bool> g_bSapStop{false};

namespace {

constexpr int kSapPortRow = 4;
constexpr int kAdbPortRow = 5;
constexpr std::uint32_t kAdbPortBit = 8;
constexpr int kQuietChecks = 200;  // 2 s of silence ends the stored log
constexpr DWORD kPollMs = 10;
constexpr DWORD kReadChunk = 4096;

// The sAP port, shared by the reader's operations.
std::mutex g_sapPortLock;
HANDLE g_hSapPort = INVALID_HANDLE_VALUE;

HANDLE SapPort() {
  std::lock_guard<std::mutex> lock(g_sapPortLock);
  return g_hSapPort;
}

bool Present(int row) { return g_monitoredDevices[row].DeviceState == 1; }

// A reader file: written in text mode, each LF stored as CR LF.
class SapLogFile {
 public:
  bool Create(const std::wstring& path) {
    fd_ = OpenNoFollow(win32::host::ToNative(path), O_WRONLY | O_CREAT | O_TRUNC);
    return fd_ >= 0;
  }
  ~SapLogFile() { Close(); }
  // Setting fd_ to -1 lets the destructor run after an explicit Close without closing the
  // descriptor twice.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Puts a CR before each LF, so the 3 bytes "a\nb" become 4. A CR already in the data is not
  // looked at. The loop then goes on after short writes until all the text is out.
  void Write(const char* data, std::size_t size) {
    std::string text;
    text.reserve(size + size / 8);
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') text += '\r';
      text += data[i];
    }
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      // An interrupted write is tried again; any other failure drops the rest of this text without
      // telling the caller.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void Line(const char* text) {
    Write(text, std::strlen(text));
    Write("\n", 1);
  }

 private:
  int fd_ = -1;
};

// Whatever waits in the input queue, read at once (at most one chunk).
std::vector<char> TakeWaiting(HANDLE port) {
  const DWORD waiting = GetSerialBytesWaiting(port);
  if (waiting == 0) return {};
  // Asking for no more than is queued keeps ReadFile from waiting for bytes yet to come. With 5000
  // queued, this call takes up to 4096 and leaves the rest for the next.
  std::vector<char> buf(std::min(waiting, kReadChunk));
  DWORD got = 0;
  // To the caller a failed read looks like silence: the input is cleared and the result is empty.
  if (!ReadFile(port, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
    PurgeComm(port, PURGE_RXCLEAR);
    return {};
  }
  buf.resize(got);
  return buf;
}

// Ends pending reads and writes and empties both queues, so bytes from before do not mix with what
// follows.
void Purge(HANDLE port) { PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR); }

}  // namespace

// Month and day are not padded: 5 March 2024, 09:07:02 gives sAP_log_202435_09_07_02.txt.
// CompressSapLogThread searches for this prefix and extension, so a change here must be made there
// too.
std::wstring SapLogFileName(const std::wstring& root, const SYSTEMTIME& t) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d%d%d_%02d_%02d_%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return root + L"\\sAP_log_" + win32::Utf8ToWide(stamp) + L".txt";
}

std::atomic<unsigned long long> g_sapEtlUnitBytes{1048576};

// EtlSize counts units of g_sapEtlUnitBytes, and zero or less falls back to 100. With the initial
// unit, 20 gives 20971520 bytes and 0 gives 104857600.
unsigned long long SapFileLimitBytes() {
  const int size = g_settings.EtlSize;
  return static_cast<unsigned long long>(size > 0 ? size : 100) * g_sapEtlUnitBytes;
}

// Returns 1 when the adb port is present, or has arrived after being requested through TracePort.
// Returns 0 when the setting is off, the request fails or the wait runs out.
int SapTraceStart() {
  constexpr const char* kName = "SapTraceStart";
  if (g_settings.SAPLOGGING != 1) return 0;
  VyxLog("%s: ++\n", kName);
  if (Present(kAdbPortRow)) {
    g_bSapStop = false;
    VyxLog("%s -> OK\n", kName);
    return 1;
  }
  VyxLog("%s: Open adb port.\n", kName);
  if (TraceMbim().TracePort(kAdbPortBit, 1) != S_OK) {
    VyxLog("%s: -- Enable ADB port FAILED\n", kName);
    return 0;
  }
  if (WaitForAdbPort(kAdbPortWaitMs)) {
    g_bSapStop = false;
    VyxLog("%s -> OK\n", kName);
    return 1;
  }
  VyxLog("%s: -- wait ADB port TIMEOUT\n", kName);
  return 0;
}

void SapTraceStop() {
  VyxLog("%s ++\n", "SapTraceStop");
  // This only raises the flag. The reader sees it at its next poll and closes the port itself, so
  // it may still be running when this returns.
  g_bSapStop = true;
  VyxLog("%s --\n", "SapTraceStop");
}

bool OpenSAPPort() {
  constexpr const char* kName = "OpenSAPPort";
  VyxLog("%s ++\n", kName);
  if (!Present(kSapPortRow)) {
    VyxLog("%s -- : sAP trace port not available, waiting for arrival...\n", kName);
    return false;
  }
  const std::wstring path = CopyRowTexts(kSapPortRow).InterfaceId;
  // Share mode 0 asks for the port exclusively, so the open fails while another handle to it is in
  // use.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    VyxLog("%s -- : CreateFile failed with error %d.\n", kName, static_cast<int>(GetLastError()));
    return false;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first, so the fields not set below keep the values they had.
  bool ok = GetCommState(h, &dcb);
  if (!ok) {
    VyxLog("%s: GetCommState failed with error %d.\n", kName, static_cast<int>(GetLastError()));
  } else {
    dcb.BaudRate = 921600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = 1;
    ok = SetCommState(h, &dcb);
    if (!ok) VyxLog("%s: SetCommState failed with error %d.\n", kName, static_cast<int>(GetLastError()));
  }
  if (!ok) {
    CloseHandle(h);
    return false;
  }
  // A read ends after a 1 ms gap between bytes or 50 ms in total, a write after 1000 ms. If these
  // cannot be set, the failure is logged and the port is still used.
  COMMTIMEOUTS timeouts{1, 0, 50, 0, 1000};
  if (!SetCommTimeouts(h, &timeouts))
    VyxLog("%s: SetCommTimeouts failed with error %d.\n", kName, static_cast<int>(GetLastError()));
  {
    // The handle is published only once the port is configured; until then SapPort returns
    // INVALID_HANDLE_VALUE.
    std::lock_guard<std::mutex> lock(g_sapPortLock);
    g_hSapPort = h;
  }
  VyxLog("%s --\n", kName);
  return true;
}

void CloseSAPPort() {
  VyxLog("%s ++\n", "CloseSAPPort");
  HANDLE h = INVALID_HANDLE_VALUE;
  {
    // The handle is taken and reset in one step under the lock, so a second call finds
    // INVALID_HANDLE_VALUE and does not close it again.
    std::lock_guard<std::mutex> lock(g_sapPortLock);
    h = g_hSapPort;
    g_hSapPort = INVALID_HANDLE_VALUE;
  }
  if (h != INVALID_HANDLE_VALUE) {
    PurgeComm(h, PURGE_RXCLEAR);
    CloseHandle(h);
  }
  VyxLog("%s --\n", "CloseSAPPort");
}

// Returns 1 only if the whole command was written; a short write counts as failure. Nothing is
// appended, so the caller's text must hold its own "\r".
int SendCommandToSapPort(HANDLE handle, const char* command) {
  constexpr const char* kName = "SendCommandToSapPort";
  if (!handle || handle == INVALID_HANDLE_VALUE) {
    VyxLog("%s: hCom is NULL\n", kName);
    return 0;
  }
  VyxLog("%s: Send %s to sAP port\n", kName, command);
  const DWORD size = static_cast<DWORD>(std::strlen(command));
  DWORD written = 0;
  if (WriteFile(handle, command, size, &written, nullptr) && written == size) {
    VyxLog("%s: %s send OK, BytesToSend: %d\n", kName, command, static_cast<int>(written));
    return 1;
  }
  VyxLog("%s: Send %s to sAP port FAILED\n", kName, command);
  return 0;
}

DWORD GetSerialBytesWaiting(HANDLE handle) {
  DWORD errors = 0;
  COMSTAT status{};
  // ClearCommError also resets the port's error state, which would otherwise hold up further reads
  // and writes. If it fails, the result is 0, the same as an empty queue.
  if (handle == INVALID_HANDLE_VALUE || !ClearCommError(handle, &errors, &status)) return 0;
  return status.cbInQue;
}

bool ReadSerialByte(BYTE* byte, HANDLE handle) {
  if (!byte || !handle || handle == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  if (!ReadFile(handle, byte, 1, &got, nullptr)) {
    PurgeComm(handle, PURGE_RXCLEAR);
    return false;
  }
  // A read that times out still succeeds, with zero bytes, so the count decides.
  return got == 1;
}

DWORD CompressSapLogThread(LPVOID arg) {
  // Takes over the heap string from the creator of the thread, so it is freed on each way out.
  std::unique_ptr<std::wstring> path(static_cast<std::wstring*>(arg));
  if (!path) return 0;
  const auto from = path->find(L"sAP_log_");
  const auto to = path->rfind(L".txt");
  if (from == std::wstring::npos || to == std::wstring::npos || to < from) return 0;
  // The second argument is the part from "sAP_log_" up to the last ".txt", so for
  // "x\sAP_log_1.txt" it is "sAP_log_1".
  LogFiles::CompressFolderFiles(*path, path->substr(from, to - from), 10000, 0);
  return 0;
}

DWORD ReadSapTraceThread(LPVOID) {
  constexpr const char* kName = "ReadSapTraceThread";
  VyxLog("%s ++\n", kName);
  bool expected = true;
  // Test and clear are one atomic step, so of two readers starting together on a single raised
  // flag, one gets through and the other leaves here.
  if (!g_bSapStop.compare_exchange_strong(expected, false)) {
    VyxLog("%s -- g_bSapStop is false\n", kName);
    return 0;
  }
  if (OpenSAPPort()) {
    const HANDLE port = SapPort();
    Purge(port);
    for (bool again = true; again;) {
      // Only the size limit below sets this again, so a stop, a lost port or a failure ends the
      // loop.
      again = false;
      SYSTEMTIME t{};
      GetLocalTime(&t);
      const std::wstring path = SapLogFileName(GetLogRoot(), t);
      VyxLog("%s: creating file: <%ls>\n", kName, path.c_str());
      SapLogFile file;
      if (!file.Create(path)) {
        VyxLog("%s: file <%ls> open FAILED\n", kName, path.c_str());
        break;
      }
      SendCommandToSapPort(port, "stop\r");
      if (SendCommandToSapPort(port, "logread\r")) {
        file.Line("============================= early sap log start =============================");
        for (int quiet = 0; !g_bSapStop && quiet < kQuietChecks;) {
          const std::vector<char> bytes = TakeWaiting(port);
          if (bytes.empty()) {
            ++quiet;
            Sleep(kPollMs);
            continue;
          }
          // Data restarts the count, so only unbroken silence ends the stored part.
          quiet = 0;
          file.Write(bytes.data(), bytes.size());
        }
        file.Line("============================= early sap log end =============================");
      }
      // Leftovers of the stored log are dropped here, so they do not appear in the live part.
      Purge(port);
      if (!SendCommandToSapPort(port, "logread -f\r")) break;
      // Counts only live bytes from the port. Time stamps, added CRs and the early log are left
      // out, so the file on disk is larger than this number.
      unsigned long long written = 0;
      const unsigned long long limit = SapFileLimitBytes();
      while (!g_bSapStop && Present(kSapPortRow)) {
        const std::vector<char> bytes = TakeWaiting(port);
        if (bytes.empty()) {
          Sleep(kPollMs);
          continue;
        }
        SYSTEMTIME now{};
        GetLocalTime(&now);
        char stamp[64];
        // The stamp marks one chunk as it was read, not one line: a chunk may hold several lines
        // or part of one.
        std::snprintf(stamp, sizeof stamp, "%d-%d-%d %02d:%02d:%02d.%03d\t", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
        file.Write(stamp, std::strlen(stamp));
        file.Write(bytes.data(), bytes.size());
        written += bytes.size();
        // Checked after the write, so a chunk is not split between files; the one that passes the
        // limit stays in the old file.
        if (written > limit) {
          VyxLog("%s: WriteBytesInFile %llu\n", kName, written);
          again = true;
          break;
        }
      }
      // The file must be closed before the compress thread starts on it.
      file.Close();
      if (g_settings.AutoCompress == 1) {
        VyxLog("%s: Compress: %ls\n", kName, path.c_str());
        // Each pack thread owns a copy of its own file's path.
        auto* copy = new std::wstring(path);
        if (HANDLE h = CreateThread(nullptr, 0, CompressSapLogThread, copy, 0, nullptr))
          CloseHandle(h);
        else
          delete copy;
      }
    }
  }
  // Raising the flag lets a later reader pass the exchange at the top. This is also reached when
  // the port did not open; the stop command is then refused for its invalid handle and closing
  // does nothing more.
  g_bSapStop = true;
  SendCommandToSapPort(SapPort(), "stop\r");
  CloseSAPPort();
  VyxLog("%s --\n", kName);
  return 0;
}

void StartAplogOutputThread() {
  const std::wstring line = L"shell logread -f >> \"" + GetLogRoot() + L"\\aplog.txt\"";
  VyxLog("%s: %ls\n", "StartAplogOutputThread", line.c_str());
}

DWORD DeleteUsbserVerboseValue() { return UsbserVerboseOff("DeleteUsbserVerboseValue"); }

void InstallSapTrace() {
  ServiceHooks& h = Hooks();
  // The lambda drops the int result of SapTraceStart.
  h.SapTraceStart = [] { SapTraceStart(); };
  h.SapTraceStop = SapTraceStop;
}
