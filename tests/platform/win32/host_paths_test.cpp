/*
 * Checks the layers below the Win32 calls: path mapping in both directions, text conversion and
 * the stored device table. Windows paths are mapped onto a temporary host root, where each drive
 * is a folder named by its letter, and native paths are mapped back. The device table is saved and
 * loaded through that same kind of root, so a root must be in place before the calls run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/host.h"
#include "win32/text.h"

namespace fs = std::filesystem;
using win32::host::ToNative;
using win32::host::ToWindows;

TEST(HostPaths, MapsWindowsFormsOntoTheRoot) {
  testing_support::ScopedHostRoot root;
  const std::string r = root.path().string();
  // Only this folder exists on disk. The row in capitals needs it to find the stored case, while
  // its missing last part, b.txt, is kept as written.
  fs::create_directories(root.path() / "C" / "Program Files" / "Orvessa");
  // Relative names are resolved against the process's current folder, not against drive C:, while
  // \Windows\Temp, which names no drive, goes to C.
  const std::string cwd = fs::current_path().string();

  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"C:\\Program Files\\Orvessa\\a.ini", r + "/C/Program Files/Orvessa/a.ini"},
      {"c:/Program Files/x", r + "/C/Program Files/x"},
      {"D:\\", r + "/D"},
      {"\\Windows\\Temp", r + "/C/Windows/Temp"},
      {"\\\\?\\C:\\x\\y", r + "/C/x/y"},
      {".\\AT_List.ini", cwd + "/AT_List.ini"},
      {"logs\\a\\..\\b.txt", cwd + "/logs/b.txt"},
      {"/dev/pts/3", "/dev/pts/3"},
      {r + "/C\\Program Files\\Orvessa\\skin\\duilib.xml", r + "/C/Program Files/Orvessa/skin/duilib.xml"},
      // Windows names ignore case: an existing folder is found whatever the case.
      {"C:\\PROGRAM FILES\\orvessa\\b.txt", r + "/C/Program Files/Orvessa/b.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNative(std::string_view(c.in)), c.out) << c.in;
  EXPECT_EQ(ToNative(std::wstring_view(L"C:\\Program Files")), r + "/C/Program Files");
}

// A drive folder itself becomes a drive root with its backslash, D:\, and a path outside the host
// root comes back unchanged.
TEST(HostPaths, ReverseMappingGivesDriveForms) {
  testing_support::ScopedHostRoot root;
  EXPECT_EQ(ToWindows(root.path() / "C" / "Tools" / "x.exe"), L"C:\\Tools\\x.exe");
  EXPECT_EQ(ToWindows(root.path() / "D"), L"D:\\");
  EXPECT_EQ(ToWindows("/dev/pts/4"), L"/dev/pts/4");
}

TEST(HostPaths, ShownPathsHaveOneSeparatorForm) {
  struct Case {
    const wchar_t* path;
    const wchar_t* shown;
  };
  // The start of the path decides the separator: a single leading slash marks a native path and
  // gives slashes throughout, while drive, share and relative paths get backslashes. A separator
  // at the end is kept.
  const Case cases[] = {
      {L"/work/main\\build\\app\\NMEA_Data_Record\\a.txt", L"/work/main/build/app/NMEA_Data_Record/a.txt"},
      {L"C:\\Orvessa/NMEA_Data_Record\\", L"C:\\Orvessa\\NMEA_Data_Record\\"},
      {L"\\\\server/share\\a", L"\\\\server\\share\\a"},
      {L"logs/a\\b", L"logs\\a\\b"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::host::ShownPath(c.path), c.shown);
}

TEST(Text, Utf8RoundTripAndInvalidBytes) {
  const std::wstring w = L"Grüße \u4e2d\u6587 \U0001F600";
  EXPECT_EQ(win32::Utf8ToWide(win32::WideToUtf8(w)), w);
  // Each bad byte becomes one U+FFFD: the cut-off sequence e4 b8 gives two, not one. The literals
  // are split because a hex escape would otherwise swallow the letter b after it.
  EXPECT_EQ(win32::Utf8ToWide("a\xff" "b\xe4\xb8"), L"a\xFFFD" L"b\xFFFD\xFFFD");

  wchar_t buf[8];
  // A length of -1 counts the terminator, so "abc" needs 4. The ten letters further down need 11,
  // which does not fit in 8, and the call returns 0.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 8), 4);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdefghij", -1, buf, 8), 0);
}

TEST(DeviceTable, SavesAtomicallyAndLoadsBack) {
  testing_support::ScopedHostRoot root;
  EXPECT_TRUE(win32::devices::Load().devices.empty());

  win32::devices::DeviceTable t;
  win32::devices::DeviceRow row;
  row.instanceId = "USB\\VID_0E8D&PID_7127&MI_02\\6&1&0&0002";
  row.hardwareIds = {"USB\\VID_0E8D&PID_7127&MI_02"};
  row.friendlyName = "KT590 AT Port (COM7)";
  row.className = "Ports";
  row.comNumber = 7;
  row.tty = "/dev/pts/9";
  row.interfaces.push_back({"{86E0D1E0-8089-11D0-9CE4-08003E301F73}", "\\\\?\\usb#x#{86e0d1e0}", "/dev/pts/9"});
  row.properties["LocationInformation"] = "Port_#0001";
  t.devices.push_back(row);
  ASSERT_TRUE(win32::devices::Save(t));
  // Save raises the generation in the caller's table as well as in the file, so the loaded table
  // shows the same 1.
  EXPECT_EQ(t.generation, 1u);

  auto back = win32::devices::Load();
  ASSERT_EQ(back.devices.size(), 1u);
  EXPECT_EQ(back.generation, 1u);
  const auto& b = back.devices[0];
  EXPECT_EQ(b.instanceId, row.instanceId);
  EXPECT_EQ(b.friendlyName, row.friendlyName);
  EXPECT_EQ(b.comNumber, 7);
  EXPECT_EQ(win32::devices::PortName(b), "COM7");
  EXPECT_EQ(b.interfaces.at(0).node, "/dev/pts/9");
  EXPECT_EQ(b.properties.at("LocationInformation"), "Port_#0001");
  // The row never set this field, so a device counts as present unless told otherwise.
  EXPECT_TRUE(b.present);

  // A broken file reads as an empty table rather than failing the reader.
  std::ofstream(win32::devices::TablePath()) << "{ not json";
  EXPECT_TRUE(win32::devices::Load().devices.empty());
}
