// The Win32 serial calls on a COM port opened with CreateFile: names that
// open the port, exclusive use, line settings down to the tty, invalid
// settings, purging, queue counts and modem lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cwctype>
#include <string>

#include "pty_port.h"
#include "support/host_root.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/text.h"

namespace {

using namespace serial_test;

// Checks the serial calls that configure and query a port, with a pseudo-terminal standing in for
// the device. The fixture adds a COM7 row that points at the tty of module and holds the port
// open, and each test changes settings through port. Results are read back twice where possible:
// through the Win32 call, and through TtyView, which asks the tty itself. The pty has no modem
// lines and ignores some settings, so those are checked only on the Win32 side.
constexpr int kCom = 7;

HANDLE OpenPort(const std::wstring& name) {
  // The share mode is 0, as Win32 requires for serial ports.
  return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

class CommStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(AddRow(PortRow(kCom, module.tty())));
    port = OpenPort(L"COM7");
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override {
    // The test of the names closes the port itself and resets the handle, so there may be nothing
    // left to close.
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }

  // The tty's own view, through a descriptor of the test's.
  termios TtyView() {
    termios t{};
    // O_NOCTTY keeps the tty from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting for a carrier. Going through a separate descriptor shows what the tty
    // really holds, not what the port object remembers.
    const int fd = ::open(module.tty().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
  }

  testing_support::ScopedHostRoot root;
  PtyPort module;
  HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(CommStateTest, PortOpensByItsNamesForOneUserAtATime) {
  // The device interface path is one more name of the port, tried as registered and in lower case.
  const std::wstring itf = win32::Utf8ToWide(PortRow(kCom, module.tty()).interfaces[0].path);
  std::wstring lowerItf = itf;
  for (auto& c : lowerItf) c = static_cast<wchar_t>(std::towlower(c));

  // Held by the fixture: every name of the port is refused while it is open.
  for (const std::wstring& name : {std::wstring(L"COM7"), std::wstring(L"\\\\.\\COM7"), std::wstring(L"com7"),
                                   std::wstring(L"COM7:"), itf, lowerItf}) {
    EXPECT_EQ(OpenPort(name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << win32::WideToUtf8(name);
  }
  // Once the fixture's handle is gone, the names refused above must all open, so the refusals came
  // from the port being in use.
  CloseHandle(port);
  port = INVALID_HANDLE_VALUE;
  for (const std::wstring& name : {std::wstring(L"COM7"), std::wstring(L"\\\\.\\COM7"), std::wstring(L"com7"),
                                   std::wstring(L"COM7:"), itf, lowerItf}) {
    HANDLE h = OpenPort(name);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << win32::WideToUtf8(name) << " error " << GetLastError();
    DCB dcb{};
    EXPECT_TRUE(GetCommState(h, &dcb));
    // Needed before the next name is tried, because each open takes the port exclusively.
    CloseHandle(h);
  }
  // None of these is COM7: COM8 has no row, COM70 merely begins with the same characters, and
  // COM07 must not be read as the number 7.
  for (const wchar_t* name : {L"COM8", L"\\\\.\\COM70", L"COM07"}) {
    EXPECT_EQ(OpenPort(name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << win32::WideToUtf8(name);
  }
}

TEST_F(CommStateTest, LineSettingsReachTheTtyAndComeBack) {
  // The rows vary rate, data bits, parity, stop bits and flow control together. 250000 has no
  // termios constant, so its B0 skips the tty speed check and the rate is compared only through
  // GetCommState.
  struct Case {
    DWORD baud;
    BYTE byteSize, parity, stopBits;
    bool outX, inX, cts;
    speed_t ttySpeed;  // B0: not a standard rate
  } cases[] = {
      {921600, 8, NOPARITY, ONESTOPBIT, true, false, false, B921600},
      {1500000, 8, NOPARITY, ONESTOPBIT, true, false, false, B1500000},
      {250000, 8, NOPARITY, ONESTOPBIT, false, false, false, B0},
      {9600, 7, EVENPARITY, TWOSTOPBITS, false, true, false, B9600},
      {19200, 5, ODDPARITY, ONE5STOPBITS, false, false, false, B19200},
      {115200, 8, MARKPARITY, ONESTOPBIT, false, false, true, B115200},
      {57600, 6, SPACEPARITY, ONESTOPBIT, true, true, false, B57600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    DCB dcb{};
    // Starting from the current state fills the fields that the case does not set with values the
    // port accepts.
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.byteSize;
    dcb.Parity = c.parity;
    // Parity checking is switched on exactly when a parity is chosen, so the two fields agree.
    dcb.fParity = c.parity != NOPARITY;
    dcb.StopBits = c.stopBits;
    dcb.fOutX = c.outX;
    dcb.fInX = c.inX;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.fOutxCtsFlow = c.cts;
    // RTS is handed to the handshake together with CTS flow control; both map to the single
    // CRTSCTS flag of the tty.
    dcb.fRtsControl = c.cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.XonLim = 100;  // not held by the tty: kept as given
    dcb.EofChar = 0x1A;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();

    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.ByteSize, c.byteSize);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.StopBits, c.stopBits);
    EXPECT_EQ(back.fOutX, c.outX);
    EXPECT_EQ(back.fInX, c.inX);
    EXPECT_EQ(back.fOutxCtsFlow, c.cts);
    EXPECT_EQ(back.fRtsControl, c.cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE);
    EXPECT_EQ(back.fDtrControl, DTR_CONTROL_ENABLE);
    EXPECT_EQ(back.XonLim, 100);
    EXPECT_EQ(back.EofChar, 0x1A);

    // Stop bits have one flag in termios: CSTOPB is expected for both 1.5 and 2.
    const termios t = TtyView();
    if (c.ttySpeed != B0) {
      EXPECT_EQ(::cfgetospeed(&t), c.ttySpeed);
    }
    // (A pty keeps eight bits without parity whatever it is given.)
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stopBits != ONESTOPBIT);
    // fOutX, stopping our output on XOFF, is IXON; fInX, sending XOFF to the other side, is IXOFF.
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.outX);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.inX);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.cts);
    // With ICANON or ECHO set, the tty would hold input back until a line end or send received
    // bytes back to the device.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "the port stays raw";
  }
}

TEST_F(CommStateTest, InvalidSettingsAreRefusedAndChangeNothing) {
  DCB good{};
  ASSERT_TRUE(GetCommState(port, &good));
  // A known rate set beforehand lets the end of the test tell whether a refused call changed
  // anything.
  good.BaudRate = 921600;
  ASSERT_TRUE(SetCommState(port, &good));
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*spoil)(DCB&);
  } cases[] = {
      {"baud 0", [](DCB& d) { d.BaudRate = 0; }},
      {"4 data bits", [](DCB& d) { d.ByteSize = 4; }},
      {"9 data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"parity 5", [](DCB& d) { d.Parity = 5; }},
      {"stop bits 3", [](DCB& d) { d.StopBits = 3; }},
      {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
      {"2 stop bits with 5 data bits", [](DCB& d) { d.ByteSize = 5, d.StopBits = TWOSTOPBITS; }},
      {"DTR mode 3", [](DCB& d) { d.fDtrControl = 3; }},
      {"XON equal to XOFF", [](DCB& d) { d.fOutX = 1, d.XonChar = d.XoffChar = 0x11; }},
  };
  for (const auto& c : cases) {
    // Each case spoils a fresh copy, so a refusal can only come from its own change. The two
    // stop-bit pairs use values that are valid alone: 1.5 goes only with 5 data bits, and 2 does
    // not go with 5.
    DCB bad = good;
    c.spoil(bad);
    EXPECT_FALSE(SetCommState(port, &bad)) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  DCB now{};
  ASSERT_TRUE(GetCommState(port, &now));
  EXPECT_EQ(now.BaudRate, 921600u);
  EXPECT_EQ(now.ByteSize, 8);
  EXPECT_EQ(now.StopBits, ONESTOPBIT);
  // Asks the tty as well, since a refused setting must not have reached the device either.
  const termios t = TtyView();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B921600));
}

TEST_F(CommStateTest, CallsCheckTheirHandleAndArguments) {
  DCB dcb{};
  COMMTIMEOUTS t{};
  EXPECT_FALSE(GetCommState(INVALID_HANDLE_VALUE, &dcb));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An event is a real handle but no serial port, so it gives ERROR_INVALID_FUNCTION, while a
  // value that is no handle gives ERROR_INVALID_HANDLE.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(SetCommTimeouts(event, &t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  CloseHandle(event);
  EXPECT_FALSE(GetCommState(port, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The four purge flags fill the bits 0x01 to 0x08, so 0x10 is the first bit outside them.
  EXPECT_FALSE(PurgeComm(port, 0x10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(EscapeCommFunction(port, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CommStateTest, QueueCountsPurgeAndModemLines) {
  ASSERT_TRUE(module.Send("12345"));
  COMSTAT st{};
  // A start value other than 0 shows that the call really writes the error mask; lines below is
  // set to 99 for the same reason.
  DWORD errors = 99;
  // Polls for up to 200 × 5 ms, about a second, because the bytes cross the pty with a delay.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(ClearCommError(port, &errors, &st));
    if (st.cbInQue == 5) break;
    Sleep(5);
  }
  EXPECT_EQ(st.cbInQue, 5u);
  EXPECT_EQ(errors, 0u);
  ASSERT_TRUE(PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
  // The error mask is optional: null is accepted, and the queue counts are still filled in.
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  EXPECT_EQ(st.cbInQue, 0u);

  // The pty has no modem lines: the calls succeed and change nothing.
  for (DWORD f : {SETDTR, CLRDTR, SETRTS, CLRRTS}) EXPECT_TRUE(EscapeCommFunction(port, f)) << f;
  DWORD lines = 99;
  EXPECT_TRUE(GetCommModemStatus(port, &lines));
  EXPECT_EQ(lines, 0u);
  EXPECT_TRUE(SetupComm(port, 65536, 8192));
}

}  // namespace
