// Serial-port calls on file handles opened on "COMn", "\\.\COMn" or a serial
// port's device-interface path: line settings (DCB), read and write time-outs
// (COMMTIMEOUTS, applied by ReadFile and WriteFile on the handle), purging,
// modem lines and the input-queue count.
//
// The code behind these declarations lives in the `serial` library
// (platform/serial), which also makes CreateFile open the COM ports of the
// device table: a program that uses this header must link `serial`.
//
// Every call fails with ERROR_INVALID_HANDLE for a handle that is not open and
// with ERROR_INVALID_FUNCTION for a handle that is not a serial port.
#pragma once

#include "win32/types.h"

struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
using LPDCB = DCB*;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

constexpr DWORD CBR_110 = 110;
constexpr DWORD CBR_300 = 300;
constexpr DWORD CBR_600 = 600;
constexpr DWORD CBR_1200 = 1200;
constexpr DWORD CBR_2400 = 2400;
constexpr DWORD CBR_4800 = 4800;
constexpr DWORD CBR_9600 = 9600;
constexpr DWORD CBR_14400 = 14400;
constexpr DWORD CBR_19200 = 19200;
constexpr DWORD CBR_38400 = 38400;
constexpr DWORD CBR_56000 = 56000;
constexpr DWORD CBR_57600 = 57600;
constexpr DWORD CBR_115200 = 115200;
constexpr DWORD CBR_128000 = 128000;
constexpr DWORD CBR_256000 = 256000;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;

constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

// The line settings as SetCommState last set them; before that, as the tty
// had them when the port was opened. (Some ttys hold less than they are
// given: a pty is always eight bits without parity.)
BOOL GetCommState(HANDLE file, LPDCB dcb);
// Applies baud rate (any rate, 921600 and 1500000 included), byte size 5 to 8,
// parity, stop bits, CTS/RTS and XON/XOFF flow control with its characters,
// and the DTR and RTS lines. Invalid settings fail with
// ERROR_INVALID_PARAMETER and change nothing.
BOOL SetCommState(HANDLE file, LPDCB dcb);

// ReadFile on the handle: MAXDWORD interval with both totals 0 returns at once
// with what is waiting; MAXDWORD interval and multiplier with a constant waits
// up to the constant for the first byte and then returns what is waiting;
// otherwise the read ends when the buffer is full, when the total time-out
// (multiplier x bytes + constant; none when both are 0) runs out, or when the
// gap after a received byte exceeds a non-zero interval. WriteFile ends when
// all is written or the total write time-out runs out (success with fewer
// bytes written). All zero: no time-outs.
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);

// PURGE_RXCLEAR / PURGE_TXCLEAR discard the input / unsent output;
// PURGE_RXABORT / PURGE_TXABORT end reads / writes waiting on the handle in
// other threads (they fail with ERROR_OPERATION_ABORTED).
BOOL PurgeComm(HANDLE file, DWORD flags);
// SETDTR, CLRDTR, SETRTS, CLRRTS. A port without modem lines (a pty)
// accepts them and ignores them.
BOOL EscapeCommFunction(HANDLE file, DWORD function);
// The kernel sizes the tty's queues itself: the sizes are accepted, not used.
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
// Line errors are not reported by the tty layer (`errors` gets 0); the
// status gives the bytes waiting in the input and output queues.
BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status);
// MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON; 0 on a port without modem lines.
BOOL GetCommModemStatus(HANDLE file, LPDWORD modemStatus);
