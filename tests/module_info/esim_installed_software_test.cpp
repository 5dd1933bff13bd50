// The installed programs the eSIM page reads from the Uninstall key: updates
// apart, nameless entries dropped, the driver package found by a fragment
// in any case, and a missing key told in a box.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module_info/EsimInstalledSoftware.h"
#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/message_box.h"
#include "win32/registry.h"

namespace {

const wchar_t* const kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Writes one program below the Uninstall key. The registry takes sizes in bytes, so the
// terminating null is counted and the sum multiplied by the size of wchar_t. The function returns
// void because ASSERT_EQ needs that; a failed create leaves this function but not the calling
// test.
void Entry(const wchar_t* subkey, const std::wstring& name, const std::wstring& version) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kUninstall) + L"\\" + subkey;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

TEST(EsimInstalledSoftware, UpdatesApartAndThePackageFoundInAnyCase) {
  testing_support::ScopedHostRoot root;
  Entry(L"KB5034441", L"Security Update", L"1");
  Entry(L"Nameless", L"", L"9");
  Entry(L"Other", L"Some Tool", L"3.1");
  Entry(L"Pkg", L"kt590 mobile broadband driver package", L"1.0.2.14");
  Entry(L"Pkg2", L"KT590 Mobile Broadband Driver Package (old)", L"0.9");
  const std::wstring longVersion(400, L'7');  // longer than 255 bytes: read whole
  Entry(L"Long", L"Quvenda Customized Driver Package", longVersion);
  EsimInstalledSoftware s;
  EXPECT_EQ(s.Updates().size(), 1u);
  // Six entries less the KB update and the nameless one leave four programs.
  EXPECT_EQ(s.Programs().size(), 4u);
  EXPECT_EQ(std::wstring(s.FindProgramVersion(EsimInstallerFragment(2)).GetString()), L"1.0.2.14");
  EXPECT_EQ(std::wstring(s.FindProgramVersion(EsimInstallerFragment(-1)).GetString()), longVersion);
  EXPECT_EQ(std::wstring(s.FindProgramVersion(EsimInstallerFragment(1)).GetString()), L"");
  // An empty fragment needs its own check, because a plain substring search would find it in the
  // first name.
  EXPECT_EQ(std::wstring(s.FindProgramVersion(L"").GetString()), L"");
}

TEST(EsimInstalledSoftware, AMissingKeyIsToldInABox) {
  testing_support::ScopedHostRoot root;
  EsimInstalledSoftware s;
  EXPECT_TRUE(s.Programs().empty());
  // No window appears in the test; the box is looked up in the journal file that the message box
  // support writes.
  std::ifstream in(win32::msgbox::JournalPath());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Open Regedit Fail!"), std::string::npos);
}

}  // namespace
