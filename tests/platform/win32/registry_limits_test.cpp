// Store files at and past the limits of Windows: keys 512 levels deep and
// names of 255 characters are kept; deeper or longer ones refuse the file
// (never a crash, the file left as it is); very wide keys read and write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace {

// The store-file text of a list of keys given by path (backslashes as they
// are), each with a DWORD value "v" of its index.
std::string StoreText(const std::vector<std::string>& paths) {
  std::ostringstream out;
  out << "{\"version\":1,\"keys\":[{\"path\":\"\",\"values\":[]}";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string escaped;
    for (char c : paths[i]) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", static_cast<unsigned>(i & 0xFF),
                  static_cast<unsigned>((i >> 8) & 0xFF), static_cast<unsigned>((i >> 16) & 0xFF), 0u);
    out << ",{\"path\":\"" << escaped << "\",\"lastWrite\":\"0\",\"values\":[{\"name\":\"v\",\"type\":4,\"hex\":\""
        << hex << "\"}]}";
  }
  out << "]}\n";
  return out.str();
}

std::string Chain(std::size_t depth, const std::string& part = "a") {
  std::string path;
  for (std::size_t i = 0; i < depth; ++i) path += (i ? "\\" : "") + part;
  return path;
}

class RegistryLimits : public ::testing::Test {
 protected:
  fs::path StoreFile() const { return root_.path() / "Registry" / "HKEY_LOCAL_MACHINE.json"; }
  void WriteStore(const std::string& text) {
    fs::create_directories(StoreFile().parent_path());
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << text;
  }
  std::string ReadStore() const {
    std::ifstream in(StoreFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  LONG OpenKey(const std::string& path, HKEY* out) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Utf8ToWide(path).c_str(), 0, KEY_READ, out);
  }
  LONG CreateKey(const std::string& path) {
    HKEY k = nullptr;
    const LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::Utf8ToWide(path).c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc == ERROR_SUCCESS) RegCloseKey(k);
    return rc;
  }
  DWORD ValueOf(const std::string& path) {
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, win32::Utf8ToWide(path).c_str(), L"v", RRF_RT_DWORD, nullptr, &v,
                           &size),
              ERROR_SUCCESS)
        << path.substr(0, 40);
    return v;
  }

  testing_support::ScopedHostRoot root_;
};

TEST_F(RegistryLimits, StoresBeyondTheLimitsAreRefusedAndLeftAsTheyAre) {
  struct Case {
    const char* what;
    std::string deepest;  // a key of the file
    const char* reason;   // empty: the file is taken
  };
  const std::vector<Case> cases = {
      {"512 levels", Chain(512), ""},
      {"a name of 255", "SOFTWARE\\" + std::string(255, 'n'), ""},
      {"513 levels", Chain(513), "keys are nested deeper than 512 levels"},
      {"300,000 levels", Chain(300000), "keys are nested deeper than 512 levels"},
      {"a name of 256", "SOFTWARE\\" + std::string(256, 'n'), "a key name is longer than 255 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = StoreText({"SOFTWARE\\Kept", c.deepest});
    WriteStore(text);
    testing::internal::CaptureStderr();
    HKEY k = nullptr;
    const LONG opened = OpenKey(c.deepest, &k);
    const LONG created = CreateKey("SOFTWARE\\New");
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.reason == '\0') {
      ASSERT_EQ(opened, ERROR_SUCCESS);
      RegCloseKey(k);
      EXPECT_EQ(created, ERROR_SUCCESS);
      EXPECT_EQ(said, "");
      // Written back whole and read again from the file.
      fs::last_write_time(StoreFile(), fs::last_write_time(StoreFile()) + std::chrono::seconds(1));
      EXPECT_EQ(ValueOf(c.deepest), 1u);
      EXPECT_EQ(ValueOf("SOFTWARE\\Kept"), 0u);
    } else {
      EXPECT_EQ(opened, ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(created, ERROR_CANTREAD);
      EXPECT_NE(said.find("registry: refusing the store file " + StoreFile().string() + ": " + c.reason +
                          "; it is left as it is"),
                std::string::npos)
          << said;
      EXPECT_TRUE(ReadStore() == text);
      EXPECT_FALSE(fs::exists(StoreFile().string() + ".corrupt"));
    }
  }
}

TEST_F(RegistryLimits, KeysBeyondTheLimitsAreNotCreated) {
  EXPECT_EQ(CreateKey(Chain(513)), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateKey("SOFTWARE\\" + std::string(256, 'n')), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(CreateKey(Chain(512)), ERROR_SUCCESS);
  // The deepest key Windows allows survives a save and a fresh read.
  HKEY deepest = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Utf8ToWide(Chain(512)).c_str(), 0, KEY_ALL_ACCESS, &deepest),
            ERROR_SUCCESS);
  const DWORD seven = 7;
  ASSERT_EQ(RegSetValueExW(deepest, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
  RegCloseKey(deepest);
  fs::last_write_time(StoreFile(), fs::last_write_time(StoreFile()) + std::chrono::seconds(1));
  EXPECT_EQ(ValueOf(Chain(512)), 7u);
  // The whole chain goes at once.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"a"), ERROR_SUCCESS);
  HKEY k = nullptr;
  EXPECT_EQ(OpenKey("a", &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryLimits, AWideStoreReadsAndWritesWhole) {
  constexpr std::size_t kWidth = 40000;
  std::vector<std::string> paths;
  paths.reserve(kWidth);
  // Listed backwards, so that no key of the file lands at the end of its
  // parent's list.
  for (std::size_t i = kWidth; i-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, "Wide\\K%05zu", i);
    paths.emplace_back(name);
  }
  WriteStore(StoreText(paths));
  HKEY wide = nullptr;
  ASSERT_EQ(OpenKey("Wide", &wide), ERROR_SUCCESS);
  DWORD subkeys = 0;
  ASSERT_EQ(RegQueryInfoKeyW(wide, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, kWidth);
  wchar_t name[16];
  DWORD length = 16;
  ASSERT_EQ(RegEnumKeyExW(wide, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"K00000");
  RegCloseKey(wide);
  EXPECT_EQ(ValueOf("Wide\\k12345"), kWidth - 1 - 12345);

  // One key with many values (in a store of its own, so that each change
  // saves only it): each found by name, in creation order.
  HKEY many = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Many", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &many, nullptr),
            ERROR_SUCCESS);
  for (DWORD i = 0; i < 300; ++i) {
    const std::wstring value = L"v" + std::to_wstring(i);
    ASSERT_EQ(RegSetValueExW(many, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  ASSERT_EQ(RegDeleteValueW(many, L"V10"), ERROR_SUCCESS);
  const DWORD again = 5;
  ASSERT_EQ(RegSetValueExW(many, L"V299", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&again), 4), ERROR_SUCCESS);
  struct Probe {
    DWORD index;
    const wchar_t* name;
  };
  for (const Probe& p : {Probe{9, L"v9"}, Probe{10, L"v11"}, Probe{298, L"v299"}}) {
    length = 16;
    ASSERT_EQ(RegEnumValueW(many, p.index, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, p.name);
  }
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(many, L"V299", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(RegQueryValueExW(many, L"v10", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(many);

  // A change writes the wide key back whole.
  ASSERT_EQ(CreateKey("Wide\\K40000"), ERROR_SUCCESS);
  fs::last_write_time(StoreFile(), fs::last_write_time(StoreFile()) + std::chrono::seconds(1));
  EXPECT_EQ(ValueOf("Wide\\K39999"), 0u);
  EXPECT_EQ(ValueOf("Wide\\K00000"), kWidth - 1);
}

}  // namespace
