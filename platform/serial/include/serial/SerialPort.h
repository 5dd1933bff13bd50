// CSerialPort: one serial port (a COM port of the device table) with a reader
// thread that posts what arrives to a receiving thread as thread messages
// (serial/serial_messages.h) and writes what WriteToPort queued.
//
// Use: InitPortEX opens and sets up the port; the caller then runs
// CSerialPort::CommThreadEX as a thread with the port object as its argument
// (and may keep that thread's handle in m_hThread); WriteToPort queues bytes;
// ClosePort stops the reader and closes the port. The port object must stay
// alive until a reader thread started for it has begun running; ClosePort and
// the destructor wait for a running reader to end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "win32/types.h"

namespace serial::detail {
struct PortShared;
}

class CSerialPort {
 public:
  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Closes the port first if it is open, then opens the tty that the device
  // table gives for COM<portNumber> and applies the settings: parity 'N',
  // 'E', 'O', 'M' or 'S'; 5 to 8 data bits; 1 or 2 stop bits; the event mask
  // is kept for the caller; writes go to the tty in pieces of at most
  // writeBufferSize bytes; the five time-outs are those of COMMTIMEOUTS.
  // Received data goes to receiverThreadId. Returns non-zero when the port is
  // open; on failure the last error tells why (ERROR_FILE_NOT_FOUND: no
  // present row for the port, ERROR_ACCESS_DENIED: held by another opener,
  // ERROR_INVALID_PARAMETER: bad settings).
  BOOL InitPortEX(DWORD receiverThreadId, UINT portNumber, UINT baud, char parity, UINT dataBits, UINT stopBits,
                  DWORD commEvents, UINT writeBufferSize, DWORD readIntervalTimeout,
                  DWORD readTotalTimeoutMultiplier, DWORD readTotalTimeoutConstant,
                  DWORD writeTotalTimeoutMultiplier, DWORD writeTotalTimeoutConstant);

  // The reader: waits on the tty for input and for queued writes, posts each
  // chunk read as UM_SERIAL_RXSTR, writes the queue in order; on a failed
  // read or a hang-up it closes the port and posts UM_SERIAL_ERROR. Ends when
  // ClosePort asks (after handing the queued bytes to the tty, within a
  // bound) or when the port is lost. Returns 0; returns at once, doing
  // nothing, when the port is closed or already has a reader.
  static DWORD WINAPI CommThreadEX(LPVOID port);

  // At most this many bytes wait to be written; a write that finds the
  // queue full waits up to kWriteRoomBound for the reader to make room.
  static constexpr std::size_t kMaxPendingBytes = 256 * 1024;
  static constexpr std::chrono::milliseconds kWriteRoomBound{2000};

  // Copies the bytes into the write queue and wakes the reader; waits only
  // while the queue is full. FALSE when the port is closed (or closes while
  // waiting) or no room came within the bound: the bytes not yet queued are
  // not written.
  BOOL WriteToPort(const char* data, int count);
  BOOL WriteToPort(const BYTE* data, int count);

  // Stops the reader (it first hands the queued bytes to the tty, within a
  // bound), closes the port and forgets the receiving thread. Harmless on a
  // closed port.
  void ClosePort();

  // The port is open while m_hComm is a valid handle.
  BOOL IsOpen() const { return m_hComm.load() != INVALID_HANDLE_VALUE; }

  // The handle of the open port (GetCommState and the other calls of
  // win32/comm.h work on it), INVALID_HANDLE_VALUE when closed. Owned by the
  // port object: do not close it.
  std::atomic<HANDLE> m_hComm;
  // The reader thread's handle, kept here by the caller that started it; the
  // kit neither sets nor closes it.
  HANDLE m_hThread = nullptr;
  // The port number of the last InitPortEX.
  UINT m_nPortNr = 0;
  // The event mask of the last InitPortEX.
  DWORD m_dwCommEvents = 0;

 private:
  // The state the caller's threads share with the reader thread.
  std::shared_ptr<serial::detail::PortShared> shared_;
};
