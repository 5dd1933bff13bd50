/*
 * Collects registry values that describe the Linux machine in Windows terms. One-line DMI files
 * give the hardware values, os-release gives the product and version, and the kernel release gives
 * the build number, with the files looked up below one configurable root. Values are added source
 * by source and a source that cannot be read is skipped, so the result may be partial or empty.
 * Nothing is written here; the caller gets a list of key paths and values.
 */
#include "host_windows_facts.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "atomic_file.h"
#include "win32/host.h"

namespace win32::host::detail {

namespace {

namespace fs = std::filesystem;
using win32::registry::Value;

constexpr const char* kHardwareConfigKey = "SYSTEM\\HardwareConfig\\Current";
constexpr const char* kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Pairs a registry value name with the file under sys/class/dmi/id that supplies its text.
struct DmiValue {
  const char* name;
  const char* file;
};
constexpr DmiValue kDmiValues[] = {
    {"BIOSVersion", "bios_version"},         {"SystemSKU", "product_sku"},
    {"BIOSVendor", "bios_vendor"},           {"BIOSReleaseDate", "bios_date"},
    {"SystemManufacturer", "sys_vendor"},    {"SystemProductName", "product_name"},
    {"SystemFamily", "product_family"},      {"BaseBoardManufacturer", "board_vendor"},
    {"BaseBoardProduct", "board_name"},
};

fs::path LinuxRoot() {
  const char* env = std::getenv(kLinuxRootVariable);
  // An unset and an empty variable both mean the real root.
  return fs::path(env && *env ? env : "/");
}

// A one-line file of the kernel's (DMI, /proc/sys) without its line end.
std::optional<std::string> ReadLine(const fs::path& path) {
  auto bytes = win32::detail::ReadWholeFile(path.string());
  if (!bytes) return std::nullopt;
  // Without a line feed, find returns npos and the whole content is taken. An empty file gives an
  // empty string, not nullopt, so callers that need text must check for it.
  std::string text = bytes->substr(0, bytes->find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// The assignments of an os-release file; values may be quoted, and inside
// double quotes a backslash takes the next character as it is.
std::map<std::string, std::string> ParseOsRelease(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    // Blank lines, comments, lines without "=" and lines with nothing before it are no
    // assignments.
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    const std::string key = line.substr(0, eq);
    std::string value;
    const std::string raw = line.substr(eq + 1);
    char quote = 0;
    // Quotes may open and close anywhere in a value, and the pieces join. A backslash is literal
    // only inside single quotes or as the last character. So "a\"b"'c\d' becomes a"bc\d.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (quote) {
        if (c == quote) {
          quote = 0;
        } else if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
          value += raw[++i];
        } else {
          value += c;
        }
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '\\' && i + 1 < raw.size()) {
        value += raw[++i];
      } else {
        value += c;
      }
    }
    // A repeated key takes its last value.
    out[key] = value;
  }
  return out;
}

std::optional<std::map<std::string, std::string>> ReadOsRelease(const fs::path& root) {
  // The first readable file is used alone; the two are never merged. The names have no leading
  // slash, because joining an absolute path would discard the root.
  for (const char* file : {"etc/os-release", "usr/lib/os-release"})
    if (auto bytes = win32::detail::ReadWholeFile((root / file).string())) return ParseOsRelease(*bytes);
  return std::nullopt;
}

std::optional<std::string> MachineType(const fs::path& root) {
  // The kernel's file below the root comes first, so another root can supply its own machine type;
  // uname describes the running machine.
  if (auto arch = ReadLine(root / "proc/sys/kernel/arch"); arch && !arch->empty()) return arch;
  struct utsname names {};
  if (::uname(&names) != 0) return std::nullopt;
  return std::string(names.machine);
}

}  // namespace

unsigned KernelUpdateNumber(const std::string& release) {
  const std::size_t dash = release.find('-');
  if (dash == std::string::npos) return 0;
  // Text between the dash and the first digit is skipped: "6.1.0-45-generic" gives 45 and
  // "6.1.0-rc3" gives 3.
  std::size_t i = dash + 1;
  while (i < release.size() && !std::isdigit(static_cast<unsigned char>(release[i]))) ++i;
  unsigned long long n = 0;
  for (; i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])); ++i) {
    n = n * 10 + static_cast<unsigned>(release[i] - '0');
    // Testing after each digit also keeps the 64-bit sum from wrapping, since n is at most
    // 0xFFFFFFFF before the next multiplication.
    if (n > 0xFFFFFFFFull) return 0;  // no number a DWORD holds
  }
  return static_cast<unsigned>(n);
}

std::vector<WindowsFact> ReadWindowsFacts() {
  const fs::path root = LinuxRoot();
  std::vector<WindowsFact> facts;
  // The same DMI values under both keys: the service reads the first, the
  // log-gather package lists the second.
  for (const char* key : {kHardwareConfigKey, kBiosKey})
    for (const auto& dmi : kDmiValues)
      if (auto text = ReadLine(root / "sys/class/dmi/id" / dmi.file))
        facts.push_back({key, Value::String(dmi.name, *text)});

  const auto os = ReadOsRelease(root);
  auto field = [&](const char* name) -> std::optional<std::string> {
    if (!os) return std::nullopt;
    const auto it = os->find(name);
    if (it == os->end()) return std::nullopt;
    return it->second;
  };
  const auto pretty = field("PRETTY_NAME"), id = field("ID"), version = field("VERSION_ID"),
             codename = field("VERSION_CODENAME");
  if (pretty) facts.push_back({kCurrentVersionKey, Value::String("ProductName", *pretty)});
  if (id) facts.push_back({kCurrentVersionKey, Value::String("EditionID", *id)});
  if (version) facts.push_back({kCurrentVersionKey, Value::String("CurrentBuild", *version)});
  if (codename) facts.push_back({kCurrentVersionKey, Value::String("BuildBranch", *codename)});
  auto kernel = ReadLine(root / "proc/sys/kernel/osrelease");
  // An empty release counts as missing, so it produces neither a lab string nor a UBR.
  if (kernel && kernel->empty()) kernel.reset();
  // The lab string needs all three parts. Version 9, codename blue and kernel 6.1.0-7 give
  // "9.blue.6.1.0-7"; BuildLabEx adds the machine type, as in "9.blue.6.1.0-7.x86_64".
  if (version && codename && kernel) {
    const std::string lab = *version + "." + *codename + "." + *kernel;
    facts.push_back({kCurrentVersionKey, Value::String("BuildLab", lab)});
    if (const auto machine = MachineType(root))
      facts.push_back({kCurrentVersionKey, Value::String("BuildLabEx", lab + "." + *machine)});
  }
  // This needs the kernel release alone; one without a number after a dash still yields a UBR of
  // 0.
  if (kernel) facts.push_back({kCurrentVersionKey, Value::Dword("UBR", KernelUpdateNumber(*kernel))});
  return facts;
}

}  // namespace win32::host::detail
