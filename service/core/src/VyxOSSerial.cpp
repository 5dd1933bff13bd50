/*
 * Thin layer over the Win32 serial port calls that turns their success flag into 0 or -1. A port
 * is opened by number, configured, read and written through the returned handle, which the caller
 * must close.
 */
#include <cwchar>

#include "service/VyxOS.h"
#include "win32/errors.h"
#include "win32/file_io.h"

namespace Vyx::OS::Serial {

namespace {

int Result(BOOL ok) { return ok ? 0 : -1; }

}  // namespace

HANDLE Open(int& portNumber) {
  wchar_t name[128];
  // The device prefix is needed for ports above COM9: 12 gives \\.\COM12, while a bare COM12 would
  // not open.
  std::swprintf(name, 128, L"\\\\.\\COM%d", portNumber);
  // Share mode 0 makes the port exclusive. Failure returns INVALID_HANDLE_VALUE, not null.
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Close(HANDLE port) { return Result(CloseHandle(port)); }
int ClearError(HANDLE port, DWORD& errors, COMSTAT& status) { return Result(ClearCommError(port, &errors, &status)); }
int GetModemStatus(HANDLE port, DWORD& status) { return Result(GetCommModemStatus(port, &status)); }
int GetState(HANDLE port, DCB& dcb) { return Result(GetCommState(port, &dcb)); }
int SetState(HANDLE port, DCB& dcb) { return Result(SetCommState(port, &dcb)); }

int SetBaudRate(HANDLE port, int baudRate) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current settings are read first so that parity, stop bits and flow control survive the
  // change of speed.
  if (!GetCommState(port, &dcb)) return -1;
  dcb.BaudRate = static_cast<DWORD>(baudRate);
  return Result(SetCommState(port, &dcb));
}

int GetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts) { return Result(GetCommTimeouts(port, &timeouts)); }
int SetTimeouts(HANDLE port, COMMTIMEOUTS& timeouts) { return Result(SetCommTimeouts(port, &timeouts)); }
int Purge(HANDLE port, DWORD flags) { return Result(PurgeComm(port, flags)); }
int Setup(HANDLE port, DWORD inputQueue, DWORD outputQueue) { return Result(SetupComm(port, inputQueue, outputQueue)); }

// 0 does not mean that count bytes arrived: a timeout also succeeds, so check transferred.
int Read(HANDLE port, void* buffer, DWORD count, DWORD& transferred, OVERLAPPED* overlapped) {
  return Result(ReadFile(port, buffer, count, &transferred, overlapped));
}

int Write(HANDLE port, const void* buffer, DWORD count, DWORD& transferred, OVERLAPPED* overlapped) {
  return Result(WriteFile(port, buffer, count, &transferred, overlapped));
}

}  // namespace Vyx::OS::Serial
