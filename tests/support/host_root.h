// A fresh host root for one test: a new temporary folder, named in the
// environment for the test's process and removed afterwards.
#pragma once

#include <filesystem>

namespace testing_support {

class ScopedHostRoot {
 public:
  ScopedHostRoot();
  ~ScopedHostRoot();
  ScopedHostRoot(const ScopedHostRoot&) = delete;
  ScopedHostRoot& operator=(const ScopedHostRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
