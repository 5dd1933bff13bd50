// The fixture of the COM AT worker tests that play the module themselves: a
// pty listed as a KT590 AT port at COM`Com` in a fresh host root, and an
// engine with its workers running, connected to that port.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../platform/serial/pty_port.h"
#include "engine_fixture.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace app_test {

template <int Com>
class PtyEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.ok());
    win32::devices::DeviceRow row = serial_test::PortRow(Com, module.tty());
    row.instanceId = "USB\\VID_5C9A&PID_0590&MI_02\\TEST";
    row.friendlyName = "KT590 AT Port (COM" + std::to_string(Com) + ")";
    ASSERT_TRUE(serial_test::AddRow(row));
    ASSERT_TRUE(run.engine().ConnectCom(0));
  }

  // The console item for `command`, with an optional file to upload.
  void Send(const wchar_t* command, const std::wstring& file = {}) {
    CAtRequestItem item;
    item.m_nPageId = kAtConsolePageId;
    item.m_strCommand = command;
    item.m_strFilePath = file.c_str();
    run.engine().MainAtQueue().Push(item, 0);
  }

  testing_support::ScopedHostRoot root;
  serial_test::PtyPort module;
  OwnerWindow owner;
  EngineRun run{owner.hwnd()};
};

}  // namespace app_test
