// The registry's store files, which any process of the host may write: a
// file that parses serialises to a text that parses to the same tree (the
// store encodes back), and through the registry calls a store file of any
// bytes enumerates within its counts, reads each value within its buffer,
// takes a new value that reads back, and keeps every value it had.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "registry_tree.h"
#include "win32/host.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

namespace reg = win32::registry::detail;

constexpr std::size_t kMaxKeysWalked = 64;

std::filesystem::path StoreFile() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvessa-fuzz-registry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Registry");
    ::setenv(win32::host::kRootVariable, root.c_str(), 1);
    return root / "Registry" / "HKEY_CURRENT_USER.json";
  }();
  return file;
}

void Place(std::string_view bytes) {
  const std::filesystem::path file = StoreFile();
  std::error_code ec;
  std::filesystem::remove(file.string() + ".corrupt", ec);
  const std::filesystem::path temp = file.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(temp, file);
}

// "key path" + "\n" + "value name" -> type and data, for the first keys.
using Values = std::map<std::string, std::pair<DWORD, std::string>>;

Values Walk() {
  Values values;
  std::vector<std::string> paths = {""};
  for (std::size_t i = 0; i < paths.size() && i < kMaxKeysWalked; ++i) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, paths[i].c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    DWORD subKeys = 0, valueCount = 0;
    FUZZ_CHECK(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount, nullptr,
                                nullptr, nullptr, nullptr) == ERROR_SUCCESS);
    DWORD listed = 0;
    for (DWORD k = 0;; ++k) {
      char name[1024];
      DWORD nameSize = sizeof name;
      const LSTATUS s = RegEnumKeyExA(key, k, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS) break;
      FUZZ_CHECK(s == ERROR_SUCCESS && nameSize < sizeof name && name[nameSize] == '\0');
      ++listed;
      paths.push_back(paths[i].empty() ? std::string(name, nameSize) : paths[i] + "\\" + std::string(name, nameSize));
    }
    FUZZ_CHECK(listed == subKeys);
    DWORD valuesListed = 0;
    for (DWORD v = 0;; ++v) {
      char name[1024];
      DWORD nameSize = sizeof name, type = 0;
      std::string data(4096, '\0');
      DWORD dataSize = static_cast<DWORD>(data.size());
      const LSTATUS s = RegEnumValueA(key, v, name, &nameSize, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &dataSize);
      if (s == ERROR_NO_MORE_ITEMS) break;
      ++valuesListed;
      if (s == ERROR_MORE_DATA) continue;  // larger than the walk reads
      FUZZ_CHECK(s == ERROR_SUCCESS && nameSize < sizeof name && dataSize <= data.size());
      data.resize(dataSize);
      values[paths[i] + "\n" + std::string(name, nameSize)] = {type, data};
      // Read by name, the same value.
      DWORD qType = 0, qSize = 4096;
      std::string q(qSize, '\0');
      if (RegQueryValueExA(key, std::string(name, nameSize).c_str(), nullptr, &qType, reinterpret_cast<BYTE*>(q.data()),
                           &qSize) == ERROR_SUCCESS) {
        FUZZ_CHECK(qType == type && qSize == dataSize);
      }
    }
    FUZZ_CHECK(valuesListed == valueCount);
    RegCloseKey(key);
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The store file's own form.
  const reg::ParsedTree parsed = reg::ParseTree(text);
  if (parsed.status == reg::ParsedTree::Status::kOk) {
    FUZZ_CHECK(parsed.root != nullptr);
    const std::string once = reg::SerializeTree(*parsed.root);
    const reg::ParsedTree again = reg::ParseTree(once);
    FUZZ_CHECK(again.status == reg::ParsedTree::Status::kOk);
    FUZZ_CHECK(reg::SerializeTree(*again.root) == once);
  }

  // Through the registry calls.
  Place(text);
  const Values before = Walk();
  const DWORD number = static_cast<DWORD>(size);
  const LSTATUS set = RegSetValueExA(HKEY_CURRENT_USER, "OrvessaFuzzValue", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&number), sizeof number);
  if (set == ERROR_SUCCESS) {
    DWORD back = 0, type = 0, backSize = sizeof back;
    FUZZ_CHECK(RegQueryValueExA(HKEY_CURRENT_USER, "OrvessaFuzzValue", nullptr, &type,
                                reinterpret_cast<BYTE*>(&back), &backSize) == ERROR_SUCCESS);
    FUZZ_CHECK(type == REG_DWORD && back == number);
    // A store that parsed keeps what it held; one that did not starts empty.
    if (parsed.status == reg::ParsedTree::Status::kOk) {
      Values after = Walk();
      for (const auto& [name, value] : before) {
        if (name == "\nOrvessaFuzzValue" || strcasecmp(name.c_str(), "\nOrvessaFuzzValue") == 0) continue;
        const auto it = after.find(name);
        FUZZ_CHECK(it != after.end() && it->second == value);
      }
    }
  } else {
    // Only a store that is refused or cannot be saved turns a change away.
    FUZZ_CHECK(parsed.status == reg::ParsedTree::Status::kBeyondLimits || set == ERROR_CANTWRITE);
  }
  return 0;
}
