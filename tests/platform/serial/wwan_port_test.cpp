// A port whose device takes no terminal settings (a WWAN AT port): the
// settings a caller sets are kept and reported as set, bytes go both ways,
// and purging drops what waits to be read.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "tty_device.h"
#include "win32/errors.h"

namespace {

using serial::detail::TtyDevice;

TEST(WwanPort, SettingsAreKeptAsSetAndBytesGoBothWays) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
  TtyDevice port(pair[0], "/dev/wwan0at0", /*lineSettings=*/false);

  DCB dcb{};
  ASSERT_TRUE(port.GetState(dcb)) << GetLastError();
  dcb.BaudRate = 921600;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  ASSERT_TRUE(port.SetState(dcb)) << GetLastError();
  DCB back{};
  ASSERT_TRUE(port.GetState(back));
  EXPECT_EQ(back.BaudRate, 921600u);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);

  COMMTIMEOUTS t{};
  t.ReadTotalTimeoutConstant = 500;
  port.SetTimeouts(t);
  DWORD n = 0;
  ASSERT_TRUE(port.Write("AT\r", 3, &n));
  EXPECT_EQ(n, 3u);
  char got[8] = {};
  ASSERT_EQ(::read(pair[1], got, sizeof got), 3);
  EXPECT_STREQ(got, "AT\r");

  ASSERT_EQ(::write(pair[1], "\r\nOK\r\n", 6), 6);
  char reply[16] = {};
  ASSERT_TRUE(port.Read(reply, 6, &n));
  EXPECT_EQ(std::string(reply, n), "\r\nOK\r\n");

  COMSTAT status{};
  EXPECT_TRUE(port.QueueStatus(status));
  ASSERT_EQ(::write(pair[1], "stale", 5), 5);
  EXPECT_TRUE(port.Purge(PURGE_RXCLEAR | PURGE_TXCLEAR));
  t.ReadTotalTimeoutConstant = 50;
  port.SetTimeouts(t);
  ASSERT_TRUE(port.Read(reply, sizeof reply, &n));
  EXPECT_EQ(n, 0u) << "purged";
  ::close(pair[1]);
}

}  // namespace
