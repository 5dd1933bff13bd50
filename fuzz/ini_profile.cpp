// The profile layer over a file of any bytes, and the service's reload of
// config.ini. Reads stay within their buffers and their results follow the
// profile functions' rules (cut at size - 1, lists at size - 2); a written
// key reads back as written and leaves every other key of the file as it
// was; a reload leaves the same settings whatever the settings held before
// (nothing of an earlier file stays in the record).
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/host.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace {

constexpr const char* kProfile = "C:\\fuzz\\profile.ini";
constexpr DWORD kListSize = 4096;
constexpr std::size_t kMaxSectionsLooked = 8;
constexpr std::size_t kMaxKeysLooked = 16;

void Place(const std::string& windowsPath, std::string_view bytes) {
  const std::string native = win32::host::ToNative(windowsPath);
  const std::string temp = native + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(temp, native);
}

void SetUpHost() {
  static const bool done = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvessa-fuzz-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv(win32::host::kRootVariable, root.c_str(), 1);
    std::filesystem::create_directories(win32::host::ToNative(std::string("C:\\fuzz")));
    std::filesystem::create_directories(win32::host::ToNative(ConfigFolderPath()));
    g_debugLevel = 0;  // the reload's log lines would only slow the run
    // The backup a damaged config.ini is restored from: a good file.
    Place(win32::WideToUtf8(ConfigBackupPath()), "[ServiceParameter]\r\nPleaseRead=0\r\n[Modembroadbandlog]\r\nEtlSize=100\r\n");
    return true;
  }();
  (void)done;
}

// The zero-separated list a list read gives, checked against its rules.
std::vector<std::string> List(const char* buffer, DWORD result, DWORD size) {
  FUZZ_CHECK(result <= size - 2 || result == 0);
  FUZZ_CHECK(buffer[result] == '\0');
  std::vector<std::string> items;
  for (DWORD at = 0; at < result;) {
    const std::size_t n = std::strlen(buffer + at);
    items.emplace_back(buffer + at, n);
    at += static_cast<DWORD>(n) + 1;
  }
  return items;
}

std::string Value(const std::string& section, const std::string& key, DWORD size = 512) {
  std::vector<char> buffer(size, '\x7f');
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), size, kProfile);
  FUZZ_CHECK(n <= size - 1);
  FUZZ_CHECK(buffer[n] == '\0');
  return std::string(buffer.data(), n);
}

struct Entry {
  std::string section, key, value;
};

// The first sections and keys of the file with their values.
std::vector<Entry> Entries() {
  std::vector<char> names(kListSize);
  const auto sections = List(names.data(), GetPrivateProfileSectionNamesA(names.data(), kListSize, kProfile), kListSize);
  std::vector<Entry> entries;
  for (std::size_t s = 0; s < sections.size() && s < kMaxSectionsLooked; ++s) {
    std::vector<char> keyBuffer(kListSize);
    const DWORD n = GetPrivateProfileStringA(sections[s].c_str(), nullptr, "", keyBuffer.data(), kListSize, kProfile);
    const auto keys = List(keyBuffer.data(), n, kListSize);
    for (std::size_t k = 0; k < keys.size() && k < kMaxKeysLooked; ++k)
      entries.push_back({sections[s], keys[k], Value(sections[s], keys[k])});
    std::vector<char> body(kListSize);
    List(body.data(), GetPrivateProfileSectionA(sections[s].c_str(), body.data(), kListSize, kProfile), kListSize);
  }
  return entries;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

struct SettingsView {
  std::vector<long long> numbers;
  std::wstring storePath, specialPath, atCommand, pingLink;
  std::string filterBin, imagePath;
  bool operator==(const SettingsView&) const = default;
};

SettingsView View() {
  const ServiceSettings& s = g_settings;
  SettingsView v;
  v.numbers = {s.CleanFolder,       s.isServiceLogging, static_cast<long long>(s.MdmTrcSize.load()),
               s.EtlSize,           s.ModemTrcLevel,    s.AutoDetectFeature,
               s.CellularMissTimer, s.StartFlash,       s.BootTimeout,
               s.PortSwitch,        s.dual_ipc_mode,    s.AtPortNum};
  v.storePath = s.Text(&SettingsTexts::StorePath);
  v.specialPath = s.Text(&SettingsTexts::SpecialPath);
  v.atCommand = s.Text(&SettingsTexts::AtCommand);
  v.pingLink = s.Text(&SettingsTexts::PingDetectLink);
  v.filterBin = s.Text(&SettingsTexts::ModemFilterBin);
  v.imagePath = s.Text(&SettingsTexts::ModemImagePath);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetUpHost();
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  // A short read buffer, to reach the cut results.
  const DWORD small = static_cast<DWORD>(2 + in.Byte() % 16);
  const std::string_view file = in.Rest();

  Place(kProfile, file);
  const std::vector<Entry> before = Entries();
  for (const Entry& e : before) {
    const std::string cut = Value(e.section, e.key, small);
    FUZZ_CHECK(cut == e.value.substr(0, std::min<std::size_t>(e.value.size(), small - 1)));
  }

  // A key written and read back; the others keep their values.
  const std::string section = (flags & 1) && !before.empty() ? before.front().section : "orvessa fuzz";
  const std::string value = "v" + std::to_string(size);
  if (WritePrivateProfileStringA(section.c_str(), "FuzzKey", value.c_str(), kProfile)) {
    FUZZ_CHECK(Value(section, "FuzzKey") == value);
    for (const Entry& e : before) {
      if (SameNoCase(e.section, section) && SameNoCase(e.key, "FuzzKey")) continue;
      FUZZ_CHECK(Value(e.section, e.key) == e.value);
    }
  }

  // The same bytes as the service's config.ini: reloaded after a good file
  // and again after another good file, the record is the same. A reload
  // costs many reads: one input in four gets it.
  if ((flags & 6) == 6) {
    const std::string config = win32::WideToUtf8(ConfigIniPath());
    Place(config, file);
    UpdateAllConfigFile();
    const SettingsView first = View();
    Place(config, "[ServiceParameter]\r\nPleaseRead=0\r\n[Modembroadbandlog]\r\nisServiceLogging=7\r\nStorePath=C:\\x\r\n");
    UpdateAllConfigFile();
    Place(config, file);
    UpdateAllConfigFile();
    FUZZ_CHECK(View() == first);
  }
  return 0;
}
