// CSerialPort: opening, writing and closing. The reader is in serial_reader.cpp.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device_openers.h"
#include "port_shared.h"
#include "serial/SerialPort.h"
#include "tty_writer.h"
#include "win32/comm.h"
#include "win32/detail/kernel_object.h"
#include "win32/errors.h"
#include "win32/threads.h"

using serial::detail::PortShared;

namespace {

// How long ClosePort waits for the reader: its last writes and a receiver's
// full queue are bounded well below this.
constexpr auto kReaderStopBound = std::chrono::milliseconds(5000);

bool ParityCode(char parity, BYTE& code) {
  switch (parity) {
    case 'N':
    case 'n':
      code = NOPARITY;
      return true;
    case 'E':
    case 'e':
      code = EVENPARITY;
      return true;
    case 'O':
    case 'o':
      code = ODDPARITY;
      return true;
    case 'M':
    case 'm':
      code = MARKPARITY;
      return true;
    case 'S':
    case 's':
      code = SPACEPARITY;
      return true;
    default:
      return false;
  }
}

}  // namespace

CSerialPort::CSerialPort() : m_hComm(INVALID_HANDLE_VALUE), shared_(std::make_shared<PortShared>()) {
  shared_->published = &m_hComm;
}

CSerialPort::~CSerialPort() {
  ClosePort();
  std::lock_guard<std::mutex> lock(shared_->lock);
  shared_->published = nullptr;  // a reader that outlived the wait must not touch this object
}

BOOL CSerialPort::InitPortEX(DWORD receiverThreadId, UINT portNumber, UINT baud, char parity, UINT dataBits,
                             UINT stopBits, DWORD commEvents, UINT writeBufferSize, DWORD readIntervalTimeout,
                             DWORD readTotalTimeoutMultiplier, DWORD readTotalTimeoutConstant,
                             DWORD writeTotalTimeoutMultiplier, DWORD writeTotalTimeoutConstant) {
  ClosePort();

  BYTE parityCode = NOPARITY;
  if (!ParityCode(parity, parityCode) || dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2) ||
      baud == 0 || portNumber == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!shared_->wake.ok()) {  // the reader could not be woken: no descriptor was left for it
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return FALSE;
  }
  auto device = serial::detail::OpenComPort(static_cast<int>(portNumber));
  if (!device) return FALSE;

  DCB dcb{};
  if (!device->GetState(dcb)) return FALSE;
  dcb.BaudRate = baud;
  dcb.ByteSize = static_cast<BYTE>(dataBits);
  dcb.Parity = parityCode;
  dcb.fParity = parityCode != NOPARITY;
  dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) dcb.StopBits = ONE5STOPBITS;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!device->SetState(dcb)) return FALSE;
  device->SetTimeouts({readIntervalTimeout, readTotalTimeoutMultiplier, readTotalTimeoutConstant,
                       writeTotalTimeoutMultiplier, writeTotalTimeoutConstant});
  // What the port held from before this session is not for this receiver.
  device->Purge(PURGE_RXCLEAR | PURGE_TXCLEAR);

  const HANDLE handle = win32::detail::InsertHandle(device);
  {
    std::lock_guard<std::mutex> lock(shared_->lock);
    shared_->device = std::move(device);
    shared_->handle = handle;
    ++shared_->session;
    shared_->receiver = receiverThreadId;
    shared_->portNumber = portNumber;
    shared_->writePiece = std::max<UINT>(writeBufferSize, 1);
    shared_->queued.clear();
    shared_->stopRequested = false;
    m_nPortNr = portNumber;
    m_dwCommEvents = commEvents;
    m_hComm.store(handle);
  }
  return TRUE;
}

BOOL CSerialPort::WriteToPort(const char* data, int count) {
  if (!data || count < 0) return FALSE;
  PortShared& s = *shared_;
  std::unique_lock<std::mutex> lock(s.lock);
  if (!s.device) return FALSE;
  const auto deadline = std::chrono::steady_clock::now() + kWriteRoomBound;
  std::size_t done = 0;
  const auto total = static_cast<std::size_t>(count);
  // Nothing waits ahead of these bytes and the reader serves the port: they
  // go to the tty at once from this thread, without the hop through the
  // reader; what the tty does not take now is queued for the reader.
  if (s.readerRunning && s.queued.empty() && s.inFlight == 0)
    done = serial::detail::WriteWhatFits(s.device->NativeFd(), data, total, s.writePiece);
  while (done < total) {
    const std::size_t unwritten = s.queued.size() + s.inFlight;
    if (unwritten < kMaxPendingBytes) {
      const std::size_t n = std::min(kMaxPendingBytes - unwritten, total - done);
      s.queued.append(data + done, n);
      done += n;
      s.wake.Signal();
      continue;
    }
    // Full: wait until the reader has written some, within the bound.
    const bool room = s.roomMade.wait_until(
        lock, deadline, [&] { return !s.device || s.queued.size() + s.inFlight < kMaxPendingBytes; });
    if (!room || !s.device) return FALSE;
  }
  return TRUE;
}

BOOL CSerialPort::WriteToPort(const BYTE* data, int count) {
  return WriteToPort(reinterpret_cast<const char*>(data), count);
}

void CSerialPort::ClosePort() {
  PortShared& s = *shared_;
  serial::detail::ClosedPort closed;
  std::size_t piece = 1;
  {
    std::unique_lock<std::mutex> lock(s.lock);
    if (s.readerRunning && s.readerThread != GetCurrentThreadId()) {
      s.stopRequested = true;
      s.wake.Signal();
      if (!s.readerEnded.wait_for(lock, kReaderStopBound, [&] { return !s.readerRunning; }))
        std::fprintf(stderr, "serial: COM%u: the reader did not stop within %lld ms; closing without it\n",
                     s.portNumber, static_cast<long long>(kReaderStopBound.count()));
    }
    if (!s.device) {
      s.receiver = 0;
      s.stopRequested = false;
      return;
    }
    closed = serial::detail::DetachPortLocked(s);
    piece = s.writePiece;
    s.receiver = 0;
    s.stopRequested = false;
  }
  // Bytes queued while no reader ran still go out.
  if (!closed.unsent.empty())
    serial::detail::WriteAllWithin(closed.device->NativeFd(), closed.unsent, piece,
                                   serial::detail::FinalWriteBound(*closed.device, closed.unsent.size()));
  serial::detail::ReleaseClosedPort(closed);
}
