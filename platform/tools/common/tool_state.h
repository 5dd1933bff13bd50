// Small state files of the tools in the host root (<root>/Tools/<tool>/...),
// "key value" lines, each tool's runs ordered by a lock of its folder. A
// netsh trace or a wpr recording lives in such a file, so it outlasts the
// program that started it, as the real tools' traces outlast a service run.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tools {

class ToolFolder {
 public:
  explicit ToolFolder(const std::string& tool);  // takes the folder's lock
  ~ToolFolder();
  ToolFolder(const ToolFolder&) = delete;
  ToolFolder& operator=(const ToolFolder&) = delete;

  std::optional<std::map<std::string, std::string>> Load(const std::string& name) const;
  bool Save(const std::string& name, const std::map<std::string, std::string>& values) const;
  void Remove(const std::string& name) const;

 private:
  std::filesystem::path folder_;
  int lock_ = -1;
};

// Milliseconds since 1970, for the states' start times.
long long NowMs();

}  // namespace tools
