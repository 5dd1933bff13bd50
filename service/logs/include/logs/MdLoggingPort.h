// The modem's MD logging port: a serial device interface that the modem
// presents while its trace port is on. The service writes trace filter files
// and logging command frames to it and never reads from it. A CcomPort lives
// for one use; the process-wide state below is shared with the modem trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "win32/file_io.h"
#include "win32/types.h"

// Serialises opening and configuring the port. It lives as long as the
// process, so a thread that outlived the service's stop can still take it.
extern std::mutex g_csMdLoggingPort;
// The MD-trace listener's stop flag (no listener runs in this build).
extern std::atomic<bool> g_bStopListenMdTrace;

// The names of the modem's trace files (at most 259 characters each), read
// by the modem trace's compression.
struct ModemLogNames {
  std::wstring traceFile, traceArchive, eeFile, eeArchive;
};
ModemLogNames GetModemLogNames();

// The largest filter file the service sends.
inline constexpr std::uint64_t kMaxFilterFileBytes = std::uint64_t{16} << 20;

class CcomPort {
 public:
  // Bytes per write; pause after a failed attempt; failed attempts in a row
  // that end a transfer.
  static constexpr std::int64_t kChunkBytes = 3072;
  static constexpr DWORD kRetryPauseMs = 100;
  static constexpr int kMaxRetries = 3;

  CcomPort() = default;
  ~CcomPort();
  CcomPort(const CcomPort&) = delete;
  CcomPort& operator=(const CcomPort&) = delete;

  // Opens the device interface and sets 1,500,000 baud, DTR and RTS on and
  // XON/XOFF output flow control, with its time-outs; false when the port
  // could not be opened or configured (an opened port stays open).
  bool InitPort(const wchar_t* devicePath);
  bool OpenPort(const wchar_t* devicePath);
  // 1 when the whole file was written, 0 otherwise. Any local program can
  // name the file, so only a safe drive path naming a regular file of 1 to
  // kMaxFilterFileBytes bytes with no link on the way is read.
  int SendFilterBinFile(const char* path);
  // Writes in chunks of at most kChunkBytes; four failed attempts in a row
  // (a failed or short write) end it with false. It also ends, false,
  // between chunks once the service is stopping.
  bool ComWriteIO(const std::uint8_t* data, std::int64_t& length);
  bool CloseListenTread();
  void ClosePort();

  // The logging commands. SendCommand returns the write's result, 0 for an
  // unknown command.
  static BOOL SendCommand(HANDLE handle, std::uint32_t command, DWORD* written, LPOVERLAPPED overlapped);
  void SendInitCommands();
  static const wchar_t* GetCommandName(std::uint32_t command);
  bool OpenListenMDTraceThread();
  // Names of the modem's trace files. A name of 260 characters or more is
  // refused (logged), as is a name without "ModemTrace_" for the EE file.
  static void RenameEeFile(const wchar_t* name);
  static void SetModemTraceFile(const wchar_t* path);
  // The file pattern of the oldest modem log past the CircularModemLog
  // limit, or empty when there is none.
  static std::wstring MakeCircularModemLogPattern(std::uint32_t number);
  BOOL ClearCommErrors();
  DWORD GetInQueueBytes();

  HANDLE handle() const { return m_hComm; }

 private:
  HANDLE m_hComm = INVALID_HANDLE_VALUE;
  HANDLE m_hListenThread = INVALID_HANDLE_VALUE;
};

// Sends the filter file to the MD logging port and answers in
// [Modembroadbandlog] ModemFilterBin: "1" sent, "2" no port, "3" not sent.
// Returns 1 when sent, else 0.
int HandleSendModemFilterBin(const char* path);
