// The process environment is one global table; the layer's readers and
// writers of it (variables, the environment handed to a child) take this lock
// so that a change never races a read.
#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace win32::detail {

std::mutex& EnvironmentLock();

// "NAME=value" entries of the current environment, taken under the lock.
std::vector<std::string> EnvironmentSnapshot();

}  // namespace win32::detail
