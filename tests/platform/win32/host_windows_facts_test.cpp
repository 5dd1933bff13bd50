// The Windows facts a fresh host root's registry takes from the Linux
// machine: fed from a folder of the test's own that stands for "/", with
// sources present, missing and unreadable, and never written over a value
// that is there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kHardware = L"SYSTEM\\HardwareConfig\\Current";
constexpr const wchar_t* kBios = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr const wchar_t* kVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Gives nullopt both for a missing value and for one that is not a REG_SZ, since the flag
// restricts the type. The size passed in is in bytes, not characters.
std::optional<std::wstring> Text(const wchar_t* key, const wchar_t* name) {
  wchar_t buf[512] = {};
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buf);
}

// Keeps a missing number apart from a stored 0; the tests below expect both.
std::optional<DWORD> Number(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

// A folder standing for "/" with the files a test gives it.
class LinuxRoot {
 public:
  // mkdtemp replaces the X's inside tmpl, so path_ is taken only afterwards. Without a folder the
  // process aborts, as the tests would have no sources of their own. Setting the variable is what
  // turns the layer from the real "/" to this folder.
  LinuxRoot() {
    std::string tmpl = (fs::temp_directory_path() / "kt590-linux-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    ::setenv(win32::host::kLinuxRootVariable, path_.c_str(), 1);
  }
  ~LinuxRoot() {
    ::unsetenv(win32::host::kLinuxRootVariable);
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Replaces a file that is already there, which the tests use to change a source between two host
  // roots.
  void Put(const std::string& file, const std::string& text) {
    fs::create_directories((path_ / file).parent_path());
    std::ofstream(path_ / file) << text;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// linux_ is filled in SetUp, before a test makes its ScopedHostRoot. That order matters, because a
// host root takes its facts from the sources as they are when its registry is first set up.
class WindowsFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blank before the line end is deliberate: the value must arrive as "N1.32", trimmed on
    // the right.
    linux_.Put("sys/class/dmi/id/bios_version", "N1.32 \n");
    linux_.Put("sys/class/dmi/id/bios_vendor", "Testing BIOS Co.\n");
    linux_.Put("sys/class/dmi/id/bios_date", "03/14/2025\n");
    linux_.Put("sys/class/dmi/id/sys_vendor", "Testing Machines\n");
    linux_.Put("sys/class/dmi/id/product_name", "Bench 14\n");
    linux_.Put("sys/class/dmi/id/product_family", "Bench\n");
    linux_.Put("sys/class/dmi/id/board_vendor", "Testing Boards\n");
    // product_sku is missing; board_name cannot be read.
    fs::create_directories(linux_.path() / "sys/class/dmi/id/board_name");
    // Covers the forms a line can take: a comment, double quotes with escaped quotes inside,
    // single quotes and no quotes.
    linux_.Put("etc/os-release",
               "# comment\nPRETTY_NAME=\"Testix GNU/Linux 13 (\\\"trixie\\\")\"\nNAME=Testix\nID=testix\n"
               "VERSION_ID='13'\nVERSION_CODENAME=trixie\n");
    linux_.Put("proc/sys/kernel/osrelease", "6.12.9-3-amd64\n");
    linux_.Put("proc/sys/kernel/arch", "x86_64\n");
  }
  LinuxRoot linux_;
};

TEST_F(WindowsFacts, AFreshHostRootTakesTheMachinesFacts) {
  testing_support::ScopedHostRoot root;
  // The same machine facts are expected under both keys.
  for (const wchar_t* key : {kHardware, kBios}) {
    EXPECT_EQ(Text(key, L"BIOSVersion"), L"N1.32");
    EXPECT_EQ(Text(key, L"BIOSVendor"), L"Testing BIOS Co.");
    EXPECT_EQ(Text(key, L"BIOSReleaseDate"), L"03/14/2025");
    EXPECT_EQ(Text(key, L"SystemManufacturer"), L"Testing Machines");
    EXPECT_EQ(Text(key, L"SystemProductName"), L"Bench 14");
    EXPECT_EQ(Text(key, L"SystemFamily"), L"Bench");
    EXPECT_EQ(Text(key, L"BaseBoardManufacturer"), L"Testing Boards");
    // A missing source and one that cannot be read as a file, here a folder named board_name, both
    // leave the value out rather than store an empty string.
    EXPECT_EQ(Text(key, L"SystemSKU"), std::nullopt);
    EXPECT_EQ(Text(key, L"BaseBoardProduct"), std::nullopt);
  }
  EXPECT_EQ(Text(kVersion, L"ProductName"), L"Testix GNU/Linux 13 (\"trixie\")");
  EXPECT_EQ(Text(kVersion, L"EditionID"), L"testix");
  EXPECT_EQ(Text(kVersion, L"CurrentBuild"), L"13");
  EXPECT_EQ(Text(kVersion, L"BuildBranch"), L"trixie");
  // BuildLab joins the version, the code name and the kernel release with dots: 13, trixie and
  // 6.12.9-3-amd64. BuildLabEx adds the architecture. UBR is the 3 after the dash in the release.
  EXPECT_EQ(Text(kVersion, L"BuildLab"), L"13.trixie.6.12.9-3-amd64");
  EXPECT_EQ(Text(kVersion, L"BuildLabEx"), L"13.trixie.6.12.9-3-amd64.x86_64");
  EXPECT_EQ(Number(kVersion, L"UBR"), 3u);
}

TEST_F(WindowsFacts, MissingSourcesLeaveTheirValuesOut) {
  // No DMI at all (a container), os-release only under usr/lib without a
  // version, no architecture file: the machine type is the kernel's own.
  fs::remove_all(linux_.path() / "sys");
  fs::remove_all(linux_.path() / "etc");
  fs::remove(linux_.path() / "proc/sys/kernel/arch");
  linux_.Put("usr/lib/os-release", "PRETTY_NAME=\"Testix sid\"\nID=testix\nVERSION_CODENAME=sid\n");
  {
    testing_support::ScopedHostRoot root;
    HKEY key = nullptr;
    // With no DMI source at all, even the key is not created.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHardware, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Text(kVersion, L"ProductName"), L"Testix sid");
    EXPECT_EQ(Text(kVersion, L"BuildBranch"), L"sid");
    // No VERSION_ID means no CurrentBuild, and the two joined values are dropped whole instead of
    // being stored with a gap. UBR depends on the kernel release alone and stays.
    EXPECT_EQ(Text(kVersion, L"CurrentBuild"), std::nullopt);
    EXPECT_EQ(Text(kVersion, L"BuildLab"), std::nullopt);
    EXPECT_EQ(Text(kVersion, L"BuildLabEx"), std::nullopt);
    EXPECT_EQ(Number(kVersion, L"UBR"), 3u);
  }
  // The changed source is seen because the next block makes a new host root; one that has its
  // facts would not take them again.
  linux_.Put("usr/lib/os-release", "ID=testix\nVERSION_ID=13\nVERSION_CODENAME=trixie\n");
  {
    testing_support::ScopedHostRoot root;
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    // With the arch file gone, the last part must equal what uname reports on the machine running
    // the test, so the expected text is built from it.
    EXPECT_EQ(Text(kVersion, L"BuildLabEx"),
              L"13.trixie.6.12.9-3-amd64." + std::wstring(names.machine, names.machine + std::strlen(names.machine)));
  }
  fs::remove_all(linux_.path() / "proc");
  {
    testing_support::ScopedHostRoot root;
    EXPECT_EQ(Text(kVersion, L"CurrentBuild"), L"13");
    EXPECT_EQ(Text(kVersion, L"BuildLab"), std::nullopt);
    // Without a kernel release UBR is absent. That differs from a release without an update
    // number, which gives 0.
    EXPECT_EQ(Number(kVersion, L"UBR"), std::nullopt);
  }
}

TEST_F(WindowsFacts, UpdateNumberIsTheFirstNumberAfterTheDash) {
  // Letters after the dash are skipped up to the first digits: in 7.3.0-fc-v793 the result is 793,
  // in 6.6.0-rc1 it is 1. No dash, no digits after it, or a number too large for a DWORD all give
  // 0.
  const std::pair<const char*, DWORD> cases[] = {
      {"6.1.0-18-amd64", 18}, {"7.3.0-fc-v793", 793}, {"6.8.12", 0},
      {"5.15.0-1051-azure", 1051}, {"6.6.0-rc1", 1}, {"6.9.0-", 0}, {"6.1.0-99999999999", 0},
  };
  // A new root is made for each release, since facts are taken once per root.
  for (const auto& [release, ubr] : cases) {
    linux_.Put("proc/sys/kernel/osrelease", std::string(release) + "\n");
    testing_support::ScopedHostRoot root;
    EXPECT_EQ(Number(kVersion, L"UBR"), ubr) << release;
  }
}

TEST_F(WindowsFacts, ValuesThereAreNeverWrittenOver) {
  testing_support::ScopedHostRoot root;
  const std::wstring mine = L"MINE-1.0";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHardware, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The byte count includes the terminating null, as REG_SZ data should.
  ASSERT_EQ(RegSetValueExW(key, L"BIOSVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine.c_str()),
                           static_cast<DWORD>((mine.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // One value is changed and one deleted, so the test covers both ways in which a later start
  // could undo what is in the store.
  ASSERT_EQ(RegDeleteValueW(key, L"BIOSVendor"), ERROR_SUCCESS);
  RegCloseKey(key);

  // The root used again (as by another process): nothing comes back.
  {
    // Using another root in between takes the process away from the first store and back to it.
    // The new root shows the machine's own N1.32, so the facts were available and were still not
    // written over the first store.
    testing_support::ScopedHostRoot other;
    EXPECT_EQ(Text(kHardware, L"BIOSVersion"), L"N1.32");
  }
  ::setenv(win32::host::kRootVariable, root.path().c_str(), 1);
  EXPECT_EQ(Text(kHardware, L"BIOSVersion"), mine);
  EXPECT_EQ(Text(kHardware, L"BIOSVendor"), std::nullopt);

  // A store that has not had the facts (one made elsewhere) gets the missing
  // ones and keeps its own.
  fs::remove(root.path() / "Registry" / ".windows-facts");
  {
    testing_support::ScopedHostRoot other;
    EXPECT_TRUE(Text(kHardware, L"BIOSVendor"));
  }
  ::setenv(win32::host::kRootVariable, root.path().c_str(), 1);
  EXPECT_EQ(Text(kHardware, L"BIOSVersion"), mine);
  EXPECT_EQ(Text(kHardware, L"BIOSVendor"), L"Testing BIOS Co.");
}

// Opening a key for reading under a root that does not exist reports the key as missing. It must
// not create the folder or put facts into it.
TEST_F(WindowsFacts, AReadMakesNoHostRootThatIsNotThere) {
  testing_support::ScopedHostRoot root;
  const fs::path gone = root.path() / "gone";
  ::setenv(win32::host::kRootVariable, gone.c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHardware, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(gone));
  ::setenv(win32::host::kRootVariable, root.path().c_str(), 1);
}

}  // namespace
