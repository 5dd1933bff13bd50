// What the benchmarks share: a fresh host root for the run and the
// percentile of a sample of times.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/host.h"

namespace bench {

// Makes a new temporary folder "<prefix>-XXXXXX" and names it the host root
// of the process.
inline std::string MakeHostRoot(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  const std::string root = ::mkdtemp(tmpl.data());
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
  return root;
}

// The value at fraction `p` (0.5 the median) of the sorted sample, rounded
// to the nearest rank; -1 for an empty sample.
inline long long Percentile(std::vector<long long> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace bench
