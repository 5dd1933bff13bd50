// HKEY_PERFORMANCE_DATA, value "510": the network interfaces' performance
// object, computed on every read from the device table and the interfaces'
// statistics files. A row names its statistics folder in the property
// "StatisticsFolder" (the simulated module); otherwise the folder is found in
// sysfs by the PCI ids of the row's instance id (a real module).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "setupapi_device_row.h"
#include "win32/perf_data.h"
#include "win32/host.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace win32::perf {

namespace {

namespace fs = std::filesystem;

// Bounds on the sysfs search: how many entries of class/net are looked at, and how many levels are
// climbed from each device.
constexpr std::size_t kMaxInterfaces = 256;
constexpr int kMaxAncestors = 32;
constexpr std::size_t kMaxNameChars = 260;

// A small file's text: at most `limit` bytes, a regular file only, opened
// without blocking.
std::optional<std::string> ReadSmallFile(const fs::path& file, std::size_t limit = 64) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[128];
    // One read is enough for these short files; anything past the limit or the buffer is cut off.
    const ssize_t n = ::read(fd, buffer, std::min(limit, sizeof buffer));
    if (n >= 0) text.assign(buffer, static_cast<std::size_t>(n));
    else text = "\x01";
  } else {
    text = "\x01";
  }
  ::close(fd);
  // The one-byte text marks a failure, so that an empty file can still come back as an empty
  // string.
  if (text == "\x01") return std::nullopt;
  return text;
}

// A count file: decimal digits and a line end.
std::optional<ULONGLONG> ReadCount(const fs::path& file) {
  const auto text = ReadSmallFile(file);
  if (!text) return std::nullopt;
  ULONGLONG v = 0;
  std::size_t i = 0;
  for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
    if (i >= 20) return std::nullopt;
    v = v * 10 + static_cast<ULONGLONG>((*text)[i] - '0');
  }
  // No leading digit, which includes an empty file, is a failure and not a count of zero.
  if (i == 0) return std::nullopt;
  for (; i < text->size(); ++i)
    if ((*text)[i] != '\n' && (*text)[i] != '\r') return std::nullopt;
  return v;
}

// The machine's sysfs: under the folder that stands for "/" (tests feed a
// machine of their own).
fs::path SysfsRoot() {
  // A variable set to nothing counts as unset, so the path is then /sys.
  const char* root = std::getenv(win32::host::kLinuxRootVariable);
  return (root && *root ? fs::path(root) : fs::path("/")) / "sys";
}

// The four hex digits after "VEN_" and "DEV_", lower case; empty when absent.
std::string PciId(const std::string& instanceId, const char* key) {
  std::string upper;
  for (char c : instanceId) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const std::size_t at = upper.find(key);
  if (at == std::string::npos || at + 8 > upper.size()) return {};
  std::string id = "0x";
  for (std::size_t i = at + 4; i < at + 8; ++i) {
    const char c = upper[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return {};
    id += static_cast<char>(c >= 'A' ? c + 32 : c);
  }
  return id;
}

// Sysfs ends its values with a newline, which would make the comparison with a PciId result fail.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// The interface whose device, or the device's first ancestor with vendor and
// device files, carries the ids.
std::optional<fs::path> FindStatisticsInSysfs(const std::string& vendor, const std::string& device) {
  // A row without both ids must not match, so the search is not started for it.
  if (vendor.empty() || device.empty()) return std::nullopt;
  std::error_code ec;
  // Both the root and each device are resolved to real paths. The entries are symbolic links, and
  // the prefix test below as well as the climb by parent_path work only on resolved paths.
  const fs::path root = fs::canonical(SysfsRoot(), ec);
  if (ec) return std::nullopt;
  fs::directory_iterator it(root / "class" / "net", ec), end;
  std::size_t seen = 0;
  for (; !ec && it != end && seen < kMaxInterfaces; it.increment(ec), ++seen) {
    fs::path node = fs::canonical(it->path() / "device", ec);
    // Interfaces without a device, such as the loopback, fail here. The error is cleared because
    // the loop condition would otherwise end the search at the first of them.
    if (ec) {
      ec.clear();
      continue;
    }
    // Up from the device, inside the sysfs tree only.
    for (int level = 0; level < kMaxAncestors && node.string().rfind(root.string(), 0) == 0 && node != root; ++level) {
      const auto v = ReadSmallFile(node / "vendor");
      const auto d = ReadSmallFile(node / "device");
      // The nearest node with both files decides. If its ids differ, the climb stops, so a bridge
      // further up cannot be taken for the device, and the next interface is tried.
      if (v && d) {
        if (Trimmed(*v) == vendor && Trimmed(*d) == device) return it->path() / "statistics";
        break;
      }
      node = node.parent_path();
    }
  }
  return std::nullopt;
}

// Replaces the characters that have a meaning of their own in a counter path, where the instance
// stands in parentheses and "#" introduces an index. "Card (A) #2" becomes "Card [A] _2". Each
// replacement is one for one, so the length limit still holds afterwards.
std::wstring InstanceName(const std::string& friendlyName) {
  std::wstring name = win32::Utf8ToWide(friendlyName);
  if (name.size() > kMaxNameChars) name.resize(kMaxNameChars);
  for (wchar_t& c : name) {
    if (c == L'(') c = L'[';
    else if (c == L')') c = L']';
    else if (c == L'#' || c == L'/' || c == L'\\') c = L'_';
  }
  return name;
}

struct Instance {
  std::wstring name;
  ULONGLONG received, sent;
};

// Goes from device rows to instances in table order. A row is dropped without an error when it is
// not present, is not of class Net, has no statistics folder, or lacks either count, so a reader
// gets a shorter list and not a failure.
std::vector<Instance> Instances() {
  std::vector<Instance> out;
  for (const devices::DeviceRow& row : devices::detail::LoadCleanTable().devices) {
    if (!row.present || !devices::detail::SameText(row.className, "Net")) continue;
    std::optional<fs::path> folder;
    const auto property = row.properties.find("StatisticsFolder");
    // An empty property counts as absent and leads to the sysfs search.
    if (property != row.properties.end() && !property->second.empty())
      folder = fs::path(property->second);
    else
      folder = FindStatisticsInSysfs(PciId(row.instanceId, "VEN_"), PciId(row.instanceId, "DEV_"));
    if (!folder) continue;
    const auto rx = ReadCount(*folder / "rx_bytes");
    const auto tx = ReadCount(*folder / "tx_bytes");
    if (!rx || !tx) continue;
    out.push_back({InstanceName(row.friendlyName), *rx, *tx});
  }
  return out;
}

// Copies bytes instead of casting the address, so the position needs no alignment. The caller must
// have sized the vector already.
template <class T>
void Put(std::vector<BYTE>& out, std::size_t at, const T& value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

// Rounds up to a multiple of 8: 41 becomes 48, and 40 stays 40.
constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// The block of object 510 with these instances.
std::vector<BYTE> NetworkPerformanceBlock(const std::vector<Instance>& instances) {
  const DWORD counters[3] = {kBytesReceivedCounter, kBytesSentCounter, kBytesTotalCounter};
  constexpr std::size_t kCounterBlock = 8 + 3 * 8;  // length word, padding, three 64-bit counts
  std::vector<BYTE> out(sizeof(PERF_DATA_BLOCK) + sizeof(PERF_OBJECT_TYPE) + 3 * sizeof(PERF_COUNTER_DEFINITION));
  const std::size_t objectAt = sizeof(PERF_DATA_BLOCK);
  for (const Instance& i : instances) {
    const std::size_t nameBytes = (i.name.size() + 1) * sizeof(WCHAR);
    // Padding after the name is part of the instance's length, since a reader adds ByteLength to
    // reach the counter block.
    const std::size_t instanceLength = Align8(sizeof(PERF_INSTANCE_DEFINITION) + nameBytes);
    const std::size_t at = out.size();
    // The new bytes are zero, which covers the padding. Growing may move the storage, so positions
    // are kept as offsets and not as pointers.
    out.resize(at + instanceLength + kCounterBlock);
    PERF_INSTANCE_DEFINITION def{};
    def.ByteLength = static_cast<DWORD>(instanceLength);
    def.UniqueID = PERF_NO_INSTANCES;
    def.NameOffset = sizeof(PERF_INSTANCE_DEFINITION);
    def.NameLength = static_cast<DWORD>(nameBytes);
    Put(out, at, def);
    std::memcpy(out.data() + at + def.NameOffset, i.name.c_str(), nameBytes);
    const std::size_t block = at + instanceLength;
    Put(out, block, PERF_COUNTER_BLOCK{static_cast<DWORD>(kCounterBlock)});
    Put(out, block + 8, i.received);
    Put(out, block + 16, i.sent);
    Put(out, block + 24, static_cast<ULONGLONG>(i.received + i.sent));
  }
  PERF_OBJECT_TYPE object{};
  // Counts from the object type to the end, without the data header; the header's own total covers
  // everything.
  object.TotalByteLength = static_cast<DWORD>(out.size() - objectAt);
  object.HeaderLength = sizeof(PERF_OBJECT_TYPE);
  object.DefinitionLength = static_cast<DWORD>(sizeof(PERF_OBJECT_TYPE) + 3 * sizeof(PERF_COUNTER_DEFINITION));
  object.ObjectNameTitleIndex = kNetworkInterfaceObject;
  object.NumCounters = 3;
  object.NumInstances = static_cast<LONG>(instances.size());
  Put(out, objectAt, object);
  for (int c = 0; c < 3; ++c) {
    PERF_COUNTER_DEFINITION def{};
    def.ByteLength = sizeof(PERF_COUNTER_DEFINITION);
    def.CounterNameTitleIndex = counters[c];
    def.CounterType = PERF_COUNTER_BULK_COUNT;
    def.CounterSize = 8;
    // Offsets count from the start of the counter block: 8, 16 and 24 for received, sent and
    // total. They must match the order in which the counts are put above.
    def.CounterOffset = static_cast<DWORD>(8 + 8 * c);
    Put(out, objectAt + sizeof(PERF_OBJECT_TYPE) + c * sizeof(PERF_COUNTER_DEFINITION), def);
  }
  PERF_DATA_BLOCK header{};
  std::memcpy(header.Signature, L"PERF", sizeof header.Signature);
  header.LittleEndian = 1;
  header.Version = 1;
  header.Revision = 1;
  header.TotalByteLength = static_cast<DWORD>(out.size());
  header.HeaderLength = sizeof(PERF_DATA_BLOCK);
  header.NumObjectTypes = 1;
  header.DefaultObject = static_cast<LONG>(kNetworkInterfaceObject);
  Put(out, 0, header);
  return out;
}

}  // namespace

// Repeated calls register the key once. The inner function gathers the instances anew each time it
// is called, so no counts are kept between reads.
void RegisterNetworkPerformanceData() {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::RegisterVirtualKey(HKEY_PERFORMANCE_DATA, L"", [] {
      return std::vector<registry::Value>{
          registry::Value::Binary(std::to_string(kNetworkInterfaceObject), NetworkPerformanceBlock(Instances()))};
    });
  });
}

}  // namespace win32::perf
